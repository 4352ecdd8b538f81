#include "platform/single_instance.h"

#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/folders.h"

namespace corvane {
namespace {

constexpr size_t kMaxMessage = 1 << 20;

bool fill_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool send_to_running(const std::string& socket_path, const std::vector<std::string>& args) {
  char cwd[4096];
  nlohmann::json msg = {{"args", args}, {"cwd", getcwd(cwd, sizeof cwd) ? cwd : ""}};
  std::string data = msg.dump();
  sockaddr_un addr{};
  if (!fill_address(socket_path, addr)) return false;
  // The running instance may still be starting its listener: try for a few seconds.
  for (int attempt = 0; attempt < 50; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      size_t off = 0;
      while (off < data.size()) {
        ssize_t n = write(fd, data.data() + off, data.size() - off);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
      }
      close(fd);
      return off == data.size();
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::vector<std::string>& args, SecondLaunch on_second) {
  auto dir = runtime_folder();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  chmod(dir.c_str(), 0700);
  std::unique_ptr<SingleInstance> self(new SingleInstance());
  self->socket_path_ = (dir / "instance.sock").string();
  const std::string lock_path = (dir / "instance.lock").string();

  self->lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (self->lock_fd_ >= 0 && flock(self->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    close(self->lock_fd_);
    self->lock_fd_ = -1;
    self->handed_over_ = send_to_running(self->socket_path_, args);
    if (!self->handed_over_) spdlog::warn("another instance holds the lock but did not answer");
    return self;
  }

  unlink(self->socket_path_.c_str());
  sockaddr_un addr{};
  self->listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (self->listen_fd_ < 0 || !fill_address(self->socket_path_, addr) ||
      ::bind(self->listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(self->listen_fd_, 8) != 0) {
    spdlog::warn("single-instance socket unavailable: {}", std::strerror(errno));
    return self;
  }
  chmod(self->socket_path_.c_str(), 0600);
  int listen_fd = self->listen_fd_;
  self->listener_ = std::thread([listen_fd, on_second = std::move(on_second)] {
    for (;;) {
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return;  // closed on shut-down
      }
      // Only this user's processes reach the socket (folder and socket are 0700/0600).
      std::string data;
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0 && data.size() < kMaxMessage) data.append(buf, static_cast<size_t>(n));
      close(fd);
      auto msg = nlohmann::json::parse(data, nullptr, false);
      if (!msg.is_object() || !msg.contains("args") || !msg["args"].is_array()) continue;
      std::vector<std::string> args;
      for (const auto& a : msg["args"])
        if (a.is_string()) args.push_back(a.get<std::string>());
      std::string cwd = msg.value("cwd", std::string());
      if (on_second) on_second(args, cwd);
    }
  });
  return self;
}

SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    shutdown(listen_fd_, SHUT_RDWR);
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (listener_.joinable()) listener_.join();
  if (lock_fd_ >= 0) close(lock_fd_);
}

}  // namespace corvane
