// The formula recomputation: a recursive-descent parser with the spreadsheet
// programs' operator precedence into a small tree, then an evaluation that
// reads cells through FormulaCells. The tree is bounded in size and depth,
// so a hostile formula costs little; a value no cell can hold (infinite, not
// a number) is #NUM!, as the programs show it.
#include "import/formula_eval.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "import/workbook_backends.h"
#include "util/date.h"

namespace corvane {
namespace {

using Op = FormulaNode::Op;
using Kind = FormulaValue::Kind;

constexpr size_t kMaxFormulaText = 8192;
constexpr size_t kMaxFormulaNodes = 2048;
constexpr int kMaxFormulaDepth = 64;
// Evaluation frames of one formula and of the formulas it waits for, so a
// deep formula that waits for deep ones cannot run the stack out.
constexpr int kMaxEvaluationFrames = 4000;
// Cells one argument of SUMPRODUCT may span, and a joined text's length.
constexpr uint64_t kMaxGridCells = 1u << 18;
constexpr size_t kMaxJoinedText = 32767;

// In the order of kComputedFunctions, which is indexed by them.
enum FormulaFunctionId : uint8_t {
  kSum,
  kSumIf,
  kRound,
  kMin,
  kMax,
  kIf,
  kDate,
  kHyperlink,
  kTrue,
  kFalse,
  kRoundUp,
  kRoundDown,
  kAverage,
  kAbs,
  kAnd,
  kOr,
  kInt,
  kMod,
  kSumProduct,
  kVLookup,
  kHLookup,
  kIndex,
  kMatch,
  kConcatenate,
};

struct FunctionSpec {
  std::string_view name;
  FormulaFunctionId id;
  uint8_t min_args, max_args;
};
constexpr FunctionSpec kComputedFunctions[] = {
    {"SUM", kSum, 1, 255},
    {"SUMIF", kSumIf, 2, 3},
    {"ROUND", kRound, 1, 2},
    {"MIN", kMin, 1, 255},
    {"MAX", kMax, 1, 255},
    {"IF", kIf, 1, 3},
    {"DATE", kDate, 3, 3},
    {"HYPERLINK", kHyperlink, 1, 2},
    {"TRUE", kTrue, 0, 0},
    {"FALSE", kFalse, 0, 0},
    {"ROUNDUP", kRoundUp, 1, 2},
    {"ROUNDDOWN", kRoundDown, 1, 2},
    {"AVERAGE", kAverage, 1, 255},
    {"ABS", kAbs, 1, 1},
    {"AND", kAnd, 1, 255},
    {"OR", kOr, 1, 255},
    {"INT", kInt, 1, 1},
    {"MOD", kMod, 2, 2},
    {"SUMPRODUCT", kSumProduct, 1, 255},
    {"VLOOKUP", kVLookup, 3, 4},
    {"HLOOKUP", kHLookup, 3, 4},
    {"INDEX", kIndex, 2, 3},
    {"MATCH", kMatch, 2, 3},
    {"CONCATENATE", kConcatenate, 1, 255},
};
// Functions not computed here that give a number whatever they are given:
// a formula ending in one is known to compute a number.
constexpr const char* kNumberFunctions[] = {
    "CEILING", "COUNT", "COUNTA",  "COUNTIF", "COUNTIFS", "DAY",   "FLOOR", "LEN",
    "MONTH",   "NOW",   "PRODUCT", "SUMIFS",  "TODAY",    "TRUNC", "VALUE", "YEAR",
};

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_function_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool is_formula_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

constexpr std::pair<std::string_view, CellError> kErrorLiterals[] = {
    {"#DIV/0!", CellError::Div0}, {"#N/A", CellError::NA},   {"#NAME?", CellError::Name},  {"#NULL!", CellError::Null},
    {"#NUM!", CellError::Num},    {"#REF!", CellError::Ref}, {"#VALUE!", CellError::Value}};

class FormulaParser {
 public:
  // `rows`, when given, takes the digits of every cell reference's row.
  FormulaParser(std::string_view s, std::vector<FormulaNode>& nodes, std::vector<FormulaRowDigits>* rows = nullptr)
      : s_(s), nodes_(nodes), rows_(rows) {}

  bool parse(uint32_t& root) {
    if (s_.size() > kMaxFormulaText) return false;
    root = expression();
    skip_space();
    return ok_ && at_ == s_.size();
  }
  // Whether every row read belongs to a reference's node: a corner read and
  // then given up (a reference this file does not read) leaves its digits
  // meaning nothing, and the text cannot be read again by its rows.
  bool rows_all_placed() const { return !rows_ || placed_ == rows_->size(); }

