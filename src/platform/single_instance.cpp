#include "platform/single_instance.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "util/json_text.h"

namespace corvane {
namespace {

constexpr size_t kMaxMessage = 1 << 20;
// Launches that wait for the state, each with its connection open; more are
// turned away rather than run the process out of descriptors.
constexpr size_t kMaxHeld = 64;

constexpr const char* kSocketName = "instance.sock";
// What a socket's address holds of a path, its closing NUL aside.
constexpr size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

size_t socket_path_size(const std::filesystem::path& dir) { return (dir / kSocketName).string().size(); }

bool fill_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The folder's checks keep other users from creating the socket; this keeps
// them from talking to it, and a launch from talking to theirs.
bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == geteuid();
}

bool send_all(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    const ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

// Up to the end of the stream, or nullopt past `limit` or on an error
// (a stalled peer included, once the socket's receive timeout has passed).
std::optional<std::string> read_all(int fd, size_t limit) {
  std::string data;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return data;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > limit) return std::nullopt;
  }
}

const char* kind_name(LaunchKind kind) { return kind == LaunchKind::Serve ? "serve" : "window"; }

enum class Outcome {
  Answered,        // taken by the running instance, which said where it runs
  SentUnanswered,  // the launch went out and the connection closed unanswered
  NotSent,         // nobody took the connection
  LockTaken,       // the running instance ended first: this launch holds the lock
};
struct HandOver {
  Outcome outcome = Outcome::NotSent;
  std::string where;
  std::string address;
};

// Sends the launch to the running instance and waits for its answer, which
// comes once that instance has its state in place and has taken the launch.
HandOver hand_over(const std::string& socket_path, const std::vector<std::string>& args, LaunchKind kind, int lock_fd) {
  char cwd[4096];
  const nlohmann::json msg = {{"args", args}, {"cwd", getcwd(cwd, sizeof cwd) ? cwd : ""}, {"kind", kind_name(kind)}};
  HandOver result;
  sockaddr_un addr{};
  if (!fill_address(socket_path, addr)) return result;
  // The running instance takes its lock before it listens: try for a few
  // seconds, unless it ends meanwhile.
  int fd = -1;
  for (int attempt = 0; attempt < 50; ++attempt) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return result;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    close(fd);
    fd = -1;
    if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      result.outcome = Outcome::LockTaken;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (fd < 0) return result;
  const bool sent = peer_is_this_user(fd) &&
                    send_all(fd, dump_json(msg, -1, ' ', false, nlohmann::json::error_handler_t::replace)) &&
                    shutdown(fd, SHUT_WR) == 0;
  const auto answer = sent ? read_all(fd, kMaxMessage) : std::nullopt;
  close(fd);
  if (!sent) return result;
  result.outcome = Outcome::SentUnanswered;
  const auto reply = answer ? parse_json(*answer, false) : nlohmann::json();
  if (reply.is_object() && reply.contains("where") && reply["where"].is_string()) {
    result.outcome = Outcome::Answered;
    result.where = reply["where"].get<std::string>();
    if (reply.contains("address") && reply["address"].is_string()) result.address = reply["address"].get<std::string>();
  }
  return result;
}

struct Launch {
  std::vector<std::string> args;
  std::string cwd;
  LaunchKind kind = LaunchKind::Window;
  int fd = -1;  // open until the launch is answered
};

std::optional<Launch> read_launch(int fd) {
  // A peer that sends nothing must not stop the launches behind it for long.
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const auto data = read_all(fd, kMaxMessage);
  if (!data) return std::nullopt;
  const auto msg = parse_json(*data, false);
  if (!msg.is_object() || !msg.contains("args") || !msg["args"].is_array()) return std::nullopt;
  Launch launch;
  for (const auto& a : msg["args"])
    if (a.is_string()) launch.args.push_back(a.get<std::string>());
  if (msg.contains("cwd") && msg["cwd"].is_string()) launch.cwd = msg["cwd"].get<std::string>();
  if (msg.contains("kind") && msg["kind"] == "serve") launch.kind = LaunchKind::Serve;
  launch.fd = fd;
  return launch;
}

std::string folder_refusal(const std::filesystem::path& dir, const std::string& why) {
  return "The folder " + dir.string() + " is not used to find a running Corvane: " + why +
         ". This launch runs on its own.";
}

}  // namespace

std::string prepare_runtime_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return folder_refusal(dir, std::string("it could not be made (") + std::strerror(errno) + ")");
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0)
    return folder_refusal(dir, std::string("it could not be read (") + std::strerror(errno) + ")");
  if (S_ISLNK(st.st_mode)) return folder_refusal(dir, "it is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return folder_refusal(dir, "it is not a folder");
  if (st.st_uid != geteuid()) return folder_refusal(dir, "it belongs to another user");
  if (st.st_mode & 077) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return folder_refusal(dir, std::string("other users may reach into it (its mode is ") + mode + ", not 0700)");
  }
  return {};
}

