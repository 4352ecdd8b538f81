// corvane: the desktop application, the loopback server (--serve) or the
// stdio driver (--stdio).
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatch.h"
#include "platform/desktop.h"
#include "platform/folders.h"
#include "platform/loopback_server.h"
#include "platform/single_instance.h"
#include "platform/startup.h"
#include "platform/stdio_driver.h"

using namespace corvane;

namespace {

constexpr const char* kUsage = "Usage: corvane [--serve [--port N] | --stdio] [FILE]\n";

constexpr const char* kHelp =
    "Corvane carries a construction contract from tender to final account: bills of\n"
    "quantities, payment applications and certificates, variations, subcontracts,\n"
    "schedules, registers, cost control, reports and workbooks.\n"
    "\n"
    "Without options it opens its window. FILE, a workspace (.cvzdb) or a project\n"
    "file (.cvz), is opened in it; while Corvane runs, a later launch hands its FILE\n"
    "to the running one.\n"
    "\n"
    "  --serve        serve Corvane on 127.0.0.1 and print the address to open in a\n"
    "                 browser on this machine\n"
    "  --port N       with --serve, listen on port N (1 to 65535), not a free one\n"
    "  --stdio        answer one JSON command a line from standard input\n"
    "  -h, --help     print this help and end\n"
    "  --version      print the version and end\n"
    "\n"
    "The manual page (man corvane) says more.\n";

struct Options {
  enum class Mode { Desktop, Serve, Stdio } mode = Mode::Desktop;
  int port = 0;
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
};

// A port is digits only: strtol would also take leading blanks and a sign.
bool read_port(const std::string& text, int& port) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
  if (digits.size() > 5) return false;
  const int p = std::stoi(digits);
  if (p < 1 || p > 65535) return false;
  port = p;
  return true;
}

