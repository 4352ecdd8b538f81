// Each user's assistant settings, consent and key, and the gate every
// assistant request passes first. The settings and the consent are rows of
// user_settings in the workspace; the key lives only in the operating
// system's credential store, under the service below and the username.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ai/settings.h"
#include "app/credential_store.h"
#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

inline constexpr std::string_view kAiKeyService = "Corvane AI assistant";

// The user's settings; the defaults when nothing readable is stored. hasKey
// and consent are worked out afresh.
Result<AiSettings> load_ai_settings(Connection& conn, const Session& s, CredentialStore& store);
// The user's key: none when the store, the entry or the secret is missing,
// unreadable or empty. Never an error.
std::optional<std::string> read_ai_key(CredentialStore& store, const std::string& username);
// "Could not store the key: " and the store's description.
CommandError ai_key_store_error(std::string_view description);

// The gate: switched on, consent given, a key stored, in that order, before
// anything else of the request is read.
Result<AiRequestConfig> require_ai_ready(Connection& conn, const Session& s, CredentialStore& store);

// The gate, then the document's text (at most AI_TEXT_LIMIT characters): a
// refused request never touches the file.
struct AiReadyDocument {
  AiRequestConfig config;
  std::string text;
};
Result<AiReadyDocument> require_ai_ready_with_document(Connection& conn, const Session& s, CredentialStore& store,
                                                       const std::string& path);

// Checks and stores the settings, then stores, keeps or deletes the key, then
// the audit event. The steps are not one transaction: each write stands when a
// later one fails. `api_key` none keeps the stored key.
Status save_ai_settings(Connection& conn, const Session& s, CredentialStore& store, const AiSettings& settings,
                        const std::optional<std::string>& api_key);
Status accept_ai_consent(Connection& conn, const Session& s);

}  // namespace corvane
