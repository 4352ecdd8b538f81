// The loopback driver end to end: a real server process, real HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/private_bus.h"
#include "support/server_process.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(Loopback, RefusesRequestsWithoutTheTokenOrFromOtherHosts) {
  testing::ServeProcess s;
  ASSERT_TRUE(s.start(testing::fresh_folder("token"), true));
  httplib::Client c("127.0.0.1", s.port);

  auto no_token = s.post("workspace_status", "{}", false);
  ASSERT_TRUE(no_token);
  EXPECT_EQ(no_token->status, 401);
  auto wrong =
      c.Post("/invoke/workspace_status", httplib::Headers{{"X-Corvane-Token", "nope"}}, "{}", "application/json");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  auto page = c.Get("/", httplib::Headers{});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 401);
  auto other_host =
      c.Post("/invoke/workspace_status", httplib::Headers{{"X-Corvane-Token", s.token}, {"Host", "example.com"}}, "{}",
             "application/json");
  ASSERT_TRUE(other_host);
  EXPECT_EQ(other_host->status, 403);
  auto other_origin =
      c.Post("/invoke/workspace_status", httplib::Headers{{"X-Corvane-Token", s.token}, {"Origin", "http://evil.test"}},
             "{}", "application/json");
  ASSERT_TRUE(other_origin);
  EXPECT_EQ(other_origin->status, 403);
  EXPECT_FALSE(other_origin->has_header("Access-Control-Allow-Origin"));

  auto with_token = c.Get(("/?token=" + s.token).c_str());
  ASSERT_TRUE(with_token);
  EXPECT_EQ(with_token->status, 200);
  EXPECT_NE(with_token->body.find("<div id=\"root\">"), std::string::npos);
  const std::string cookie = "corvane_token_" + std::to_string(s.port);
  EXPECT_EQ(with_token->get_header_value("Set-Cookie"), cookie + "=" + s.token + "; Path=/; HttpOnly; SameSite=Strict");
  // The page shows a line of its own until its script runs.
  EXPECT_NE(with_token->body.find("<noscript>"), std::string::npos);

  // The browser asks for the icon with the cookie the page set, beside the
  // cookie of a program on another port; the cookie of another name does not count.
  for (const std::string& other : {"corvane_token=" + s.token, cookie + "x=" + s.token, cookie + "=nope"}) {
    auto refused = c.Get("/favicon.ico", httplib::Headers{{"Cookie", other}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401) << other;
  }
  auto icon = c.Get("/favicon.ico", httplib::Headers{{"Cookie", "corvane_token_1=other; " + cookie + "=" + s.token}});
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/x-icon");
  EXPECT_EQ(icon->body.rfind(std::string("\0\0\1\0", 4), 0), 0u);  // an icon file's header

  // Nothing is compressed over loopback, whatever the browser accepts.
  auto plain = c.Get(("/?token=" + s.token).c_str(), httplib::Headers{{"Accept-Encoding", "br, gzip"}});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  EXPECT_NE(plain->body.find("<div id=\"root\">"), std::string::npos);

  // A command's answer goes out whole, as JSON, uncompressed.
  auto answer =
      c.Post("/invoke/workspace_status",
             httplib::Headers{{"X-Corvane-Token", s.token}, {"Accept-Encoding", "br, gzip"}}, "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
  EXPECT_FALSE(answer->has_header("Content-Encoding"));
  EXPECT_EQ(answer->body.rfind(R"({"ok":)", 0), 0u) << answer->body;
  EXPECT_TRUE(nlohmann::json::accept(answer->body)) << answer->body;
}

TEST(Loopback, IsolatedRunStartsWithNoWorkspaceAndItsOwnPaths) {
  testing::ServeProcess s;
  auto home = testing::fresh_folder("isolated");
  ASSERT_TRUE(s.start(home, true));
  auto status = s.call("workspace_status");
  ASSERT_TRUE(status.contains("ok")) << status;
  EXPECT_TRUE(status["ok"]["open"].is_null());
  EXPECT_EQ(status["ok"]["defaultPath"], (home / "iso" / "Smoke.cvzdb").string());

  auto created = s.call("create_workspace", R"({"path":")" + (home / "iso" / "Smoke.cvzdb").string() +
                                                R"(","name":"My company","country":"","currency":"sar"})");
  ASSERT_TRUE(created.contains("ok")) << created;
  EXPECT_EQ(created["ok"]["defaultCurrency"], "SAR");
  EXPECT_TRUE(fs::exists(home / "iso" / "config" / "workspaces.json"));
}

