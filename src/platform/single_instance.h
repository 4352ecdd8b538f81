// One running instance per user: a lock file plus a local socket in the
// user's runtime folder. A later launch hands its arguments and working
// directory to the running one and waits for its answer, so a launch that
// ends well has been taken by a running instance whose state is in place.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

using SecondLaunch = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

// What a launch asks for: a window hands its files over; a server only
// learns where the running instance is, since it cannot serve in its place.
enum class LaunchKind { Window, Serve };

class SingleInstance {
 public:
  // Primary: holds the lock and listens, holding every later launch until
  // ready(). Otherwise the launch went to the running instance (handed_over()
  // is true, running_where() says where it runs) and this process ends.
  static std::unique_ptr<SingleInstance> acquire(const std::vector<std::string>& args, LaunchKind kind);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool handed_over() const { return handed_over_; }
  const std::string& running_where() const { return running_where_; }
  // The page a browser opens when the running instance is a server; empty
  // for a window (or a build that does not say).
  const std::string& running_address() const { return running_address_; }
  // Why this launch runs without the guard (its folder was refused); empty otherwise.
  const std::string& refusal() const { return refusal_; }
  // What the guard did that the log should say (another folder than the
  // usual one was taken); empty otherwise.
  const std::string& notice() const { return notice_; }

  // The state is in place: the launches held so far go to `deliver` in the
  // order they came, then every later one as it comes, on the listener's
  // thread. Each launch is told `where` this instance runs and, from a
  // server, the `address` of its page.
  void ready(std::string where, SecondLaunch deliver, std::string address = {});

 private:
  struct Listener;
  SingleInstance() = default;
  int lock_fd_ = -1;
  bool handed_over_ = false;
  std::string running_where_;
  std::string running_address_;
  std::string refusal_;
  std::string notice_;
  std::shared_ptr<Listener> listener_;
};

// Makes `dir` (mode 0700) when it is missing and checks that it is this
// user's own: a folder, not a link, owned by this user and closed to
// everybody else. Empty when it is; otherwise why not, in words.
std::string prepare_runtime_folder(const std::filesystem::path& dir);

// The folder of the lock and the socket: runtime_folder(), unless the
// socket's path would not fit a Unix socket address (107 bytes); then the
// user's folder in the temporary folder, else /tmp/corvane-<uid>, and
// `notice` says so.
std::filesystem::path instance_folder(std::string& notice);

}  // namespace corvane
