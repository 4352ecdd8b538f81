// Unicode text helpers on ICU: White_Space trimming, counting scalar values,
// full case mapping and UTF-8 repair.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

bool is_white_space(char32_t c);
// Trims every Unicode White_Space character at both ends.
std::string_view trim_ws(std::string_view s);
std::string trim_ws_copy(std::string_view s);
// Number of Unicode scalar values (invalid bytes count one each).
size_t count_scalars(std::string_view s);
// Full (length-changing) case mapping, locale-independent.
std::string to_upper_full(std::string_view s);
std::string to_lower_full(std::string_view s);
// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::u32string decode_utf8(std::string_view s);
std::string encode_utf8(std::u32string_view s);
void append_utf8(std::string& out, char32_t c);
// The first n scalar values.
std::string utf8_prefix(std::string_view s, size_t n);
bool is_valid_utf8(std::string_view s);
// Whether the text holds a control character as the workbook check counts
// one: C0 (tab and line breaks included), DEL or C1.
bool holds_control_character(std::string_view s);
// Invalid sequences replaced by U+FFFD.
std::string repair_utf8(std::string_view s);

// A text a message quotes back to its sender: the first 60 characters, then
// "…" when there were more, so an answer never grows with what was sent.
std::string quoted_input(std::string_view s);

// Whether a document we write as XML may hold the character: tab, line feed,
// carriage return and everything from the blank on, but the surrogates and
// the noncharacters (U+FDD0 to U+FDEF and the last two of every plane), which
// XML 1.0 refuses or readers repair.
bool xml_allows(char32_t c);
// The text, decoded as by decode_utf8, without what xml_allows refuses: the
// one cleaning of every text that goes into a workbook or a letter.
std::string xml_text(std::string_view s);

}  // namespace corvane