TEST(Loopback, SecondLaunchHandsItsProjectFileToTheRunningInstance) {
  auto home = testing::fresh_folder("second");
  fs::create_directories(home / "elsewhere");
  std::ofstream(home / "elsewhere" / "Site.CVZ") << "x";

  testing::ServeProcess s;
  ASSERT_TRUE(s.start(home, false));
  EXPECT_TRUE(s.call("take_opened_file")["ok"].is_null());

  // Relative to the second launch's own working directory. The launch ends
  // once the running instance has taken its file; no window opens, so it
  // says where Corvane runs, on the terminal and in a desktop notification
  // (without the token: the desktop may keep its notifications).
  testing::MonitoredBus desktop;
  ASSERT_EQ(desktop.start(home / "bus", "interface='org.freedesktop.Notifications'"), "");
  const std::string address = "http://127.0.0.1:" + std::to_string(s.port) + "/?token=" + s.token;
  const std::string site = (home / "elsewhere" / "Site.CVZ").string();
  auto launch = testing::run_second_launch(home, home / "elsewhere", {"missing.cvz", "Site.CVZ"},
                                           {{"DBUS_SESSION_BUS_ADDRESS", desktop.address()}});
  EXPECT_EQ(launch.code, 0) << launch.output;
  EXPECT_EQ(launch.output, "Corvane is running at " + address + " (corvane --serve), so no window opens. " + site +
                               " was handed to it. Open that address in a browser to work on it.\n");
  EXPECT_EQ(s.call("take_opened_file")["ok"], site);
  EXPECT_TRUE(s.call("take_opened_file")["ok"].is_null());
  const std::string page = "http://127.0.0.1:" + std::to_string(s.port) + "/";
  const std::string notified = desktop.seen_with("corvane --serve printed.\"");
  EXPECT_NE(notified.find("string \"Corvane is running at " + page + "\""), std::string::npos) << notified;
  EXPECT_NE(notified.find("string \"Site.CVZ was handed to it. Open it in a browser with the address that corvane "
                          "--serve printed.\""),
            std::string::npos)
      << notified;
  EXPECT_EQ(notified.find(s.token), std::string::npos) << notified;

  // With no file to hand over, and no desktop to notify, it still says where.
  auto bare = testing::run_second_launch(home, home, {"missing.cvz"});
  EXPECT_EQ(bare.code, 0) << bare.output;
  EXPECT_EQ(bare.output, "Corvane is running at " + address +
                             " (corvane --serve), so no window opens. Open that address in a browser to work in it.\n");
  EXPECT_TRUE(s.call("take_opened_file")["ok"].is_null());

  // A second server says where the first one runs, fails, and hands nothing over.
  auto server = testing::run_second_launch(home, home / "elsewhere", {"--serve", "Site.CVZ"});
  EXPECT_EQ(server.code, 1);
  EXPECT_EQ(server.output,
            "Corvane is already running at http://127.0.0.1:" + std::to_string(s.port) + "/?token=" + s.token + ".\n");
  EXPECT_TRUE(s.call("take_opened_file")["ok"].is_null());
}

TEST(Loopback, ARuntimeFolderOfAnotherUserIsRefusedAndTheProgramRunsOnItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
  auto home = testing::fresh_folder("planted");
  // Another local user made the folder first, waiting for this user's launches.
  const fs::path planted = home / "run" / "corvane";
  fs::create_directories(planted);
  fs::permissions(planted, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);

  testing::ServeProcess s;
  ASSERT_TRUE(s.start(home, false)) << s.before_address;
  EXPECT_NE(s.before_address.find("The folder " + planted.string() +
                                  " is not used to find a running Corvane: it belongs to another user."),
            std::string::npos)
      << s.before_address;
  EXPECT_TRUE(s.call("workspace_status").contains("ok"));
  EXPECT_TRUE(fs::is_empty(planted));
}