std::filesystem::path instance_folder(std::string& notice) {
  const auto dir = runtime_folder();
  if (socket_path_size(dir) <= kMaxSocketPath) return dir;
  // A folder of this user's own all the same, checked as the usual one is:
  // without a socket every launch would run on its own, on one workspace.
  const std::string own = std::string(kAppIdentifier) + "-" + std::to_string(getuid());
  std::error_code ec;
  auto fallback = std::filesystem::temp_directory_path(ec) / own;
  if (ec || socket_path_size(fallback) > kMaxSocketPath) fallback = std::filesystem::path("/tmp") / own;
  notice = "The folder " + dir.string() + " makes too long a path for the socket that finds a running Corvane (" +
           std::to_string(socket_path_size(dir)) + " bytes, at most " + std::to_string(kMaxSocketPath) +
           "): " + fallback.string() + " is used instead.";
  return fallback;
}

struct SingleInstance::Listener {
  int fd = -1;
  std::string socket_path;
  std::thread thread;
  std::mutex mu;
  bool ready = false;
  std::string where;
  std::string address;
  SecondLaunch deliver;
  std::vector<Launch> held;

  // Under `mu`, so launches are taken one at a time and in order.
  void take(Launch& launch) {
    if (launch.kind == LaunchKind::Window && deliver) deliver(launch.args, launch.cwd);
    nlohmann::json answer = {{"where", where}};
    if (!address.empty()) answer["address"] = address;
    send_all(launch.fd, dump_json(answer, -1, ' ', false, nlohmann::json::error_handler_t::replace));
    close(launch.fd);
    launch.fd = -1;
  }

  void run() {
    for (;;) {
      const int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // shut down
      }
      if (!peer_is_this_user(conn)) {
        spdlog::warn("a launch by another user was turned away");
        close(conn);
        continue;
      }
      auto launch = read_launch(conn);
      if (!launch) {
        close(conn);
        continue;
      }
      std::lock_guard lock(mu);
      if (ready) {
        take(*launch);
      } else if (held.size() < kMaxHeld) {
        held.push_back(std::move(*launch));
      } else {
        close(conn);
      }
    }
  }
};

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::vector<std::string>& args, LaunchKind kind) {
  std::unique_ptr<SingleInstance> self(new SingleInstance());
  const auto dir = instance_folder(self->notice_);
  self->refusal_ = prepare_runtime_folder(dir);
  if (!self->refusal_.empty()) return self;
  const std::string socket_path = (dir / kSocketName).string();
  const std::string lock_path = (dir / "instance.lock").string();

  const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    self->refusal_ =
        folder_refusal(dir, std::string("its lock file could not be opened (") + std::strerror(errno) + ")");
    return self;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const HandOver sent = hand_over(socket_path, args, kind, fd);
    if (sent.outcome == Outcome::Answered) {
      close(fd);
      self->handed_over_ = true;
      self->running_where_ = sent.where;
      self->running_address_ = sent.address;
      return self;
    }
    // Unanswered, and the lock free: the running one ended before it took
    // the launch, which runs here instead. Still locked: a running build that
    // does not answer took it, or nothing listens.
    if (sent.outcome != Outcome::LockTaken && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      if (sent.outcome == Outcome::SentUnanswered)
        self->handed_over_ = true;
      else
        spdlog::warn("another instance holds the lock but did not answer");
      return self;
    }
  }
  self->lock_fd_ = fd;

  unlink(socket_path.c_str());
  sockaddr_un addr{};
  const int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd < 0 || !fill_address(socket_path, addr) ||
      ::bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_fd, 16) != 0) {
    spdlog::warn("single-instance socket unavailable: {}", std::strerror(errno));
    if (listen_fd >= 0) close(listen_fd);
    return self;
  }
  chmod(socket_path.c_str(), 0600);
  auto listener = std::make_shared<Listener>();
  listener->fd = listen_fd;
  listener->socket_path = socket_path;
  listener->thread = std::thread([l = listener.get()] { l->run(); });
  self->listener_ = std::move(listener);
  return self;
}

void SingleInstance::ready(std::string where, SecondLaunch deliver, std::string address) {
  if (!listener_) return;
  std::lock_guard lock(listener_->mu);
  listener_->where = std::move(where);
  listener_->address = std::move(address);
  listener_->deliver = std::move(deliver);
  listener_->ready = true;
  for (auto& launch : listener_->held) listener_->take(launch);
  listener_->held.clear();
}

// In this order: no new connection reaches the socket, the lock is free, and
// only then are the launches not taken told so (by their connection closing),
// so one of them finds the lock free and runs instead.
SingleInstance::~SingleInstance() {
  if (listener_) {
    // Wakes the listener from accept; it ends there.
    shutdown(listener_->fd, SHUT_RDWR);
    if (listener_->thread.joinable()) listener_->thread.join();
    unlink(listener_->socket_path.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
  if (listener_) {
    close(listener_->fd);
    for (auto& launch : listener_->held) close(launch.fd);
  }
}

}  // namespace corvane
