// SIGTERM, SIGINT and SIGHUP (the terminal closed, the session lost) close
// the open workspace as quitting does: the marker goes, so the next open is
// not taken for the recovery from a crash, and the closing backup is made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/server_process.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The home is named after the signal and driver of its case, so no two cases share one. Its "run"
// folder must exist before the start, because the child is given it as XDG_RUNTIME_DIR.
fs::path fresh_home(const std::string& name) {
  fs::path d = testing::fresh_folder("stop_" + name);
  fs::create_directories(d / "run");
  return d;
}

std::string create_args(const fs::path& workspace) {
  return R"({"path":")" + workspace.string() + R"(","name":"Stop","country":"","currency":"SAR"})";
}

// `corvane --stdio` with both ends of its standard streams kept.
struct StdioProcess {
  // Stays -1 when a pipe could not be made, and goes back to -1 once the child is reaped; the
  // destructor then has nothing to kill.
  pid_t pid = -1;
  FILE* in = nullptr;
  FILE* out = nullptr;

  explicit StdioProcess(const fs::path& home) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      // The child drops the parent's ends. While it held the write end of its own input, it could
      // not see that input end.
      close(to_child[1]);
      close(from_child[0]);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
      setenv("CORVANE_ISOLATED_DIR", home.c_str(), 1);
      execl(CORVANE_BINARY, CORVANE_BINARY, "--stdio", static_cast<char*>(nullptr));
      // A failed exec must leave through _exit: exit would flush stream buffers copied from the
      // test process and run its exit handlers a second time.
      _exit(127);
    }
    // With the child's write end still open here, reading the answer of a child that died would
    // block instead of reaching the end of the file.
    close(to_child[0]);
    close(from_child[1]);
    in = fdopen(to_child[1], "w");
    out = fdopen(from_child[0], "r");
  }
  // One line out, one line back. The flush is needed because a stream on a pipe is fully buffered:
  // the request would stay here while fgets waits for its answer. A child that has ended gives an
  // empty string.
  std::string ask(const std::string& line) {
    std::fputs((line + "\n").c_str(), in);
    std::fflush(in);
    char buf[4096];
    return std::fgets(buf, sizeof buf, out) ? std::string(buf) : std::string();
  }
  // A failed ASSERT leaves the test early, so the destructor kills and reaps a child that is still
  // running.
  ~StdioProcess() {
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

constexpr const char* kAdmin = R"({"name":"Ada Admin","username":"admin","password":"correct horse 1"})";

// The closing backups in `folder` ("<stamp>-close.cvzdb").
int closing_backups_in(const fs::path& folder) {
  // With an error code, a missing folder counts as 0 backups instead of throwing.
  std::error_code ec;
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // The suffix is 12 characters long, and a name must be longer than that, so a file without a
    // stamp before it is not counted.
    if (name.size() > 12 && name.compare(name.size() - 12, 12, "-close.cvzdb") == 0) ++n;
  }
  return n;
}

// Returns the raw wait status, for WIFEXITED to read. The caller's pid is cleared because the
// number may be reused once reaped, and the owner's destructor would then kill a stranger.
int exit_status_after(pid_t& pid, int sig) {
  kill(pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  return status;
}

TEST(Shutdown, SignalsCloseTheWorkspaceInEveryDriver) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (bool serve : {false, true}) {
      SCOPED_TRACE(std::string(serve ? "serve " : "stdio ") + strsignal(sig));
      const fs::path home = fresh_home(std::to_string(sig) + (serve ? "serve" : "stdio"));
      const fs::path workspace = home / "Stop.cvzdb";
      const fs::path marker = workspace.string() + ".open";
      int status = 0;
      if (serve) {
        // Not isolated: the single-instance guard's thread is running too.
        testing::ServeProcess s;
        ASSERT_TRUE(s.start(home, false));
        ASSERT_TRUE(s.call("create_workspace", create_args(workspace)).contains("ok"));
        // A change since the opening, which the closing backup keeps.
        ASSERT_TRUE(s.call("setup_first_admin", kAdmin).contains("ok"));
        ASSERT_TRUE(fs::exists(marker));
        status = exit_status_after(s.pid, sig);
      } else {
        StdioProcess p(home);
        const std::string answer = p.ask(R"({"id":1,"cmd":"create_workspace","args":)" + create_args(workspace) + "}");
        ASSERT_NE(answer.find(R"("ok")"), std::string::npos) << answer;
        const std::string admin = p.ask(std::string(R"({"id":2,"cmd":"setup_first_admin","args":)") + kAdmin + "}");
        ASSERT_NE(admin.find(R"("ok")"), std::string::npos) << admin;
        ASSERT_TRUE(fs::exists(marker));
        // The child's input is still open at this point, so it ends because of the signal and not
        // because its script ran out.
        status = exit_status_after(p.pid, sig);
      }
      // A signal left to its default action kills the process, and WIFEXITED is then false; a
      // handled one ends in an ordinary exit.
      EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
      EXPECT_FALSE(fs::exists(marker)) << "the workspace was closed";
      // An empty log may remain; one that still holds bytes means changes were not moved into the
      // workspace file.
      EXPECT_FALSE(fs::exists(workspace.string() + "-wal") && fs::file_size(workspace.string() + "-wal") > 0)
          << "checkpointed";
      EXPECT_FALSE(fs::exists(workspace.string() + "-shm"));
      EXPECT_EQ(closing_backups_in(home / "Backups" / "Stop"), 1) << "the closing backup";
      fs::remove_all(home);
    }
  }
}

}  // namespace
}  // namespace corvane
