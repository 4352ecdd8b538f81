/*
 * Environment variables steer both a stop on a FIFO, which blocks the calling thread, and the
 * length of a wait, which they can only shorten.
 */
#include "util/pause_point.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace corvane {

void pause_point(const char* name) {
  static const char* const folder = std::getenv("CORVANE_PAUSE_DIR");
  if (!folder || !*folder) return;
  const std::string fifo = std::string(folder) + "/" + name;
  struct stat st {};
  if (::stat(fifo.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  int fd = -1;
  // The open itself blocks until a writer opens the FIFO; an interrupting signal only starts it
  // again.
  while ((fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd < 0) return;
  char go = 0;
  // A writer that closes without sending a byte makes read return 0, which also ends the wait.
  while (::read(fd, &go, 1) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

std::chrono::milliseconds shortened_wait(const char* variable, std::chrono::milliseconds standard) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return standard;
  const char* end = text + std::strlen(text);
  long long ms = 0;
  const auto [stop, failed] = std::from_chars(text, end, ms);
  // Against a standard of 5000, "200" is taken, while "200ms" (stops at the m) and "6000" give
  // 5000.
  if (failed != std::errc() || stop != end || ms < 1 || ms > standard.count()) return standard;
  return std::chrono::milliseconds(ms);
}

std::chrono::milliseconds busy_wait() {
  // Read once: every connection of the process waits alike.
  static const std::chrono::milliseconds wait = shortened_wait("CORVANE_BUSY_WAIT_MS", std::chrono::seconds(5));
  return wait;
}

}  // namespace corvane
