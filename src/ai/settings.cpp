// The assistant settings' defaults and stored form.
#include "ai/settings.h"

#include "util/json_input.h"

namespace corvane {

// Positional: the values follow the order of AI_SETTINGS_FIELDS, so a field moved there moves here
// too.
AiSettings default_ai_settings() { return AiSettings{false, "chat", "", "", 2000, false, false}; }

std::string ai_settings_text(const AiSettings& s) { return to_json_text(s); }

std::optional<AiSettings> read_ai_settings_text(std::string_view text) {
  const JsonInput parsed = parse_json_input(text);
  if (!parsed.ok()) return std::nullopt;
  AiSettings s;
  // A value here means failure; the record, perhaps partly filled, is dropped.
  if (Codec<AiSettings>::read(parsed.value, s)) return std::nullopt;
  return s;
}

}  // namespace corvane
