// Starts `corvane --stdio` as a child process, as a second program on the same
// workspace would run, and talks to it one JSON line at a time. Several of
// them on one folder stand for a team sharing one workspace file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::testing {

class StdioProgram {
 public:
  StdioProgram() = default;
  StdioProgram(const StdioProgram&) = delete;
  StdioProgram& operator=(const StdioProgram&) = delete;
  ~StdioProgram() { kill9(); }

  // `home` becomes the child's HOME (its configuration and recent list);
  // `isolated`, when given, its CORVANE_ISOLATED_DIR. The workspace is
  // opened by a call (`open_workspace`/`create_workspace` with a path), so
  // programs given one path share that file.
  bool start(const std::filesystem::path& home, const std::optional<std::filesystem::path>& isolated,
             const std::map<std::string, std::string>& env = {}) {
    std::filesystem::create_directories(home / "run");
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("XDG_STATE_HOME");
      if (isolated) {
        std::filesystem::create_directories(*isolated);
        setenv("CORVANE_ISOLATED_DIR", isolated->c_str(), 1);
      } else {
        unsetenv("CORVANE_ISOLATED_DIR");
      }
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, STDERR_FILENO);
      execl(CORVANE_BINARY, CORVANE_BINARY, "--stdio", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    return true;
  }

  pid_t pid() const { return pid_; }

  // Sends one call without waiting; answers the id it was sent with.
  int send(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object()) {
    const int id = next_id_++;
    const std::string line = nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = write(to_, line.data() + done, line.size() - done);
      if (n <= 0) return -1;
      done += static_cast<size_t>(n);
    }
    return id;
  }

  // The answer to call `id` (`{"ok":…}`, `{"error":…}` or `{"rejected":…}`,
  // the id left out); events and other answers met on the way are kept.
  // An empty object when the child ended or went silent for `bound`.
  nlohmann::json answer(int id, std::chrono::milliseconds bound = std::chrono::seconds(120)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
      if (auto kept = answers_.find(id); kept != answers_.end()) {
        nlohmann::json a = std::move(kept->second);
        answers_.erase(kept);
        return a;
      }
      auto line = read_line(until);
      if (!line) return nlohmann::json::object();
      auto j = nlohmann::json::parse(*line, nullptr, false);
      if (j.is_discarded() || !j.is_object()) continue;
      if (j.contains("event")) {
        events.push_back(std::move(j));
        continue;
      }
      if (!j.contains("id") || !j["id"].is_number_integer()) continue;
      const int got = j["id"].get<int>();
      j.erase("id");
      answers_[got] = std::move(j);
    }
  }

  nlohmann::json call(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object()) {
    return answer(send(cmd, args));
  }

  // Closes its input, so it ends as a script's end would; answers its exit
  // status (-1 when it had to be killed).
  int finish(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    if (pid_ <= 0) return -1;
    close_fd(to_);
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= until) {
        kill9();
        return -1;
      }
      usleep(5000);
    }
    pid_ = -1;
    close_fd(from_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Ends it at once, as a crash or a power cut would.
  void kill9() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    close_fd(to_);
    close_fd(from_);
  }

  std::vector<nlohmann::json> events;

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  std::optional<std::string> read_line(std::chrono::steady_clock::time_point until) {
    for (;;) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (from_ < 0 || left.count() <= 0) return std::nullopt;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int next_id_ = 1;
  std::string buffer_;
  std::map<int, nlohmann::json> answers_;
};

// What a program's answer holds: its refusal's message and kind, or the
// value of a call that must have gone through.
inline std::string answer_message(const nlohmann::json& answer) {
  if (answer.contains("error")) return answer["error"].value("message", "");
  if (answer.contains("rejected")) return answer["rejected"].get<std::string>();
  return {};
}

inline std::string answer_kind(const nlohmann::json& answer) {
  return answer.value("error", nlohmann::json::object()).value("kind", "");
}

inline nlohmann::json answer_ok(const nlohmann::json& answer) {
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", nlohmann::json());
}

// A named point (util/pause_point.h) where a program started with
// CORVANE_PAUSE_DIR set to `folder` is held, so that a race between programs
// runs the same way every time. Armed from construction: the program stops
// when it gets there. reached() waits until it has (false if it did not come
// within `bound`); release() lets it go on; dropping it does both.
class PausePoint {
 public:
  PausePoint(const std::filesystem::path& folder, const std::string& name) : path_(folder / name) {
    std::filesystem::create_directories(folder);
    ::mkfifo(path_.c_str(), 0600);
  }
  PausePoint(const PausePoint&) = delete;
  PausePoint& operator=(const PausePoint&) = delete;
  ~PausePoint() {
    ::unlink(path_.c_str());
    release();
  }

  bool reached(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    // Opening the FIFO to write returns once the program has opened it to read.
    auto opened = std::async(std::launch::async, [p = path_] { return ::open(p.c_str(), O_WRONLY | O_CLOEXEC); });
    if (opened.wait_for(bound) != std::future_status::ready) {
      const int unblock = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const int fd = opened.get();
      if (fd >= 0) ::close(fd);
      if (unblock >= 0) ::close(unblock);
      return false;
    }
    fd_ = opened.get();
    // Gone before the program goes on, so that it does not stop here again.
    ::unlink(path_.c_str());
    return fd_ >= 0;
  }
  void release() {
    if (fd_ < 0) return;
    (void)!::write(fd_, "g", 1);
    ::close(fd_);
    fd_ = -1;
  }
  // The program held here was killed: nothing is left to let go, and a write
  // to the FIFO with no reader would end the test with SIGPIPE.
  void killed() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace corvane::testing
