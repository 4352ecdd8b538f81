#include "platform/loopback_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <spdlog/spdlog.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "commands/dispatch.h"
#include "platform/assets.h"
#include "platform/file_browser.h"
#include "platform/folders.h"
#include "platform/update_service.h"

namespace corvane {

std::string random_token() {
  unsigned char bytes[24];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

namespace {

bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string cookie_value(const httplib::Request& req, const std::string& name) {
  auto cookies = req.get_header_value("Cookie");
  size_t pos = 0;
  while (pos < cookies.size()) {
    size_t end = cookies.find(';', pos);
    if (end == std::string::npos) end = cookies.size();
    std::string part = cookies.substr(pos, end - pos);
    size_t s = part.find_first_not_of(' ');
    if (s != std::string::npos) part = part.substr(s);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

// The server's workers: one thread for each connection being served, made
// when every thread is busy, up to kMaxThreads, and kept for the next ones.
// The library's fixed pool let a few idle connections or open event streams
// (each holds its thread for as long as it lasts) stop every request.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  static constexpr size_t kMaxThreads = 256;

  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(mu_);
    jobs_.push_back(std::move(fn));
    if (idle_ < jobs_.size() && threads_.size() < kMaxThreads) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error& e) {
        // No thread to be had: the job waits for a free one.
        spdlog::warn("loopback server: no new worker: {}", e.what());
      }
    }
    cv_.notify_one();
  }

  void shutdown() override {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
      threads.swap(threads_);
    }
    cv_.notify_all();
    for (auto& t : threads) t.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mu_);
        ++idle_;
        cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) return;  // stopping, nothing left
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

// One connected event stream.
struct EventClient {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::string> queue;
  bool closed = false;
};

// The library does not say why a bind failed; a bind of our own, with the
// same option, does.
std::string port_refusal(int port) {
  const std::string text = "port " + std::to_string(port);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return text + " is not available";
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  const int err = errno;
  ::close(fd);
  if (rc != 0 && err == EADDRINUSE) return text + " is in use by another program";
  if (rc != 0) return text + " is not available: " + std::strerror(err);
  return text + " is not available";
}

}  // namespace

struct LoopbackServer::Impl {
  AppState& state;
  LoopbackOptions opts;
  httplib::Server server;
  int port = 0;
  socket_t listen_socket = -1;
  std::mutex clients_mu;
  std::list<std::shared_ptr<EventClient>> clients;
  std::atomic<bool> stopping{false};

  Impl(AppState& s, LoopbackOptions o) : state(s), opts(std::move(o)) {}

  bool host_allowed(const std::string& host) const {
    const std::string p = std::to_string(port);
    return host == "127.0.0.1:" + p || host == "localhost:" + p;
  }
  bool origin_allowed(const httplib::Request& req) const {
    if (!req.has_header("Origin")) return true;
    const std::string o = req.get_header_value("Origin");
    const std::string p = std::to_string(port);
    return o == "http://127.0.0.1:" + p || o == "http://localhost:" + p;
  }
  // Named by the port: a browser sends the cookies of every port of a host,
  // and two programs under one name replaced each other's.
  std::string token_cookie() const { return "corvane_token_" + std::to_string(port); }
  bool token_ok(const httplib::Request& req) const {
    if (req.has_header("X-Corvane-Token")) return same_secret(req.get_header_value("X-Corvane-Token"), opts.token);
    if (req.has_param("token")) return same_secret(req.get_param_value("token"), opts.token);
    auto c = cookie_value(req, token_cookie());
    return !c.empty() && same_secret(c, opts.token);
  }

  void broadcast(const std::string& event, const Json& payload) {
    Json j = Json::object();
    j["event"] = event;
    j["payload"] = payload;
    std::string frame = "data: " + j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n";
    std::lock_guard lock(clients_mu);
    for (auto& c : clients) {
      {
        std::lock_guard cl(c->mu);
        c->queue.push_back(frame);
      }
      c->cv.notify_one();
    }
  }

