// Recalculates a written workbook as a spreadsheet would on opening it: every
// formula cell is evaluated, in exact decimals, from the cells it refers to,
// and compared with the result the file caches for it. The cells referred to
// are read by their cached results, so a workbook whose every formula agrees
// with its own cache recalculates to the same figures as a whole. It knows
// the functions and operators the program's writers use: ROUND, SUM, SUMIF,
// SUMPRODUCT, IF, MIN, MAX, EXACT, HYPERLINK, arithmetic, comparison and
// concatenation, over cells, ranges and other sheets' cells.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/xlsx_package.h"
#include "util/decimal.h"
#include "util/numbers.h"

namespace corvane::testing {

namespace formula_detail {

// Walks the formula cells of a workbook, computes each formula's text and lists those whose result
// differs from the cached one. Evaluator parses and computes in a single pass: each grammar level
// calls the next tighter one and combines the Grids it gets back. References end in stored_value,
// which reads caches and never evaluates another formula, so neither cell order nor cycles matter.
// Spreadsheet errors travel as Values of kind Error, while syntax trouble is thrown and turned
// into such a Value by run(). same_figure matches no error, so each of them ends up in the list.
struct Value {
  // Empty is the default, so Value{} stands for a blank cell and also for "no error" in
  // first_error.
  enum class Kind { Empty, Number, Text, Bool, Error } kind = Kind::Empty;
  Decimal number{};
  std::string text{};  // a text, or an error's name
  bool flag = false;

  static Value of(const Decimal& d) { return {Kind::Number, d, {}, false}; }
  static Value of_text(std::string t) { return {Kind::Text, {}, std::move(t), false}; }
  static Value of_bool(bool b) { return {Kind::Bool, {}, {}, b}; }
  static Value error(std::string name) { return {Kind::Error, {}, std::move(name), false}; }
};

// A scalar is a 1 x 1 grid; a range or an operation on one keeps its shape.
struct Grid {
  // Cells lie row by row, and their number has to equal rows times cols.
  size_t rows = 1, cols = 1;
  std::vector<Value> cells{Value{}};
  static Grid scalar(Value v) { return {1, 1, {std::move(v)}}; }
  // Goes by the number of cells, so a reference to one cell counts as a scalar just as a literal
  // does.
  bool is_scalar() const { return cells.size() == 1; }
  const Value& first() const { return cells.front(); }
};

inline std::string upper(std::string s) {
  // toupper is undefined for a negative char, hence the detour through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Column letters and row of "AB12" (zero-based); nothing for another text.
inline std::optional<std::pair<uint32_t, uint32_t>> cell_position(const std::string& ref) {
  size_t i = 0;
  uint32_t col = 0, row = 0;
  while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
    // Letters count from 1 because there is no zero digit: for "AB12", A gives 1 and B gives 1 *
    // 26 + 2 = 28, which becomes column 27 on return, with row 11.
    col = col * 26 + static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
    ++i;
  }
  // Refuses a text with no letters, with more than three, or with nothing after them.
  if (i == 0 || i > 3 || i == ref.size()) return std::nullopt;
  for (; i < ref.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(ref[i]))) return std::nullopt;
    row = row * 10 + static_cast<uint32_t>(ref[i] - '0');
  }
  if (row == 0) return std::nullopt;
  return std::make_pair(row - 1, col - 1);
}

