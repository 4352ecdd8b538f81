// One running instance per user: a lock file plus a local socket. A later
// launch hands its arguments and working directory to the running one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

using SecondLaunch = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

class SingleInstance {
 public:
  // Primary: holds the lock and listens. Otherwise the arguments were handed
  // to the running instance (handed_over() is true) and this process ends.
  static std::unique_ptr<SingleInstance> acquire(const std::vector<std::string>& args, SecondLaunch on_second);
  ~SingleInstance();
  bool handed_over() const { return handed_over_; }

 private:
  SingleInstance() = default;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  bool handed_over_ = false;
  std::string socket_path_;
  std::thread listener_;
};

}  // namespace corvane
