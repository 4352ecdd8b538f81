// The formula renderer of the binary formats. A parsed formula is a stack
// program in reverse Polish order: operands push their text, operators and
// calls pop theirs. Only the tokens a bill's formulas use are rendered; any
// other gives no text, and the imports then read the stored result alone.
#include "import/formula_tokens.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "import/le_bytes.h"
#include "import/workbook_backends.h"
#include "util/text.h"

namespace corvane {
namespace {

// The functions a bill's formulas use, by their index in the function table
// both formats share; `args` is the count a fixed-argument call takes (-1:
// any count). A formula calling another gives no text.
struct FormulaFunction {
  uint16_t index;
  int8_t args;
  const char* name;
};
constexpr FormulaFunction kFormulaFunctions[] = {
    {0, -1, "COUNT"},         {1, -1, "IF"},       {2, 1, "ISNA"},        {3, 1, "ISERROR"},
    {4, -1, "SUM"},           {5, -1, "AVERAGE"},  {6, -1, "MIN"},        {7, -1, "MAX"},
    {8, -1, "ROW"},           {9, -1, "COLUMN"},   {10, 0, "NA"},         {24, 1, "ABS"},
    {25, 1, "INT"},           {27, 2, "ROUND"},    {29, -1, "INDEX"},     {31, 3, "MID"},
    {32, 1, "LEN"},           {33, 1, "VALUE"},    {36, -1, "AND"},       {37, -1, "OR"},
    {38, 1, "NOT"},           {39, 2, "MOD"},      {48, 2, "TEXT"},       {65, 3, "DATE"},
    {74, 0, "NOW"},           {100, -1, "CHOOSE"}, {101, -1, "HLOOKUP"},  {102, -1, "VLOOKUP"},
    {115, -1, "LEFT"},        {116, -1, "RIGHT"},  {118, 1, "TRIM"},      {169, -1, "COUNTA"},
    {183, -1, "PRODUCT"},     {212, 2, "ROUNDUP"}, {213, 2, "ROUNDDOWN"}, {221, 0, "TODAY"},
    {336, -1, "CONCATENATE"}, {345, -1, "SUMIF"},  {346, 2, "COUNTIF"},   {359, -1, "HYPERLINK"},
    {480, 2, "IFERROR"},
};

const FormulaFunction* formula_function(uint16_t index) {
  for (const FormulaFunction& f : kFormulaFunctions) {
    if (f.index == index) return &f;
  }
  return nullptr;
}

// Both formats keep a reference's relative flags in the top bits of its
// column word: the column's in bit 14, the row's in bit 15.
std::string token_cell_ref(uint32_t row, uint16_t col_and_flags) {
  const bool col_relative = col_and_flags & 0x4000;
  const bool row_relative = col_and_flags & 0x8000;
  std::string ref = cell_reference({0, col_and_flags & 0x3FFFu});
  ref.resize(ref.size() - 1);  // the letters alone
  return (col_relative ? "" : "$") + ref + (row_relative ? "" : "$") + std::to_string(uint64_t{row} + 1);
}

const char* token_error_text(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> parsed_formula_text(std::string_view tokens, FormulaTokens format,
                                               const std::vector<std::string>* extern_sheets) {
  constexpr size_t kMaxStack = 1024;
  constexpr size_t kMaxText = 8192;
  static const char* const kBinaryOps[] = {
      "+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
  const bool biff8 = format == FormulaTokens::Biff8;
  LeBytes f(tokens);
  // BIFF8 rows take two bytes, BIFF12 rows four.
  auto row = [&](uint32_t& r) {
    uint16_t short_row;
    if (!biff8) return f.u32(r);
    if (!f.u16(short_row)) return false;
    r = short_row;
    return true;
  };
  std::vector<std::string> stack;
  // A reference to another sheet of this workbook, by its entry in the
  // workbook's list of references.
  auto sheet_prefix = [&](uint16_t ixti, std::string& out) {
    if (!extern_sheets || ixti >= extern_sheets->size() || (*extern_sheets)[ixti].empty()) return false;
    out = "'";
    for (char c : (*extern_sheets)[ixti]) {
      if (c == '\'') out += '\'';
      out += c;
    }
    out += "'!";
    return true;
  };
  auto pop = [&](std::string& out) {
    if (stack.empty()) return false;
    out = std::move(stack.back());
    stack.pop_back();
    return true;
  };
  while (f.left() > 0) {
    uint8_t ptg;
    f.u8(ptg);
    if (stack.size() > kMaxStack || (!stack.empty() && stack.back().size() > kMaxText)) return std::nullopt;
    if (ptg >= 0x03 && ptg <= 0x11) {
      std::string a, b;
      if (!pop(b) || !pop(a)) return std::nullopt;
      a.append(kBinaryOps[ptg - 0x03]).append(b);
      stack.push_back(std::move(a));
      continue;
    }
    switch (ptg) {
      case 0x12:
      case 0x13: {
        std::string a;
        if (!pop(a)) return std::nullopt;
        stack.push_back((ptg == 0x12 ? "+" : "-") + a);
        break;
      }
      case 0x14:
      case 0x15: {
        std::string a;
        if (!pop(a)) return std::nullopt;
        stack.push_back(ptg == 0x14 ? a + "%" : "(" + a + ")");
        break;
      }
      case 0x16: stack.emplace_back(); break;
      case 0x17: {
        // BIFF8: a one-byte count and flags telling one-byte characters from
        // UTF-16 units; BIFF12: a two-byte count of UTF-16 units.
        uint32_t n = 0;
        bool wide = true;
        if (biff8) {
          uint8_t count, flags;
          if (!f.u8(count) || !f.u8(flags)) return std::nullopt;
          n = count, wide = flags & 1;
        } else {
          uint16_t count;
          if (!f.u16(count)) return std::nullopt;
          n = count;
        }
        if (n > f.left() / (wide ? 2 : 1)) return std::nullopt;
        std::string text = "\"";
        for (uint32_t k = 0; k < n; ++k) {
          uint16_t u = 0;
          if (wide) {
            f.u16(u);
          } else {
            uint8_t c = 0;
            f.u8(c);
            u = c;
          }
          if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;  // pairs are rare here; the link text is what matters
          if (u == '"') text += '"';
          append_utf8(text, u);
        }
        stack.push_back(text + "\"");
        break;
      }
      case 0x19: {
        uint8_t kind;
        uint16_t data;
        if (!f.u8(kind) || !f.u16(data)) return std::nullopt;
        if (kind & 0x04) {
          if (!f.skip((size_t{data} + 1) * 2)) return std::nullopt;  // the jump table of CHOOSE
        } else if (kind & 0x10) {
          std::string a;
          if (!pop(a)) return std::nullopt;
          stack.push_back("SUM(" + a + ")");
        }
        break;
      }
      case 0x1C: {
        uint8_t code;
        const char* text = nullptr;
        if (!f.u8(code) || !(text = token_error_text(code))) return std::nullopt;
        stack.emplace_back(text);
        break;
      }
      case 0x1D: {
        uint8_t v;
        if (!f.u8(v)) return std::nullopt;
        stack.emplace_back(v ? "TRUE" : "FALSE");
        break;
      }
      case 0x1E: {
        uint16_t v;
        if (!f.u16(v)) return std::nullopt;
        stack.push_back(std::to_string(v));
        break;
      }
      case 0x1F: {
        double d;
        if (!f.f64(d) || !std::isfinite(d)) return std::nullopt;
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        stack.emplace_back(buf, r.ptr);
        break;
      }
      case 0x21:
      case 0x41:
      case 0x61:
      case 0x22:
      case 0x42:
      case 0x62: {
        const bool var = (ptg & 0x1F) == 0x02;
        uint8_t count = 0;
        uint16_t index;
        if ((var && !f.u8(count)) || !f.u16(index)) return std::nullopt;
        const FormulaFunction* fn = formula_function(index);
        if (!fn || (!var && fn->args < 0)) return std::nullopt;
        const size_t n = var ? count & 0x7F : static_cast<size_t>(fn->args);
        if (n > stack.size()) return std::nullopt;
        std::string call = std::string(fn->name) + "(";
        for (size_t k = stack.size() - n; k < stack.size(); ++k) call += (k > stack.size() - n ? "," : "") + stack[k];
        stack.resize(stack.size() - n);
        stack.push_back(call + ")");
        break;
      }
      case 0x24:
      case 0x44:
      case 0x64: {
        uint32_t r;
        uint16_t col;
        if (!row(r) || !f.u16(col) || r > kMaxSheetRow || (col & 0x3FFF) > kMaxSheetCol) return std::nullopt;
        stack.push_back(token_cell_ref(r, col));
        break;
      }
      case 0x25:
      case 0x45:
      case 0x65: {
        uint32_t r0, r1;
        uint16_t c0, c1;
        if (!row(r0) || !row(r1) || !f.u16(c0) || !f.u16(c1) || r0 > kMaxSheetRow || r1 > kMaxSheetRow ||
            (c0 & 0x3FFF) > kMaxSheetCol || (c1 & 0x3FFF) > kMaxSheetCol) {
          return std::nullopt;
        }
        stack.push_back(token_cell_ref(r0, c0) + ":" + token_cell_ref(r1, c1));
        break;
      }
      case 0x3A:
      case 0x5A:
      case 0x7A: {
        uint16_t ixti, col;
        uint32_t r;
        std::string sheet;
        if (!f.u16(ixti) || !row(r) || !f.u16(col) || r > kMaxSheetRow || (col & 0x3FFF) > kMaxSheetCol ||
            !sheet_prefix(ixti, sheet)) {
          return std::nullopt;
        }
        stack.push_back(sheet + token_cell_ref(r, col));
        break;
      }
      case 0x3B:
      case 0x5B:
      case 0x7B: {
        uint16_t ixti, c0, c1;
        uint32_t r0, r1;
        std::string sheet;
        if (!f.u16(ixti) || !row(r0) || !row(r1) || !f.u16(c0) || !f.u16(c1) || r0 > kMaxSheetRow ||
            r1 > kMaxSheetRow || (c0 & 0x3FFF) > kMaxSheetCol || (c1 & 0x3FFF) > kMaxSheetCol ||
            !sheet_prefix(ixti, sheet)) {
          return std::nullopt;
        }
        stack.push_back(sheet + token_cell_ref(r0, c0) + ":" + token_cell_ref(r1, c1));
        break;
      }
      case 0x2A:
      case 0x4A:
      case 0x6A:
      case 0x2B:
      case 0x4B:
      case 0x6B: {
        // A reference to deleted cells keeps the size of the reference.
        const bool area = (ptg & 0x1F) == 0x0B;
        if (!f.skip(biff8 ? (area ? 8 : 4) : (area ? 12 : 6))) return std::nullopt;
        stack.emplace_back("#REF!");
        break;
      }
      default: return std::nullopt;
    }
  }
  if (stack.size() != 1) return std::nullopt;
  return std::move(stack.back());
}

}  // namespace corvane
