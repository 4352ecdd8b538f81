// Contract particulars: one search per rule and page until the rule's first
// matching page, so a document costs at most rules x pages searches, with
// patterns compiled once for the whole process.
#include "domain/documents/particulars.h"

#include <array>
#include <cctype>
#include <limits>

#include "domain/documents/term_rules.h"
#include "util/text.h"

namespace corvane {

namespace {

// Searches the pages with each contract-term rule and turns the first match into a particular: a
// value, a snippet and a page number. recognise_particulars drives the search, and normalise picks
// the conversion by the rule's kind. Counts go through days_from_count, while dates go through
// read_contract_date, which tries one form after another, each with a fresh Reader. A captured
// value that cannot be converted does not drop the particular: a count becomes 0 and a date keeps
// its captured text.
constexpr size_t kSnippetChars = 160;

constexpr std::array<std::string_view, 12> kMonths{"january",   "february", "march",    "april",
                                                   "may",       "june",     "july",     "august",
                                                   "september", "october",  "november", "december"};

std::optional<int64_t> ascii_int64(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulated as a negative number so that the 64-bit minimum reads too.
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    // The digit is refused before the multiplication could overflow, as signed overflow is
    // undefined.
    if (v < (std::numeric_limits<int64_t>::min() + d) / 10) return std::nullopt;
    v = v * 10 - d;
  }
  if (negative) return v;
  // This magnitude fits only as a negative number, so without the minus sign it is out of range.
  if (v == std::numeric_limits<int64_t>::min()) return std::nullopt;
  return -v;
}

// A reading of one date form over the whole text; `pos` moves past what it took.
struct Reader {
  std::string_view s;
  size_t pos = 0;

  // Takes as many digits as it can up to `max`, and leaves `pos` alone when there are fewer than
  // `min`. The callers ask for at most 4 digits, so the int cannot overflow.
  std::optional<int> digits(size_t min, size_t max) {
    size_t n = 0;
    int v = 0;
    while (pos + n < s.size() && n < max && s[pos + n] >= '0' && s[pos + n] <= '9') v = v * 10 + (s[pos + n++] - '0');
    if (n < min) return std::nullopt;
    pos += n;
    return v;
  }
  bool literal(char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
  }
  // A space in a form takes any run of white space, also none.
  void blanks() {
    while (pos < s.size()) {
      const auto c = static_cast<unsigned char>(s[pos]);
      // The lead byte gives the length of the UTF-8 character: U+00A0 starts with 0xc2 and takes 2
      // bytes. Stepping by single bytes would split it.
      const size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
      const std::u32string one = decode_utf8(s.substr(pos, len));
      if (one.size() != 1 || !is_white_space(one[0])) return;
      pos += len;
    }
  }
  // An English month name: in full (when `full` allows it) or its first three letters.
  std::optional<int> month_name(bool full) {
    size_t n = 0;
    while (pos + n < s.size() && std::isalpha(static_cast<unsigned char>(s[pos + n]))) ++n;
    std::string word(s.substr(pos, n));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t m = 0; m < kMonths.size(); ++m) {
      // The whole run of letters must match, so "mar" and "march" give 3 but "sept" gives none.
      // `pos` moves only on a match.
      if (word == kMonths[m].substr(0, 3) || (full && word == kMonths[m])) {
        pos += n;
        return static_cast<int>(m) + 1;
      }
    }
    return std::nullopt;
  }
  std::optional<Date> finish(std::optional<int> y, std::optional<int> m, std::optional<int> d) const {
    // Text left over fails the reading, as does a day the calendar lacks, such as 31 February.
    if (!y || !m || !d || pos != s.size() || !Date::valid(*y, *m, *d)) return std::nullopt;
    return Date{*y, *m, *d};
  }
};

std::optional<Date> read_year_first(std::string_view s) {
  Reader r{s};
  auto y = r.digits(1, 4);
  if (!y || !r.literal('-')) return std::nullopt;
  auto m = r.digits(1, 2);
  if (!m || !r.literal('-')) return std::nullopt;
  auto d = r.digits(1, 2);
  return r.finish(y, m, d);
}