inline std::string cell_name(uint32_t row, uint32_t col) {
  std::string letters;
  // The reverse of cell_position. Taking 1 off before each division makes up for the missing zero
  // digit: column 27 starts as 28, gives B, goes on as 1 and gives A, so "AB".
  for (uint32_t c = col + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

inline std::optional<Decimal> number_of_text(const std::string& text) { return parse_decimal(text); }

// A number the file holds: a binary double, read as a spreadsheet reads it,
// to 15 significant digits.
inline std::optional<Decimal> stored_number(const std::string& text) {
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // The whole text has to be a number; an empty text or one with a tail such as "12x" gives
  // nothing.
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  auto v = Decimal::from_double(d);
  if (v) return v->normalize();
  return v;
}

// A cell as a formula reads it: its cached result for a formula cell.
inline Value stored_value(const XlsxPackage& x, const std::string& sheet, const std::string& ref) {
  const auto c = x.cell(sheet, ref);
  if (!c) return {};
  // No lookup is made here for a shared string: c->value is taken as the text itself.
  if (c->type == "s" || c->type == "str" || c->type == "inlineStr") return Value::of_text(c->value);
  if (c->type == "b") return Value::of_bool(c->value == "1");
  if (c->type == "e") return Value::error(c->value);
  // A cell that is there without a value is Empty, not 0. A formula cell with no cached result
  // comes out this way too, and same_figure then reports it.
  if (c->value.empty()) return {};
  if (auto d = stored_number(c->value)) return Value::of(*d);
  return Value::error("#VALUE!");
}

class Evaluator {
 public:
  // Keeps a reference to the package, which must outlive the evaluator. `sheet` is the formula's
  // own sheet, used for references that name none.
  Evaluator(const XlsxPackage& x, std::string sheet, std::string text)
      : x_(x), sheet_(std::move(sheet)), s_(std::move(text)) {}

  Value run() {
    try {
      Grid g = comparison();
      skip();
      // Parsing that stops early is an error, not a partial result: "1 2" gives "unread: 2".
      if (i_ != s_.size()) return Value::error("unread: " + s_.substr(i_));
      if (!g.is_scalar()) return Value::error("#VALUE! (a range where one value is wanted)");
      return g.first();
    } catch (const DecimalError&) {
      // Failures become error values instead of leaving run(), so one formula that cannot be
      // computed is reported and the walk goes on to the next.
      return Value::error("#NUM!");
    } catch (const std::runtime_error& e) {
      return Value::error(e.what());
    }
  }

 private:
  void skip() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  // Skips spaces, then moves on only if the token matches. It tests a prefix, so "<" would also
  // match the start of "<=".
  bool take(std::string_view token) {
    skip();
    if (s_.compare(i_, token.size(), token) != 0) return false;
    i_ += token.size();
    return true;
  }
  void expect(char c) {
    if (!take(std::string_view(&c, 1))) throw std::runtime_error(std::string("expected ") + c + " at " + s_.substr(i_));
  }

  // Each pair of cells of two grids of one shape (or a scalar beside a grid).
  template <class F>
  static Grid each(const Grid& a, const Grid& b, F f) {
    if (!a.is_scalar() && !b.is_scalar() && a.cells.size() != b.cells.size())
      throw std::runtime_error("#VALUE! (ranges of different sizes)");
    // A scalar is repeated beside each cell of the other grid, so A1:A3*2 gives three cells.
    const Grid& shape = a.is_scalar() ? b : a;
    Grid out{shape.rows, shape.cols, {}};
    out.cells.reserve(shape.cells.size());
    for (size_t n = 0; n < shape.cells.size(); ++n)
      out.cells.push_back(f(a.cells[a.is_scalar() ? 0 : n], b.cells[b.is_scalar() ? 0 : n]));
    return out;
  }

  // A value in arithmetic: a boolean is 1 or 0, an empty cell 0, a text that reads as a number that number.
  static std::optional<Decimal> arithmetic(const Value& v) {
    // Nothing is returned for an error or a text that is no number. Callers check for errors
    // first, so that the original error name is kept and only the text becomes #VALUE!.
    switch (v.kind) {
      case Value::Kind::Number: return v.number;
      case Value::Kind::Bool: return Decimal(v.flag ? 1 : 0);
      case Value::Kind::Empty: return Decimal();
      case Value::Kind::Text: return number_of_text(v.text);
      case Value::Kind::Error: return std::nullopt;
    }
    return std::nullopt;
  }

  static Value arith(const Value& a, const Value& b, char op) {
    // An error passes through unchanged, and the left one wins when both sides have one.
    if (a.kind == Value::Kind::Error) return a;
    if (b.kind == Value::Kind::Error) return b;
    const auto x = arithmetic(a), y = arithmetic(b);
    if (!x || !y) return Value::error("#VALUE!");
    switch (op) {
      case '+': return Value::of(*x + *y);
      case '-': return Value::of(*x - *y);
      case '*': return Value::of(*x * *y);
      default:
        // Tested before dividing, so a zero divisor gets the spreadsheet's own error name.
        if (y->is_zero()) return Value::error("#DIV/0!");
        return Value::of(*x / *y);
    }
  }

  static Value compare(const Value& a, const Value& b, const std::string& op) {
    if (a.kind == Value::Kind::Error) return a;
    if (b.kind == Value::Kind::Error) return b;
    int order = 0;
    const bool text_a = a.kind == Value::Kind::Text, text_b = b.kind == Value::Kind::Text;
    if (text_a || text_b) {
      // An empty cell's text is empty, so it equals "" here. Texts are compared in capitals, which
      // makes "Ab" equal "AB"; EXACT is the function that tells them apart.
      if ((text_a || a.kind == Value::Kind::Empty) && (text_b || b.kind == Value::Kind::Empty)) {
        const std::string l = upper(a.text), r = upper(b.text);
        order = l < r ? -1 : l > r ? 1 : 0;
      } else {
        // Comparison does not convert a text to a number as arithmetic does: "5"=5 is false,
        // although "5"+0 gives 5.
        order = text_a ? 1 : -1;  // a number sorts before any text
      }
    } else {
      // Errors and texts have been dealt with above, so arithmetic returns a value for both sides.
      const Decimal l = *arithmetic(a), r = *arithmetic(b);
      order = l < r ? -1 : l > r ? 1 : 0;
    }
    if (op == "=") return Value::of_bool(order == 0);
    if (op == "<>") return Value::of_bool(order != 0);
    if (op == "<") return Value::of_bool(order < 0);
    if (op == ">") return Value::of_bool(order > 0);
    if (op == "<=") return Value::of_bool(order <= 0);
    return Value::of_bool(order >= 0);
  }

  static std::string as_text(const Value& v) {
    switch (v.kind) {
      // Normalised first, so that trailing zeros left by the arithmetic do not show up in joined
      // text.
      case Value::Kind::Number: return v.number.normalize().to_string();
      case Value::Kind::Bool: return v.flag ? "TRUE" : "FALSE";
      default: return v.text;
    }
  }

  // The loosest level, and so the entry for a whole formula, a bracket and each argument.
  Grid comparison() {
    Grid left = concatenation();
    for (;;) {
      std::string op;
      // The two-character signs come first: if "<" were tried before "<=", A1<=5 would leave "=5"
      // to be read as an operand, which fails.
      for (const char* o : {"<>", "<=", ">=", "=", "<", ">"}) {
        if (take(o)) {
          op = o;
          break;
        }
      }
      if (op.empty()) return left;
      const Grid right = concatenation();
      left = each(left, right, [&](const Value& a, const Value& b) { return compare(a, b, op); });
    }
  }

  // Binds looser than + and -, so "a"&1+2 gives "a3".
  Grid concatenation() {
    Grid left = additive();
    while (take("&")) {
      const Grid right = additive();
      left = each(left, right, [](const Value& a, const Value& b) {
        if (a.kind == Value::Kind::Error) return a;
        if (b.kind == Value::Kind::Error) return b;
        return Value::of_text(as_text(a) + as_text(b));
      });
    }
    return left;
  }

  // The loop works from left to right, so 10-4-3 is 6-3 = 3; recursing on the right side would
  // give 9.
  Grid additive() {
    Grid left = multiplicative();
    for (;;) {
      char op = 0;
      if (take("+"))
        op = '+';
      else if (take("-"))
        op = '-';
      else
        return left;
      const Grid right = multiplicative();
      left = each(left, right, [op](const Value& a, const Value& b) { return arith(a, b, op); });
    }
  }

  // Works from left to right as well: 12/3*2 is 8. Each operand comes from unary, which lets 2*-3
  // be read.
  Grid multiplicative() {
    Grid left = unary();
    for (;;) {
      char op = 0;
      if (take("*"))
        op = '*';
      else if (take("/"))
        op = '/';
      else
        return left;
      const Grid right = unary();
      left = each(left, right, [op](const Value& a, const Value& b) { return arith(a, b, op); });
    }
  }

  Grid unary() {
    if (take("-")) {
      const Grid g = unary();
      // A minus is taken as 0 - x for each cell, so errors and texts follow the rules of arith.
      // Two of them turn a boolean into a number: --TRUE is 0 - (0 - 1) = 1.
      return each(Grid::scalar(Value::of(Decimal())), g,
                  [](const Value& a, const Value& b) { return arith(a, b, '-'); });
    }
    if (take("+")) return unary();
    return primary();
  }

  Grid primary() {
    skip();
    if (i_ >= s_.size()) throw std::runtime_error("unexpected end");
    const char c = s_[i_];
    if (c == '(') {
      ++i_;
      Grid g = comparison();
      expect(')');
      return g;
    }
    if (c == '"') return Grid::scalar(Value::of_text(quoted('"')));
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Grid::scalar(Value::of(number()));
    if (c == '\'') {
      const std::string sheet = quoted('\'');
      expect('!');
      return reference(sheet);
    }
    if (c == '$') return reference(sheet_);
    // The word may be a function, a sheet, a boolean or a cell; only the character after it
    // decides between them. Points and underscores are let in for names such as those starting
    // with _xlfn.
    const size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == '.')) ++i_;
    const std::string word = s_.substr(start, i_ - start);
    if (i_ < s_.size() && s_[i_] == '(') {
      ++i_;
      return function(upper(word));
    }
    if (i_ < s_.size() && s_[i_] == '!') {
      ++i_;
      return reference(word);
    }
    if (upper(word) == "TRUE") return Grid::scalar(Value::of_bool(true));
    if (upper(word) == "FALSE") return Grid::scalar(Value::of_bool(false));
    // Goes back to the start, because the scan above stops at a $: of B$2 it has read only B, and
    // one_cell has to see all of it.
    i_ = start;
    return reference(sheet_);
  }

  // Has to be called with the cursor on the opening quote, and leaves it just after the closing
  // one.
  std::string quoted(char q) {
    ++i_;
    std::string out;
    while (i_ < s_.size()) {
      if (s_[i_] == q) {
        // A doubled quote stands for one quote inside the text, so "a""b" reads as a"b; a lone one
        // ends it.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
          out += q;
          i_ += 2;
          continue;
        }
        ++i_;
        return out;
      }
      out += s_[i_++];
    }
    throw std::runtime_error("unclosed quote");
  }

  Decimal number() {
    const size_t start = i_;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
    // The sign after an E belongs to the number; left unread, the + of 1E+3 would be taken for an
    // addition.
    if (i_ < s_.size() && (s_[i_] == 'E' || s_[i_] == 'e')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    const auto d = parse_decimal(s_.substr(start, i_ - start));
    if (!d) throw std::runtime_error("not a number: " + s_.substr(start, i_ - start));
    return *d;
  }

  std::pair<uint32_t, uint32_t> one_cell() {
    skip();
    std::string ref;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '$')) {
      // A $ matters only when a formula is copied, so $B$2 is read as B2.
      if (s_[i_] != '$') ref += s_[i_];
      ++i_;
    }
    const auto at = cell_position(ref);
    if (!at) throw std::runtime_error("not a cell: " + ref);
    return *at;
  }

  Grid reference(const std::string& sheet) {
    if (std::find(x_.sheet_names().begin(), x_.sheet_names().end(), sheet) == x_.sheet_names().end())
      throw std::runtime_error("#REF! (no sheet " + sheet + ")");
    const auto from = one_cell();
    auto to = from;
    if (i_ < s_.size() && s_[i_] == ':') {
      ++i_;
      to = one_cell();
    }
    // The first cell has to be the top left corner and the second the bottom right. A1:B3 runs
    // from (0,0) to (2,1), which makes 3 rows and 2 columns, filled in the order A1, B1, A2, B2,
    // A3, B3.
    Grid g{to.first - from.first + 1, to.second - from.second + 1, {}};
    for (uint32_t r = from.first; r <= to.first; ++r)
      for (uint32_t c = from.second; c <= to.second; ++c) g.cells.push_back(stored_value(x_, sheet, cell_name(r, c)));
    return g;
  }

  // Starts after the opening bracket and takes the closing one. An argument left blank between
  // commas is not accepted, as primary finds no cell there.
  std::vector<Grid> arguments() {
    std::vector<Grid> args;
    if (take(")")) return args;
    do {
      args.push_back(comparison());
    } while (take(","));
    expect(')');
    return args;
  }

  static Value first_error(const std::vector<Grid>& args) {
    for (const Grid& g : args)
      for (const Value& v : g.cells)
        if (v.kind == Value::Kind::Error) return v;
    return {};
  }

  static const Value& scalar_of(const Grid& g) {
    // A range is never narrowed to one of its cells; where one value is wanted it makes the whole
    // formula an error.
    if (!g.is_scalar()) throw std::runtime_error("#VALUE! (a range where one value is wanted)");
    return g.first();
  }

  static std::optional<Decimal> number_arg(const Grid& g) { return arithmetic(scalar_of(g)); }

  // The numbers of the arguments, as SUM, MIN and MAX read them: a range's
  // texts, booleans and empty cells are passed over.
  static std::vector<Decimal> numbers_in(const std::vector<Grid>& args) {
    std::vector<Decimal> out;
    for (const Grid& g : args) {
      for (const Value& v : g.cells) {
        if (v.kind == Value::Kind::Number) out.push_back(v.number);
        // A boolean counts only when it is an argument by itself: SUM(TRUE,2) gives 3, while a
        // TRUE within a longer range adds nothing.
        if (g.is_scalar() && v.kind == Value::Kind::Bool) out.push_back(Decimal(v.flag ? 1 : 0));
      }
    }
    return out;
  }

  // What SUMIF's criterion matches: a number, or a text with an optional comparison sign.
  static bool matches(const Value& cell, const Value& criterion) {
    if (criterion.kind != Value::Kind::Text)
      return compare(cell, criterion, "=").flag && cell.kind != Value::Kind::Empty;
    std::string text = criterion.text, op = "=";
    // Longer signs are again tried first, so ">=5" splits into ">=" and "5" and not into ">" and
    // "=5". Without a sign the test is for equality.
    for (const char* o : {"<>", "<=", ">=", "=", "<", ">"}) {
      if (text.rfind(o, 0) == 0) {
        op = o;
        text = text.substr(std::string(o).size());
        break;
      }
    }
    const auto n = number_of_text(text);
    const Value wanted = n ? Value::of(*n) : Value::of_text(text);
    // Against a numeric criterion, a cell that holds no number can only be different: "<>5"
    // matches texts and blanks, while "=5" and ">5" pass over them.
    if (n && cell.kind != Value::Kind::Number) return op == "<>";
    return compare(cell, wanted, op).flag;
  }

  Grid function(std::string name) {
    // Workbooks store newer functions with this prefix. It is in capitals here because primary has
    // already raised the name.
    if (name.rfind("_XLFN.", 0) == 0) name = name.substr(6);
    // Arguments are computed before the function is looked at, so both branches of an IF are read.
    // An error value in the branch not taken is dropped, but one that is thrown, such as an
    // unknown function, still fails the formula.
    const std::vector<Grid> args = arguments();
    const auto one = [](Value v) { return Grid::scalar(std::move(v)); };
    // Handled before the general error check below, because an error in the branch not taken must
    // not count: with B1 at 0, IF(B1=0,0,A1/B1) gives 0 although its third argument is #DIV/0!.
    if (name == "IF") {
      if (args.size() < 2 || args.size() > 3) throw std::runtime_error("IF takes 2 or 3 arguments");
      const Value& c = scalar_of(args[0]);
      if (c.kind == Value::Kind::Error) return one(c);
      const auto truth = arithmetic(c);
      if (!truth) return one(Value::error("#VALUE!"));
      if (!truth->is_zero()) return args[1];
      return args.size() == 3 ? args[2] : one(Value::of_bool(false));
    }
    if (name == "EXACT") {
      if (args.size() != 2) throw std::runtime_error("EXACT takes 2 arguments");
      // Compares the texts with their case kept, cell by cell, so a range gives a grid of
      // booleans. A number is compared by its text, which makes EXACT(5,"5") true.
      return each(args[0], args[1], [](const Value& a, const Value& b) {
        if (a.kind == Value::Kind::Error) return a;
        if (b.kind == Value::Kind::Error) return b;
        return Value::of_bool(as_text(a) == as_text(b));
      });
    }
    if (name == "HYPERLINK") {
      if (args.empty() || args.size() > 2) throw std::runtime_error("HYPERLINK takes 1 or 2 arguments");
      // The cell shows the last argument: the caption if there is one, else the link itself.
      return one(scalar_of(args.back()));
    }
    // For the functions from here on, an error anywhere in the arguments is the result.
    if (const Value e = first_error(args); e.kind == Value::Kind::Error) return one(e);
    if (name == "ROUND") {
      if (args.size() != 2) throw std::runtime_error("ROUND takes 2 arguments");
      const auto x = number_arg(args[0]), places = number_arg(args[1]);
      if (!x || !places) return one(Value::error("#VALUE!"));
      // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. In exact decimals 1.005 is a
      // true half and rounds to 1.01 at two places. The cast drops any fraction of the number of
      // places.
      return one(Value::of(x->round_half_away(static_cast<int>(places->to_double()))));
    }
    if (name == "SUM") {
      Decimal sum;
      for (const Decimal& d : numbers_in(args)) sum += d;
      return one(Value::of(sum));
    }
    if (name == "MIN" || name == "MAX") {
      const std::vector<Decimal> n = numbers_in(args);
      // With no numbers the answer is 0; this also keeps min_element and max_element from yielding
      // an end iterator that is then read.
      if (n.empty()) return one(Value::of(Decimal()));
      return one(
          Value::of(name == "MIN" ? *std::min_element(n.begin(), n.end()) : *std::max_element(n.begin(), n.end())));
    }
    if (name == "SUMPRODUCT") {
      if (args.empty()) throw std::runtime_error("SUMPRODUCT takes arguments");
      for (const Grid& g : args)
        if (g.cells.size() != args[0].cells.size()) return one(Value::error("#VALUE!"));
      Decimal sum;
      for (size_t n = 0; n < args[0].cells.size(); ++n) {
        // Only numbers take part: a text or a boolean counts as 0 here.
        Decimal product(1);
        for (const Grid& g : args) {
          // A condition therefore has to pass through arithmetic to count: (A1:A2="x")*B1:B2 works
          // because arith turns booleans into 1 and 0, whereas the bare condition as an argument
          // of its own makes each product 0.
          const Value& v = g.cells[n];
          product = product * (v.kind == Value::Kind::Number ? v.number : Decimal());
        }
        sum += product;
      }
      return one(Value::of(sum));
    }
    if (name == "SUMIF") {
      if (args.size() < 2 || args.size() > 3) throw std::runtime_error("SUMIF takes 2 or 3 arguments");
      const Grid& range = args[0];
      // With two arguments the tested range is also the one summed. Cells are paired by position,
      // hence the size check that follows.
      const Grid& sums = args.size() == 3 ? args[2] : args[0];
      if (sums.cells.size() != range.cells.size()) return one(Value::error("#VALUE!"));
      const Value& criterion = scalar_of(args[1]);
      Decimal sum;
      for (size_t n = 0; n < range.cells.size(); ++n)
        if (matches(range.cells[n], criterion) && sums.cells[n].kind == Value::Kind::Number)
          sum += sums.cells[n].number;
      return one(Value::of(sum));
    }
    // A function not known here shows up as a mismatch, so a formula that was not checked cannot
    // pass for one that agrees.
    throw std::runtime_error("unknown function " + name);
  }

  const XlsxPackage& x_;
  const std::string sheet_;
  const std::string s_;
  // The one cursor all parsing methods share; each leaves it just after what it has read. It is
  // not set back, so an Evaluator serves for one run().
  size_t i_ = 0;
};