 private:
  uint32_t fail() {
    ok_ = false;
    return 0;
  }
  uint32_t add(FormulaNode&& n) {
    if (!ok_ || nodes_.size() >= kMaxFormulaNodes) return fail();
    nodes_.push_back(std::move(n));
    return static_cast<uint32_t>(nodes_.size() - 1);
  }
  uint32_t binary(Op op, uint32_t a, uint32_t b) {
    FormulaNode n;
    n.op = op;
    n.args = {a, b};
    return add(std::move(n));
  }
  void skip_space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  bool eat(std::string_view token) {
    skip_space();
    if (s_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }
  char peek() {
    skip_space();
    return at_ < s_.size() ? s_[at_] : '\0';
  }

  // Binary operators by precedence climbing, all left to right as the
  // programs read them (2^3^2 is 64): comparisons, then "&", "+" and "-",
  // "*" and "/", "^". One look at the next character decides, so an
  // operand costs a call or two, not one for each level of precedence.
  uint32_t expression(int least = 1) {
    uint32_t a = unary();
    for (;;) {
      const char c = peek();
      if (!ok_) return a;
      const char next = at_ + 1 < s_.size() ? s_[at_ + 1] : '\0';
      Op op;
      int precedence;
      size_t length = 1;
      switch (c) {
        case '=': op = Op::Eq, precedence = 1; break;
        case '<':
          op = next == '=' ? Op::Le : next == '>' ? Op::Ne : Op::Lt, precedence = 1;
          length = next == '=' || next == '>' ? 2 : 1;
          break;
        case '>':
          op = next == '=' ? Op::Ge : Op::Gt, precedence = 1;
          length = next == '=' ? 2 : 1;
          break;
        case '&': op = Op::Concat, precedence = 2; break;
        case '+': op = Op::Add, precedence = 3; break;
        case '-': op = Op::Sub, precedence = 3; break;
        case '*': op = Op::Mul, precedence = 4; break;
        case '/': op = Op::Div, precedence = 4; break;
        case '^': op = Op::Pow, precedence = 5; break;
        default: return a;
      }
      if (precedence < least) return a;
      at_ += length;
      a = binary(op, a, expression(precedence + 1));
    }
  }
  // A sign binds closer than a power: -2^2 is 4.
  uint32_t unary() {
    if (++depth_ > kMaxFormulaDepth) return fail();
    uint32_t out;
    if (const char c = peek(); c == '-' || c == '+') {
      ++at_;
      FormulaNode n;
      n.op = c == '-' ? Op::Neg : Op::Plus;
      n.args = {unary()};
      out = add(std::move(n));
    } else {
      out = primary();
      while (ok_ && peek() == '%') {
        ++at_;
        FormulaNode n;
        n.op = Op::Percent;
        n.args = {out};
        out = add(std::move(n));
      }
    }
    --depth_;
    return out;
  }

  uint32_t primary() {
    const char c = peek();
    if (!ok_ || c == '\0') return fail();
    if (c == '(') {
      ++at_;
      uint32_t inner = expression();
      if (!eat(")")) return fail();
      return inner;
    }
    if (c == '"') return text();
    if (c == '#') return error_literal();
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return number();
    if (c == '[') return bracketed_reference();
    if (c == '\'') {
      std::string sheet;
      if (!quoted(sheet) || at_ >= s_.size() || s_[at_] != '!') return fail();
      ++at_;
      return reference(std::move(sheet));
    }
    if (c == '{') return fail();  // an array constant
    return name_or_reference();
  }

  uint32_t text() {
    std::string out;
    ++at_;
    for (;;) {
      if (at_ >= s_.size()) return fail();
      const char c = s_[at_++];
      if (c == '"') {
        if (at_ < s_.size() && s_[at_] == '"') {
          out.push_back('"');
          ++at_;
          continue;
        }
        break;
      }
      out.push_back(c);
    }
    FormulaNode n;
    n.op = Op::Text;
    n.text = std::move(out);
    return add(std::move(n));
  }

  uint32_t error_literal() {
    for (const auto& [code, kind] : kErrorLiterals) {
      if (s_.substr(at_, code.size()) == code) {
        at_ += code.size();
        FormulaNode n;
        n.op = Op::Error;
        n.error = kind;
        return add(std::move(n));
      }
    }
    return fail();
  }

  uint32_t number() {
    const size_t start = at_;
    while (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '.')) ++at_;
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      size_t e = at_ + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) {
        at_ = e;
        while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
      }
    }
    double d = 0;
    const auto r = std::from_chars(s_.data() + start, s_.data() + at_, d);
    if (r.ec != std::errc() || r.ptr != s_.data() + at_) return fail();
    FormulaNode n;
    n.op = Op::Number;
    n.number = d;
    return add(std::move(n));
  }

  // 'Sheet name' with '' for a quote, the quotes consumed.
  bool quoted(std::string& out) {
    ++at_;
    for (;;) {
      if (at_ >= s_.size()) return false;
      const char c = s_[at_++];
      if (c == '\'') {
        if (at_ < s_.size() && s_[at_] == '\'') {
          out.push_back('\'');
          ++at_;
          continue;
        }
        return true;
      }
      out.push_back(c);
    }
  }

  // [$]letters[$]digits at the current place; nothing, with the place kept,
  // when there is none or it goes on as a name, a call or a sheet.
  std::optional<CellPosition> cell_at() {
    size_t i = at_;
    if (i < s_.size() && s_[i] == '$') ++i;
    const size_t letters = i;
    uint64_t col = 0;
    while (i < s_.size() && i - letters < 4 && std::isalpha(static_cast<unsigned char>(s_[i]))) {
      col = col * 26 + static_cast<uint64_t>(ascii_upper(s_[i]) - 'A' + 1);
      ++i;
    }
    if (i == letters || i - letters > 3) return std::nullopt;
    if (i < s_.size() && s_[i] == '$') ++i;
    const size_t digits = i;
    uint64_t row = 0;
    while (i < s_.size() && i - digits < 8 && std::isdigit(static_cast<unsigned char>(s_[i]))) {
      row = row * 10 + static_cast<uint64_t>(s_[i] - '0');
      ++i;
    }
    if (i == digits || row == 0 || row - 1 > kMaxSheetRow || col - 1 > kMaxSheetCol) return std::nullopt;
    if (i < s_.size() && (is_formula_name_char(s_[i]) || s_[i] == '(' || s_[i] == '!')) return std::nullopt;
    at_ = i;
    if (rows_) {
      rows_->push_back({static_cast<uint32_t>(digits), static_cast<uint32_t>(i), 0, static_cast<uint32_t>(row - 1)});
    }
    return CellPosition{static_cast<uint32_t>(row - 1), static_cast<uint32_t>(col - 1)};
  }

  uint32_t cell_node(std::string sheet, CellPosition first, std::optional<CellPosition> last) {
    FormulaNode n;
    n.op = last ? Op::Range : Op::Ref;
    n.text = std::move(sheet);
    const CellPosition end = last.value_or(first);
    n.row = std::min(first.first, end.first), n.last_row = std::max(first.first, end.first);
    n.col = std::min(first.second, end.second), n.last_col = std::max(first.second, end.second);
    const uint32_t node = add(std::move(n));
    // The corners are the rows read last, the first corner first.
    if (rows_) {
      const size_t corners = last ? 2 : 1;
      if (rows_->size() - placed_ == corners) {
        for (size_t k = 0; k < corners; ++k) (*rows_)[placed_ + k].node = node;
        placed_ = rows_->size();
      }
    }
    return node;
  }

  // A cell or a range after its sheet (or none); the second corner may name
  // the same sheet again.
  uint32_t reference(std::string sheet) {
    auto first = cell_at();
    if (!first) return opaque_reference();
    if (at_ < s_.size() && s_[at_] == ':') {
      ++at_;
      if (at_ < s_.size() && s_[at_] == '\'') {
        std::string again;
        if (!quoted(again) || at_ >= s_.size() || s_[at_] != '!' || !same_function_name(again, sheet)) return fail();
        ++at_;
      }
      auto last = cell_at();
      if (!last) return opaque_reference();
      return cell_node(std::move(sheet), *first, last);
    }
    return cell_node(std::move(sheet), *first, std::nullopt);
  }

  // Whole columns or rows, a name after a sheet: a reference this file does
  // not read. Its text is passed over as far as it goes.
  uint32_t opaque_reference() {
    while (at_ < s_.size() && (is_formula_name_char(s_[at_]) || s_[at_] == '$' || s_[at_] == ':')) ++at_;
    FormulaNode n;
    n.op = Op::Opaque;
    return add(std::move(n));
  }

