// The assistant's settings, consent and key through the dispatcher, with the
// key in an in-memory credential store.
#include <gtest/gtest.h>

#include "repo/assistant/settings.h"
#include "support/assistant_fixture.h"

namespace corvane {
namespace {

using testing::ai_settings_json;
using testing::kKeyService;
using testing::message_of;

class AiSettingsTest : public testing::AssistantFixture {
 protected:
  JsonIn settings() {
    auto e = call("get_ai_settings");
    EXPECT_EQ(message_of(e), "ok");
    return JsonIn::parse(e.value.dump());
  }
  std::string stored() { return scalar("SELECT value FROM user_settings WHERE user_id = ?1 AND key = 'ai'", user_id); }
};

TEST_F(AiSettingsTest, ANewUserGetsTheDefaults) {
  auto e = call("get_ai_settings");
  ASSERT_EQ(message_of(e), "ok");
  EXPECT_EQ(
      e.value.dump(),
      R"({"enabled":false,"style":"chat","endpoint":"","model":"","maxTokens":2000,"hasKey":false,"consent":false})");
}

TEST_F(AiSettingsTest, ChecksTheSaveInOrderAndWritesNothingWhenRefused) {
  const std::string endpoint_msg = "The endpoint must be an https:// address (or a local address).";
  struct Case {
    const char* name;
    bool enabled;
    const char* style;
    const char* endpoint;
    const char* model;
    std::string want;
  };
  const Case cases[] = {
      {"off with nothing filled in", false, "chat", "", "", "ok"},
      {"off does not excuse the format", false, "Chat", "", "", "Choose the request format."},
      {"local plain http", true, "chat", "http://localhost:11434/v1/chat/completions", "llama", "ok"},
      {"IPv4 loopback", true, "messages", "http://127.0.0.1:8080/v1", "m", "ok"},
      {"https with spaces around it", true, "chat", "  https://api.example.com/v1  ", "m", "ok"},
      {"a longer name that begins with the loopback name", true, "chat", "http://localhost.example.com/v1", "m",
       endpoint_msg},
      {"another host before an @", true, "chat", "http://127.0.0.1:80@example.com/", "m", endpoint_msg},
      {"capital scheme", true, "chat", "HTTPS://api.example.com", "m", endpoint_msg},
      {"model of spaces", true, "chat", "https://api.example.com", "   ", "Enter the model name."},
      {"endpoint before format", true, "Messages", "http://example.com", "m", endpoint_msg},
      {"model before format", true, "chatty", "https://api.example.com", "", "Enter the model name."},
      {"format last", true, "MESSAGES", "https://api.example.com", "m", "Choose the request format."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM user_settings");
    exec("DELETE FROM audit_events");
    auto e = save(ai_settings_json(c.enabled, c.style, c.endpoint, c.model));
    EXPECT_EQ(message_of(e), c.want);
    const bool saved = c.want == "ok";
    EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings"), saved ? 1 : 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'ai_settings'"), saved ? 1 : 0);
    if (saved) {
      EXPECT_EQ(settings()["endpoint"], c.endpoint);  // stored as sent, spaces and all
    } else {
      EXPECT_EQ(testing::kind_of(e), "invalid");
    }
  }
}

TEST_F(AiSettingsTest, BringsMaxTokensIntoRangeAndIgnoresTheReadOnlyFlags) {
  const std::pair<int64_t, int> cases[] = {{0, 100}, {-5, 100}, {100, 100}, {101, 101}, {32000, 32000}, {50000, 32000}};
  for (auto [sent, kept] : cases) {
    JsonIn s = ai_settings_json(false, "messages", " https://a.example ", "m", sent);
    s["hasKey"] = true;
    s["consent"] = true;
    ASSERT_EQ(message_of(save(s)), "ok");
    EXPECT_EQ(stored(),
              R"({"enabled":false,"style":"messages","endpoint":" https://a.example ","model":"m","maxTokens":)" +
                  std::to_string(kept) + R"(,"hasKey":false,"consent":false})");
    EXPECT_EQ(settings()["hasKey"], false);
    EXPECT_EQ(settings()["consent"], false);
  }
  // Out of 32-bit range is the argument's own error.
  auto e = save(ai_settings_json(false, "chat", "", "", 3000000000LL));
  EXPECT_TRUE(message_of(e).starts_with("rejected: ")) << message_of(e);
}

TEST_F(AiSettingsTest, StoresTrimmedKeepsAndDeletesTheKey) {
  const JsonIn s = ai_settings_json(true, "chat", "https://api.example.com", "m");
  const JsonIn none(JsonIn::value_t::discarded);
  struct Step {
    const char* name;
    JsonIn api_key;
    std::optional<std::string> stored;
  };
  const Step steps[] = {
      {"stored without its spaces", "  sk-abc 123\n", "sk-abc 123"},
      {"missing keeps it", none, "sk-abc 123"},
      {"null keeps it", nullptr, "sk-abc 123"},
      {"replaced", "sk-new", "sk-new"},
      {"blank deletes it", " \t ", std::nullopt},
      {"deleting what is not there", "", std::nullopt},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.name);
    ASSERT_EQ(message_of(save(s, st.api_key)), "ok");
    EXPECT_EQ(keys->get(kKeyService, "qs.one"), st.stored);
    EXPECT_EQ(settings()["hasKey"], st.stored.has_value());
  }
  // The key went nowhere else: not the settings, not the audit trail.
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings WHERE value LIKE '%sk-%'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE after LIKE '%sk-%'"), 0);
  EXPECT_EQ(
      scalar("SELECT after FROM audit_events WHERE entity = 'ai_settings' AND action = 'save' ORDER BY id LIMIT 1"),
      R"({"enabled":true,"endpoint":"https://api.example.com","model":"m"})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'ai_settings' AND project_id IS NULL "
                  "AND entity_id IS NULL AND before IS NULL"),
            6);
}

