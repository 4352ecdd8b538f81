// The loopback driver end to end: a real server process, real HTTP.
#include <gtest/gtest.h>

#include <fstream>

#include "support/server_process.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir(const std::string& name) {
  fs::path d = fs::path(::testing::TempDir()) / ("corvane_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(Loopback, RefusesRequestsWithoutTheTokenOrFromOtherHosts) {
  testing::ServeProcess s;
  ASSERT_TRUE(s.start(fresh_dir("token"), true));
  httplib::Client c("127.0.0.1", s.port);

  auto no_token = s.post("workspace_status", "{}", false);
  ASSERT_TRUE(no_token);
  EXPECT_EQ(no_token->status, 401);
  auto wrong = c.Post("/invoke/workspace_status", httplib::Headers{{"X-Corvane-Token", "nope"}}, "{}",
                      "application/json");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  auto page = c.Get("/", httplib::Headers{});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 401);
  auto other_host = c.Post("/invoke/workspace_status",
                           httplib::Headers{{"X-Corvane-Token", s.token}, {"Host", "example.com"}}, "{}",
                           "application/json");
  ASSERT_TRUE(other_host);
  EXPECT_EQ(other_host->status, 403);
  auto other_origin = c.Post("/invoke/workspace_status",
                             httplib::Headers{{"X-Corvane-Token", s.token}, {"Origin", "http://evil.test"}}, "{}",
                             "application/json");
  ASSERT_TRUE(other_origin);
  EXPECT_EQ(other_origin->status, 403);
  EXPECT_FALSE(other_origin->has_header("Access-Control-Allow-Origin"));

  auto with_token = c.Get(("/?token=" + s.token).c_str());
  ASSERT_TRUE(with_token);
  EXPECT_EQ(with_token->status, 200);
  EXPECT_NE(with_token->body.find("<div id=\"root\">"), std::string::npos);
  EXPECT_NE(with_token->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);
}

TEST(Loopback, IsolatedRunStartsWithNoWorkspaceAndItsOwnPaths) {
  testing::ServeProcess s;
  auto home = fresh_dir("isolated");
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
  auto home = fresh_dir("second");
  fs::create_directories(home / "elsewhere");
  std::ofstream(home / "elsewhere" / "Site.CVZ") << "x";

  testing::ServeProcess s;
  ASSERT_TRUE(s.start(home, false));
  EXPECT_TRUE(s.call("take_opened_file")["ok"].is_null());

  // Relative to the second launch's own working directory.
  EXPECT_EQ(testing::run_second_launch(home, home / "elsewhere", {"missing.cvz", "Site.CVZ"}), 0);
  nlohmann::ordered_json taken;
  for (int i = 0; i < 50; ++i) {
    taken = s.call("take_opened_file");
    if (!taken["ok"].is_null()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(taken["ok"], (home / "elsewhere" / "Site.CVZ").string());
  EXPECT_TRUE(s.call("take_opened_file")["ok"].is_null());
}

}  // namespace
}  // namespace corvane
