/*
 * Cuts two item descriptions into sets of words and scores the pair by shared words over distinct
 * words. Units are first mapped to one canonical spelling, and only their equality counts. The
 * counting in score_item_match is kept apart from the arithmetic in match_score, so a caller with
 * its own counts gets the same score.
 */
#include "domain/pricing/matching.h"

#include <unicode/uchar.h>

#include <array>
#include <utility>

#include "util/text.h"

namespace corvane {
namespace {

constexpr std::array<std::string_view, 22> kStopWords = {
    "as",  "to",  "of",  "in",   "on",   "by",   "the",  "and",   "for",   "all",       "per",
    "not", "any", "etc", "with", "from", "into", "over", "under", "other", "including", "exceeding"};

bool is_word_char(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(u);
  // Superscripts are among the other numbers, so "m³" stays one word instead of ending at the "m".
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void add_piece(WordSet& out, std::string piece) {
  if (piece.size() < 2) return;
  // Stop words are compared before any "s" is stripped, so "as" is still whole here.
  for (auto stop : kStopWords) {
    if (piece == stop) return;
  }
  while (!piece.empty() && piece.back() == 's') piece.pop_back();
  // A piece of nothing but "s" is empty by now; "glass" has become "gla", which still matches
  // itself.
  if (!piece.empty()) out.insert(std::move(piece));
}

struct UnitSpelling {
  std::string_view spelling;
  std::string_view canonical;
};
constexpr std::array<UnitSpelling, 27> kUnits = {{
    {"m3", "m3"},  {"cum", "m3"},  {"m³", "m3"},   {"cubm", "m3"}, {"m2", "m2"},   {"sqm", "m2"},     {"m²", "m2"},
    {"m", "m"},    {"lm", "m"},    {"rm", "m"},    {"linm", "m"},  {"no", "no"},   {"nr", "no"},      {"ea", "no"},
    {"nos", "no"}, {"pcs", "no"},  {"each", "no"}, {"kg", "kg"},   {"kgs", "kg"},  {"t", "t"},        {"ton", "t"},
    {"tons", "t"}, {"tonne", "t"}, {"ls", "ls"},   {"sum", "ls"},  {"item", "ls"}, {"lumpsum", "ls"},
}};

}  // namespace

WordSet significant_words(std::string_view text) {
  WordSet out;
  const std::u32string lower = decode_utf8(to_lower_full(text));
  std::string piece;
  for (char32_t c : lower) {
    if (is_word_char(c)) {
      append_utf8(piece, c);
    } else if (!piece.empty()) {
      add_piece(out, std::move(piece));
      // A moved-from string has unspecified content, so it is cleared before the next word is
      // built.
      piece.clear();
    }
  }
  if (!piece.empty()) add_piece(out, std::move(piece));
  return out;
}

std::string normalise_unit(std::string_view unit) {
  const std::string lower = to_lower_full(trim_ws(unit));
  std::string cleaned;
  cleaned.reserve(lower.size());
  for (char c : lower) {
    // Neither byte occurs inside a multi-byte UTF-8 character. "Cu. M." becomes "cum", which maps
    // to m3.
    if (c != '.' && c != ' ') cleaned.push_back(c);
  }
  for (const auto& u : kUnits) {
    if (cleaned == u.spelling) return std::string(u.canonical);
  }
  // An unlisted unit still equals its own spelling, and two blank units equal each other.
  return cleaned;
}

int match_score(int64_t common, int64_t all, bool same_unit) {
  // common × 100 / all, × 0.5 for different units, rounded half away from
  // zero: exact in integers, so the halving still comes before the rounding
  // (200/3 × 0.5 gives 33, where rounding first would give 34).
  const int64_t twice = common * (same_unit ? 200 : 100);
  return static_cast<int>((twice + all) / (2 * all));
}

int score_item_match(std::string_view description_a, std::string_view unit_a, std::string_view description_b,
                     std::string_view unit_b) {
  const WordSet a = significant_words(description_a);
  const WordSet b = significant_words(description_b);
  // This also keeps `all` above zero, which match_score divides by.
  if (a.empty() || b.empty()) return 0;
  int64_t common = 0;
  for (const auto& w : a) common += static_cast<int64_t>(b.count(w));
  // Shared words sit in both sets, so they come off once: two words each with one shared gives 3,
  // scoring 33, or 17 when the units differ.
  const auto all = static_cast<int64_t>(a.size() + b.size()) - common;
  return match_score(common, all, normalise_unit(unit_a) == normalise_unit(unit_b));
}

}  // namespace corvane