// A window launch that finds its folder refused runs without the guard, so a
// later launch would open a second window: it says so on standard error and
// in a desktop notification, not in the log alone.
TEST(WindowLaunch, ARefusedRuntimeFolderIsSaidOnTheTerminalAndTheDesktop) {
  if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
  auto home = testing::fresh_folder("planted_window");
  const fs::path planted = home / "run" / "corvane";
  fs::create_directories(planted);
  fs::permissions(planted, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  testing::MonitoredBus desktop;
  ASSERT_EQ(desktop.start(home / "bus", "interface='org.freedesktop.Notifications'"), "");

  // No display can be opened here: the launch ends there, having told both.
  const std::string refusal =
      "The folder " + planted.string() + " is not used to find a running Corvane: it belongs to another user.";
  auto launch = testing::run_second_launch(home, home, {}, {{"DBUS_SESSION_BUS_ADDRESS", desktop.address()}});
  EXPECT_EQ(launch.code, 1) << launch.output;
  EXPECT_NE(launch.output.find(refusal), std::string::npos) << launch.output;
  const std::string notified = desktop.seen_with("a window of its own.\"");
  EXPECT_NE(notified.find("string \"Corvane cannot tell whether it is already running\""), std::string::npos)
      << notified;
  EXPECT_NE(notified.find(refusal), std::string::npos) << notified;
}

// A folder deep enough that its socket's path would not fit a socket's
// address: the guard takes the user's folder in the temporary folder instead
// and says so, and a later launch finds the running one there.
TEST(Loopback, ARuntimeFolderTooLongForASocketGivesWayToAShortOneAndTheGuardHolds) {
  auto home = testing::fresh_folder("deep_" + std::string(80, 'd'));
  const fs::path short_tmp = testing::fresh_folder("tmp");
  const testing::Environment env = {{"TMPDIR", short_tmp.string()}};
  const fs::path usual = home / "run" / "corvane";
  const fs::path fallback = short_tmp / ("corvane-" + std::to_string(getuid()));
  ASSERT_GT((usual / "instance.sock").string().size(), 107u);

  testing::ServeProcess s;
  ASSERT_TRUE(s.start(home, false, {}, env)) << s.before_address;
  EXPECT_NE(s.before_address.find("The folder " + usual.string() +
                                  " makes too long a path for the socket that finds a running Corvane (" +
                                  std::to_string((usual / "instance.sock").string().size()) +
                                  " bytes, at most 107): " + fallback.string() + " is used instead."),
            std::string::npos)
      << s.before_address;
  EXPECT_TRUE(fs::exists(fallback / "instance.sock"));
  auto second = testing::run_second_launch(home, home, {"--serve"}, env);
  EXPECT_EQ(second.code, 1) << second.output;
  EXPECT_EQ(second.output,
            "Corvane is already running at http://127.0.0.1:" + std::to_string(s.port) + "/?token=" + s.token + ".\n");
}

TEST(Loopback, ASecondServerOnTheSamePortSaysItIsInUse) {
  auto home = testing::fresh_folder("port");
  testing::ServeProcess first;
  ASSERT_TRUE(first.start(home, true));
  // It ends without an address (it has closed its output), or the test has
  // its address and stops it.
  testing::ServeProcess second;
  EXPECT_FALSE(second.start(home, true, {"--port", std::to_string(first.port)})) << "both serve";
  second.stop();
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.before_address.find("Corvane could not start its server: port " + std::to_string(first.port) +
                                       " is in use by another program"),
            std::string::npos)
      << second.before_address;
  // The first one still answers every request with its token.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(first.call("workspace_status").contains("ok"));
}

