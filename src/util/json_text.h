// JSON text read and written through one copy of the library's parser and
// printer (util/json_text.cpp): each is a large template, and every source
// file that called it would compile its own. The results and exceptions are
// those of parse(text, nullptr, allow_exceptions) and dump(...).
#pragma once

#include <string>
#include <string_view>

#include "util/record.h"

namespace corvane {

JsonIn parse_json(std::string_view text, bool allow_exceptions = true);
Json parse_ordered_json(std::string_view text, bool allow_exceptions = true);
// With a callback that sees each value as it is read.
JsonIn parse_json_watched(std::string_view text, const JsonIn::parser_callback_t& watch, bool allow_exceptions);
// The text's events to a handler, as sax_parse(text, &handler, json, strict)
// gives them; one copy of the parser serves every handler.
bool sax_parse_json(std::string_view text, nlohmann::json_sax<JsonIn>& handler, bool strict = true);

std::string dump_json(const JsonIn& j, int indent = -1, char indent_char = ' ', bool ensure_ascii = false,
                      JsonIn::error_handler_t handler = JsonIn::error_handler_t::strict);
std::string dump_json(const Json& j, int indent = -1, char indent_char = ' ', bool ensure_ascii = false,
                      Json::error_handler_t handler = Json::error_handler_t::strict);

}  // namespace corvane