TEST_F(AiSettingsTest, AStoreThatFailsLeavesTheSettingsSaved) {
  keys->open_failure = "no session bus";
  const JsonIn s = ai_settings_json(true, "chat", "https://api.example.com", "m");
  EXPECT_EQ(message_of(save(s, "sk-1")),
            "The key was not stored: no keyring is running on this desktop. Start one and save the key again: install "
            "gnome-keyring and sign in to the desktop again, or run \"gnome-keyring-daemon --start "
            "--components=secrets\" in a terminal of this desktop.");
  EXPECT_EQ(settings()["enabled"], true);  // step by step, no transaction
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'ai_settings'"), 0);
  EXPECT_EQ(message_of(save(s)), "ok");  // without a key the store is not touched
  keys->open_failure.reset();
  keys->store_failure = "the collection is locked";
  EXPECT_EQ(message_of(save(s, "sk-1")), "Could not store the key: the collection is locked");
  EXPECT_EQ(settings()["hasKey"], false);
}

TEST_F(AiSettingsTest, ReadsOnlyWholeStoredSettingsAndAnExactConsent) {
  struct Case {
    const char* name;
    const char* ai;       // the stored "ai" value
    const char* consent;  // the stored "ai.consent" value, or nullptr
    bool enabled;
    bool consented;
  };
  const Case cases[] = {
      {"whole, with an extra key",
       R"({"enabled":true,"style":"x","endpoint":"e","model":"m","maxTokens":1,"hasKey":true,"consent":true,"more":1})",
       "true", true, true},
      {"a key missing", R"({"enabled":true,"style":"chat","endpoint":"e","model":"m","maxTokens":1,"hasKey":false})",
       nullptr, false, false},
      {"maxTokens out of range",
       R"({"enabled":true,"style":"chat","endpoint":"e","model":"m","maxTokens":3000000000,"hasKey":false,"consent":false})",
       "false", false, false},
      {"a wrong type",
       R"({"enabled":"yes","style":"chat","endpoint":"e","model":"m","maxTokens":1,"hasKey":false,"consent":false})",
       "\"true\"", false, false},
      {"not an object", "[true]", "1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM user_settings");
    insert("INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'ai', ?2)", user_id, std::string(c.ai));
    if (c.consent)
      insert("INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'ai.consent', ?2)", user_id,
             std::string(c.consent));
    auto s = settings();
    EXPECT_EQ(s["enabled"], c.enabled);
    EXPECT_EQ(s["consent"], c.consented);
    if (!c.enabled) {
      EXPECT_EQ(s["maxTokens"], 2000);
    }
  }
}

