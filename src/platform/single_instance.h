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
  // Why this launch runs without the guard (its folder was refused); empty otherwise.
  const std::string& refusal() const { return refusal_; }

  // The state is in place: the launches held so far go to `deliver` in the
  // order they came, then every later one as it comes, on the listener's
  // thread. Each launch is told `where` this instance runs.
  void ready(std::string where, SecondLaunch deliver);

 private:
  struct Listener;
  SingleInstance() = default;
  int lock_fd_ = -1;
  bool handed_over_ = false;
  std::string running_where_;
  std::string refusal_;
  std::shared_ptr<Listener> listener_;
};

// Makes `dir` (mode 0700) when it is missing and checks that it is this
// user's own: a folder, not a link, owned by this user and closed to
// everybody else. Empty when it is; otherwise why not, in words.
std::string prepare_runtime_folder(const std::filesystem::path& dir);

}  // namespace corvane
