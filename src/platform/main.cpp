// corvane: the desktop application, the loopback server (--serve) or the
// stdio driver (--stdio).
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/folders.h"
#include "platform/loopback_server.h"
#include "platform/single_instance.h"
#include "platform/startup.h"
#include "platform/stdio_driver.h"

using namespace corvane;

namespace {

struct Options {
  enum class Mode { Desktop, Serve, Stdio } mode = Mode::Desktop;
  int port = 0;
  std::vector<std::string> files;
};

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stdio")
      o.mode = Options::Mode::Stdio;
    else if (a == "--serve")
      o.mode = Options::Mode::Serve;
    else if (a == "--port" && i + 1 < argc) {
      char* end = nullptr;
      long p = std::strtol(argv[++i], &end, 10);
      if (!end || *end || p < 1 || p > 65535) {
        error = "--port needs a number from 1 to 65535";
        return false;
      }
      o.port = static_cast<int>(p);
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown option " + a;
      return false;
    } else {
      o.files.push_back(a);
    }
  }
  return true;
}

// Waits for SIGINT or SIGTERM on a thread of its own, then runs `on_signal`.
std::thread watch_signals(std::function<void()> on_signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return std::thread([set, on_signal = std::move(on_signal)] {
    int sig = 0;
    sigwait(&set, &sig);
    on_signal();
  });
}

int serve(const Options& o, const std::vector<std::string>& argv_all) {
  AppState* state_ptr = nullptr;
  std::unique_ptr<SingleInstance> guard;
  if (!isolated_dir()) {
    guard =
        SingleInstance::acquire(argv_all, [&state_ptr](const std::vector<std::string>& args, const std::string& cwd) {
          on_second_instance(state_ptr, args, cwd);
        });
    if (guard->handed_over()) return 0;
  }
  install_logging(log_folder(), false);
  std::string error;
  auto state = setup_app({o.files, false}, error);
  if (!state) {
    spdlog::critical("Corvane could not start: {}", error);
    return 1;
  }
  state_ptr = state.get();
  LoopbackServer server(*state, {o.port, {}});
  if (!server.bind(error)) {
    spdlog::critical("Corvane could not start its server: {}", error);
    return 1;
  }
  std::cout << "Corvane is serving at " << server.address() << std::endl;
  auto watcher = watch_signals([&server] { server.stop(); });
  watcher.detach();
  server.run();
  state_ptr = nullptr;
  shutdown_app(*state);
  return 0;
}

int stdio(const Options& o) {
  install_logging(log_folder(), true);
  std::string error;
  auto state = setup_app({o.files, true}, error);
  if (!state) {
    spdlog::critical("Corvane could not start: {}", error);
    return 1;
  }
  int rc = run_stdio_driver(*state, std::cin, std::cout);
  shutdown_app(*state);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!parse_options(argc, argv, o, error)) {
    std::cerr << "corvane: " << error << "\nUsage: corvane [--serve [--port N] | --stdio] [FILE]\n";
    return 2;
  }
  std::vector<std::string> argv_all(argv, argv + argc);
  switch (o.mode) {
    case Options::Mode::Stdio: return stdio(o);
    case Options::Mode::Serve: return serve(o, argv_all);
    case Options::Mode::Desktop: break;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) {
    std::cerr << "Corvane needs a display for its window, and none was found.\n"
                 "Run \"corvane --serve\" instead and open the address it prints in a browser.\n";
    return 1;
  }
  return run_desktop(o.files, argv_all);
}