bool names_workspace(const std::string& arg) {
  if (arg.size() < 6) return false;
  std::string end = arg.substr(arg.size() - 6);
  for (auto& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".cvzdb";
}

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  bool serve = false, stdio = false, port_given = false, options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (options_end || a == "-" || a.empty() || a.front() != '-') {
      o.files.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--stdio") {
      stdio = true;
    } else if (a == "--serve") {
      serve = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--port" || a.rfind("--port=", 0) == 0) {
      const bool inline_value = a.size() > 6;
      std::string value;
      if (inline_value)
        value = a.substr(7);
      else if (i + 1 < argc)
        value = argv[++i];
      if (!read_port(value, o.port)) {
        error = "--port needs a number from 1 to 65535";
        return false;
      }
      port_given = true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (o.help || o.version) return true;
  if (serve && stdio) {
    error = "--serve and --stdio cannot be used together";
    return false;
  }
  if (port_given && !serve) {
    error = "--port is only for --serve";
    return false;
  }
  // The last file named counts. Of two workspaces, which cannot both be
  // open, one would be left out in silence.
  if (std::count_if(o.files.begin(), o.files.end(), names_workspace) > 1) {
    error = "only one workspace (.cvzdb) can be opened at a time";
    return false;
  }
  if (serve) o.mode = Options::Mode::Serve;
  if (stdio) o.mode = Options::Mode::Stdio;
  return true;
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed, the session lost) end the
// program as quitting does. A handler only notes the signal in a pipe; a
// thread of its own reads it and closes. (Blocking the signals would not do:
// a library starts a thread of its own before main, and a signal that
// reached it would end the program with the workspace open.)
int g_stop_pipe[2] = {-1, -1};

// A write to a reader that has gone fails instead of ending the program
// before it has closed (a handler, not SIG_IGN, so the programs it starts
// keep the default).
extern "C" void on_pipe_signal(int) {}

extern "C" void on_stop_signal(int sig) {
  const auto b = static_cast<unsigned char>(sig);
  const int saved = errno;
  (void)!::write(g_stop_pipe[1], &b, 1);
  errno = saved;
}

// Installed first: a signal that comes before the program is ready waits in the pipe.
void install_stop_signals() {
  if (::pipe2(g_stop_pipe, O_CLOEXEC) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // a read of standard input goes on
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  struct sigaction pipe_sa {};
  pipe_sa.sa_handler = on_pipe_signal;
  sigemptyset(&pipe_sa.sa_mask);
  pipe_sa.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &pipe_sa, nullptr);
}

// Runs `on_signal` on a thread of its own once a signal has come.
void watch_signals(std::function<void(int)> on_signal) {
  if (g_stop_pipe[0] < 0) return;
  std::thread([on_signal = std::move(on_signal)] {
    unsigned char b = 0;
    ssize_t n = 0;
    while ((n = ::read(g_stop_pipe[0], &b, 1)) < 0 && errno == EINTR) {
    }
    if (n == 1) on_signal(b);
  }).detach();
}

// The help or the version on standard output; a write that fails (a full
// disk, a closed pipe) is said on standard error and ends with status 1.
int print_answer(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int err = errno;
  std::fprintf(stderr, "corvane: the answer could not be written: %s\n", std::strerror(err));
  return 1;
}

int serve(const Options& o, const std::vector<std::string>& argv_all) {
  install_stop_signals();
  std::unique_ptr<SingleInstance> guard;
  if (!isolated_dir()) {
    guard = SingleInstance::acquire(argv_all, LaunchKind::Serve);
    // A second server would only serve the same workspace beside the first.
    if (guard->handed_over()) {
      const std::string& where = guard->running_where();
      std::cerr << "Corvane is already running" << (where.empty() ? "" : " " + where) << ".\n";
      return 1;
    }
  }
  install_logging(log_folder(), false);
  if (guard && !guard->notice().empty()) spdlog::warn("{}", guard->notice());
  if (guard && !guard->refusal().empty()) say_on_stderr(spdlog::level::warn, guard->refusal());
  std::string error;
  auto state = setup_app({o.files, false}, error);
  if (!state) {
    say_on_stderr(spdlog::level::critical, "Corvane could not start: " + error);
    return 1;
  }
  LoopbackServer server(*state, {o.port, {}});
  if (!server.bind(error)) {
    say_on_stderr(spdlog::level::critical, "Corvane could not start its server: " + error);
    return 1;
  }
  std::cout << "Corvane is serving at " << server.address() << std::endl;
  if (guard)
    guard->ready(
        "at " + server.address(),
        [state = state.get()](const std::vector<std::string>& args, const std::string& cwd) {
          on_second_instance(state, args, cwd);
        },
        server.address());
  // The server stops taking requests and lets those running answer.
  watch_signals([&server](int sig) {
    spdlog::info("Corvane received {}; closing", strsignal(sig));
    server.stop();
  });
  server.run();
  // No launch reaches the state once it begins to close.
  guard.reset();
  wait_for_async_commands();
  shutdown_app(*state);
  spdlog::info("Corvane closed");
  return 0;
}

int stdio(const Options& o) {
  install_stop_signals();
  install_logging(log_folder(), true);
  std::string error;
  auto state = setup_app({o.files, true}, error);
  if (!state) {
    spdlog::critical("Corvane could not start: {}", error);
    return 1;
  }
  auto close = [&state] {
    wait_for_async_commands();
    shutdown_app(*state);
    spdlog::info("Corvane closed");
  };
  // The driver waits on standard input, which a signal does not interrupt:
  // the workspace is closed from here once the running command has answered,
  // and the program ends.
  watch_signals([close](int sig) {
    spdlog::info("Corvane received {}; closing", strsignal(sig));
    close_stdio_driver(close);
    std::fflush(stdout);
    std::_Exit(0);
  });
  int rc = run_stdio_driver(*state, std::cin, std::cout);
  close_stdio_driver(close);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  corvane::tune_allocator();
  Options o;
  std::string error;
  if (!parse_options(argc, argv, o, error)) {
    std::cerr << "corvane: " << error << "\n" << kUsage << "\"corvane --help\" lists the options.\n";
    return 2;
  }
  if (o.help) return print_answer(std::string(kUsage) + "\n" + kHelp);
  if (o.version) return print_answer(std::string("corvane ") + CORVANE_VERSION + "\n");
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
