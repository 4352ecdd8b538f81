/*
 * Cleans user text one character at a time into a file name, and separates equal names by
 * comparing the whole list before renaming.
 */
#include "domain/files/pack_names.h"

#include <unicode/uchar.h>

#include <set>

#include "util/text.h"

namespace corvane {

namespace {

bool is_name_char(char32_t c) {
  if (c == ' ' || c == '-' || c == '_' || c == '.' || c == '(' || c == ')') return true;
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::string safe_file_name(std::string_view text) {
  std::u32string kept;
  for (char32_t c : decode_utf8(text)) kept.push_back(is_name_char(c) ? c : U'_');
  const std::string trimmed(trim_ws(encode_utf8(kept)));
  // Decoded again so that the limit counts characters, not bytes, and never splits a UTF-8
  // sequence.
  std::u32string cut = decode_utf8(trimmed);
  if (cut.size() > kSafeNameLength) cut.resize(kSafeNameLength);
  // An empty text has no such character either, so this covers it too.
  if (cut.find_first_not_of(U'.') == std::u32string::npos) return "_";
  return encode_utf8(cut);
}

std::string two_digit_number(int64_t n) {
  std::string s = std::to_string(n);
  if (n >= 0 && s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

void number_repeated_names(std::vector<std::string>& names) {
  // Holds later names as well, so a new name cannot take one of them: "a.xlsx", "a.xlsx", "a
  // (2).xlsx" turns the second into "a (3).xlsx" and leaves the third alone.
  std::set<std::string> used(names.begin(), names.end());
  std::set<std::string> seen;
  for (std::string& name : names) {
    if (seen.insert(name).second) continue;
    const size_t dot = name.rfind(".xlsx");
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    for (int n = 2;; ++n) {
      std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
      if (!used.count(candidate)) {
        used.insert(candidate);
        seen.insert(candidate);
        name = std::move(candidate);
        break;
      }
    }
  }
}

}  // namespace corvane
