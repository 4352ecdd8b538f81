// A Secret Service of the test program's own: a private session bus
// (dbus-daemon with a configuration that activates nothing) and an unlocked
// gnome-keyring-daemon, with HOME and the XDG folders inside a temporary
// folder, so the developer's keyring is never touched. From start() on the
// process's environment points at it; GLib keeps its bus connection for the
// life of the process, so a program starts one keyring at most.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/secret_store.h"

extern char** environ;

namespace corvane::testing {

// A session bus that listens on `socket`, activates nothing and lets every
// call be watched.
inline void write_bus_config(const std::filesystem::path& config, const std::filesystem::path& socket) {
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path="
                        << socket.string()
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n";
}

// Whether `ready` came true within a bound that only a daemon that never
// comes up reaches; it is asked again every few milliseconds.
template <class F>
bool wait_until(F ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < until) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Starts `argv` with the process's environment and `env` ("NAME=value") over
// it; -1 on failure. `stdin_text`, when given, is written to its standard
// input, which is then closed.
inline pid_t spawn_process(const std::vector<std::string>& argv, const std::string* stdin_text = nullptr,
                           const std::vector<std::string>& env = {}) {
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& o : env) replaced = replaced || entry.starts_with(o.substr(0, o.find('=') + 1));
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_text) {
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (stdin_text) {
    close(fds[0]);
    if (pid > 0) (void)!write(fds[1], stdin_text->data(), stdin_text->size());
    close(fds[1]);
  }
  return pid;
}

inline void stop_process(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

// Starts the bus `config` describes and waits until it listens, which is when
// it prints its address (into `address_file`): its socket file appears before
// it accepts on it, and a busy machine shows that gap. Empty on success, else
// what failed; `pid` is the daemon's. `quiet` leaves out the daemon's notes.
inline std::string start_bus(const std::filesystem::path& config, const std::filesystem::path& address_file, pid_t& pid,
                             bool quiet = false) {
  pid =
      spawn_process({"sh", "-c",
                     std::string("exec dbus-daemon --config-file=\"$0\" --nofork --nopidfile --print-address >\"$1\"") +
                         (quiet ? " 2>/dev/null" : ""),
                     config.string(), address_file.string()});
  if (pid <= 0) return "dbus-daemon did not start";
  const bool up = wait_until([&] {
    std::ifstream in(address_file);
    return std::string(std::istreambuf_iterator<char>(in), {}).find('\n') != std::string::npos;
  });
  return up ? "" : "the bus did not come up";
}

// HOME and the XDG folders inside `dir`, made, as "NAME=value" texts.
inline std::vector<std::string> private_home(const std::filesystem::path& dir) {
  for (const char* sub : {"home", "run", "data", "config", "cache"}) std::filesystem::create_directories(dir / sub);
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  return {"HOME=" + (dir / "home").string(), "XDG_RUNTIME_DIR=" + (dir / "run").string(),
          "XDG_DATA_HOME=" + (dir / "data").string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
          "XDG_CACHE_HOME=" + (dir / "cache").string()};
}

class PrivateKeyring {
 public:
  ~PrivateKeyring() {
    stop_process(keyring_);
    stop_process(bus_);
  }

  // Empty on success, else what failed.
  std::string start(const std::filesystem::path& dir) {
    for (const auto& e : private_home(dir)) {
      const size_t eq = e.find('=');
      setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    const auto socket = dir / "run" / "bus";
    const auto config = dir / "bus.conf";
    write_bus_config(config, socket);
    if (auto failed = start_bus(config, dir / "bus.address", bus_); !failed.empty()) return failed;
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    const std::string password = "keyring-password";
    keyring_ = spawn_process({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, &password);
    if (keyring_ <= 0) return "gnome-keyring-daemon did not start";
    // Ready once the default collection takes an item.
    auto store = secret_service_store();
    const bool ready = wait_until([&] {
      if (store->store("probe", "probe", "x")) return false;
      store->erase("probe", "probe");
      return true;
    });
    return ready ? "" : "the keyring did not come up";
  }

 private:
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
};

}  // namespace corvane::testing