inline bool same_figure(const Value& computed, const Value& cached) {
  if (computed.kind == Value::Kind::Number && cached.kind == Value::Kind::Number) {
    // The file holds a binary double: its 16 or so digits are all a spreadsheet keeps either.
    const double a = computed.number.to_double(), b = cached.number.to_double();
    // The tolerance is absolute up to 1 and relative above it: a cached 2000000 allows 0.002, so a
    // difference of 0.01 still counts there.
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
  }
  if (computed.kind == Value::Kind::Bool && cached.kind == Value::Kind::Bool) return computed.flag == cached.flag;
  if (computed.kind == Value::Kind::Text && cached.kind == Value::Kind::Text) return computed.text == cached.text;
  // Different kinds do not match, nor do two empties or two errors, even of the same name.
  return false;
}

inline std::string shown(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Empty: return "(empty)";
    case Value::Kind::Number: return v.number.normalize().to_string();
    case Value::Kind::Bool: return v.flag ? "TRUE" : "FALSE";
    // The quotes tell the text "5" from the number 5 in a report line.
    case Value::Kind::Text: return '"' + v.text + '"';
    case Value::Kind::Error: return v.text;
  }
  return {};
}

}  // namespace formula_detail

// One line per formula cell whose formula does not give what the cell
// caches ("Sheet!J5: ROUND(H5*E5,2) gives 631.13 but caches 482.63"); none
// when the workbook recalculates to its own figures.
inline std::vector<std::string> recalculation_mismatches(const XlsxPackage& x) {
  using namespace formula_detail;
  std::vector<std::string> out;
  for (const std::string& sheet : x.sheet_names()) {
    for (const auto& [ref, cell] : x.cells(sheet)) {
      if (cell.formula.empty()) continue;
      // A fresh Evaluator for each cell, given that cell's sheet so that references without a
      // sheet name resolve there.
      const Value computed = Evaluator(x, sheet, cell.formula).run();
      const Value cached = stored_value(x, sheet, ref);
      if (!same_figure(computed, cached))
        out.push_back(sheet + "!" + ref + ": " + cell.formula + " gives " + shown(computed) + " but caches " +
                      shown(cached));
    }
  }
  return out;
}

// How many formula cells the workbook holds, so a check can tell that it
// looked at some.
inline size_t formula_cell_count(const XlsxPackage& x) {
  size_t n = 0;
  for (const std::string& sheet : x.sheet_names())
    for (const auto& [ref, cell] : x.cells(sheet)) n += cell.formula.empty() ? 0 : 1;
  return n;
}

}  // namespace corvane::testing