  void routes() {
    server.new_task_queue = [] { return new ConnectionThreads(); };
    // Short waits for a request's headers and between requests on a kept
    // connection: a client that sends nothing gives its thread back soon.
    server.set_read_timeout(std::chrono::seconds(2));
    server.set_keep_alive_timeout(2);
    // An answer goes out as its headers and then its body: with Nagle's rule
    // the body's last piece waited for the client's delayed acknowledgement
    // of the headers (about 40 ms). Accepted sockets take this from the
    // listening one.
    server.set_tcp_nodelay(true);
    // No call needs a body this large; a larger one is answered 413 from its
    // Content-Length and drained unread, never held in memory.
    server.set_payload_max_length(kMaxRequestBodyBytes);
    // SO_REUSEADDR alone, not the library's SO_REUSEPORT: with that, a second
    // server on the same port started too, and the two shared its requests
    // (each refusing the other's token).
    server.set_socket_options([this](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listen_socket = sock;
    });
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!host_allowed(req.get_header_value("Host")) || !origin_allowed(req)) {
        res.status = 403;
        res.set_content("Forbidden", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!token_ok(req)) {
        res.status = 401;
        res.set_content("A valid token is required.", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      }
      // Compressing answers that never leave the machine only costs time: the
      // library's brotli at its highest quality takes seconds over a large
      // BoQ. The request object is the server's own, not a constant.
      const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
      return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Post(R"(/invoke/([a-z_]+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      // The answer is moved into the body: set_content would copy it, and a
      // large BoQ's answer runs to tens of megabytes.
      // The page asks for lists of records as rows; other clients get objects.
      const TextForm form = req.get_header_value("X-Corvane-Answer") == "rows" ? TextForm::Rows : TextForm::Objects;
      res.body = call_command_from_text(state, name, req.body, form).to_text();
      res.set_header("Content-Type", "application/json");
    });

    // The in-page file browser's own service: never a command, since it
    // needs no workspace and no session, but token-checked like the rest.
    server.Post(R"(/shell/(list_folder|path_status))", [](const httplib::Request& req, httplib::Response& res) {
      const JsonIn args = req.body.empty() ? JsonIn::object() : parse_json_input(req.body).value;
      Json answer;
      if (!args.is_object() || (args.contains("path") && !args["path"].is_string())) {
        answer = Json{{"rejected", "The arguments must be an object with a \"path\" string."}};
      } else if (args.value("path", std::string()).find('\0') != std::string::npos) {
        // The system would read the path only up to the NUL: another file.
        answer = Json{{"rejected", "The path contains a NUL character."}};
      } else {
        const std::string path = args.value("path", std::string());
        std::string error;
        Json out;
        if (req.matches[1] == "path_status")
          answer = Json{{"ok", path_status(path)}};
        else if (list_folder(path, out, error))
          answer = Json{{"ok", std::move(out)}};
        else
          answer = Json{{"rejected", error}};
      }
      res.set_content(answer.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
    });

    // The update service, as the desktop window offers it, except that a
    // server never replaces its own program: the page it serves would lose
    // it on a restart. The verified download is left where it was saved.
    server.Post(R"(/shell/(check_update|install_update))", [](const httplib::Request& req, httplib::Response& res) {
      const auto config = config_folder();
      const Json answer = config ? update_service(req.matches[1], *config, {})
                                 : Json{{"rejected", "The configuration folder could not be found."}};
      res.set_content(answer.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
    });

    server.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
      auto client = std::make_shared<EventClient>();
      {
        std::lock_guard lock(clients_mu);
        clients.push_back(client);
      }
      res.set_header("Cache-Control", "no-store");
      res.set_chunked_content_provider(
          "text/event-stream",
          [this, client](size_t, httplib::DataSink& sink) {
            std::unique_lock lock(client->mu);
            client->cv.wait_for(lock, std::chrono::seconds(15),
                                [&] { return !client->queue.empty() || client->closed || stopping.load(); });
            if (client->closed || stopping.load()) return false;
            if (client->queue.empty()) return sink.write(": keep-alive\n\n", 15);
            while (!client->queue.empty()) {
              std::string f = std::move(client->queue.front());
              client->queue.pop_front();
              if (!sink.write(f.data(), f.size())) return false;
            }
            return true;
          },
          [this, client](bool) {
            std::lock_guard lock(clients_mu);
            clients.remove(client);
          });
    });

    server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      auto asset = load_asset(req.path);
      if (!asset) {
        res.status = 404;
        res.set_content("Not found", "text/plain");
        return;
      }
      if (req.has_param("token"))
        res.set_header("Set-Cookie", token_cookie() + "=" + opts.token + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_header("Cache-Control", "no-store");
      res.set_content(asset->body, asset->mime);
    });
  }
};

LoopbackServer::LoopbackServer(AppState& state, LoopbackOptions opts)
    : impl_(std::make_unique<Impl>(state, std::move(opts))) {
  if (impl_->opts.token.empty()) impl_->opts.token = random_token();
  impl_->routes();
  *state.emitter = [impl = impl_.get()](const std::string& event, const Json& payload) {
    impl->broadcast(event, payload);
  };
}

LoopbackServer::~LoopbackServer() {
  *impl_->state.emitter = nullptr;
  stop();
}

bool LoopbackServer::bind(std::string& error) {
  if (impl_->opts.port > 0) {
    if (!impl_->server.bind_to_port("127.0.0.1", impl_->opts.port)) {
      error = port_refusal(impl_->opts.port);
      return false;
    }
    impl_->port = impl_->opts.port;
  } else {
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) {
      error = "no free port on 127.0.0.1";
      return false;
    }
  }
  // The library listens with a queue of 5: a burst of connections (a page
  // opening its streams beside idle ones) would see some dropped and
  // retried a second later. Listening again only lengthens the queue.
  if (impl_->listen_socket >= 0) ::listen(impl_->listen_socket, SOMAXCONN);
  return true;
}

int LoopbackServer::port() const { return impl_->port; }
const std::string& LoopbackServer::token() const { return impl_->opts.token; }
std::string LoopbackServer::address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->opts.token;
}

void LoopbackServer::run() {
  // A stop asked for before the server listens (a signal during start-up).
  if (!impl_->stopping) impl_->server.listen_after_bind();
}

void LoopbackServer::stop() {
  impl_->stopping = true;
  {
    std::lock_guard lock(impl_->clients_mu);
    for (auto& c : impl_->clients) {
      std::lock_guard cl(c->mu);
      c->closed = true;
      c->cv.notify_all();
    }
  }
  impl_->server.stop();
}

}  // namespace corvane
