// Recomputing a formula from the workbook's own cells, to judge the result a
// file stores. Only what is certain is computed: numbers, texts, flags and
// error codes; arithmetic, comparisons and joined texts; references to cells
// and ranges of the same sheet or another; and the functions bills, rate
// sheets and certificates are written with (SUM, SUMIF, SUMPRODUCT, ROUND,
// ROUNDUP, ROUNDDOWN, INT, MOD, ABS, AVERAGE, MIN, MAX, IF, AND, OR, VLOOKUP,
// HLOOKUP, INDEX, MATCH, CONCATENATE, DATE, HYPERLINK, TRUE, FALSE), with the
// spreadsheet programs' rules for empty cells, texts and errors. A leading
// "=", as some writers store a formula, is read as the formula. Any other function, a defined
// name or a reference it cannot place gives no result, never a guess. Both
// the A1 syntax of the OOXML and binary formats and the bracketed
// references of OpenDocument formulas are read. Not for use outside
// src/import.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/workbook_reader.h"

namespace corvane {

// A value as a formula computes it. Empty is a reference to an empty cell
// or a missing argument: 0 to arithmetic, "" to a text.
struct FormulaValue {
  enum class Kind : uint8_t { Empty, Number, Text, Bool, Error };
  Kind kind = Kind::Empty;
  double number = 0;
  bool boolean = false;
  CellError error = CellError::Value;
  std::string text;
};

// Where a formula reads its references. `sheet` is empty for the formula's
// own sheet, else the name the formula gives.
class FormulaCells {
 public:
  virtual ~FormulaCells() = default;
  // False when the cell's value is not known (a formula not recomputed, a
  // sheet that cannot be read), and then nothing is computed.
  virtual bool cell(std::string_view sheet, uint32_t row, uint32_t col, FormulaValue& out) = 0;
  // The cells present in a rectangle, by row then column; false as soon as
  // one is not known, or `each` says to stop.
  virtual bool cells(std::string_view sheet, uint32_t first_row, uint32_t first_col, uint32_t last_row,
                     uint32_t last_col, const std::function<bool(uint32_t, uint32_t, const FormulaValue&)>& each) = 0;
};

// A node's operands: up to three held in place (most nodes have no more),
// the rest on the heap.
class FormulaArgs {
 public:
  FormulaArgs() = default;
  FormulaArgs(std::initializer_list<uint32_t> args) {
    for (uint32_t a : args) push_back(a);
  }
  void push_back(uint32_t a) {
    if (more_.empty() && size_ < kInline) {
      inline_[size_++] = a;
      return;
    }
    if (more_.empty()) more_.assign(inline_, inline_ + size_);
    more_.push_back(a);
    ++size_;
  }
  size_t size() const { return size_; }
  uint32_t operator[](size_t i) const { return begin()[i]; }
  const uint32_t* begin() const { return more_.empty() ? inline_ : more_.data(); }
  const uint32_t* end() const { return begin() + size_; }

 private:
  static constexpr uint32_t kInline = 3;
  uint32_t inline_[kInline] = {};
  uint32_t size_ = 0;
  std::vector<uint32_t> more_;
};

struct FormulaNode {
  enum class Op : uint8_t {
    Number,
    Text,
    Bool,
    Error,
    Missing,
    Ref,
    Range,
    Call,    // a function this file computes
    Opaque,  // a function, name or reference it does not
    Neg,
    Plus,
    Percent,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Concat,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
  };
  Op op = Op::Missing;
  uint8_t function = 0;  // Call
  bool boolean = false;
  CellError error = CellError::Value;
  double number = 0;
  std::string text;  // Text: the text; Ref, Range: the sheet, empty for its own; Opaque: the function's name
  uint32_t row = 0, col = 0, last_row = 0, last_col = 0;
  FormulaArgs args;  // indices of the operands or arguments
};

// The digits of a cell reference's row in a formula's text and the node
// they give (a range's two corners come one after the other).
struct FormulaRowDigits {
  uint32_t begin = 0, end = 0;  // in the text
  uint32_t node = 0;
  uint32_t row = 0;  // zero-based
};

class Formula {
 public:
  // A formula's text, with or without its "=" (an OpenDocument namespace
  // already taken off); nothing for text this reader cannot parse.
  static std::optional<Formula> parse(std::string_view text);
  // The same into this formula, whose room is used again; false (and the
  // formula not to be evaluated) for text this reader cannot parse.
  bool parse_into(std::string_view text);
  // The same, sparing the parse where `text` is the formula parsed last
  // with other rows in its cell references (the formula of the row above,
  // as a column of them is written): only the rows are read again.
  bool parse_like_last(std::string_view text);
  // The formula's value; nothing when it calls what is not computed here
  // or a cell it reads is not known. Dates count from 1904-01-01 when
  // `date1904`, else from 1899-12-30. `frames` counts the evaluation
  // frames open, this formula's and those of the formulas it is read for:
  // past a bound, nothing is computed.
  std::optional<FormulaValue> evaluate(FormulaCells& cells, bool date1904, int& frames) const;
  // Whether the formula's value is a number whatever its cells hold: its
  // last step is arithmetic, a number or a function that gives one.
  bool computes_number() const;

 private:
  std::vector<FormulaNode> nodes_;
  uint32_t root_ = 0;
  std::string text_;  // the text parsed last, when its rows can be read again
  std::vector<FormulaRowDigits> rows_;
  bool reusable_ = false;
};

}  // namespace corvane
