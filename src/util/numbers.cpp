// Reading numbers and dates typed by users, turning decimals into the scaled
// integers that are stored, and writing amounts back as text. Everything is
// decimal: a binary double never touches money here.
#include "util/numbers.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "util/text.h"

namespace corvane {

namespace {

// Left trim only, for the white space allowed before each number of a date.
std::string_view trim_start_ws(std::string_view s) {
  std::string_view t = trim_ws(s);
  if (t.empty()) return s.substr(s.size());
  return s.substr(static_cast<size_t>(t.data() - s.data()));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The plain decimal syntax: sign, digits, optional point and fraction. An
// underscore is refused like any other character: "1_000" is no amount a
// person types. Fraction digits that do not fit are dropped with the first
// dropped digit deciding the rounding.
std::optional<Decimal> parse_plain_decimal(std::string_view text) {
  // Most figures hold no more than 18 digits, which no 64-bit mantissa
  // overflows and no scale passes the bound: read in one pass. Any other
  // text, valid or not, is read below.
  {
    size_t k = 0;
    const bool minus = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++k;
    uint64_t mant = 0;
    int digits = 0, scale = 0;
    bool point = false, plain = true;
    for (; k < text.size() && plain; ++k) {
      const char c = text[k];
      if (is_digit(c)) {
        mant = mant * 10 + static_cast<uint64_t>(c - '0');
        ++digits;
        if (point) ++scale;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        plain = false;
      }
    }
    if (plain && digits > 0 && digits <= 18) return Decimal::from_parts(minus && mant != 0, mant, scale);
  }
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string int_digits;
  std::string frac_digits;
  bool seen_digit = false;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (is_digit(c)) {
      (seen_point ? frac_digits : int_digits).push_back(c);
      seen_digit = true;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!seen_digit) return std::nullopt;

  u128 mant = 0;
  for (char c : int_digits) {
    mant = mant * 10 + static_cast<u128>(c - '0');
    if (mant > Decimal::kMaxMantissa) return std::nullopt;
  }
  int scale = 0;
  bool round_up = false;
  for (char c : frac_digits) {
    u128 next = mant * 10 + static_cast<u128>(c - '0');
    if (scale == Decimal::kMaxScale || next > Decimal::kMaxMantissa) {
      round_up = c >= '5';
      break;
    }
    mant = next;
    ++scale;
  }
  if (round_up) {
    ++mant;
    if (mant > Decimal::kMaxMantissa) {
      // Only 2^96 itself: one place fewer holds it.
      if (scale == 0) return std::nullopt;
      mant = (mant + 5) / 10;
      --scale;
    }
  }
  bool all_zero =
      int_digits.find_first_not_of('0') == std::string::npos && frac_digits.find_first_not_of('0') == std::string::npos;
  return Decimal::from_parts(negative && !all_zero, mant, scale);
}

// Digits of an unsigned 32-bit number with an optional leading "+".
std::optional<uint32_t> parse_exponent_u32(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

std::optional<Decimal> parse_scientific(std::string_view text) {
  size_t e = text.find_first_of("eE");
  auto base = parse_plain_decimal(text.substr(0, e));
  if (!base) return std::nullopt;
  std::string_view exp_text = text.substr(e + 1);
  const int scale = base->scale();
  if (!exp_text.empty() && exp_text[0] == '-') {
    auto n = parse_exponent_u32(exp_text.substr(1));
    if (!n || *n > static_cast<uint32_t>(Decimal::kMaxScale)) return std::nullopt;
    return Decimal::from_parts(base->negative(), base->mantissa(), scale + static_cast<int>(*n));
  }
  auto n = parse_exponent_u32(exp_text);
  if (!n) return std::nullopt;
  if (*n <= static_cast<uint32_t>(scale)) {
    return Decimal::from_parts(base->negative(), base->mantissa(), scale - static_cast<int>(*n));
  }
  if (*n > static_cast<uint32_t>(Decimal::kMaxScale)) return std::nullopt;
  // The value is now a whole number: mantissa times 10^(n - scale).
  int shift = static_cast<int>(*n) - scale;
  u128 mant = base->mantissa();
  for (int k = 0; k < shift; ++k) {
    if (mant > Decimal::kMaxMantissa / 10) return std::nullopt;
    mant *= 10;
  }
  return Decimal::from_parts(base->negative(), mant, 0);
}

std::string number_error(std::string_view label) { return std::string(label) + " must be a number."; }

// Rounds to `places` half away from zero and reads the signed mantissa at
// exactly that scale as a 64-bit integer.
std::optional<int64_t> scale_to(const Decimal& d, int places) {
  Decimal r = d.round_half_away(places).without_negative_zero();
  u128 mant = r.mantissa();
  for (int s = r.scale(); s < places; ++s) mant *= 10;  // below 2^110, no wrap
  constexpr u128 kMax = static_cast<u128>(std::numeric_limits<int64_t>::max());
  if (r.negative()) {
    if (mant > kMax + 1) return std::nullopt;
    return mant == kMax + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mant);
  }
  if (mant > kMax) return std::nullopt;
  return static_cast<int64_t>(mant);
}

// Plain text with at least two decimals; appends zeros textually so a value
// near the mantissa limit still prints.
std::string two_places(const Decimal& d) {
  std::string text = d.to_string();
  if (d.scale() == 0) return text + ".00";
  if (d.scale() == 1) return text + "0";
  return text;
}

// One number of a typed date: optional white space, then 1..max_digits digits.
std::optional<int64_t> read_date_number(std::string_view& s, size_t max_digits) {
  s = trim_start_ws(s);
  size_t n = 0;
  int64_t v = 0;
  while (n < s.size() && n < max_digits && is_digit(s[n])) {
    v = v * 10 + (s[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  s.remove_prefix(n);
  return v;
}

std::optional<Date> read_typed_date(std::string_view s) {
  s = trim_start_ws(s);
  std::optional<int64_t> year;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    // A signed year may have any number of digits; only 1..9999 is kept, so
    // anything longer than five digits is refused without reading it whole.
    bool negative = s[0] == '-';
    s.remove_prefix(1);
    size_t n = 0;
    int64_t v = 0;
    while (n < s.size() && is_digit(s[n])) {
      if (v < 100000) v = v * 10 + (s[n] - '0');
      ++n;
    }
    if (n == 0) return std::nullopt;
    s.remove_prefix(n);
    year = negative ? -v : v;
  } else {
    year = read_date_number(s, 4);
  }
  if (!year || s.empty() || s[0] != '-') return std::nullopt;
  s.remove_prefix(1);
  auto month = read_date_number(s, 2);
  if (!month || s.empty() || s[0] != '-') return std::nullopt;
  s.remove_prefix(1);
  auto day = read_date_number(s, 2);
  if (!day || !s.empty()) return std::nullopt;
  if (*year < 1 || *year > 9999 ||
      !Date::valid(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day))) {
    return std::nullopt;
  }
  return Date{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
}

std::string group_thousands(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string> without_thousands_commas(std::string_view text) {
  if (text.find(',') == std::string_view::npos) return std::string(text);
  const size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const size_t whole_end = std::min(text.find_first_of(".eE", start), text.size());
  if (text.find(',', whole_end) != std::string_view::npos) return std::nullopt;
  std::string out(text.substr(0, start));
  size_t group = 0;  // digits in the group being read
  bool first = true;
  for (size_t i = start; i < whole_end; ++i) {
    const char c = text[i];
    if (c == ',') {
      if (group == 0 || (first ? group > 3 || text[start] == '0' : group != 3)) return std::nullopt;
      first = false;
      group = 0;
    } else if (is_digit(c)) {
      ++group;
      out.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  if (group != 3) return std::nullopt;  // the last group after a comma
  out.append(text.substr(whole_end));
  return out;
}

std::string without_commas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ',') out.push_back(c);
  }
  return out;
}

std::optional<Decimal> parse_decimal(std::string_view text) {
  if (auto d = parse_plain_decimal(text)) return d;
  if (text.find_first_of("eE") != std::string_view::npos) return parse_scientific(text);
  return std::nullopt;
}

Decimal parse_decimal_or_zero(std::string_view text) { return parse_decimal(text).value_or(Decimal()); }

Result<Decimal> parse_number_input(std::string_view text, std::string_view label) {
  const std::optional<std::string> cleaned = without_thousands_commas(trim_ws(text));
  if (!cleaned) return CommandError::invalid(number_error(label));
  if (cleaned->empty()) return Decimal();
  if (auto d = parse_decimal(*cleaned)) return *d;
  return CommandError::invalid(number_error(label));
}

Decimal parse_amount_or_zero(std::string_view text) {
  const std::optional<std::string> cleaned = without_thousands_commas(trim_ws(text));
  if (!cleaned || cleaned->empty()) return Decimal();
  return parse_decimal(*cleaned).value_or(Decimal());
}

Result<int64_t> parse_percent(std::string_view text, std::string_view label) {
  auto value = parse_number_input(text, label);
  if (!value) return std::move(value).error();
  // The range is checked before rounding: 100.00004 is refused, not rounded in.
  if (*value < Decimal(0) || *value > Decimal(100)) {
    return CommandError::invalid(std::string(label) + " must be between 0 and 100 %.");
  }
  // Within 0..100 the scaled value always fits.
  return *scale_to(*value, 4);
}

Result<Date> parse_required_date(std::string_view text, std::string_view label) {
  if (auto d = read_typed_date(trim_ws(text))) return *d;
  return CommandError::invalid(std::string(label) + " must be a date (YYYY-MM-DD).");
}

std::optional<int32_t> parse_int32_text(std::string_view s) {
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || (plus && s[0] == '-')) return std::nullopt;
  int32_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

CommandError scaled_overflow_error(std::string_view label) {
  return CommandError::invalid(std::string(label) + " is too large.");
}

std::optional<int64_t> scale_money(const Decimal& d) { return scale_to(d, 2); }

std::optional<int64_t> scale_quantity(const Decimal& d) { return scale_to(d, 4); }

Result<int64_t> scale_money_or_error(const Decimal& d, std::string_view label) {
  if (auto v = scale_money(d)) return *v;
  return scaled_overflow_error(label);
}

Result<int64_t> scale_quantity_or_error(const Decimal& d, std::string_view label) {
  if (auto v = scale_quantity(d)) return *v;
  return scaled_overflow_error(label);
}

std::string format_money(const Decimal& d) {
  // A negative amount that rounds to zero keeps its sign here.
  return two_places(d.round_half_away(2));
}

std::string format_money_rounded(const Decimal& d) { return two_places(d.round_half_away(2).without_negative_zero()); }

std::string format_decimal(const Decimal& d) {
  if (d.is_zero()) return "0";
  return d.normalize().to_string();
}

std::string format_amount_text(std::string_view text, bool money) {
  std::string_view s = trim_ws(text);
  if (s.empty()) return std::string(text);
  bool negative = false;
  if (s[0] == '-') {
    if (s.size() == 1) return std::string(text);
    negative = true;
    s.remove_prefix(1);
  }
  size_t point = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.' && point == std::string_view::npos) {
      point = i;
    } else if (!is_digit(s[i])) {
      return std::string(text);
    }
  }
  std::string_view int_part = s.substr(0, point);
  std::string fraction(point == std::string_view::npos ? std::string_view() : s.substr(point + 1));
  size_t first_nonzero = int_part.find_first_not_of('0');
  int_part = first_nonzero == std::string_view::npos ? "0" : int_part.substr(first_nonzero);
  if (money) {
    fraction.resize(2, '0');  // padded, or cut without rounding
  }
  if (int_part == "0" && fraction.find_first_not_of('0') == std::string::npos) negative = false;
  std::string out = negative ? "-" : "";
  out += group_thousands(int_part);
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

}  // namespace corvane
