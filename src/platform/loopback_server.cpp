#include "platform/loopback_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
#include "util/json_text.h"
#include "util/pause_point.h"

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

// What a connection may hold: a request's headers must all have come within
// header_time() of the first wait for them (the library's read timeout starts
// again with every byte, so one byte a second held a worker for ever), and
// no more than kMaxWaiting connections wait without having shown the token;
// a further one closes the one that has waited longest. An ordinary client
// sends its headers at once and is never the oldest for long. The headers'
// time is five seconds (CORVANE_HEADER_WAIT_MS).
std::chrono::milliseconds header_time() {
  static const std::chrono::milliseconds time = shortened_wait("CORVANE_HEADER_WAIT_MS", std::chrono::seconds(5));
  return time;
}
constexpr size_t kMaxWaiting = 64;
// A body refused part-way is drained, not left unread: closing a socket with
// unread bytes resets it, and the client could lose the refusal.
constexpr auto kDrainTime = std::chrono::seconds(2);

using Steady = std::chrono::steady_clock;

struct ClientConnection {
  socket_t sock = INVALID_SOCKET;
  Steady::time_point header_deadline{};
  bool reading_headers = true;
  bool headers_late = false;  // their deadline passed before they were whole
  bool waiting = false;       // in the server's list of those without a token
  bool body_left = false;     // answered before its body was read whole
};

// The connection served on this thread, for the handlers the library calls on it.
thread_local ClientConnection* t_connection = nullptr;

// Waits for `events` on `sock` up to `timeout`; true when they came.
bool wait_on_socket(socket_t sock, short events, Steady::duration timeout) {
  pollfd p{sock, events, 0};
  // Rounded up: a wait for a deadline ends at it, not just before.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  if (left < 0) left = 0;
  for (;;) {
    const int n = ::poll(&p, 1, static_cast<int>(left));
    if (n >= 0) return n > 0;
    if (errno != EINTR) return false;
  }
}

std::string socket_ip_text(const sockaddr_storage& a) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
  else if (a.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
  return buf;
}

int socket_port_of(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return 0;
}

// The library's socket stream, with the headers' deadline: while a request's
// headers are read, no wait goes past it.
class BoundedStream : public httplib::Stream {
 public:
  BoundedStream(ClientConnection& conn, Steady::duration read_timeout, Steady::duration write_timeout)
      : conn_(conn), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

