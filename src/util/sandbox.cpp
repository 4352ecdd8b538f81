/*
 * Forks a child that runs the work under memory and CPU limits and sends its result back through a
 * pipe, while the parent reads against a wall-clock deadline. The end of the pipe's data says only
 * that the child has stopped writing; whether the bytes count is decided afterwards from its exit
 * status. Bytes are therefore handed on only after exit code 0, and a child that ran over is
 * killed before it is waited for.
 */
#include "util/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace corvane {
namespace {

// Exit codes of the child besides 0.
constexpr int kExitThrew = 70;
// The one exit code the parent reads as over the limit; the other nonzero codes count as a crash.
constexpr int kExitNoMemory = 71;
constexpr int kExitWriteFailed = 72;

// The child's current virtual size, so the limit counts only what the work adds.
uint64_t mapped_bytes() {
  // The first number in statm is the total program size in pages. If it cannot be read the result
  // is 0, and the cap is then the work's allowance alone.
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long pages = 0;
  int n = std::fscanf(f, "%llu", &pages);
  std::fclose(f);
  if (n != 1) return 0;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Never returns into the caller's code: _exit also skips the exit handlers and stdio buffers
// copied from the parent, which would otherwise run or be flushed twice.
[[noreturn]] void run_child(int out, const std::function<std::string()>& work, const SandboxLimits& limits) {
  // The parent may have set signal handlers that must not run here.
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  // RLIMIT_AS counts the whole address space, including what the fork inherited: with 300 MiB
  // mapped and 512 MiB allowed, the cap is 812 MiB.
  uint64_t cap = mapped_bytes() + limits.memory_bytes;
  rlimit as{cap, cap};
  ::setrlimit(RLIMIT_AS, &as);
  // Whole seconds, rounded up with one to spare, so the parent's deadline normally comes first:
  // 1500 ms gives 2 + 1 = 3 seconds of CPU time.
  auto secs = std::chrono::ceil<std::chrono::seconds>(limits.time).count() + 1;
  rlimit cpu{static_cast<rlim_t>(secs), static_cast<rlim_t>(secs)};
  ::setrlimit(RLIMIT_CPU, &cpu);
  rlimit core{0, 0};
  ::setrlimit(RLIMIT_CORE, &core);
  int code = 0;
  try {
    std::string bytes = work();
    if (!write_all(out, bytes.data(), bytes.size())) code = kExitWriteFailed;
  } catch (const std::bad_alloc&) {
    code = kExitNoMemory;
  } catch (...) {
    code = kExitThrew;
  }
  ::_exit(code);
}

SandboxOutcome could_not_start(const char* what) {
  return {SandboxEnd::CouldNotStart, std::string(what) + ": " + std::strerror(errno)};
}

}  // namespace

SandboxOutcome run_sandboxed(const std::function<std::string()>& work, const SandboxLimits& limits) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return could_not_start("pipe");
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return could_not_start("fork");
  }
  if (pid == 0) {
    ::close(fds[0]);
    run_child(fds[1], work, limits);
  }
  ::close(fds[1]);

  SandboxOutcome outcome;
  bool timed_out = false;
  auto deadline = std::chrono::steady_clock::now() + limits.time;
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // The wait is capped so that it fits poll's int; a longer limit just goes round the loop
    // again.
    int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1'000'000)));
    if (r < 0) {
      if (errno == EINTR) continue;
      timed_out = true;  // cannot wait any more; end the child rather than hang
      break;
    }
    if (r == 0) continue;
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // End of data: the child's write end is gone. This can be seen only because the parent closed
    // its own copy after the fork.
    if (n == 0) break;
    // The reply is bounded like the work's memory, so a looping child cannot
    // grow the parent without end.
    if (outcome.bytes.size() + static_cast<size_t>(n) > limits.memory_bytes) {
      timed_out = true;
      break;
    }
    outcome.bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // Killed before the wait, which would otherwise block on a child that is still running. The pid
  // cannot be reused until waitpid has reaped it.
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) {
    outcome.end = SandboxEnd::OverLimit;
    outcome.bytes.clear();
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    outcome.end = SandboxEnd::Finished;
  } else {
    // The kernel itself sends SIGXCPU or SIGKILL for spent CPU time, and SIGKILL when memory runs
    // out, so neither is taken for a fault in the work.
    bool over = (WIFEXITED(status) && WEXITSTATUS(status) == kExitNoMemory) ||
                (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL));
    outcome.end = over ? SandboxEnd::OverLimit : SandboxEnd::Crashed;
    outcome.bytes.clear();
  }
  return outcome;
}

}  // namespace corvane