  // OpenDocument: [.A1], [.A1:.B2], [$Sheet1.A1], ['Bill 1'.A1:.F9].
  uint32_t bracketed_reference() {
    ++at_;
    std::string sheet;
    if (!bracketed_sheet(sheet)) return fail();
    auto first = cell_at();
    if (!first) return fail();
    std::optional<CellPosition> last;
    if (at_ < s_.size() && s_[at_] == ':') {
      ++at_;
      // The second corner names its sheet again, or only its own '.'.
      if (s_.find('.', at_) < s_.find(']', at_)) {
        std::string again;
        if (!bracketed_sheet(again) || (!again.empty() && !same_function_name(again, sheet))) return fail();
      }
      last = cell_at();
      if (!last) return fail();
    }
    if (at_ >= s_.size() || s_[at_] != ']') return fail();
    ++at_;
    return cell_node(std::move(sheet), *first, last);
  }

  // The sheet part of a bracketed reference, up to and with its '.': empty
  // for the formula's own sheet.
  bool bracketed_sheet(std::string& sheet) {
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      return true;
    }
    if (at_ < s_.size() && s_[at_] == '$') ++at_;
    if (at_ < s_.size() && s_[at_] == '\'') {
      if (!quoted(sheet)) return false;
    } else {
      while (at_ < s_.size() && s_[at_] != '.' && s_[at_] != ']') sheet.push_back(s_[at_++]);
    }
    if (at_ >= s_.size() || s_[at_] != '.' || sheet.empty()) return false;
    ++at_;
    return true;
  }

  uint32_t name_or_reference() {
    if (auto cell = cell_at()) {
      std::optional<CellPosition> last;
      if (at_ < s_.size() && s_[at_] == ':') {
        ++at_;
        last = cell_at();
        if (!last) return opaque_reference();
      }
      return cell_node({}, *cell, last);
    }
    const size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '$') ++at_;
    while (at_ < s_.size() && is_formula_name_char(s_[at_])) ++at_;
    if (at_ == start) return fail();
    const std::string_view name = s_.substr(start, at_ - start);
    if (at_ < s_.size() && s_[at_] == '!') {
      ++at_;
      return reference(std::string(name));
    }
    if (at_ < s_.size() && s_[at_] == '(') {
      ++at_;
      return call(name);
    }
    FormulaNode n;
    if (same_function_name(name, "TRUE") || same_function_name(name, "FALSE")) {
      n.op = Op::Bool;
      n.boolean = same_function_name(name, "TRUE");
    } else {
      n.op = Op::Opaque;  // a defined name
    }
    return add(std::move(n));
  }

  uint32_t call(std::string_view name) {
    if (++depth_ > kMaxFormulaDepth) return fail();
    FormulaNode n;
    n.op = Op::Opaque;
    n.text = std::string(name);
    for (const FunctionSpec& f : kComputedFunctions) {
      if (same_function_name(name, f.name)) {
        n.op = Op::Call, n.function = f.id;
        break;
      }
    }
    if (!eat(")")) {
      for (;;) {
        const char c = peek();
        if (c == ',' || c == ';' || c == ')') {
          FormulaNode missing;
          n.args.push_back(add(std::move(missing)));
        } else {
          n.args.push_back(expression());
        }
        if (!ok_) return 0;
        if (eat(",") || eat(";")) continue;
        if (eat(")")) break;
        return fail();
      }
    }
    --depth_;
    if (n.op == Op::Call) {
      const FunctionSpec& f = kComputedFunctions[n.function];
      if (n.args.size() < f.min_args || n.args.size() > f.max_args) n.op = Op::Opaque;
    }
    return add(std::move(n));
  }

  std::string_view s_;
  std::vector<FormulaNode>& nodes_;
  std::vector<FormulaRowDigits>* rows_;
  size_t placed_ = 0;  // rows given to their nodes
  size_t at_ = 0;
  int depth_ = 0;
  bool ok_ = true;
};

// ---- values ----

FormulaValue number_value(double d) {
  FormulaValue v;
  if (!std::isfinite(d)) {
    v.kind = Kind::Error;
    v.error = CellError::Num;
    return v;
  }
  v.kind = Kind::Number;
  v.number = d == 0 ? 0 : d;  // no negative zero
  return v;
}
FormulaValue error_value(CellError e) {
  FormulaValue v;
  v.kind = Kind::Error;
  v.error = e;
  return v;
}
FormulaValue bool_value(bool b) {
  FormulaValue v;
  v.kind = Kind::Bool;
  v.boolean = b;
  return v;
}
FormulaValue text_value(std::string t) {
  FormulaValue v;
  v.kind = Kind::Text;
  v.text = std::move(t);
  return v;
}

// A text read as a number, as arithmetic reads it; nothing for other text.
std::optional<double> number_in_text(std::string_view t) {
  double d;
  if (!parse_stored_number(t, d)) return std::nullopt;
  return d;
}

// `x` rounded to `digits` decimals (fewer than 0: to tens, hundreds …), ties
// away from zero, on the value as the programs show it: its first 15
// significant digits, so 2.675 rounds to 2.68 although the double just
// below it is what is stored.
double round_digits(double x, double digits_value) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double t = std::trunc(digits_value);
  if (t > 308 || t < -308) return t > 0 ? x : 0;
  const int digits = static_cast<int>(t);
  // Away from a tie, rounding the double scaled by a power of ten that is
  // exact gives the same: the common case, without writing the digits out.
  static constexpr double kPowers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (digits >= -15 && digits <= 15) {
    const double scale = kPowers[digits < 0 ? -digits : digits];
    const double y = digits < 0 ? x / scale : x * scale;
    const double below = std::floor(y);
    if (std::fabs(y) < 1e15 && std::fabs(y - below - 0.5) > 1e-6) {
      const double r = y - below < 0.5 ? below : below + 1;
      return digits < 0 ? r * scale : r / scale;
    }
  }
  // The 15 digits as the programs show them, written exactly (to_chars
  // rounds the double's exact value as printf does, without its cost):
  // d.dddddddddddddde±XX, the first digit before the point.
  char buf[40];
  const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
  if (written.ec != std::errc()) return x;
  char digits_kept[20];
  digits_kept[0] = buf[0];
  std::memcpy(digits_kept + 1, buf + 2, 14);
  int exponent = 0;
  const char* e = std::find(buf, written.ptr, 'e');
  if (e == written.ptr) return x;
  const char* exponent_at = e + 1 + (e[1] == '+' ? 1 : 0);
  std::from_chars(exponent_at, written.ptr, exponent);
  const int keep = exponent + 1 + digits;  // digits of the mantissa kept
  if (keep >= 15) return x;
  if (keep < 0) return 0;
  int scale = exponent + 1 - keep;  // the power of ten of the last kept digit's place
  int length = keep;
  if (digits_kept[keep] >= '5') {
    int i = keep - 1;
    for (; i >= 0 && digits_kept[i] == '9'; --i) digits_kept[i] = '0';
    if (i >= 0) {
      ++digits_kept[i];
    } else {
      std::memmove(digits_kept + 1, digits_kept, static_cast<size_t>(keep));
      digits_kept[0] = '1';
      ++length;
    }
  }
  if (length == 0) return 0;
  char text[40];
  std::memcpy(text, digits_kept, static_cast<size_t>(length));
  text[length] = 'e';
  const auto end = std::to_chars(text + length + 1, text + sizeof text, scale);
  double out = 0;
  std::from_chars(text, end.ptr, out);
  return x < 0 ? -out : out;
}