  bool is_readable() const override {
    if (!conn_.reading_headers) return wait_on_socket(conn_.sock, POLLIN, read_timeout_);
    const auto left = conn_.header_deadline - Steady::now();
    if (left > Steady::duration::zero() && wait_on_socket(conn_.sock, POLLIN, std::min(read_timeout_, left)))
      return true;
    if (Steady::now() >= conn_.header_deadline) conn_.headers_late = true;
    return false;
  }
  bool is_writable() const override {
    if (!wait_on_socket(conn_.sock, POLLOUT, write_timeout_)) return false;
    // Alive unless the peer has gone: readable with nothing to read.
    if (!wait_on_socket(conn_.sock, POLLIN, Steady::duration::zero())) return true;
    char c;
    return ::recv(conn_.sock, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }
  ssize_t read(char* ptr, size_t size) override {
    if (off_ < len_) {
      const size_t n = std::min(size, len_ - off_);
      std::memcpy(ptr, buf_ + off_, n);
      off_ += n;
      return static_cast<ssize_t>(n);
    }
    if (!is_readable()) return -1;
    if (size >= sizeof buf_) return recv_some(ptr, size);
    const ssize_t got = recv_some(buf_, sizeof buf_);
    if (got <= 0) return got;
    off_ = 0;
    len_ = static_cast<size_t>(got);
    return read(ptr, size);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(conn_.sock, ptr, size, MSG_NOSIGNAL);
      if (n >= 0 || errno != EINTR) return n;
    }
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(conn_.sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
    ip = socket_ip_text(a);
    port = socket_port_of(a);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(conn_.sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
    ip = socket_ip_text(a);
    port = socket_port_of(a);
  }
  socket_t socket() const override { return conn_.sock; }

 private:
  ssize_t recv_some(char* ptr, size_t size) {
    for (;;) {
      const ssize_t n = ::recv(conn_.sock, ptr, size, 0);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  ClientConnection& conn_;
  Steady::duration read_timeout_;
  Steady::duration write_timeout_;
  char buf_[4096];
  size_t off_ = 0;
  size_t len_ = 0;
};

// The library's server with its connections served as above.
class BoundedServer : public httplib::Server {
 public:
  // Called on the connection's own thread once its request showed the token:
  // it waits no longer, and a command that runs long is never taken for a
  // connection that holds on without one.
  void token_shown() {
    if (!t_connection) return;
    t_connection->reading_headers = false;
    leave_line(*t_connection);
  }
  // Called on the connection's own thread once its request's headers are read.
  static void headers_read() {
    if (t_connection) t_connection->reading_headers = false;
  }
  // The answer goes out before the body has been read whole: the connection
  // ends after it.
  static void body_left_unread() {
    if (t_connection) t_connection->body_left = true;
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    ClientConnection conn;
    conn.sock = sock;
    t_connection = &conn;
    wait_in_line(conn);
    BoundedStream stream(conn, std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_),
                         std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_));
    bool ret = false;
    for (size_t count = keep_alive_max_count_; count > 0 && svr_sock_ != INVALID_SOCKET; --count) {
      conn.reading_headers = true;
      conn.header_deadline = Steady::now() + header_time();
      bool closed = false;
      ret = process_request(stream, count == 1, closed, nullptr);
      // Headers cut off by their deadline were answered 400; what follows
      // on the connection is no request.
      if (!ret || closed || conn.body_left || conn.headers_late) break;
    }
    leave_line(conn);
    t_connection = nullptr;
    if (conn.body_left) drain(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
  }

  void wait_in_line(ClientConnection& conn) {
    std::lock_guard lock(line_mu_);
    if (line_.size() >= kMaxWaiting) {
      ClientConnection* oldest = line_.front();
      line_.pop_front();
      oldest->waiting = false;
      // Its thread, waiting on the socket, finds it closed and ends.
      ::shutdown(oldest->sock, SHUT_RDWR);
    }
    line_.push_back(&conn);
    conn.waiting = true;
  }

  void leave_line(ClientConnection& conn) {
    std::lock_guard lock(line_mu_);
    if (!conn.waiting) return;
    line_.remove(&conn);
    conn.waiting = false;
  }

  static void drain(socket_t sock) {
    ::shutdown(sock, SHUT_WR);
    const auto until = Steady::now() + kDrainTime;
    char buf[16384];
    while (wait_on_socket(sock, POLLIN, until - Steady::now()))
      if (::recv(sock, buf, sizeof buf, MSG_DONTWAIT) <= 0) break;
  }

  std::mutex line_mu_;
  std::list<ClientConnection*> line_;  // the connections without a token, oldest first
};

// Reads a request's body, however it is sent, up to kMaxRequestBodyBytes.
// The library bounds only a body with a Content-Length and would take a
// chunked one, or one that runs to the connection's end, whole. False with
// the refusal set as the answer.
bool read_bounded_body(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                       std::string& body) {
  bool too_large = false;
  auto take = [&](const char* data, size_t n) {
    if (n > kMaxRequestBodyBytes - body.size()) {
      too_large = true;
      return false;
    }
    body.append(data, n);
    return true;
  };
  // No call takes a form; its parts are read, within the same bound, and left.
  size_t form_bytes = 0;
  auto count = [&](const char*, size_t n) {
    form_bytes += n;
    too_large = form_bytes > kMaxRequestBodyBytes;
    return !too_large;
  };
  const bool ok = req.is_multipart_form_data() ? reader([](const httplib::MultipartFormData&) { return true; }, count)
                                               : reader(take);
  if (ok) return true;
  if (too_large) BoundedServer::body_left_unread();
  if (too_large || res.status == 413) {
    res.status = 413;
    res.set_content("The request is too large.", "text/plain");
  } else {
    if (res.status < 400) res.status = 400;
    res.set_content("The request could not be read.", "text/plain");
  }
  return false;
}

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
  BoundedServer server;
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
    std::string frame = "data: " + dump_json(j, -1, ' ', false, Json::error_handler_t::replace) + "\n\n";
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
    // Content-Length and drained unread, never held in memory. A body sent
    // in chunks or without a length is refused once it passes the bound
    // (read_bounded_body).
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
      BoundedServer::headers_read();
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
      server.token_shown();
      // Compressing answers that never leave the machine only costs time: the
      // library's brotli at its highest quality takes seconds over a large
      // BoQ. The request object is the server's own, not a constant.
      const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
      return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Post(R"(/invoke/([a-z_]+))", [this](const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
      std::string body;
      if (!read_bounded_body(req, res, reader, body)) return;
      const std::string name = req.matches[1];
      // The answer is moved into the body: set_content would copy it, and a
      // large BoQ's answer runs to tens of megabytes.
      // The page asks for lists of records as rows; other clients get objects.
      const TextForm form = req.get_header_value("X-Corvane-Answer") == "rows" ? TextForm::Rows : TextForm::Objects;
      res.body = call_command_from_text(state, name, body, form).to_text();
      res.set_header("Content-Type", "application/json");
    });

    // The in-page file browser's own service: never a command, since it
    // needs no workspace and no session, but token-checked like the rest.
    server.Post(R"(/shell/(list_folder|path_status))", [](const httplib::Request& req, httplib::Response& res,
                                                          const httplib::ContentReader& reader) {
      std::string body;
      if (!read_bounded_body(req, res, reader, body)) return;
      const JsonIn args = body.empty() ? JsonIn::object() : parse_json_input(body).value;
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
      res.set_content(dump_json(answer, -1, ' ', false, Json::error_handler_t::replace), "application/json");
    });

    // The update service, as the desktop window offers it, except that a
    // server never replaces its own program: the page it serves would lose
    // it on a restart. The verified download is left where it was saved.
    server.Post(R"(/shell/(check_update|install_update))", [](const httplib::Request& req, httplib::Response& res,
                                                              const httplib::ContentReader& reader) {
      std::string body;
      if (!read_bounded_body(req, res, reader, body)) return;
      const auto config = config_folder();
      const Json answer = config ? update_service(req.matches[1], *config, {})
                                 : Json{{"rejected", "The configuration folder could not be found."}};
      res.set_content(dump_json(answer, -1, ' ', false, Json::error_handler_t::replace), "application/json");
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
