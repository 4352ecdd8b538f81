// A session bus of the test's own (dbus-daemon, activating nothing) with a
// monitor on it, which sees every call made on the bus, answered or not:
// what a program asked of a desktop service that is not there.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/private_keyring.h"

namespace corvane::testing {

class MonitoredBus {
 public:
  ~MonitoredBus() {
    stop_process(monitor_);
    stop_process(bus_);
  }

  // Empty on success, else what failed. `what` filters the calls the
  // monitor keeps (a D-Bus match rule).
  std::string start(const std::filesystem::path& dir, const std::string& what) {
    std::filesystem::create_directories(dir);
    const auto socket = dir / "bus";
    const auto config = dir / "bus.conf";
    write_bus_config(config, socket);
    // Its notes (a monitor came and went) are of no interest here.
    if (auto failed = start_bus(config, dir / "bus.address", bus_, true); !failed.empty()) return failed;
    address_ = "unix:path=" + socket.string();
    log_ = dir / "monitor.log";
    monitor_ = spawn_process(
        {"sh", "-c", "exec dbus-monitor --address \"$0\" \"$1\" >\"$2\" 2>&1", address_, what, log_.string()});
    if (monitor_ <= 0) return "dbus-monitor did not start";
    // The bus takes the monitor's name away once it monitors.
    if (!wait_until([&] { return seen().find("member=NameLost") != std::string::npos; }))
      return "the monitor did not come up: " + seen();
    return "";
  }

  const std::string& address() const { return address_; }

  // What the monitor printed so far.
  std::string seen() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // What the monitor printed once it holds `text` (all of it, if it never does).
  std::string seen_with(const std::string& text) const {
    std::string got;
    wait_until([&] { return (got = seen()).find(text) != std::string::npos; });
    return got;
  }

 private:
  pid_t bus_ = -1;
  pid_t monitor_ = -1;
  std::string address_;
  std::filesystem::path log_;
};

}  // namespace corvane::testing