// ROUNDUP (away from zero) and ROUNDDOWN (toward zero) to `digits_value`
// decimals, on the value as the programs show it: a product that is a
// whole number but for the binary fraction's error is that whole number.
double round_toward(double x, double digits_value, bool up) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double t = std::trunc(digits_value);
  if (t > 15) return x;
  if (t < -308) return 0;
  const double scale = std::pow(10.0, std::fabs(t));
  double y = t < 0 ? std::fabs(x) / scale : std::fabs(x) * scale;
  const double whole = std::nearbyint(y);
  if (std::fabs(y - whole) <= 1e-9 * std::max(1.0, std::fabs(y))) y = whole;
  y = up ? std::ceil(y) : std::floor(y);
  const double r = t < 0 ? y * scale : y / scale;
  return x < 0 ? -r : r;
}

// A number as a text join shows it: up to 15 significant digits.
std::string number_text(double d) {
  if (d == std::trunc(d) && std::fabs(d) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  std::string s = buf;
  if (auto e = s.find('e'); e != std::string::npos) {
    s[e] = 'E';
    if (e + 1 < s.size() && s[e + 1] != '-' && s[e + 1] != '+') s.insert(e + 1, "+");
  }
  return s;
}

int compare_text(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ascii_upper(a[i]));
    const auto y = static_cast<unsigned char>(ascii_upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The serial number of a date, its parts carried over as DATE carries them.
FormulaValue date_serial(double year, double month, double day, bool date1904) {
  double y = std::trunc(year);
  if (y < 0 || y >= 10000) return error_value(CellError::Num);
  if (y < 1900) y += 1900;
  const double months = y * 12 + std::trunc(month) - 1;
  if (!std::isfinite(months) || std::fabs(months) > 1e6 || std::fabs(day) > 1e8) return error_value(CellError::Num);
  const int64_t m = static_cast<int64_t>(months);
  const int64_t yy = m >= 0 ? m / 12 : (m - 11) / 12;
  const int mm = static_cast<int>(m - yy * 12) + 1;
  if (yy < 1 || yy > 9999) return error_value(CellError::Num);
  const int64_t days = Date{static_cast<int>(yy), mm, 1}.to_days() + static_cast<int64_t>(std::trunc(day)) - 1;
  double serial;
  if (date1904) {
    serial = static_cast<double>(days - Date{1904, 1, 1}.to_days());
  } else {
    serial = static_cast<double>(days - Date{1899, 12, 30}.to_days());
    // The programs count a 29 February 1900 that never was.
    if (serial < 61) serial -= 1;
  }
  if (serial < 0) return error_value(CellError::Num);
  return number_value(serial);
}

class FormulaEvaluator {
 public:
  FormulaEvaluator(const std::vector<FormulaNode>& nodes, FormulaCells& cells, bool date1904, int& frames)
      : n_(nodes), cells_(cells), date1904_(date1904), frames_(frames) {}
  bool failed() const { return failed_; }

  FormulaValue eval(uint32_t i) {
    if (failed_ || frames_ >= kMaxEvaluationFrames) return stop();
    ++frames_;
    FormulaValue v = eval_node(n_[i]);
    --frames_;
    return v;
  }

 private:
  FormulaValue stop() {
    failed_ = true;
    return {};
  }

  // Arithmetic's reading of a value: an error stays, a text that is no
  // number is #VALUE!.
  bool to_number(const FormulaValue& v, double& out, FormulaValue& error) {
    switch (v.kind) {
      case Kind::Number: out = v.number; return true;
      case Kind::Bool: out = v.boolean ? 1 : 0; return true;
      case Kind::Empty: out = 0; return true;
      case Kind::Error: error = v; return false;
      case Kind::Text:
        if (auto d = number_in_text(v.text)) {
          out = *d;
          return true;
        }
        error = error_value(CellError::Value);
        return false;
    }
    return false;
  }
  std::string to_text(const FormulaValue& v) {
    switch (v.kind) {
      case Kind::Number: return number_text(v.number);
      case Kind::Bool: return v.boolean ? "TRUE" : "FALSE";
      case Kind::Text: return v.text;
      default: return {};
    }
  }

  FormulaValue eval_node(const FormulaNode& n) {
    switch (n.op) {
      case Op::Number: return number_value(n.number);
      case Op::Text: return text_value(n.text);
      case Op::Bool: return bool_value(n.boolean);
      case Op::Error: return error_value(n.error);
      case Op::Missing: return {};
      case Op::Ref: {
        FormulaValue v;
        if (!cells_.cell(n.text, n.row, n.col, v)) return stop();
        return v;
      }
      case Op::Range:  // only a function's argument reads a range
      case Op::Opaque: return stop();
      case Op::Call: return call(n);
      case Op::Neg:
      case Op::Percent: {
        FormulaValue a = eval(n.args[0]), error;
        double x;
        if (!to_number(a, x, error)) return error;
        return number_value(n.op == Op::Neg ? -x : x / 100);
      }
      case Op::Plus: return eval(n.args[0]);
      case Op::Concat: {
        FormulaValue a = eval(n.args[0]);
        FormulaValue b = eval(n.args[1]);
        if (a.kind == Kind::Error) return a;
        if (b.kind == Kind::Error) return b;
        return text_value(to_text(a) + to_text(b));
      }
      case Op::Eq:
      case Op::Ne:
      case Op::Lt:
      case Op::Le:
      case Op::Gt:
      case Op::Ge: return comparison(n);
      default: return arithmetic(n);
    }
  }

  FormulaValue arithmetic(const FormulaNode& n) {
    FormulaValue a = eval(n.args[0]);
    FormulaValue b = eval(n.args[1]);
    FormulaValue error;
    double x, y;
    if (!to_number(a, x, error) || !to_number(b, y, error)) return error;
    switch (n.op) {
      case Op::Add: return number_value(x + y);
      case Op::Sub: return number_value(x - y);
      case Op::Mul: return number_value(x * y);
      case Op::Div: return y == 0 ? error_value(CellError::Div0) : number_value(x / y);
      case Op::Pow:
        if ((x == 0 && y == 0) || (x < 0 && y != std::trunc(y))) return error_value(CellError::Num);
        if (x == 0 && y < 0) return error_value(CellError::Div0);
        return number_value(std::pow(x, y));
      default: return stop();
    }
  }

  // Numbers before texts before flags; an empty cell is 0, "" or FALSE to
  // what it is compared with; texts without regard to case.
  FormulaValue comparison(const FormulaNode& n) {
    FormulaValue a = eval(n.args[0]);
    FormulaValue b = eval(n.args[1]);
    if (a.kind == Kind::Error) return a;
    if (b.kind == Kind::Error) return b;
    auto as_other = [](FormulaValue& empty, const FormulaValue& other) {
      if (empty.kind != Kind::Empty) return;
      if (other.kind == Kind::Text)
        empty = text_value("");
      else if (other.kind == Kind::Bool)
        empty = bool_value(false);
      else
        empty = number_value(0);
    };
    as_other(a, b);
    as_other(b, a);
    auto rank = [](Kind k) { return k == Kind::Number ? 0 : k == Kind::Text ? 1 : 2; };
    int order;
    if (rank(a.kind) != rank(b.kind)) {
      order = rank(a.kind) < rank(b.kind) ? -1 : 1;
    } else if (a.kind == Kind::Text) {
      order = compare_text(a.text, b.text);
    } else {
      const double x = a.kind == Kind::Bool ? a.boolean : a.number;
      const double y = b.kind == Kind::Bool ? b.boolean : b.number;
      order = x < y ? -1 : x > y ? 1 : 0;
    }
    switch (n.op) {
      case Op::Eq: return bool_value(order == 0);
      case Op::Ne: return bool_value(order != 0);
      case Op::Lt: return bool_value(order < 0);
      case Op::Le: return bool_value(order <= 0);
      case Op::Gt: return bool_value(order > 0);
      default: return bool_value(order >= 0);
    }
  }

  bool is_reference(uint32_t i) const { return n_[i].op == Op::Ref || n_[i].op == Op::Range; }

  // The numbers of SUM, MIN and MAX: a reference's numbers alone, its texts
  // and flags passed over; a value given itself read as a number.
  bool each_number(const FormulaNode& call, const std::function<void(double)>& take, FormulaValue& error) {
    for (uint32_t arg : call.args) {
      if (is_reference(arg)) {
        const FormulaNode& r = n_[arg];
        bool stopped_at_error = false;
        const bool known =
            cells_.cells(r.text, r.row, r.col, r.last_row, r.last_col, [&](uint32_t, uint32_t, const FormulaValue& v) {
              if (v.kind == Kind::Error) {
                error = v;
                stopped_at_error = true;
                return false;
              }
              if (v.kind == Kind::Number) take(v.number);
              return true;
            });
        if (stopped_at_error) return false;
        if (!known) {
          stop();
          return false;
        }
        continue;
      }
      FormulaValue v = eval(arg);
      if (failed_) return false;
      double x;
      if (!to_number(v, x, error)) return false;
      take(x);
    }
    return true;
  }

  FormulaValue call(const FormulaNode& n) {
    FormulaValue error;
    switch (n.function) {
      case kSum: {
        double sum = 0;
        if (!each_number(
                n, [&](double x) { sum += x; }, error))
          return failed_ ? FormulaValue{} : error;
        return number_value(sum);
      }
      case kMin:
      case kMax: {
        std::optional<double> best;
        const bool min = n.function == kMin;
        if (!each_number(
                n, [&](double x) { best = !best ? x
                                          : min ? std::min(*best, x)
                                                : std::max(*best, x); }, error)) {
          return failed_ ? FormulaValue{} : error;
        }
        return number_value(best.value_or(0));
      }
      case kRound: {
        double x, digits = 0;
        if (!to_number(eval(n.args[0]), x, error)) return failed_ ? FormulaValue{} : error;
        if (n.args.size() > 1 && !to_number(eval(n.args[1]), digits, error)) return failed_ ? FormulaValue{} : error;
        return number_value(round_digits(x, digits));
      }
      case kIf: {
        FormulaValue c = eval(n.args[0]);
        bool yes = false;
        switch (c.kind) {
          case Kind::Error: return c;
          case Kind::Number: yes = c.number != 0; break;
          case Kind::Bool: yes = c.boolean; break;
          case Kind::Empty: yes = false; break;
          case Kind::Text:
            if (same_function_name(c.text, "TRUE") || same_function_name(c.text, "FALSE")) {
              yes = same_function_name(c.text, "TRUE");
              break;
            }
            return error_value(CellError::Value);
        }
        const size_t branch = yes ? 1 : 2;
        if (branch >= n.args.size()) return bool_value(yes);
        FormulaValue v = eval(n.args[branch]);
        // A branch left out between the commas is 0.
        if (n_[n.args[branch]].op == Op::Missing) return number_value(0);
        return v;
      }
      case kDate: {
        double y, m, d;
        if (!to_number(eval(n.args[0]), y, error) || !to_number(eval(n.args[1]), m, error) ||
            !to_number(eval(n.args[2]), d, error)) {
          return failed_ ? FormulaValue{} : error;
        }
        return date_serial(y, m, d, date1904_);
      }
      case kSumIf: return sum_if(n);
      case kHyperlink: {
        const bool shown = n.args.size() > 1 && n_[n.args[1]].op != Op::Missing;
        FormulaValue v = eval(n.args[shown ? 1 : 0]);
        return v;
      }
      case kTrue: return bool_value(true);
      case kFalse: return bool_value(false);
      case kRoundUp:
      case kRoundDown: {
        double x, digits = 0;
        if (!to_number(eval(n.args[0]), x, error)) return failed_ ? FormulaValue{} : error;
        if (n.args.size() > 1 && !to_number(eval(n.args[1]), digits, error)) return failed_ ? FormulaValue{} : error;
        return number_value(round_toward(x, digits, n.function == kRoundUp));
      }
      case kAverage: {
        double sum = 0;
        uint64_t count = 0;
        if (!each_number(
                n,
                [&](double x) {
                  sum += x;
                  ++count;
                },
                error))
          return failed_ ? FormulaValue{} : error;
        return count == 0 ? error_value(CellError::Div0) : number_value(sum / static_cast<double>(count));
      }
      case kAbs:
      case kInt: {
        double x;
        if (!to_number(eval(n.args[0]), x, error)) return failed_ ? FormulaValue{} : error;
        return number_value(n.function == kAbs ? std::fabs(x) : std::floor(x));
      }
      case kMod: {
        double x, y;
        if (!to_number(eval(n.args[0]), x, error) || !to_number(eval(n.args[1]), y, error)) {
          return failed_ ? FormulaValue{} : error;
        }
        if (y == 0) return error_value(CellError::Div0);
        return number_value(x - y * std::floor(x / y));
      }
      case kAnd:
      case kOr: return and_or(n);
      case kSumProduct: return sum_product(n);
      case kVLookup:
      case kHLookup: return table_lookup(n);
      case kIndex: return index(n);
      case kMatch: return match(n);
      case kConcatenate: {
        std::string out;
        for (uint32_t arg : n.args) {
          if (n_[arg].op == Op::Range) return stop();
          FormulaValue v = eval(arg);
          if (failed_) return {};
          if (v.kind == Kind::Error) return v;
          out += to_text(v);
          if (out.size() > kMaxJoinedText) return error_value(CellError::Value);
        }
        return text_value(std::move(out));
      }
    }
    return stop();
  }

  // AND and OR: flags and numbers, a reference's texts and empty cells
  // passed over; none at all is #VALUE!.
  FormulaValue and_or(const FormulaNode& n) {
    const bool all = n.function == kAnd;
    bool result = all, any = false;
    auto take = [&](bool b) {
      any = true;
      result = all ? result && b : result || b;
    };
    for (uint32_t arg : n.args) {
      if (is_reference(arg)) {
        const FormulaNode& r = n_[arg];
        FormulaValue error;
        bool stopped_at_error = false;
        const bool known =
            cells_.cells(r.text, r.row, r.col, r.last_row, r.last_col, [&](uint32_t, uint32_t, const FormulaValue& v) {
              if (v.kind == Kind::Error) {
                error = v;
                stopped_at_error = true;
                return false;
              }
              if (v.kind == Kind::Number) take(v.number != 0);
              if (v.kind == Kind::Bool) take(v.boolean);
              return true;
            });
        if (stopped_at_error) return error;
        if (!known) return stop();
        continue;
      }
      FormulaValue v = eval(arg);
      if (failed_) return {};
      switch (v.kind) {
        case Kind::Error: return v;
        case Kind::Number: take(v.number != 0); break;
        case Kind::Bool: take(v.boolean); break;
        case Kind::Empty: break;
        case Kind::Text:
          if (!same_function_name(v.text, "TRUE") && !same_function_name(v.text, "FALSE")) {
            return error_value(CellError::Value);
          }
          take(same_function_name(v.text, "TRUE"));
          break;
      }
    }
    if (!any) return error_value(CellError::Value);
    return bool_value(result);
  }

  // The cells of a rectangle, every one of them, by row then column; false
  // when one is unknown or the rectangle is too large to hold.
  bool grid(const FormulaNode& r, std::vector<FormulaValue>& out) {
    const uint64_t h = uint64_t{r.last_row} - r.row + 1, w = uint64_t{r.last_col} - r.col + 1;
    if (h * w > kMaxGridCells) return false;
    out.assign(h * w, FormulaValue{});
    if (r.op == Op::Ref) return cells_.cell(r.text, r.row, r.col, out[0]);
    return cells_.cells(r.text, r.row, r.col, r.last_row, r.last_col,
                        [&](uint32_t row, uint32_t col, const FormulaValue& v) {
                          out[(row - r.row) * w + (col - r.col)] = v;
                          return true;
                        });
  }

  // SUMPRODUCT of ranges of one size: a cell that holds no number counts 0;
  // an error is the answer.
  FormulaValue sum_product(const FormulaNode& n) {
    std::vector<double> products;
    uint64_t h = 0, w = 0;
    std::vector<FormulaValue> cells;
    for (size_t k = 0; k < n.args.size(); ++k) {
      if (!is_reference(n.args[k])) return stop();
      const FormulaNode& r = n_[n.args[k]];
      const uint64_t rh = uint64_t{r.last_row} - r.row + 1, rw = uint64_t{r.last_col} - r.col + 1;
      if (k == 0) {
        h = rh, w = rw;
        if (h * w > kMaxGridCells) return stop();
        products.assign(h * w, 1);
      } else if (rh != h || rw != w) {
        return error_value(CellError::Value);
      }
      if (!grid(r, cells)) return stop();
      for (size_t i = 0; i < cells.size(); ++i) {
        const FormulaValue& v = cells[i];
        if (v.kind == Kind::Error) return v;
        products[i] *= v.kind == Kind::Number ? v.number : 0;
      }
    }
    double sum = 0;
    for (double p : products) sum += p;
    return number_value(sum);
  }

  // Whether `cell` matches the value looked up: the same kind, texts
  // without regard to case. `order` is how the cell stands to it.
  static bool comparable(const FormulaValue& cell, const FormulaValue& key, int& order) {
    if (cell.kind != key.kind) return false;
    if (cell.kind == Kind::Text) {
      order = compare_text(cell.text, key.text);
    } else if (cell.kind == Kind::Number) {
      order = cell.number < key.number ? -1 : cell.number > key.number ? 1 : 0;
    } else if (cell.kind == Kind::Bool) {
      order = cell.boolean == key.boolean ? 0 : cell.boolean ? 1 : -1;
    } else {
      return false;
    }
    return true;
  }

  // The value looked up, read as the lookups read it; false when it is
  // not computed here (a pattern, an empty cell).
  bool lookup_key(uint32_t arg, FormulaValue& key) {
    key = eval(arg);
    if (failed_) return false;
    if (key.kind == Kind::Empty) return false;
    if (key.kind == Kind::Text && key.text.find_first_of("*?~") != std::string::npos) return false;
    return true;
  }

  // The place (counted from 0) of the key along a row or column of cells:
  // `exact`, the first equal; else, the cells sorted ascending, the last not
  // greater (`ascending`) or, sorted descending, the last not smaller. -1
  // for none; -2 when the cells are not known.
  int64_t position_in(std::string_view sheet, uint32_t r0, uint32_t c0, uint32_t r1, uint32_t c1,
                      const FormulaValue& key, int mode) {
    // The cells come by row and column, though not always in that order
    // (formulas after the other cells): each place is kept with its order.
    std::vector<std::pair<int64_t, int>> seen;
    const bool along_row = r0 == r1;
    const bool known = cells_.cells(sheet, r0, c0, r1, c1, [&](uint32_t row, uint32_t col, const FormulaValue& v) {
      int order;
      if (comparable(v, key, order)) seen.emplace_back(along_row ? col - c0 : row - r0, order);
      return seen.size() <= kMaxGridCells;
    });
    if (!known) return -2;
    std::sort(seen.begin(), seen.end());
    int64_t found = -1;
    for (const auto& [at, order] : seen) {
      if (mode == 0) {
        if (order == 0) return at;
        continue;
      }
      if ((mode > 0 && order > 0) || (mode < 0 && order < 0)) break;
      found = at;
    }
    return found;
  }

  // The lookup's match mode from its fourth (VLOOKUP, HLOOKUP) or third
  // (MATCH) argument: 0 for an exact match, else 1 (or -1 for MATCH).
  bool match_mode(const FormulaNode& n, size_t arg, bool signed_mode, int& mode, FormulaValue& error) {
    mode = 1;
    if (arg >= n.args.size() || n_[n.args[arg]].op == Op::Missing) return arg >= n.args.size() || !signed_mode;
    FormulaValue v = eval(n.args[arg]);
    if (failed_) return false;
    double x;
    if (!to_number(v, x, error)) return false;
    if (signed_mode) {
      mode = x > 0 ? 1 : x < 0 ? -1 : 0;
    } else {
      mode = x != 0 ? 1 : 0;
    }
    return true;
  }

  FormulaValue table_lookup(const FormulaNode& n) {
    const bool vertical = n.function == kVLookup;
    if (!is_reference(n.args[1])) return stop();
    const FormulaNode& t = n_[n.args[1]];
    FormulaValue key, error;
    if (!lookup_key(n.args[0], key)) return failed_ ? FormulaValue{} : key.kind == Kind::Error ? key : stop();
    if (key.kind == Kind::Error) return key;
    double line;
    if (!to_number(eval(n.args[2]), line, error)) return failed_ ? FormulaValue{} : error;
    int mode;
    if (!match_mode(n, 3, false, mode, error)) return failed_ ? FormulaValue{} : error;
    line = std::trunc(line);
    if (line < 1) return error_value(CellError::Value);
    const uint64_t extent = vertical ? uint64_t{t.last_col} - t.col + 1 : uint64_t{t.last_row} - t.row + 1;
    if (line > static_cast<double>(extent)) return error_value(CellError::Ref);
    const int64_t at = vertical ? position_in(t.text, t.row, t.col, t.last_row, t.col, key, mode)
                                : position_in(t.text, t.row, t.col, t.row, t.last_col, key, mode);
    if (at == -2) return stop();
    if (at < 0) return error_value(CellError::NA);
    const uint32_t offset = static_cast<uint32_t>(line) - 1;
    FormulaValue v;
    const bool known = vertical ? cells_.cell(t.text, t.row + static_cast<uint32_t>(at), t.col + offset, v)
                                : cells_.cell(t.text, t.row + offset, t.col + static_cast<uint32_t>(at), v);
    if (!known) return stop();
    return v;
  }

  FormulaValue index(const FormulaNode& n) {
    if (!is_reference(n.args[0])) return stop();
    const FormulaNode& t = n_[n.args[0]];
    FormulaValue error;
    double row = 0, col = 0;
    if (!to_number(eval(n.args[1]), row, error)) return failed_ ? FormulaValue{} : error;
    if (n.args.size() > 2 && n_[n.args[2]].op != Op::Missing && !to_number(eval(n.args[2]), col, error)) {
      return failed_ ? FormulaValue{} : error;
    }
    row = std::trunc(row), col = std::trunc(col);
    const uint64_t h = uint64_t{t.last_row} - t.row + 1, w = uint64_t{t.last_col} - t.col + 1;
    // One row or column is indexed by the one number given.
    if (n.args.size() == 2 || n_[n.args[2]].op == Op::Missing) {
      if (h == 1 && w > 1) col = row, row = 1;
      if (w == 1) col = 1;
    }
    if (row < 0 || col < 0) return error_value(CellError::Value);
    if (row > static_cast<double>(h) || col > static_cast<double>(w)) return error_value(CellError::Ref);
    if (row == 0 || col == 0) return stop();  // a whole row or column
    FormulaValue v;
    if (!cells_.cell(t.text, t.row + static_cast<uint32_t>(row) - 1, t.col + static_cast<uint32_t>(col) - 1, v)) {
      return stop();
    }
    return v;
  }

  FormulaValue match(const FormulaNode& n) {
    if (!is_reference(n.args[1])) return stop();
    const FormulaNode& t = n_[n.args[1]];
    if (t.row != t.last_row && t.col != t.last_col) return error_value(CellError::NA);
    FormulaValue key, error;
    if (!lookup_key(n.args[0], key)) return failed_ ? FormulaValue{} : stop();
    if (key.kind == Kind::Error) return key;
    int mode;
    if (!match_mode(n, 2, true, mode, error)) return failed_ ? FormulaValue{} : error;
    const int64_t at = position_in(t.text, t.row, t.col, t.last_row, t.last_col, key, mode);
    if (at == -2) return stop();
    if (at < 0) return error_value(CellError::NA);
    return number_value(static_cast<double>(at + 1));
  }

  // SUMIF with a criterion of a value or of a comparison and a value
  // ("0", ">=10", "Paint"); patterns with * or ?, and criteria that match
  // empty cells, are not computed.
  FormulaValue sum_if(const FormulaNode& n) {
    if (!is_reference(n.args[0]) || (n.args.size() > 2 && !is_reference(n.args[2]))) return stop();
    const FormulaNode& range = n_[n.args[0]];
    FormulaValue criterion = eval(n.args[1]);
    if (failed_) return {};
    if (criterion.kind == Kind::Error) return criterion;
    Op op = Op::Eq;
    if (criterion.kind == Kind::Text) {
      std::string_view t = criterion.text;
      for (auto [prefix, o] : {std::pair<std::string_view, Op>{"<=", Op::Le},
                               {">=", Op::Ge},
                               {"<>", Op::Ne},
                               {"=", Op::Eq},
                               {"<", Op::Lt},
                               {">", Op::Gt}}) {
        if (t.starts_with(prefix)) {
          op = o;
          t.remove_prefix(prefix.size());
          break;
        }
      }
      if (op == Op::Ne || t.empty() || t.find_first_of("*?~") != std::string_view::npos) return stop();
      if (auto d = number_in_text(t)) {
        criterion = number_value(*d);
      } else if (same_function_name(t, "TRUE") || same_function_name(t, "FALSE")) {
        criterion = bool_value(same_function_name(t, "TRUE"));
      } else {
        criterion = text_value(std::string(t));
      }
    } else if (criterion.kind == Kind::Empty) {
      return stop();
    }
    auto matches = [&](const FormulaValue& v) {
      FormulaValue cell = v;
      if (criterion.kind == Kind::Number && cell.kind == Kind::Text) {
        if (auto d = number_in_text(cell.text)) cell = number_value(*d);
      }
      const bool same_kind = cell.kind == criterion.kind;
      if (!same_kind) return false;
      int order;
      if (cell.kind == Kind::Text) {
        order = compare_text(cell.text, criterion.text);
      } else {
        const double x = cell.kind == Kind::Bool ? cell.boolean : cell.number;
        const double y = criterion.kind == Kind::Bool ? criterion.boolean : criterion.number;
        order = x < y ? -1 : x > y ? 1 : 0;
      }
      switch (op) {
        case Op::Lt: return order < 0;
        case Op::Le: return order <= 0;
        case Op::Gt: return order > 0;
        case Op::Ge: return order >= 0;
        default: return order == 0;
      }
    };
    const FormulaNode* sums = n.args.size() > 2 ? &n_[n.args[2]] : nullptr;
    double sum = 0;
    FormulaValue error;
    bool stopped_at_error = false;
    const bool known = cells_.cells(
        range.text, range.row, range.col, range.last_row, range.last_col,
        [&](uint32_t r, uint32_t c, const FormulaValue& v) {
          if (!matches(v)) return true;
          FormulaValue add = v;
          if (sums) {
            const uint64_t sr = uint64_t{sums->row} + (r - range.row), sc = uint64_t{sums->col} + (c - range.col);
            if (sr > kMaxSheetRow || sc > kMaxSheetCol) return true;
            if (!cells_.cell(sums->text, static_cast<uint32_t>(sr), static_cast<uint32_t>(sc), add)) {
              failed_ = true;
              return false;
            }
          }
          if (add.kind == Kind::Error) {
            error = add;
            stopped_at_error = true;
            return false;
          }
          if (add.kind == Kind::Number) sum += add.number;
          return true;
        });
    if (stopped_at_error) return error;
    if (!known || failed_) return stop();
    return number_value(sum);
  }

  const std::vector<FormulaNode>& n_;
  FormulaCells& cells_;
  bool date1904_;
  bool failed_ = false;
  int& frames_;
};

bool node_computes_number(const std::vector<FormulaNode>& nodes, uint32_t i) {
  const FormulaNode& n = nodes[i];
  switch (n.op) {
    case Op::Number:
    case Op::Neg:
    case Op::Percent:
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow: return true;
    case Op::Plus: return node_computes_number(nodes, n.args[0]);
    case Op::Call:
      switch (n.function) {
        case kSum:
        case kSumIf:
        case kRound:
        case kMin:
        case kMax:
        case kDate:
        case kRoundUp:
        case kRoundDown:
        case kAverage:
        case kAbs:
        case kInt:
        case kMod:
        case kSumProduct:
        case kMatch: return true;
        case kIf:
          // Both ways a number; a way left out is FALSE, one left empty 0.
          for (size_t k = 1; k < 3; ++k) {
            if (k >= n.args.size()) return false;
            if (nodes[n.args[k]].op != Op::Missing && !node_computes_number(nodes, n.args[k])) return false;
          }
          return true;
        default: return false;
      }
    case Op::Opaque:
      for (const char* name : kNumberFunctions) {
        if (same_function_name(n.text, name)) return true;
      }
      return false;
    default: return false;
  }
}

}  // namespace

std::optional<Formula> Formula::parse(std::string_view text) {
  Formula f;
  if (!f.parse_into(text)) return std::nullopt;
  return f;
}

// A formula's text as some writers store it, with the "=" it is typed with.
std::string_view without_equals(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '=') text.remove_prefix(i + 1);
  return text;
}

