// A workspace with one signed-in user whose assistant key lives in an
// in-memory credential store, and helpers for the assistant's settings.
#pragma once

#include <memory>
#include <string>

#include "support/memory_credentials.h"
#include "support/rows_fixture.h"

namespace corvane::testing {

// Signs in one estimator over an in-memory credential store and saves assistant settings through
// the dispatcher. The store is installed before the session starts and is shared with the
// application state, so a test can inspect what a save did to it.
inline constexpr const char* kKeyService = "Corvane AI assistant";

inline JsonIn ai_settings_json(bool enabled, const std::string& style, const std::string& endpoint,
                               const std::string& model, int64_t max_tokens = 2000) {
  return JsonIn{{"enabled", enabled},      {"style", style},  {"endpoint", endpoint}, {"model", model},
                {"maxTokens", max_tokens}, {"hasKey", false}, {"consent", false}};
}

class AssistantFixture : public RowsFixture {
 protected:
  void SetUp() override {
    RowsFixture::SetUp();
    state.credentials = keys;
    user_id = add_user({"qs.one", {"estimator"}});
    start_session(state, user_id);
  }

  // A discarded JSON value means the apiKey argument is left out altogether; null or an empty
  // string is still sent as given.
  Envelope save(const JsonIn& settings, const JsonIn& api_key) {
    JsonIn args = {{"settings", settings}};
    if (!api_key.is_discarded()) args["apiKey"] = api_key;
    return call("save_ai_settings", args);
  }
  Envelope save(const JsonIn& settings) { return save(settings, JsonIn(JsonIn::value_t::discarded)); }

  // Switched on against `endpoint`, consent given, `key` stored.
  void make_ready(const std::string& endpoint, const std::string& style = "chat", const std::string& key = kKey) {
    // A failed ASSERT leaves only this helper, not the calling test. Consent is accepted after the
    // save, whose payload says consent is false.
    ASSERT_EQ(message_of(save(ai_settings_json(true, style, endpoint, "model-x", 700), key)), "ok");
    ASSERT_EQ(message_of(call("accept_ai_consent")), "ok");
  }

  static constexpr const char* kKey = "sk-live-7d41c9e2";
  std::shared_ptr<MemoryCredentials> keys = std::make_shared<MemoryCredentials>();
  int32_t user_id = 0;
};

}  // namespace corvane::testing
