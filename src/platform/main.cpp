// corvane: the desktop application, or one of its scripted drivers.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <iostream>

#include "app/app_state.h"
#include "platform/stdio_driver.h"

using namespace corvane;

int main(int argc, char** argv) {
  // The stdio driver's standard output is for protocol lines only.
  spdlog::set_default_logger(spdlog::stderr_color_mt("corvane"));
  bool stdio = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stdio") == 0) stdio = true;
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "Corvane " << CORVANE_VERSION << "\n";
      return 0;
    }
  }
  AppState state;
  if (stdio) return run_stdio_driver(state, std::cin, std::cout);
  std::cerr << "Run corvane --stdio to drive the back end from a script.\n";
  return 2;
}
