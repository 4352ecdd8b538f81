// Stand-ins for a language-model endpoint on 127.0.0.1: a cpp-httplib server
// that records every request and answers what the test set, and a raw
// listener that keeps the request's exact bytes (header order included) and
// answers with fixed bytes, or not at all.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string("(none)") : it->second;
  }
};

struct StubReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  httplib::Headers headers{};
};

// A chat-completions answer holding `text`.
inline std::string chat_answer(const std::string& text) {
  nlohmann::json j = {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}};
  return j.dump();
}

class ModelStub {
 public:
  ModelStub() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      StubReply r;
      std::function<void()> hold;
      {
        std::lock_guard lock(mu_);
        requests_.push_back({req.method, req.path, req.headers, req.body});
        r = reply_;
        hold = hold_;
      }
      cv_.notify_all();
      if (hold) hold();
      res.status = r.status;
      for (const auto& [k, v] : r.headers) res.set_header(k, v);
      res.set_content(r.body, r.content_type);
    };
    server_.Post(".*", handle);
    server_.Get(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would not end it.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ModelStub() {
    server_.stop();
    thread_.join();
  }
  ModelStub(const ModelStub&) = delete;
  ModelStub& operator=(const ModelStub&) = delete;

  void reply(StubReply r) {
    std::lock_guard lock(mu_);
    reply_ = std::move(r);
  }
  // Runs in the handler after the request is recorded, before the answer.
  void hold_with(std::function<void()> f) {
    std::lock_guard lock(mu_);
    hold_ = std::move(f);
  }
  std::vector<RecordedRequest> requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // Waits until `n` requests have arrived (or 20 s went by).
  bool wait_for_requests(size_t n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() >= n; });
  }
  int port() const { return port_; }
  std::string url(const std::string& path = "/v1/chat/completions") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  StubReply reply_{200, chat_answer("ok")};
  std::function<void()> hold_;
  std::vector<RecordedRequest> requests_;
};

// Accepts one connection, keeps the request's bytes and answers `reply`
// (nothing when empty: the connection is then held open until the
// listener goes).
class RawListener {
 public:
  explicit RawListener(std::string reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawListener() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  int port() const { return port_; }
  std::string request() {
    std::lock_guard lock(mu_);
    return request_;
  }

 private:
  void serve() {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string got;
    char buf[65536];
    size_t want = std::string::npos;
    while (got.size() < want) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      const size_t head_end = got.find("\r\n\r\n");
      if (want == std::string::npos && head_end != std::string::npos) {
        size_t length = 0;
        const size_t at = got.find("Content-Length: ");
        if (at != std::string::npos && at < head_end) length = std::stoul(got.substr(at + 16));
        want = head_end + 4 + length;
      }
    }
    {
      std::lock_guard lock(mu_);
      request_ = got;
    }
    if (!reply_.empty()) {
      ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    } else {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return done_; });
    }
    ::close(c);
  }

  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::string request_;
};

// A port on 127.0.0.1 where nothing listens.
inline int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace corvane::testing
