#include "import/boq_lines.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <memory>

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// A compiled pattern with named groups, built once per process and then only
// read; every match has its own match data, so callers may run in parallel.
class NamedPattern {
 public:
  explicit NamedPattern(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP, &error,
                          &offset, nullptr);
    if (!code_) std::abort();  // the patterns are fixed texts: a defect of the program
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    context_ = pcre2_match_context_create(nullptr);
    // Runs of blanks make the item pattern backtrack without end; a line that
    // needs more steps than this counts as not matching.
    pcre2_set_match_limit(context_, 10'000);
  }
  ~NamedPattern() {
    pcre2_match_context_free(context_);
    pcre2_code_free(code_);
  }
  NamedPattern(const NamedPattern&) = delete;
  NamedPattern& operator=(const NamedPattern&) = delete;

  using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

  class Match {
   public:
    // A group that did not take part gives nothing.
    std::optional<std::string_view> group(const char* name) const {
      int n = pcre2_substring_number_from_name(code_, reinterpret_cast<PCRE2_SPTR>(name));
      if (n < 0) return std::nullopt;
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_.get());
      if (ov[2 * n] == PCRE2_UNSET) return std::nullopt;
      return text_.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
    }
    std::string_view text(const char* name) const { return group(name).value_or(std::string_view()); }

   private:
    friend class NamedPattern;
    Match(const pcre2_code* code, MatchData data, std::string_view text)
        : code_(code), data_(std::move(data)), text_(text) {}
    const pcre2_code* code_;
    MatchData data_;
    std::string_view text_;
  };

  // The match over the whole line (the patterns are anchored); it refers to
  // the line, which must outlive it.
  std::optional<Match> match(std::string_view line) const {
    MatchData data(pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0, data.get(), context_);
    if (rc < 0) return std::nullopt;  // no match, the step limit, or text that is not UTF-8
    return Match(code_, std::move(data), line);
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_context* context_ = nullptr;
};

const NamedPattern& bill_heading_pattern() {
  static const NamedPattern p(
      "(?i)^\\s*bill\\s*(?:no\\.?|number)?\\s*(?P<no>[A-Z0-9]+)\\s*[-\u2013\u2014:.]?\\s*(?P<name>.*)$");
  return p;
}

const NamedPattern& heading_item_pattern() {
  static const NamedPattern p("^\\s*(?P<ref>[A-Z]{0,3}\\d+(?:[.\\-/]\\d+)*[a-z]?)\\s+(?P<desc>[A-Z].{2,})$");
  return p;
}

const std::string& unit_pattern() {
  static const std::string unit =
      "(?:m3|m\u00b3|cum|m2|m\u00b2|sqm|lm|rm|m|nos?|nr|no\\.|each|ea|pcs|kg|kgs|t|tons?|tonnes?|ls|l\\.s\\.|"
      "lump\\s*sum|sum|item|set|day|days|week|month|months|hr|hrs)";
  return unit;
}

const NamedPattern& item_line_pattern() {
  static const NamedPattern p([] {
    const std::string number = "-?[\\d,]+(?:\\.\\d+)?";
    return "(?i)^\\s*(?P<ref>[A-Z]{0,3}\\d+(?:[.\\-/]\\d+)*[a-z]?)\\s+(?P<desc>.+?)\\s+(?P<unit>" + unit_pattern() +
           ")\\s+(?P<qty>" + number + ")\\s+(?P<rate>" + number + ")(?:\\s+(?P<amount>" + number + "))?\\s*$";
  }());
  return p;
}

// One blank-free piece of a line that is a unit on its own.
const NamedPattern& unit_token_pattern() {
  static const NamedPattern p("(?i)^" + unit_pattern() + "$");
  return p;
}

bool is_number_token(std::u32string_view t) {
  // -?[\d,]+(?:\.\d+)?
  auto digit = [](char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; };
  size_t i = 0;
  if (i < t.size() && t[i] == U'-') ++i;
  const size_t lead = i;
  while (i < t.size() && (t[i] == U',' || digit(t[i]))) ++i;
  if (i == lead) return false;
  if (i < t.size() && t[i] == U'.') {
    const size_t frac = ++i;
    while (i < t.size() && digit(t[i])) ++i;
    if (i == frac) return false;
  }
  return i == t.size();
}

