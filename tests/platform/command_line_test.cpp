// The command line as a Linux program answers it: help and version on
// standard output with status 0, anything it cannot read refused in words
// with status 2, before any other Corvane is looked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/server_process.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "Usage: corvane [--serve [--port N] | --stdio] [FILE]\n";

TEST(CommandLine, HelpVersionAndWhatCannotBeRead) {
  const fs::path home = fs::path(::testing::TempDir()) / ("corvane_command_line_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "run");
  std::ofstream(home / "Site.cvz") << "x";
  // A running Corvane, which none of these launches may reach.
  testing::ServeProcess running;
  ASSERT_TRUE(running.start(home, false));

  const std::string refused_tail = std::string(kUsage) + "\"corvane --help\" lists the options.\n";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string output;  // its start, for the help
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, std::string(kUsage) + "\nCorvane carries a construction contract"},
      {{"Site.cvz", "-h"}, 0, std::string(kUsage) + "\nCorvane carries a construction contract"},
      {{"--version"}, 0, std::string("corvane ") + CORVANE_VERSION + "\n"},
      {{"--frobnicate"}, 2, "corvane: unknown option --frobnicate\n" + refused_tail},
      {{"-x", "Site.cvz"}, 2, "corvane: unknown option -x\n" + refused_tail},
      {{"--serve", "--port"}, 2, "corvane: --port needs a number from 1 to 65535\n" + refused_tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const auto launch = testing::run_second_launch(home, home, c.args);
    EXPECT_EQ(launch.code, c.code) << launch.output;
    if (c.args.back() == "--help" || c.args.back() == "-h") {
      EXPECT_EQ(launch.output.rfind(c.output, 0), 0u) << launch.output;
      for (const char* option : {"--serve", "--port N", "--stdio", "-h, --help", "--version"})
        EXPECT_NE(launch.output.find("  " + std::string(option) + " "), std::string::npos) << option;
    } else {
      EXPECT_EQ(launch.output, c.output);
    }
  }
  EXPECT_TRUE(running.call("take_opened_file")["ok"].is_null());
}

}  // namespace
}  // namespace corvane