std::optional<Date> read_day_first(std::string_view s) {
  Reader r{s};
  auto d = r.digits(1, 2);
  if (!d || !r.literal('-')) return std::nullopt;
  auto m = r.digits(1, 2);
  if (!m || !r.literal('-')) return std::nullopt;
  auto y = r.digits(1, 4);
  return r.finish(y, m, d);
}

std::optional<Date> read_named_month(std::string_view s, bool full) {
  Reader r{s};
  auto d = r.digits(1, 2);
  if (!d) return std::nullopt;
  r.blanks();
  auto m = r.month_name(full);
  if (!m) return std::nullopt;
  r.blanks();
  auto y = r.digits(1, 4);
  return r.finish(y, m, d);
}

std::string collapse_white_space(std::string_view text, size_t max_chars) {
  std::u32string out;
  bool pending_blank = false;
  for (char32_t c : decode_utf8(text)) {
    if (out.size() >= max_chars) break;
    if (is_white_space(c)) {
      // A blank is only noted here and written before the next visible character, so leading and
      // trailing white space vanish: "  a \n b " becomes "a b".
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) {
      out.push_back(U' ');
      pending_blank = false;
      // The blank itself may fill the last place; without this check the text would run one
      // character over the limit.
      if (out.size() >= max_chars) break;
    }
    out.push_back(c);
  }
  return encode_utf8(out);
}

std::string normalise(const TermRule& rule, const TermPattern::Found& f) {
  // A rule that captured no unit counts in days.
  if (rule.kind == "days") return std::to_string(days_from_count(f.value, f.unit.value_or("days")));
  if (rule.kind == "date") {
    if (auto d = read_contract_date(f.value)) return d->to_string();
    // An unreadable date stays visible as the contract has it.
    return std::string(f.value);
  }
  if (rule.kind == "money") {
    std::string out;
    // Only the commas go: "1,250,000.00" becomes "1250000.00".
    for (char c : f.value)
      if (c != ',') out.push_back(c);
    return out;
  }
  return std::string(f.value);
}

}  // namespace

int64_t days_from_count(std::string_view count, std::string_view unit) {
  const std::optional<int64_t> n = ascii_int64(count);
  if (!n) return 0;
  // The unit keeps the contract's own case, so it is lowered before comparing. Prefixes cover
  // singular and plural: 24 "Months" give 720 days and 2 "weeks" give 14. Any other unit counts as
  // days.
  const std::string u = to_lower_full(unit);
  int64_t factor = 1;
  if (u.starts_with("month")) {
    factor = 30;
  } else if (u.starts_with("year")) {
    factor = 365;
  } else if (u.starts_with("week")) {
    factor = 7;
  }
  int64_t out = 0;
  if (__builtin_mul_overflow(*n, factor, &out)) return 0;
  return out;
}

std::optional<Date> read_contract_date(std::string_view raw) {
  const std::string t = trim_ws_copy(raw);
  std::string s = t;
  for (char& c : s)
    if (c == '.' || c == '/') c = '-';
  // Year first can go first because finish demands the whole text: "12-03-2024" reads as 12, 3 and
  // 20 with "24" left over, fails, and then reads day first as 2024-03-12.
  if (auto d = read_year_first(s)) return d;
  if (auto d = read_day_first(s)) return d;
  // Named months are read from the trimmed text with its own separators, not from the copy with
  // dashes.
  if (auto d = read_named_month(t, true)) return d;
  return read_named_month(t, false);
}

std::vector<RecognisedParticular> recognise_particulars(const std::vector<std::string>& pages) {
  std::vector<RecognisedParticular> out;
  for (const TermRule& rule : term_rules()) {
    for (size_t p = 0; p < pages.size(); ++p) {
      const auto found = rule.compiled->first_match(pages[p]);
      if (!found) continue;
      // The match holds views into the page text; the value and snippet are copied into strings
      // here, so the result outlives `pages`.
      out.push_back({rule.key, rule.label, normalise(rule, *found), collapse_white_space(found->whole, kSnippetChars),
                     static_cast<uint32_t>(p + 1)});
      // The first matching page settles the rule, even if its value could not be converted.
      break;
    }
  }
  return out;
}

}  // namespace corvane
