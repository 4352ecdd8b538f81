// The command line as a Linux program answers it: help and version on
// standard output with status 0, anything it cannot read, or options that
// conflict or do nothing, refused in words on standard error with status 2,
// before any other Corvane is looked for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/server_process.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "Usage: corvane [--serve [--port N] | --stdio] [FILE]\n";

struct Apart {
  int code = -1;
  std::string out;
  std::string err;
};

std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs the program with `args` from `home`, as a later launch would, its
// standard output and error kept apart; standard output goes to `out_file`
// when one is named.
// `isolated`, when given, is the folder of an isolated run.
Apart launch_apart(const fs::path& home, const std::vector<std::string>& args, const std::string& out_file = {},
                   const fs::path& isolated = {}) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("DISPLAY", ":nowhere", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("CORVANE_ISOLATED_DIR");
    if (!isolated.empty()) setenv("CORVANE_ISOLATED_DIR", isolated.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (chdir(home.c_str()) != 0) _exit(126);
    const int to = out_file.empty() ? out[1] : open(out_file.c_str(), O_WRONLY);
    dup2(to, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    std::vector<std::string> all = {CORVANE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(CORVANE_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Apart got;
  // Small outputs both: neither pipe fills while the other is read.
  got.out = read_all(out[0]);
  got.err = read_all(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  got.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return got;
}

TEST(CommandLine, HelpVersionAndWhatCannotBeRead) {
  const fs::path home = testing::fresh_folder("command_line");
  fs::create_directories(home / "run");
  std::ofstream(home / "Site.cvz") << "x";
  std::ofstream(home / "Other.cvzdb") << "x";
  // A running Corvane, which none of these launches may hand a file to.
  testing::ServeProcess running;
  ASSERT_TRUE(running.start(home, false));
  const std::string help_start = std::string(kUsage) + "\nCorvane carries a construction contract";
  const std::string already = "Corvane is already running at http://127.0.0.1:" + std::to_string(running.port) +
                              "/?token=" + running.token + ".\n";
  auto refused = [](const std::string& why) {
    return "corvane: " + why + "\n" + kUsage + "\"corvane --help\" lists the options.\n";
  };
  const std::string window_told = "Corvane is running at http://127.0.0.1:" + std::to_string(running.port) +
                                  "/?token=" + running.token +
                                  " (corvane --serve), so no window opens. Open that address in a browser to work "
                                  "in it.\n";
  const std::string no_port = refused("--port needs a number from 1 to 65535");
  const std::string two_workspaces = "only one workspace (.cvzdb) can be opened at a time";
  const std::string full = "corvane: the answer could not be written: No space left on device\n";

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;  // its start, for the help
    std::string err;
    std::string out_file = {};
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, help_start, ""},
      {{"Site.cvz", "-h"}, 0, help_start, ""},
      {{"--version"}, 0, std::string("corvane ") + CORVANE_VERSION + "\n", ""},
      // An answer that cannot be written is not a success.
      {{"--help"}, 1, "", full, "/dev/full"},
      {{"--version"}, 1, "", full, "/dev/full"},
      {{"--frobnicate"}, 2, "", refused("unknown option --frobnicate")},
      {{"-x", "Site.cvz"}, 2, "", refused("unknown option -x")},
      {{"--serve", "--port"}, 2, "", no_port},
      {{"--serve", "--port", " 30601"}, 2, "", no_port},
      {{"--serve", "--port", "+30601"}, 2, "", no_port},
      {{"--serve", "--port", "30601 "}, 2, "", no_port},
      {{"--serve", "--port", "0"}, 2, "", no_port},
      {{"--serve", "--port", "65536"}, 2, "", no_port},
      {{"--serve", "--port", "0x7531"}, 2, "", no_port},
      {{"--serve", "--port="}, 2, "", no_port},
      {{"--serve", "--port=-1"}, 2, "", no_port},
      {{"--serve", "--portly"}, 2, "", refused("unknown option --portly")},
      {{"--port", "30601"}, 2, "", refused("--port is only for --serve")},
      {{"--stdio", "--port=30601"}, 2, "", refused("--port is only for --serve")},
      {{"--stdio", "--serve"}, 2, "", refused("--serve and --stdio cannot be used together")},
      {{"Other.cvzdb", "Site.cvz", "Third.CVZDB"}, 2, "", refused(two_workspaces)},
      {{"--serve", "Other.cvzdb", "--", "-x.cvzdb"}, 2, "", refused(two_workspaces)},
      // Taken as they stand: these reach the running one, which says where it is.
      {{"--serve", "--port=30601"}, 1, "", already},
      {{"--serve", "--port", "030601"}, 1, "", already},
      {{"--", "--serve"}, 0, window_told, ""},
      {{"--serve", "--", "--port"}, 1, "", already},
      {{"--serve", "Site.cvz", "Other.cvzdb"}, 1, "", already},
  };
  for (const auto& c : cases) {
    std::string named;
    for (const auto& a : c.args) named += "[" + a + "]";
    SCOPED_TRACE(named + (c.out_file.empty() ? "" : " > " + c.out_file));
    const auto got = launch_apart(home, c.args, c.out_file);
    EXPECT_EQ(got.code, c.code) << got.out << got.err;
    if (c.out == help_start) {
      EXPECT_EQ(got.out.rfind(c.out, 0), 0u) << got.out;
      for (const char* option : {"--serve", "--port N", "--stdio", "-h, --help", "--version"})
        EXPECT_NE(got.out.find("  " + std::string(option) + " "), std::string::npos) << option;
    } else {
      EXPECT_EQ(got.out, c.out);
    }
    EXPECT_EQ(got.err, c.err);
  }
  EXPECT_TRUE(running.call("take_opened_file")["ok"].is_null());
}

// A server that cannot start says why on standard error, whatever becomes
// of its standard output (a file, for the address).
TEST(CommandLine, AServerThatCannotStartSaysWhyOnStandardError) {
  const fs::path home = testing::fresh_folder("start_failure");
  fs::create_directories(home / "run");
  fs::create_directories(home / "iso");
  testing::ServeProcess first;
  ASSERT_TRUE(first.start(home, true));
  const auto got = launch_apart(home, {"--serve", "--port=" + std::to_string(first.port)}, {}, home / "iso");
  EXPECT_EQ(got.code, 1);
  EXPECT_EQ(got.err, "Corvane could not start its server: port " + std::to_string(first.port) +
                         " is in use by another program\n");
  EXPECT_EQ(got.out.find("http://"), std::string::npos) << got.out;
}

}  // namespace
}  // namespace corvane
