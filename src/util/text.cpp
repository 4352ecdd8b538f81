/*
 * Walks UTF-8 with ICU's U8_NEXT, which moves past one character or one malformed sequence and
 * gives a negative code point for the latter. The callers answer that differently: decoding puts
 * U+FFFD, trimming stops, counting adds one and validation fails. Repair and XML cleaning go
 * through decode_utf8 and append_utf8, while quoting joins count_scalars with utf8_prefix. No
 * state is kept between calls.
 */
#include "util/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace corvane {

// Below 0x80 the property holds for the tab to the carriage return and the
// space alone: told here without a look-up, as nearly every text is ASCII.
bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    // The test must come before the cast, since a negative value turned into char32_t would be a
    // huge code point.
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

// Picks the length by range alone, so the caller must pass a scalar value: a surrogate would be
// written as three malformed bytes. U+20AC falls in the third branch and gives 0xE2 0x82 0xAC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

// The result points into the caller's bytes, which must outlive it. A malformed sequence counts as
// text and ends the trimming on its side.
std::string_view trim_ws(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  int32_t start = 0;
  while (start < n) {
    if (p[start] < 0x80) {
      if (!is_white_space(p[start])) break;
      ++start;
      continue;
    }
    // Reads ahead on a copy, so that start moves only once the character proves to be white space.
    int32_t i = start;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    start = i;
  }
  int32_t end = n;
  while (end > start) {
    if (p[end - 1] < 0x80) {
      if (!is_white_space(p[end - 1])) break;
      --end;
      continue;
    }
    int32_t i = end;
    UChar32 c;
    // Bounded by start, so the backward read never enters what the front pass has removed.
    U8_PREV(p, start, i, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    end = i;
  }
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string trim_ws_copy(std::string_view s) { return std::string(trim_ws(s)); }

bool holds_control_character(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // C1 characters are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
    if (c == 0xC2 && i + 1 < s.size()) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

size_t count_scalars(std::string_view s) {
  size_t count = 0;
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    // Steps as decode_utf8 does, so the count equals the length of its result.
    ++count;
  }
  return count;
}

std::string to_upper_full(std::string_view s) {
  std::string out;
  // The root locale keeps "i" to "I" whatever the system's language; "ß" becomes "SS".
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string to_lower_full(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// Cuts between characters: two of "aéb" are three bytes. An n past the end gives the whole text.
std::string utf8_prefix(std::string_view s, size_t n) {
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto len = static_cast<int32_t>(s.size());
  for (size_t k = 0; k < n && i < len; ++k) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
  }
  return std::string(s.substr(0, static_cast<size_t>(i)));
}

bool is_valid_utf8(std::string_view s) {
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string repair_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  // Can lengthen the text, as U+FFFD takes three bytes: a lone 0xFF between two letters turns
  // three bytes into five.
  return encode_utf8(decode_utf8(s));
}

std::string quoted_input(std::string_view s) {
  constexpr size_t kQuoted = 60;
  if (count_scalars(s) <= kQuoted) return std::string(s);
  return utf8_prefix(s, kQuoted) + "\u2026";
}

bool xml_allows(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  // The mask drops the plane and the lowest bit, so one test catches both last characters of a
  // plane: 0x1FFFF & 0xFFFE is 0xFFFE.
  return (c & 0xFFFE) != 0xFFFE && c <= 0x10FFFF;
}

std::string xml_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Malformed input arrives as U+FFFD, which xml_allows accepts, so it stays visible instead of
  // being dropped.
  for (char32_t c : decode_utf8(s)) {
    if (xml_allows(c)) append_utf8(out, c);
  }
  return out;
}

}  // namespace corvane
