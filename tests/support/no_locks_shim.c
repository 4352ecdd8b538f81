/* Loaded into a program under test with LD_PRELOAD: a file system without
 * locks, as some network shares are. Every flock and every open-file-
 * description lock (the locks the program takes on its own files) fails with
 * ENOLCK; the record locks SQLite takes on the database pass through, as a
 * share that stores the workspace at all must give them.
 *
 * Two variables narrow or widen it:
 *   CORVANE_NO_LOCKS_IN      a folder (its real path): only the files under
 *                            it lose their locks, the others keep them;
 *   CORVANE_NO_RECORD_LOCKS  when set, the record locks fail too (F_SETLK,
 *                            F_SETLKW, F_GETLK): a share on which SQLite
 *                            cannot lock the database either.
 * Built for the tests only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

/* Whether `fd` lies where locks fail. */
static int lockless(int fd) {
  const char* folder = getenv("CORVANE_NO_LOCKS_IN");
  if (!folder || !*folder) return 1;
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n < 0) return 0;
  target[n] = '\0';
  const size_t len = strlen(folder);
  return strncmp(target, folder, len) == 0 && (target[len] == '/' || target[len] == '\0');
}

typedef int (*flock_fn)(int, int);

int flock(int fd, int operation) {
  if (lockless(fd)) {
    errno = ENOLCK;
    return -1;
  }
  flock_fn real = (flock_fn)dlsym(RTLD_NEXT, "flock");
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fd, operation);
}

typedef int (*fcntl_fn)(int, int, ...);

static int is_lock(int cmd) {
  if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK) return 1;
  return getenv("CORVANE_NO_RECORD_LOCKS") && (cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK);
}

static int forward(const char* name, int fd, int cmd, void* arg) {
  if (is_lock(cmd) && lockless(fd)) {
    errno = ENOLCK;
    return -1;
  }
  fcntl_fn real = (fcntl_fn)dlsym(RTLD_NEXT, name);
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fd, cmd, arg);
}

/* The third argument is an int or a pointer; both travel in one register. */
int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return forward("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return forward("fcntl64", fd, cmd, arg);
}
