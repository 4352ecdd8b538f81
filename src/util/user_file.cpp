#include "util/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "util/file_errors.h"

namespace corvane {

int open_user_file(const std::filesystem::path& path, std::string& error) {
  if (path.native().find('\0') != std::string::npos) {
    error = kPathHasNul;
    return -1;
  }
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = read_error_text(errno, path);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::generic_category().message(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? kChooseAFile : kChooseAPlainFile;
    ::close(fd);
    return -1;
  }
  // Regular files never block; reads go on in the usual blocking mode.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* open_user_stream(const std::filesystem::path& path, std::string& error) {
  int fd = open_user_file(path, error);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    error = std::generic_category().message(errno);
    ::close(fd);
  }
  return f;
}

}  // namespace corvane
