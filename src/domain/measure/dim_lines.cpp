/*
 * Reads dimension lines from stored JSON, writes them back and works out a sheet's quantity. The
 * reader is a small state machine driven by parser events, and it accepts a line either as an
 * object with named keys or as an array of six texts. The quantity is computed from the texts
 * separately: each one is parsed, multiplied within its line and added to the total, and the first
 * failure ends the work with a message naming the line.
 */
#include "domain/measure/dim_lines.h"

#include "util/json_text.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

// Reads stored lines straight from the parser's events, without building a
// document: every listed sheet goes through here. Any fault stops the parse.
class DimLinesReader final : public nlohmann::json_sax<JsonIn> {
 public:
  std::vector<DimLine> lines;
  bool fault = false;

  bool null() override { return scalar(nullptr); }
  bool boolean(bool) override { return scalar(nullptr); }
  bool number_integer(number_integer_t) override { return scalar(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return scalar(nullptr); }
  bool string(string_t& v) override { return scalar(&v); }
  bool binary(binary_t&) override { return scalar(nullptr); }

  bool start_object(std::size_t) override {
    // While a value is being skipped only its nesting is counted, so nothing inside it can touch
    // the current line.
    if (skip_ > 0) return ++skip_, true;
    if (depth_ == 1) {
      depth_ = 2;
      in_object_ = true;
      seen_ = 0;
      other_keys_.clear();
      line_ = {};
      return true;
    }
    return nested();
  }
  bool end_object() override {
    if (skip_ > 0) return --skip_, true;
    // Six low bits, one for each key in kKeys: a line with a key left out is a fault, not a line
    // with blanks.
    if (seen_ != 0x3F) return stop();
    lines.push_back(std::move(line_));
    depth_ = 1;
    return true;
  }
  bool start_array(std::size_t) override {
    if (skip_ > 0) return ++skip_, true;
    if (depth_ == 0) return depth_ = 1, true;
    if (depth_ == 1) {
      depth_ = 2;
      in_object_ = false;
      count_ = 0;
      line_ = {};
      return true;
    }
    return nested();
  }
  bool end_array() override {
    if (skip_ > 0) return --skip_, true;
    if (depth_ == 1) return depth_ = 0, true;
    // The array form has no names, so it must hold all six texts, in the order of field().
    if (count_ != 6) return stop();
    lines.push_back(std::move(line_));
    depth_ = 1;
    return true;
  }
  bool key(string_t& k) override {
    if (skip_ > 0) return true;
    static constexpr std::string_view kKeys[] = {"desc", "n", "l", "w", "h", "factor"};
    for (unsigned i = 0; i < 6; ++i) {
      if (k != kKeys[i]) continue;
      if (seen_ & (1u << i)) return stop();
      seen_ |= 1u << i;
      // Points into line_, so the next string event lands directly in the right member.
      target_ = field(i);
      return true;
    }
    // Unknown keys are tolerated, but a repeated one is still a fault, which is why their names
    // are kept for the length of the line.
    for (const auto& other : other_keys_) {
      if (other == k) return stop();
    }
    other_keys_.push_back(k);
    awaiting_other_ = true;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return stop(); }

 private:
  std::string* field(unsigned i) {
    std::string* fields[] = {&line_.desc, &line_.n, &line_.l, &line_.w, &line_.h, &line_.factor};
    return fields[i];
  }
  bool stop() {
    fault = true;
    return false;
  }
  // A container inside a line: only the value of a key of another name.
  bool nested() {
    if (depth_ == 2 && in_object_ && awaiting_other_) {
      awaiting_other_ = false;
      // The container just opened counts as 1. For {"x": [1]} the inner array raises it to 2, and
      // the two closings bring it back to 0.
      skip_ = 1;
      return true;
    }
    return stop();
  }
  bool scalar(std::string* text) {
    if (skip_ > 0) return true;
    if (depth_ < 2) return stop();
    if (in_object_) {
      if (awaiting_other_) return awaiting_other_ = false, true;
      // A known key takes a string only; a number, boolean or null faults the whole text.
      if (!target_ || !text) return stop();
      *target_ = std::move(*text);
      target_ = nullptr;
      return true;
    }
    if (!text || count_ >= 6) return stop();
    *field(count_++) = std::move(*text);
    return true;
  }

  int depth_ = 0;  // 0 outside, 1 in the list, 2 in a line
  int skip_ = 0;   // nesting of a skipped value
  bool in_object_ = false, awaiting_other_ = false;
  unsigned seen_ = 0, count_ = 0;
  std::string* target_ = nullptr;
  std::vector<std::string> other_keys_;
  DimLine line_;
};

}  // namespace

std::vector<DimLine> read_dim_lines(std::string_view stored) {
  DimLinesReader reader;
  const bool parsed = sax_parse_json(stored, reader);
  // Lines completed before the fault are dropped too, so a caller never gets part of a list.
  if (!parsed || reader.fault) return {};
  return std::move(reader.lines);
}

std::string write_dim_lines_json(const std::vector<DimLine>& lines) {
  return dump_json(to_json_value(lines), -1, ' ', false, Json::error_handler_t::replace);
}

DimResult parse_dim_value(std::string_view text) {
  const std::optional<std::string> bare = without_thousands_commas(trim_ws(text));
  if (bare && bare->empty()) return Decimal(1);
  if (bare) {
    if (auto d = parse_decimal(*bare)) return *d;
  }
  return "\"" + quoted_input(text) + "\" is not a number";
}

namespace {

// Needs at least one factor, because front() on an empty vector is undefined; sheet_quantity
// passes five.
std::optional<Decimal> product(const std::vector<Decimal>& factors) {
  Decimal p = factors.front();
  for (size_t i = 1; i < factors.size(); ++i) {
    auto next = p.checked_mul(factors[i]);
    if (!next) return std::nullopt;
    p = *next;
  }
  return p;
}

}  // namespace

DimResult sheet_quantity(const std::vector<DimLine>& lines) {
  Decimal total;
  for (size_t k = 0; k < lines.size(); ++k) {
    const DimLine& line = lines[k];
    const std::string prefix = "Line " + std::to_string(k + 1) + ": ";
    std::vector<Decimal> factors;
    for (const std::string* field : {&line.n, &line.l, &line.w, &line.h, &line.factor}) {
      DimResult v = parse_dim_value(*field);
      if (auto* message = std::get_if<std::string>(&v)) return prefix + *message;
      factors.push_back(std::get<Decimal>(v));
    }
    // Tested after parsing, so a bad factor is refused even when the other four texts are blank.
    // Without this test such a line would count as 1 × 1 × 1 × 1 × factor.
    const bool blank =
        trim_ws(line.n).empty() && trim_ws(line.l).empty() && trim_ws(line.w).empty() && trim_ws(line.h).empty();
    if (blank) continue;
    const auto value = product(factors);
    // Overflow in the product or in the running sum leaves this empty, and both give the same
    // message.
    const auto sum = value ? total.checked_add(value->round_half_away(4)) : std::nullopt;
    if (!sum) return prefix + "the quantity is too large.";
    total = *sum;
  }
  return total.round_half_away(4);
}

}  // namespace corvane
