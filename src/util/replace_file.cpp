#include "util/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "util/file_errors.h"
#include "util/protected_paths.h"
#include "util/text.h"
#include "util/user_file.h"

namespace corvane {
namespace {

CommandError failure(std::string reason) { return CommandError::database(std::move(reason)); }
CommandError os_error(int err) { return failure(write_error_text(err)); }

// The target as it stands before anything is written: its permission bits
// when it is a plain file (kept on the new one), nothing when it is not there
// yet, or the refusal.
Result<std::optional<mode_t>> check_target(const std::filesystem::path& dest, RefusalWords words) {
  const bool sentence = words == RefusalWords::Sentence;
  const std::string& native = dest.native();
  // A name the user gave wrongly, in either wording: refused, not failed.
  if (native.find('\0') != std::string::npos) return CommandError::invalid(kPathHasNulSentence);
  if (native.empty()) return CommandError::invalid(kNoFileChosen);
  // Before the link test, so a link to the workspace is named for what it is.
  if (is_protected_destination(dest)) return CommandError::invalid(kOpenWorkspaceRefusal);
  struct stat st {};
  if (::lstat(native.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return std::optional<mode_t>(st.st_mode & 07777);
    // The user picked a folder or a device: nothing went wrong in writing, so say what to do.
    if (S_ISDIR(st.st_mode)) return CommandError::invalid(kChooseAFile);
    if (!S_ISLNK(st.st_mode)) return CommandError::invalid(kChooseAPlainFile);
    if (sentence) return failure(repair_utf8(native) + " is not a regular file.");
    return failure(kNotRegularFile);
  }
  if (errno != ENOENT && errno != ENOTDIR) return os_error(errno);
  std::filesystem::path folder = dest.parent_path();
  if (folder.empty()) folder = ".";
  const bool there = ::stat(folder.c_str(), &st) == 0;
  if (there && S_ISDIR(st.st_mode)) return std::optional<mode_t>();
  return os_error(there ? ENOTDIR : errno);
}

// What a newly created file would get: 0666 less the process's umask, read
// without changing it. Private when the umask cannot be read.
mode_t new_file_mode() {
  std::FILE* f = std::fopen("/proc/self/status", "re");
  if (!f) return 0600;
  char line[256];
  mode_t mode = 0600;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "Umask:", 6) == 0) {
      mode = 0666 & ~static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
      break;
    }
  }
  std::fclose(f);
  return mode;
}

// The temporary file: created, owned and removed again unless renamed.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  Status create(const std::filesystem::path& dest) {
    // A short name of its own, so that a long file name still leaves room.
    std::string tmpl = (dest.parent_path() / ".cvz-XXXXXX.tmp").string();
    const int fd = ::mkstemps(tmpl.data(), 4);
    if (fd < 0) return os_error(errno);
    fd_ = fd;
    path_ = tmpl;
    return {};
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Closes the descriptor, reporting what a buffered write hid.
  Status close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return os_error(errno);
    return {};
  }
  // Reopens the file by its name, read-only: a writer that works by name may
  // have put a new file in its place.
  Status reopen() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    fd_ = fd;
    return {};
  }
  Status rename_over(const std::filesystem::path& dest) {
    if (::rename(path_.c_str(), dest.c_str()) != 0) return os_error(errno);
    path_.clear();
    return {};
  }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

CommandError replace_failure(std::string_view prefix, CommandError failure) {
  if (failure.kind == ErrorKind::Invalid) return failure;
  return CommandError::database(std::string(prefix) + failure.message);
}

Status write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Status replace_file(const std::filesystem::path& dest, const ReplaceSteps& steps, RefusalWords words) {
  CVZ_TRY_ASSIGN(const std::optional<mode_t> existing, check_target(dest, words));
  TempFile temp;
  CVZ_TRY_STATUS(temp.create(dest));
  CVZ_TRY_STATUS(steps.fill(temp.fd(), std::filesystem::path(temp.path())));
  CVZ_TRY_STATUS(temp.close());
  CVZ_TRY_STATUS(temp.reopen());
  if (steps.verify) CVZ_TRY_STATUS(steps.verify(temp.fd()));
  if (::fchmod(temp.fd(), existing.value_or(new_file_mode())) != 0) return os_error(errno);
  if (::fsync(temp.fd()) != 0) return os_error(errno);
  CVZ_TRY_STATUS(temp.close());
  return temp.rename_over(dest);
}

Status write_file_replacing(const std::filesystem::path& dest, const std::string& bytes, RefusalWords words) {
  return replace_file(dest, {.fill = [&](int fd, const std::filesystem::path&) { return write_all(fd, bytes); }},
                      words);
}

}  // namespace corvane