TEST(Loopback, FileBrowserListsFoldersAndAnswersOnlyWithTheToken) {
  auto home = testing::fresh_folder("browse");
  fs::create_directories(home / "docs" / "Bills");
  fs::create_directories(home / "docs" / ".hidden");
  std::ofstream(home / "docs" / "b.xlsx") << "x";
  std::ofstream(home / "docs" / "A.pdf") << "x";
  testing::ServeProcess s;
  ASSERT_TRUE(s.start(home, true));
  httplib::Client c("127.0.0.1", s.port);
  auto shell = [&](const std::string& what, const std::string& body, bool token = true) {
    httplib::Headers h;
    if (token) h.emplace("X-Corvane-Token", s.token);
    return c.Post(("/shell/" + what).c_str(), h, body, "application/json");
  };

  auto refused = shell("list_folder", "{}", false);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);

  const std::string docs = (home / "docs").string();
  auto listed = shell("list_folder", R"({"path":")" + docs + R"("})");
  ASSERT_TRUE(listed);
  auto list = nlohmann::json::parse(listed->body);
  ASSERT_TRUE(list.contains("ok")) << list;
  EXPECT_EQ(list["ok"]["folder"], docs);
  EXPECT_EQ(list["ok"]["parent"], home.string());
  // Folders first, then files regardless of case; hidden entries left out.
  EXPECT_EQ(list["ok"]["entries"],
            nlohmann::json::parse(R"([{"name":"Bills","folder":true},{"name":"A.pdf","folder":false},)"
                                  R"({"name":"b.xlsx","folder":false}])"));

  auto missing = nlohmann::json::parse(shell("list_folder", R"({"path":")" + docs + R"(/nowhere"})")->body);
  EXPECT_EQ(missing["rejected"], "The folder " + docs + "/nowhere does not exist.");
  auto file = nlohmann::json::parse(shell("list_folder", R"({"path":")" + docs + R"(/b.xlsx"})")->body);
  EXPECT_EQ(file["rejected"], "Choose a folder, not a file.");

  auto taken = nlohmann::json::parse(shell("path_status", R"({"path":")" + docs + R"(/b.xlsx"})")->body);
  EXPECT_EQ(taken["ok"], nlohmann::json::parse(R"({"exists":true,"folder":false})"));
  auto free = nlohmann::json::parse(shell("path_status", R"({"path":")" + docs + R"(/c.xlsx"})")->body);
  EXPECT_EQ(free["ok"], nlohmann::json::parse(R"({"exists":false,"folder":false})"));

  // The system would read a path only up to a NUL, which names another file.
  for (const char* what : {"path_status", "list_folder"}) {
    const std::string body = nlohmann::json{{"path", docs + std::string("/b.xlsx\0x", 9)}}.dump();
    auto nul = nlohmann::json::parse(shell(what, body)->body);
    EXPECT_EQ(nul, nlohmann::json::parse(R"({"rejected":"The path contains a NUL character."})")) << what;
  }
}

TEST(Loopback, ABodyOverSixteenMegabytesIsRefusedUnread) {
  testing::ServeProcess s;
  ASSERT_TRUE(s.start(testing::fresh_folder("body"), true));
  httplib::Client c("127.0.0.1", s.port);
  const httplib::Headers h{{"X-Corvane-Token", s.token}};
  auto big = c.Post("/invoke/workspace_status", h, std::string(17u << 20, ' ') + "{}", "application/json");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  // The server goes on answering, also a body just under the bound.
  auto fits = c.Post("/invoke/workspace_status", h, std::string((16u << 20) - 2, ' ') + "{}", "application/json");
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->status, 200);
  EXPECT_TRUE(nlohmann::json::parse(fits->body).contains("ok")) << fits->body.substr(0, 200);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Reads server-sent events on a thread of its own until `stop` is set.
struct EventReader {
  std::mutex mu;
  std::vector<nlohmann::ordered_json> events;
  std::atomic<bool> stop{false};
  // The server takes a stream among its listeners before it answers with
  // the headers, so from then on no event is missed.
  std::atomic<bool> connected{false};
  std::thread th;

  void start(int port, const std::string& token) {
    th = std::thread([this, port, token] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(20, 0);
      std::string buffer;
      auto answered = [this](const httplib::Response&) {
        connected = true;
        return true;
      };
      c.Get(("/events?token=" + token).c_str(), answered, [&](const char* data, size_t len) {
        buffer.append(data, len);
        size_t end;
        while ((end = buffer.find("\n\n")) != std::string::npos) {
          std::string frame = buffer.substr(0, end);
          buffer.erase(0, end + 2);
          if (frame.rfind("data: ", 0) == 0) {
            std::lock_guard lock(mu);
            events.push_back(nlohmann::ordered_json::parse(frame.substr(6)));
          }
        }
        return !stop.load();
      });
    });
  }
  std::vector<nlohmann::ordered_json> snapshot() {
    std::lock_guard lock(mu);
    return events;
  }
  bool wait_connected() {
    for (int i = 0; i < 2000 && !connected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return connected;
  }
};