bool Formula::parse_into(std::string_view text) {
  text = without_equals(text);
  nodes_.clear();
  rows_.clear();
  FormulaParser parser(text, nodes_, &rows_);
  const bool parsed = parser.parse(root_);
  reusable_ = parsed && parser.rows_all_placed();
  if (reusable_) text_.assign(text);
  return parsed;
}

// The text matches the last one but for the digits of its references'
// rows: the same characters between them, and in their places digits that
// the parse would read as a row (one to eight, followed by no digit, a row
// of the sheet). Every choice the parse makes depends on the characters
// kept, so it would give the same nodes with those rows.
bool Formula::parse_like_last(std::string_view text) {
  text = without_equals(text);
  if (!reusable_ || text.size() > kMaxFormulaText) return parse_into(text);
  const std::string_view last = text_;
  // The same `n` characters at `a` of the text and `b` of the last one.
  auto same = [&](size_t a, size_t b, size_t n) {
    return a + n <= text.size() && b + n <= last.size() && text.substr(a, n) == last.substr(b, n);
  };
  size_t old_at = 0, new_at = 0;
  for (FormulaRowDigits& d : rows_) {
    const size_t kept = d.begin - old_at;
    if (!same(new_at, old_at, kept)) return parse_into(text);
    new_at += kept;
    old_at = d.end;
    uint64_t row = 0;
    size_t n = 0;
    while (new_at + n < text.size() && n < 9 && text[new_at + n] >= '0' && text[new_at + n] <= '9') {
      row = row * 10 + static_cast<uint64_t>(text[new_at + n] - '0');
      ++n;
    }
    if (n == 0 || n > 8 || row == 0 || row - 1 > kMaxSheetRow) return parse_into(text);
    // Kept here until the whole text is known to match.
    d.begin = static_cast<uint32_t>(new_at), d.end = static_cast<uint32_t>(new_at + n);
    d.row = static_cast<uint32_t>(row - 1);
    new_at += n;
  }
  if (text.size() - new_at != last.size() - old_at || !same(new_at, old_at, last.size() - old_at)) {
    return parse_into(text);
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    FormulaNode& n = nodes_[rows_[i].node];
    if (n.op == Op::Range && i + 1 < rows_.size() && rows_[i + 1].node == rows_[i].node) {
      n.row = std::min(rows_[i].row, rows_[i + 1].row), n.last_row = std::max(rows_[i].row, rows_[i + 1].row);
      ++i;
    } else {
      n.row = n.last_row = rows_[i].row;
    }
  }
  text_.assign(text);
  return true;
}

std::optional<FormulaValue> Formula::evaluate(FormulaCells& cells, bool date1904, int& frames) const {
  FormulaEvaluator e(nodes_, cells, date1904, frames);
  FormulaValue v = e.eval(root_);
  if (e.failed()) return std::nullopt;
  // A formula that gives an empty cell shows 0.
  if (v.kind == FormulaValue::Kind::Empty) return number_value(0);
  return v;
}

bool Formula::computes_number() const { return !nodes_.empty() && node_computes_number(nodes_, root_); }

}  // namespace corvane