// The end an item line needs, tested piece by piece before the pattern runs:
// a unit, a quantity, a rate and perhaps an amount as the last blank-free
// pieces. Most lines of a page fail here at once, and the pattern, which
// backtracks heavily over runs of blanks, runs only on lines that may match.
bool may_be_item_line(std::string_view line) {
  const std::u32string s = decode_utf8(line);
  std::vector<std::u32string_view> last;  // from the end
  size_t end = s.size();
  while (last.size() < 4) {
    while (end > 0 && is_white_space(s[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !is_white_space(s[start - 1])) --start;
    if (start == end) break;
    last.push_back(std::u32string_view(s).substr(start, end - start));
    end = start;
  }
  auto is_unit = [](std::u32string_view t) { return unit_token_pattern().match(encode_utf8(t)).has_value(); };
  if (last.size() < 3 || !is_number_token(last[0]) || !is_number_token(last[1])) return false;
  if (is_unit(last[2])) return true;
  return last.size() == 4 && is_number_token(last[2]) && is_unit(last[3]);
}

std::optional<NamedPattern::Match> item_line(std::string_view line) {
  if (!may_be_item_line(line)) return std::nullopt;
  return item_line_pattern().match(line);
}

bool has_alphabetic(std::string_view line) {
  for (char32_t c : decode_utf8(line)) {
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  }
  return false;
}

bool is_line_to_skip(std::string_view line) {
  static constexpr std::array<std::string_view, 5> kOpenings = {"total", "carried", "brought", "page ",
                                                                "item description"};
  const std::string lower = to_lower_full(line);
  return std::any_of(kOpenings.begin(), kOpenings.end(), [&](std::string_view w) { return lower.starts_with(w); });
}

// A heading match whose title is a short text with a digit ("Item 5") is
// taken as continuation text instead.
bool is_numbered_title(std::string_view desc) {
  return desc.size() <= 12 && std::any_of(desc.begin(), desc.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A printed figure without its thousands separators. One whose commas are
// not thousands separators ("1,5", "12,34,5") stays as printed, so it reads
// as no number at all rather than as a different one.
std::string figure_text(std::string_view printed) {
  return without_thousands_commas(printed).value_or(std::string(printed));
}

class Recogniser {
 public:
  void page(uint64_t page_no, std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(start, end - start);
      if (raw.ends_with('\r')) raw.remove_suffix(1);
      std::string_view line = trim_ws(raw);
      if (!line.empty()) classify(page_no, line);
      start = end + 1;
    }
  }

  std::vector<PdfBoqLine> take() { return std::move(lines_); }

 private:
  void classify(uint64_t page_no, std::string_view line) {
    auto item = item_line(line);
    if (!item) {
      if (auto bill = bill_heading_pattern().match(line)) {
        bill_no_ = std::string(bill->text("no"));
        std::string name = trim_ws_copy(bill->text("name"));
        bill_name_ = name.empty() ? std::nullopt : std::optional<std::string>(std::move(name));
        return;
      }
    } else {
      add(page_no, item->text("ref"), item->text("desc"), false);
      PdfBoqLine& l = lines_.back();
      l.unit = std::string(item->text("unit"));
      l.qty = figure_text(item->text("qty"));
      l.rate = figure_text(item->text("rate"));
      l.amount = figure_text(item->text("amount"));
      return;
    }
    if (is_line_to_skip(line)) return;
    if (auto heading = heading_item_pattern().match(line); heading && !is_numbered_title(heading->text("desc"))) {
      add(page_no, heading->text("ref"), heading->text("desc"), true);
      return;
    }
    if (!lines_.empty() && lines_.back().page == page_no && line.size() <= 199 && has_alphabetic(line)) {
      lines_.back().description += ' ';
      lines_.back().description += line;
    }
  }

  void add(uint64_t page_no, std::string_view ref, std::string_view desc, bool heading) {
    PdfBoqLine l;
    l.page = page_no;
    l.bill_no = bill_no_;
    l.bill_name = bill_name_;
    l.ref = std::string(ref);
    l.description = trim_ws_copy(desc);
    l.heading = heading;
    lines_.push_back(std::move(l));
  }

  std::optional<std::string> bill_no_;
  std::optional<std::string> bill_name_;
  std::vector<PdfBoqLine> lines_;
};

}  // namespace

std::vector<PdfBoqLine> recognise_boq_lines(const std::vector<std::string>& page_texts) {
  Recogniser r;
  for (size_t i = 0; i < page_texts.size(); ++i) r.page(i + 1, page_texts[i]);
  return r.take();
}

}  // namespace corvane
