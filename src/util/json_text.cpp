/*
 * Thin forwards into the nlohmann library that keep no state: text becomes a value or a run of
 * events, and a value becomes text.
 */
#include "util/json_text.h"

namespace corvane {

// With allow_exceptions false, malformed text gives a discarded value, which is not null, so the
// caller must test is_discarded().
JsonIn parse_json(std::string_view text, bool allow_exceptions) {
  return JsonIn::parse(text, nullptr, allow_exceptions);
}

Json parse_ordered_json(std::string_view text, bool allow_exceptions) {
  return Json::parse(text, nullptr, allow_exceptions);
}

JsonIn parse_json_watched(std::string_view text, const JsonIn::parser_callback_t& watch, bool allow_exceptions) {
  return JsonIn::parse(text, watch, allow_exceptions);
}

bool sax_parse_json(std::string_view text, nlohmann::json_sax<JsonIn>& handler, bool strict) {
  return JsonIn::sax_parse(text, &handler, nlohmann::detail::input_format_t::json, strict);
}

// Under the strict handler, a string that is not valid UTF-8 throws.
std::string dump_json(const JsonIn& j, int indent, char indent_char, bool ensure_ascii,
                      JsonIn::error_handler_t handler) {
  return j.dump(indent, indent_char, ensure_ascii, handler);
}

std::string dump_json(const Json& j, int indent, char indent_char, bool ensure_ascii, Json::error_handler_t handler) {
  return j.dump(indent, indent_char, ensure_ascii, handler);
}

}  // namespace corvane
