/*
 * Turns the texts of one input row into values ready for its columns, and builds the keys that
 * match an uploaded row with a stored one. normalise_input_values walks the type's fields in
 * order, trims each text and hands it to field_value, which picks the conversion by kind; the
 * first error ends the walk. Blank texts are settled before the conversions run. Matching works on
 * the texts themselves, not on converted values, so dates should pass through canonical_dates
 * first if different spellings of one day are to match.
 */
#include "domain/dashboard/input_values.h"

#include <charconv>
#include <cmath>

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// Reads 1..max_digits ASCII digits at `pos`, advancing it.
std::optional<int> read_digits(std::string_view s, size_t& pos, size_t min_digits, size_t max_digits) {
  size_t n = 0;
  int value = 0;
  while (pos < s.size() && n < max_digits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  // On failure the position stays where reading stopped, so the caller must give up on the text
  // rather than read on. The callers ask for at most four digits, which keeps the value well
  // within an int.
  if (n < min_digits) return std::nullopt;
  return value;
}

std::optional<Date> checked_date(int year, int month, int day) {
  // Four digits can still spell year 0000, so the year is tested apart from the calendar check.
  if (year < 1 || !Date::valid(year, month, day)) return std::nullopt;
  return Date{year, month, day};
}

// Three numbers split by `sep`, the whole text consumed; `year_first` picks
// y-m-d over d/m/y. The year has four digits, day and month one or two.
std::optional<Date> read_three_part_date(std::string_view s, char sep, bool year_first) {
  size_t pos = 0;
  // The digit limits swap with the order. For "7/3/2031" the first number takes one or two digits
  // and the last exactly four, giving a = 7, month = 3, c = 2031, and the parts are put back in
  // year, month, day order at the end.
  const size_t first_min = year_first ? 4 : 1, first_max = year_first ? 4 : 2;
  const size_t last_min = year_first ? 1 : 4, last_max = year_first ? 2 : 4;
  auto a = read_digits(s, pos, first_min, first_max);
  // The bounds test must come before s[pos++], which both reads the separator and steps past it.
  if (!a || pos >= s.size() || s[pos++] != sep) return std::nullopt;
  auto month = read_digits(s, pos, 1, 2);
  if (!month || pos >= s.size() || s[pos++] != sep) return std::nullopt;
  auto c = read_digits(s, pos, last_min, last_max);
  if (!c || pos != s.size()) return std::nullopt;
  return year_first ? checked_date(*a, *month, *c) : checked_date(*c, *month, *a);
}

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

const std::string& value_of(const InputValues& values, std::string_view key) {
  // A static empty string lets the function return a reference for a missing key too. For a key
  // that is present, the reference lives only as long as the map.
  static const std::string empty;
  auto it = values.find(std::string(key));
  return it == values.end() ? empty : it->second;
}

Result<StoredValue> date_field_value(const InputField& f, std::string_view text) {
  if (auto d = parse_sheet_date(text)) return StoredValue(d->to_string());
  return CommandError::invalid(std::string(f.label) + ": \"" + std::string(text) + "\" is not a date.");
}

Result<StoredValue> money_field_value(const InputField& f, std::string_view text) {
  // Commas alone say nothing: an amount of zero.
  if (without_commas(text).empty()) return StoredValue(int64_t{0});
  CVZ_TRY_ASSIGN(const Decimal amount, parse_number_input(text, f.label));
  // Rounding comes before scaling, so extra decimals are accepted: 1234.565 becomes 1234.57 and is
  // stored as 123457 cents. An amount that cannot be scaled comes back as an error under the
  // field's label.
  CVZ_TRY_ASSIGN(const int64_t cents, scale_money_or_error(amount.round_half_away(2), f.label));
  return StoredValue(cents);
}

CommandError percentage_error(const InputField& f) {
  return CommandError::invalid(std::string(f.label) + " must be a percentage.");
}

Result<StoredValue> pct_field_value(const InputField& f, std::string_view text, const InputValues* stored) {
  // Sent back as it was read: the stored value stands, whatever the fraction rule would make of it.
  if (stored) {
    const std::string& before = value_of(*stored, f.key);
    if (!before.empty() && before == text) {
      if (auto d = parse_decimal(before)) {
        if (auto s = scale_quantity(*d)) return StoredValue(*s);
      }
    }
  }
  // The sign is removed before the space in front of it, so "35 %" reads as 35.
  std::string_view bare = text;
  while (!bare.empty() && bare.back() == '%') bare.remove_suffix(1);
  bare = trim_ws(bare);
  auto value = parse_decimal(bare);
  if (!value) return percentage_error(f);
  Decimal pct = *value;
  // A bare number above 0 and up to 1 is taken as a fraction: "0.35" becomes 35 and "1" becomes
  // 100. A percent sign switches this off, so "0.35%" stays 0.35 and "1%" stays 1. The search uses
  // the full text because the sign is already gone from the bare one.
  if (pct > Decimal(0) && pct <= Decimal(1) && text.find('%') == std::string_view::npos) pct = pct * Decimal(100);
  if (pct < Decimal(0) || pct > Decimal(100)) return percentage_error(f);
  // Within 0..100 the scaled value always fits.
  return StoredValue(scale_quantity(pct.round_half_away(4)).value_or(0));
}

Result<StoredValue> int_field_value(const InputField& f, std::string_view text) {
  auto value = parse_decimal(text);
  if (!value) return CommandError::invalid(std::string(f.label) + " must be a number.");
  // Decimals are cut off, not rounded: "3.9" is stored as 3.
  return StoredValue(value->truncate(0).to_int64().value_or(0));
}

// Returns the option's own spelling, since the sections compare byte for byte: "closed" is stored
// as "Closed". An unknown choice is no error but falls back to the first option, so a warning
// status of "Done" becomes "Open".
StoredValue select_field_value(const InputField& f, std::string_view text) {
  for (std::string_view option : f.options) {
    if (same_ascii_case(option, text)) return std::string(option);
  }
  return f.options.empty() ? std::string() : std::string(f.options.front());
}

Result<StoredValue> field_value(const InputField& f, std::string_view text, const InputValues* stored) {
  // Choices go before the blank test, because a blank choice must become the first option and not
  // NULL.
  if (f.kind == Kind::Select) return select_field_value(f, text);
  if (text.empty()) {
    // Blank texts are stored as empty strings, while a blank date, amount, percentage or whole
    // number becomes NULL, which keeps "not given" apart from 0.
    if (f.kind == Kind::Text || f.kind == Kind::Long) return StoredValue(std::string());
    return StoredValue(std::monostate{});
  }
  switch (f.kind) {
    case Kind::Text:
    case Kind::Long: return StoredValue(std::string(text));
    case Kind::Date: return date_field_value(f, text);
    case Kind::Money: return money_field_value(f, text);
    case Kind::Pct: return pct_field_value(f, text, stored);
    case Kind::Int: return int_field_value(f, text);
    case Kind::Select: break;
  }
  return StoredValue(std::string(text));
}

}  // namespace