TEST_F(AiSettingsTest, ConsentIsRecordedOnce) {
  EXPECT_EQ(message_of(call("accept_ai_consent")), "ok");
  EXPECT_EQ(message_of(call("accept_ai_consent")), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings WHERE key = 'ai.consent' AND value = 'true'"), 1);
  EXPECT_EQ(settings()["consent"], true);
  ASSERT_EQ(message_of(save(ai_settings_json(false, "chat", "", ""))), "ok");
  EXPECT_EQ(settings()["consent"], true);                    // saving settings does not withdraw it
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 1);  // the save's alone
}

TEST_F(AiSettingsTest, TheGateRefusesInItsOrder) {
  auto gate = [&]() -> std::string {
    auto conn = db();
    auto session = load_session(conn.get(), user_id);
    auto r = require_ai_ready(conn.get(), *session, *keys);
    return r.ok() ? "ready with " + r.value().api_key : r.error().message;
  };
  EXPECT_EQ(gate(), "The AI assistant is switched off. Switch it on in Tools \u2192 AI assistant settings.");
  ASSERT_EQ(message_of(save(ai_settings_json(true, "chat", "http://127.0.0.1:9/v1", "m"))), "ok");
  EXPECT_EQ(gate(), "CONSENT: Confirm what is sent to the AI assistant before the first request.");
  ASSERT_EQ(message_of(call("accept_ai_consent")), "ok");
  EXPECT_EQ(gate(), "No API key is stored. Add it in Tools \u2192 AI assistant settings.");
  keys->put(kKeyService, "qs.one", "");
  EXPECT_EQ(gate(), "No API key is stored. Add it in Tools \u2192 AI assistant settings.");
  keys->put(kKeyService, "qs.one", "sk-9");
  EXPECT_EQ(gate(), "ready with sk-9");
}

TEST_F(AiSettingsTest, EveryUserKeepsTheirOwnSettings) {
  const int32_t viewer = add_user({"viewer.one", {}, "viewer"});
  ASSERT_EQ(message_of(save(ai_settings_json(true, "chat", "https://api.example.com", "m"), "sk-qs")), "ok");
  start_session(state, viewer);
  EXPECT_EQ(settings()["enabled"], false);
  EXPECT_EQ(settings()["hasKey"], false);
  EXPECT_EQ(message_of(save(ai_settings_json(false, "messages", "", ""))), "ok");  // a viewer saves their own
  EXPECT_EQ(keys->get(kKeyService, "qs.one"), "sk-qs");
}

TEST_F(AiSettingsTest, RefusesBadArgumentsBeforeTheSession) {
  clear_session(state);
  JsonIn missing = ai_settings_json(false, "chat", "", "");
  missing.erase("consent");
  EXPECT_TRUE(message_of(save(missing)).starts_with("rejected: ")) << message_of(save(missing));
  EXPECT_TRUE(message_of(save(ai_settings_json(false, "chat", "", ""), 5)).starts_with("rejected: "));
  EXPECT_EQ(message_of(save(ai_settings_json(false, "chat", "", ""))), "Please log in.");
}

}  // namespace
}  // namespace corvane
