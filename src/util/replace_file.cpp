#include "util/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace corvane {
namespace {

CommandError os_error(int err) { return CommandError::database(std::generic_category().message(err)); }

}  // namespace

Status ReplacingFile::create(const std::filesystem::path& dest) {
  // The system would read the name only up to a NUL: another file altogether.
  if (dest.native().find('\0') != std::string::npos) return os_error(EINVAL);
  // A short name of its own, so that a long file name still leaves room.
  std::string tmpl = (dest.parent_path() / ".cvz-XXXXXX.tmp").string();
  int fd = ::mkstemps(tmpl.data(), 4);
  if (fd < 0) return os_error(errno);
  fd_ = fd;
  path_ = tmpl;
  return {};
}

Status ReplacingFile::write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd_) != 0) return os_error(errno);
  return {};
}

Status ReplacingFile::commit(const std::filesystem::path& dest) {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return os_error(errno);
  if (::rename(path_.c_str(), dest.c_str()) != 0) return os_error(errno);
  path_.clear();
  return {};
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

Status write_file_replacing(const std::filesystem::path& dest, const std::string& bytes) {
  ReplacingFile out;
  CVZ_TRY_STATUS(out.create(dest));
  CVZ_TRY_STATUS(out.write_all(bytes));
  return out.commit(dest);
}

}  // namespace corvane
