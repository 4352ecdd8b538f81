// The desktop's credential store against a real Secret Service on a private
// bus, and once with no bus at all. One keyring per test program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>

#include "platform/secret_store.h"
#include "repo/assistant/settings.h"
#include "support/assistant_fixture.h"
#include "support/private_keyring.h"

namespace corvane {
namespace {

using testing::ai_settings_json;
using testing::message_of;

constexpr const char* kNoBusChild = "CORVANE_TEST_NO_BUS_CHILD";

// The keyring lives as long as the program; a second start would find GLib
// still bound to the first bus.
testing::PrivateKeyring& keyring(std::string& why) {
  static testing::TempDir dir;
  static std::unique_ptr<testing::PrivateKeyring> ring = [&] {
    auto r = std::make_unique<testing::PrivateKeyring>();
    why = r->start(dir.path);
    return r;
  }();
  return *ring;
}

class AiKeyring : public testing::AssistantFixture {
 protected:
  void SetUp() override {
    AssistantFixture::SetUp();
    state.credentials = secret_service_store();
  }
  bool has_key() { return call("get_ai_settings").value["hasKey"].get<bool>(); }
};

TEST_F(AiKeyring, StoresReplacesAndDeletesTheKeyPerUsername) {
  if (getenv(kNoBusChild)) GTEST_SKIP();
  std::string why;
  keyring(why);
  ASSERT_EQ(why, "");
  const JsonIn s = ai_settings_json(true, "chat", "https://api.example.com", "m");
  ASSERT_EQ(message_of(save(s, "  sk-ring-1  ")), "ok");
  EXPECT_EQ(read_ai_key(*state.credentials, "qs.one"), "sk-ring-1");
  EXPECT_TRUE(has_key());
  EXPECT_EQ(read_ai_key(*state.credentials, "qs.two"), std::nullopt);  // found by username alone

  ASSERT_EQ(message_of(save(s)), "ok");
  EXPECT_EQ(read_ai_key(*state.credentials, "qs.one"), "sk-ring-1");
  ASSERT_EQ(message_of(save(s, "sk-ring-2")), "ok");
  EXPECT_EQ(read_ai_key(*state.credentials, "qs.one"), "sk-ring-2");

  ASSERT_EQ(message_of(call("accept_ai_consent")), "ok");
  {
    auto conn = db();
    auto session = load_session(conn.get(), user_id);
    auto ready = require_ai_ready(conn.get(), *session, *state.credentials);
    ASSERT_TRUE(ready.ok()) << ready.error().message;
    EXPECT_EQ(ready.value().api_key, "sk-ring-2");
  }

  ASSERT_EQ(message_of(save(s, "")), "ok");
  EXPECT_FALSE(has_key());
  EXPECT_EQ(message_of(save(s, " ")), "ok");  // deleting twice is no error
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings WHERE value LIKE '%sk-ring%'"), 0);
}

// Run in a child process of its own, whose GLib has never seen a bus.
TEST_F(AiKeyring, WithoutABusTheStoreIsNotAvailable) {
  if (!getenv(kNoBusChild)) {
    testing::TempDir home;
    auto env = testing::private_home(home.path);
    env.push_back(std::string(kNoBusChild) + "=1");
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.path / "no-bus").string());
    env.push_back("DISPLAY=");
    const pid_t child = testing::spawn_process(
        {"/proc/self/exe", "--gtest_filter=AiKeyring.WithoutABusTheStoreIsNotAvailable"}, nullptr, env);
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's assertions failed";
    return;
  }
  const JsonIn s = ai_settings_json(true, "chat", "https://api.example.com", "m");
  EXPECT_FALSE(has_key());
  auto e = save(s, "sk-1");
  EXPECT_TRUE(message_of(e).starts_with("The key was not stored: no keyring is running on this desktop."))
      << message_of(e);
  EXPECT_EQ(call("get_ai_settings").value["enabled"], true);  // the settings stay saved
  EXPECT_EQ(message_of(save(s)), "ok");
}

}  // namespace
}  // namespace corvane
