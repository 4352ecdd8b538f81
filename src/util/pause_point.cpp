#include "util/pause_point.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace corvane {

void pause_point(const char* name) {
  static const char* const folder = std::getenv("CORVANE_PAUSE_DIR");
  if (!folder || !*folder) return;
  const std::string fifo = std::string(folder) + "/" + name;
  struct stat st {};
  if (::stat(fifo.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  int fd = -1;
  while ((fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd < 0) return;
  char go = 0;
  while (::read(fd, &go, 1) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

}  // namespace corvane