TEST(Loopback, CatalogueAndAJobWithItsProgressEvents) {
  auto home = testing::fresh_folder("job");
  testing::ServeProcess s;
  ASSERT_TRUE(s.start(home, true));

  auto modules = s.call("list_modules");
  ASSERT_TRUE(modules.contains("ok")) << modules;
  EXPECT_EQ(modules["ok"]["stages"].size(), 8u);
  size_t windows = 0, without_project = 0;
  for (const auto& w : modules["ok"]["modules"]) {
    ++windows;
    if (!w["needsProject"].get<bool>()) ++without_project;
  }
  EXPECT_EQ(windows, 41u);
  EXPECT_EQ(without_project, 10u);

  ASSERT_TRUE(s.call("create_workspace", R"({"path":")" + (home / "iso" / "Smoke.cvzdb").string() +
                                             R"(","name":"My company","country":"","currency":"SAR"})")
                  .contains("ok"));
  auto admin = s.call("setup_first_admin", R"({"name":"Admin","username":"admin","password":"correct horse battery"})");
  ASSERT_TRUE(admin.contains("ok")) << admin;

  EventReader reader;
  reader.start(s.port, s.token);
  EXPECT_TRUE(reader.wait_connected());
  auto started = s.call("start_export_self_check");
  ASSERT_TRUE(started.contains("ok")) << started;
  const std::string job_id = started["ok"];

  std::vector<nlohmann::ordered_json> mine;
  for (int i = 0; i < 200; ++i) {
    mine.clear();
    for (const auto& e : reader.snapshot())
      if (e["event"] == "job://progress" && e["payload"]["jobId"] == job_id) mine.push_back(e["payload"]);
    if (!mine.empty() && mine.back()["status"] != "running") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  reader.stop = true;
  s.stop();
  reader.th.join();

  ASSERT_GE(mine.size(), 2u);
  EXPECT_EQ(mine.front()["status"], "running");
  EXPECT_EQ(mine.front()["message"], "Started");
  EXPECT_EQ(mine.front()["progress"], 0);
  EXPECT_EQ(mine.back()["status"], "done") << mine.back();
  EXPECT_EQ(mine.back()["progress"], 100);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A raw connection to the server, for clients that hold it open.
struct RawConnection {
  int fd = -1;
  explicit RawConnection(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{5, 0};  // only so that a starved server fails the test rather than hanging it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~RawConnection() {
    if (fd >= 0) ::close(fd);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool send_text(const std::string& text) const {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Reads until the end of the response headers.
  std::string headers() const {
    std::string got;
    char c = 0;
    while (got.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) got.push_back(c);
    return got;
  }
};

TEST(Loopback, IdleConnectionsAndOpenEventStreamsDoNotStopARequest) {
  testing::ServeProcess s;
  ASSERT_TRUE(s.start(testing::fresh_folder("starve"), true));
  const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port) + "\r\n";
  std::vector<std::unique_ptr<RawConnection>> held;
  // Idle connections, half of them part-way through their headers.
  for (int n = 0; n < 64; ++n) {
    held.push_back(std::make_unique<RawConnection>(s.port));
    ASSERT_GE(held.back()->fd, 0);
    if (n % 2 == 0) {
      ASSERT_TRUE(held.back()->send_text("POST /invoke/workspace_status HTTP/1.1\r\n" + host));
    }
  }
  // Event streams, each confirmed open by its answer's headers.
  for (int n = 0; n < 16; ++n) {
    held.push_back(std::make_unique<RawConnection>(s.port));
    ASSERT_TRUE(held.back()->send_text("GET /events?token=" + s.token + " HTTP/1.1\r\n" + host + "\r\n"));
    EXPECT_NE(held.back()->headers().find("text/event-stream"), std::string::npos) << "stream " << n;
  }
  // With all of them held open, a request is still served.
  auto answer = s.call("workspace_status");
  EXPECT_TRUE(answer.is_object() && answer.contains("ok")) << answer;

  // Bodies past the nesting bound are refused, not followed.
  auto deep = s.post("workspace_status", std::string(100'000, '[') + std::string(100'000, ']'));
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->body,
            R"({"rejected":"The JSON is nested too deeply (more than 256 levels of arrays and objects)."})");
  // Closed before the server is stopped, which would otherwise wait out its
  // read timeout on each of them.
  held.clear();
  s.stop();
}

using Steady = std::chrono::steady_clock;

// True once the server has closed `fd` (an end of file or a reset); false
// while it is still open.
bool closed_by_server(int fd) {
  char c;
  const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// The answer's headers on `fd`, read until they are whole or `bound` has passed.
std::string headers_within(int fd, Steady::duration bound) {
  const auto until = Steady::now() + bound;
  std::string got;
  char c = 0;
  while (got.find("\r\n\r\n") == std::string::npos && Steady::now() < until) {
    const ssize_t n = ::recv(fd, &c, 1, 0);
    if (n == 1)
      got.push_back(c);
    else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
      break;
  }
  return got;
}

// Other local processes may connect without the token: connections that
// trickle their headers a byte at a time, more of them than the server has
// workers, neither stall an ordinary request nor stay open for ever.
TEST(Loopback, AFloodOfSlowHeadersNeitherStallsARequestNorHoldsItsConnections) {
  testing::ServeProcess s;
  // The headers' time is two seconds rather than five: it is its running
  // out that is tested, not its length.
  ASSERT_TRUE(s.start(testing::fresh_folder("slow"), true, {}, {{"CORVANE_HEADER_WAIT_MS", "2000"}}));
  constexpr int kFlood = 260;
  std::vector<std::unique_ptr<RawConnection>> flood;
  for (int n = 0; n < kFlood; ++n) {
    flood.push_back(std::make_unique<RawConnection>(s.port));
    ASSERT_GE(flood.back()->fd, 0);
    ASSERT_TRUE(flood.back()->send_text("GET / HTTP/1.1\r\nX-Pad: "));
  }
  // One byte on every connection every 200 ms, well inside the server's
  // wait for the next one (two seconds), until each is closed (a minute at
  // most).
  std::atomic<int> open_left{kFlood};
  std::thread trickle([&] {
    std::vector<bool> closed(kFlood, false);
    const auto until = Steady::now() + std::chrono::seconds(60);
    while (open_left > 0 && Steady::now() < until) {
      for (int n = 0; n < kFlood; ++n) {
        if (closed[n]) continue;
        if (closed_by_server(flood[n]->fd) || ::send(flood[n]->fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
          closed[n] = true;
          --open_left;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });

  // An ordinary request is answered while they trickle.
  nlohmann::ordered_json answer;
  for (const auto until = Steady::now() + std::chrono::seconds(30); Steady::now() < until;) {
    answer = s.call("app_info");
    if (answer.is_object()) break;
  }
  EXPECT_TRUE(answer.is_object() && answer.contains("ok")) << answer;
  EXPECT_GT(open_left.load(), 0) << "answered only once the flood had been closed";

  // Every one of them is closed: headers that never end are given up
  // however steadily their bytes come.
  trickle.join();
  EXPECT_EQ(open_left.load(), 0);
  // And the server still answers.
  EXPECT_TRUE(s.call("app_info").contains("ok"));
  s.stop();
}

// A body over 16 MB is refused with 413 however it is sent, not only with a
// Content-Length: in chunks, or running to the connection's end. One under
// the bound, in chunks, is answered.
TEST(Loopback, ABodyInChunksOrToTheEndIsBoundedAsOneWithALength) {
  testing::ServeProcess s;
  ASSERT_TRUE(s.start(testing::fresh_folder("chunked"), true));
  const std::string head = "POST /invoke/workspace_status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) +
                           "\r\nX-Corvane-Token: " + s.token + "\r\nContent-Type: application/json\r\n";
  const std::string piece(64 << 10, ' ');
  char size_line[32];
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
  const std::string chunk = size_line + piece + "\r\n";

  for (bool chunked : {true, false}) {
    SCOPED_TRACE(chunked ? "in chunks" : "to the end");
    RawConnection c(s.port);
    ASSERT_GE(c.fd, 0);
    ASSERT_TRUE(c.send_text(head + (chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n")));
    // Sent on a thread of its own until the server stops reading, 40 MB at most.
    std::thread sender([&] {
      for (size_t sent = 0; sent < (40u << 20); sent += piece.size())
        if (!c.send_text(chunked ? chunk : piece)) break;
    });
    const std::string answer = headers_within(c.fd, std::chrono::seconds(60));
    EXPECT_EQ(answer.rfind("HTTP/1.1 413 ", 0), 0u) << answer;
    ::shutdown(c.fd, SHUT_RDWR);
    sender.join();
  }

  RawConnection small(s.port);
  ASSERT_TRUE(small.send_text(head + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"));
  EXPECT_EQ(headers_within(small.fd, std::chrono::seconds(60)).rfind("HTTP/1.1 200 ", 0), 0u);
  EXPECT_TRUE(s.call("workspace_status").contains("ok"));
}

}  // namespace
}  // namespace corvane
