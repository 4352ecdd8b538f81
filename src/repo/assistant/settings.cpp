// The assistant's settings, consent, key and gate.
#include "repo/assistant/settings.h"

#include <algorithm>

#include "ai/endpoint.h"
#include "auth/audit.h"
#include "repo/assistant/documents.h"
#include "util/text.h"

namespace corvane {

namespace {

// Keeps a user's assistant settings and decides whether a request may be sent. The settings and
// the consent are two separate rows of user_settings, while the key lives in the credential store
// under the user's name. Loading joins the three into one record, and saving writes the settings
// row and, when asked, the key. The gate loads that record, refuses at the first condition not
// met, and otherwise hands back the configuration for the request.
const std::string kService(kAiKeyService);

Result<std::optional<std::string>> setting_value(Connection& conn, int32_t user_id, const std::string& sql) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, user_id));
  CVZ_TRY_ASSIGN(const bool has_row, st.step());
  // No row gives an empty optional, distinct from a row with empty text and from a failed query,
  // which returns its error.
  if (!has_row) return std::optional<std::string>{};
  return std::optional<std::string>(std::string(st.text_view(0)));
}

// The endpoint and the model matter only while the assistant is on, so it can be switched off with
// both blank. The request format is checked either way.
std::optional<CommandError> first_failed_check(const AiSettings& s) {
  if (s.enabled) {
    if (!ai_endpoint_allowed(s.endpoint)) return CommandError::invalid(std::string(kAiEndpointMessage));
    if (trim_ws(s.model).empty()) return CommandError::invalid("Enter the model name.");
  }
  if (s.style != "chat" && s.style != "messages") return CommandError::invalid("Choose the request format.");
  return std::nullopt;
}

}  // namespace

Result<AiSettings> load_ai_settings(Connection& conn, const Session& s, CredentialStore& store) {
  CVZ_TRY_ASSIGN(const auto stored,
                 setting_value(conn, s.user_id, "SELECT value FROM user_settings WHERE user_id = ?1 AND key = 'ai'"));
  std::optional<AiSettings> read = stored ? read_ai_settings_text(*stored) : std::nullopt;
  // Stored text that cannot be read is treated like a missing row: the defaults apply and no error
  // is raised.
  AiSettings out = read ? *read : default_ai_settings();
  // Whatever the stored text says about the key and the consent is overwritten here and below, so
  // neither can be claimed by the settings row.
  out.has_key = read_ai_key(store, s.username).has_value();
  CVZ_TRY_ASSIGN(
      const auto consent,
      setting_value(conn, s.user_id, "SELECT value FROM user_settings WHERE user_id = ?1 AND key = 'ai.consent'"));
  out.consent = consent && *consent == "true";
  return out;
}

std::optional<std::string> read_ai_key(CredentialStore& store, const std::string& username) {
  auto key = store.read(kService, username);
  // An empty stored key counts as none, so has_key and the gate agree.
  if (!key || key->empty()) return std::nullopt;
  return key;
}

constexpr std::string_view kNoKeyringMessage =
    "The key was not stored: no keyring is running on this desktop. Start one and save the key again: install "
    "gnome-keyring and sign in to the desktop again, or run \"gnome-keyring-daemon --start --components=secrets\" in a "
    "terminal of this desktop.";

CommandError ai_key_store_error(std::string_view description) {
  return CommandError::invalid("Could not store the key: " + std::string(description));
}

// The checks run in a fixed order, and the user sees only the first that fails: switched off, then
// consent, then key.
Result<AiRequestConfig> require_ai_ready(Connection& conn, const Session& s, CredentialStore& store) {
  CVZ_TRY_ASSIGN(const AiSettings settings, load_ai_settings(conn, s, store));
  if (!settings.enabled)
    return CommandError::invalid(
        "The AI assistant is switched off. Switch it on in Tools \u2192 AI assistant settings.");
  if (!settings.consent)
    return CommandError::invalid("CONSENT: Confirm what is sent to the AI assistant before the first request.");
  // Read again rather than trusting hasKey: the key may have gone since.
  auto key = read_ai_key(store, s.username);
  if (!key) return CommandError::invalid("No API key is stored. Add it in Tools \u2192 AI assistant settings.");
  return AiRequestConfig{settings.style, settings.endpoint, settings.model, std::move(*key), settings.max_tokens};
}

Result<AiReadyDocument> require_ai_ready_with_document(Connection& conn, const Session& s, CredentialStore& store,
                                                       const std::string& path) {
  // The gate comes first, so the file is not opened when the request would be refused.
  CVZ_TRY_ASSIGN(AiRequestConfig config, require_ai_ready(conn, s, store));
  CVZ_TRY_ASSIGN(std::string text, read_document_text(path));
  return AiReadyDocument{std::move(config), std::move(text)};
}

Status save_ai_settings(Connection& conn, const Session& s, CredentialStore& store, const AiSettings& settings,
                        const std::optional<std::string>& api_key) {
  if (auto e = first_failed_check(settings)) return *e;
  AiSettings record = settings;
  // Out-of-range limits are pulled in rather than refused: 50 is stored as 100, and 50000 as
  // 32000.
  record.max_tokens = std::clamp(settings.max_tokens, int32_t{100}, int32_t{32000});
  record.has_key = false;
  // Only this record's flag is cleared. The consent row is untouched, so saving settings does not
  // withdraw consent.
  record.consent = false;
  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'ai', ?2) "
                   "ON CONFLICT (user_id, key) DO UPDATE SET value = excluded.value",
                   s.user_id, ai_settings_text(record)));
  // Three cases: no value leaves the stored key as it is, a blank one erases it, and any other is
  // stored trimmed.
  if (api_key) {
    // A failure to open means no Secret Service answered; its own text (often
    // about D-Bus and $DISPLAY) does not tell a user what to do.
    if (store.open(kService, s.username)) return CommandError::invalid(std::string(kNoKeyringMessage));
    const std::string key = trim_ws_copy(*api_key);
    if (key.empty()) {
      store.erase(kService, s.username);
    } else if (auto why = store.store(kService, s.username, key)) {
      return ai_key_store_error(*why);
    }
  }
  // The audit entry names the endpoint and the model but leaves out the key.
  const nlohmann::json after = {
      {"enabled", settings.enabled}, {"endpoint", settings.endpoint}, {"model", settings.model}};
  return audit_event(conn, s.user_id, std::nullopt, "ai_settings", std::nullopt, "save", std::nullopt, after);
}

// Can be repeated without harm, since a second call sets the same row to the same value.
// load_ai_settings compares with exactly "true", so the two must stay alike.
Status accept_ai_consent(Connection& conn, const Session& s) {
  return conn.execute(
      "INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'ai.consent', 'true') "
      "ON CONFLICT (user_id, key) DO UPDATE SET value = 'true'",
      s.user_id);
}

}  // namespace corvane
