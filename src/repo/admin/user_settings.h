// Each user's own settings: named JSON values the back end gives no meaning.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "util/result.h"

namespace corvane {

class Connection;

inline constexpr size_t kMaxSettingKeyBytes = 100;
inline constexpr size_t kMaxSettingValueBytes = 100'000;
inline constexpr int kMaxSettingDepth = 127;

// The caller's settings, each value as the JSON text it was stored as.
Result<std::map<std::string, std::string>> get_user_settings(Connection& conn, const Session& s);
// Stores or replaces one setting; the value is kept exactly as given.
Status set_user_setting(Connection& conn, const Session& s, std::string_view key, std::string_view value_json);

// One standard JSON value (white space around it allowed), nesting at most
// kMaxSettingDepth arrays and objects.
bool is_setting_json(std::string_view text);

}  // namespace corvane