std::optional<Date> parse_sheet_date(std::string_view raw) {
  const std::string_view text = trim_ws(raw);
  if (text.empty()) return std::nullopt;
  // Ten bytes are enough for YYYY-MM-DD, so a time after the date is ignored. No cut is made where
  // the eleventh byte continues a UTF-8 character, as that would split it. The size test first
  // keeps text[10] within bounds.
  const bool cut = text.size() >= 10 && (text.size() == 10 || !is_utf8_continuation(text[10]));
  if (auto d = read_three_part_date(cut ? text.substr(0, 10) : text, '-', true)) return d;
  if (auto d = read_three_part_date(text, '/', false)) return d;
  double serial = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), serial);
  // The number must use up the whole text. The finite test is needed because from_chars also
  // accepts "nan", which would slip through both range comparisons below.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(serial)) return std::nullopt;
  if (serial < 1 || serial >= 2958466) return std::nullopt;
  static const int64_t epoch = Date{1899, 12, 30}.to_days();
  // Rounding down drops the time of day, so 61.75 counts as day 61. From the epoch used here that
  // is 1900-03-01, the day spreadsheets show for it.
  return Date::from_days(epoch + static_cast<int64_t>(std::floor(serial)));
}

Result<std::vector<StoredValue>> normalise_input_values(const InputType& type, const InputValues& values,
                                                        const InputValues* stored) {
  std::vector<StoredValue> out;
  out.reserve(type.fields.size());
  for (const InputField& f : type.fields) {
    // A failing field returns from the whole function, so no partial list gets out. Keys in the
    // values that belong to no field are ignored.
    CVZ_TRY_ASSIGN(StoredValue v, field_value(f, trim_ws(value_of(values, f.key)), stored));
    out.push_back(std::move(v));
  }
  return out;
}

InputValues canonical_dates(const InputType& type, InputValues values) {
  for (const InputField& f : type.fields) {
    if (f.kind != Kind::Date) continue;
    auto it = values.find(std::string(f.key));
    if (it == values.end()) continue;
    // A text that does not read as a date stays as it is, so normalise_input_values can still
    // reject it and quote what was entered. Absent fields are not added.
    if (auto d = parse_sheet_date(it->second)) it->second = d->to_string();
  }
  return values;
}

namespace {

std::optional<std::string> match_key(std::string_view prefix, std::span<const std::string_view> keys,
                                     const InputValues& values) {
  if (keys.empty()) return std::nullopt;
  std::string out(prefix);
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string part = to_lower_full(trim_ws(value_of(values, keys[i])));
    // One blank part voids the whole key. Otherwise two remarks on the same day without text would
    // count as the same row.
    if (part.empty()) return std::nullopt;
    // The separator keeps parts from running together: "ab" with "c" and "a" with "bc" would
    // otherwise give one key.
    if (i > 0) out += '\x1f';
    out += part;
  }
  return out;
}

}  // namespace

MatchKeys row_match_keys(const InputType& type, const InputValues& values) {
  // The prefixes keep the two sets apart, so a reference cannot match an equal title. An early
  // warning with reference "EW-001" and title "Late Steel" gives "a:ew-001" and "b:late steel"; a
  // concern has no fallback key.
  return {match_key("a:", type.match_on, values), match_key("b:", type.match_fallback, values)};
}

// Bytes outside A to Z must be identical, so accented letters in different case count as different
// here, unlike in match_key, which lower-cases through to_lower_full.
bool same_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string format_input_ref(std::string_view prefix, int64_t number) {
  std::string digits = std::to_string(number);
  // The size test also protects the unsigned subtraction, which would wrap for four digits or
  // more. 7 becomes 007, and 1000 stays as it is.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return std::string(prefix) + digits;
}

}  // namespace corvane
