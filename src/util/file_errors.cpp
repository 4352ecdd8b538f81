#include "util/file_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "util/text.h"

namespace corvane {
namespace {

// The failures a user can put right by choosing again, in the same words for
// reading and writing; nullptr for the rest.
const char* shared_words(int err) {
  switch (err) {
    case ENAMETOOLONG: return kFileNameTooLong;
    case EISDIR: return kChooseAFile;
    default: return nullptr;
  }
}

}  // namespace

std::string write_error_text(int err) {
  if (const char* words = shared_words(err)) return words;
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kChooseAFolderThatExists;
    // A read-only medium refuses a new file as a folder without the right does.
    case EACCES:
    case EPERM:
    case EROFS: return "Choose a folder you may write to.";
    default: return std::strerror(err);
  }
}

std::string read_error_text(int err, const std::filesystem::path& path) {
  // The system reads an empty name as a missing file of no name.
  if (path.empty()) return kNoFileChosen;
  if (const char* words = shared_words(err)) return words;
  switch (err) {
    case ENOENT:
    case ENOTDIR: return "The file " + repair_utf8(path.native()) + " does not exist.";
    case EACCES:
    case EPERM: return "Choose a file you may read.";
    default: return std::strerror(err);
  }
}

Status check_file_to_read(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (native.find('\0') != std::string::npos) return {};
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return CommandError::invalid(read_error_text(errno, path));
  if (S_ISDIR(st.st_mode)) return CommandError::invalid(kChooseAFile);
  if (!S_ISREG(st.st_mode)) return CommandError::invalid(kChooseAPlainFile);
  return {};
}

}  // namespace corvane
