// Binary workbooks (.xlsb) made in tests: BIFF12 records in the zip package
// .xlsx uses. A sheet's cells are written either as a desktop spreadsheet
// program writes them, every cell record naming its column, or as a web
// spreadsheet library does: a cell right after another of its row comes as
// the short record that leaves the column out, the first cell of a row and
// one after a gap as the full record, a formula always in full. Also the
// record pieces the hand-built tests share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {

namespace xlsb {

// A record's type and length are little-endian base-128 numbers; a type
// takes at most two bytes.
inline std::string varint(uint32_t v, bool is_type) {
  std::string out;
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (v && (!is_type || out.size() < 2));
  return out;
}
inline std::string rec(uint32_t type, const std::string& body) {
  return varint(type, true) + varint(static_cast<uint32_t>(body.size()), false) + body;
}
inline std::string u32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}
inline std::string u16(uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string f64(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  return u32(static_cast<uint32_t>(bits)) + u32(static_cast<uint32_t>(bits >> 32));
}
// A count of UTF-16 units and the units.
inline std::string wide(const std::u16string& s) {
  std::string out = u32(static_cast<uint32_t>(s.size()));
  for (char16_t c : s) out += u16(static_cast<uint16_t>(c));
  return out;
}
// The same from UTF-8 text.
inline std::string wide(const std::string& utf8) {
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra ? b & (0x3F >> extra) : b;
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
    i += 1 + extra;
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return wide(units);
}

}  // namespace xlsb

// A formula cell: its stored result and its parsed tokens (none: no text).
struct XlsbFormula {
  double result = 0;
  std::string tokens = {};
};
// Nothing (no record: a gap in the row), a text, a number, a truth value or
// a formula.
using XlsbValue = std::variant<std::monostate, std::string, double, bool, XlsbFormula>;

struct XlsbSheet {
  std::string name{};
  std::vector<std::vector<XlsbValue>> rows{};  // from cell A1
  uint32_t state = 0;                          // 0 visible, 1 hidden, 2 very hidden
  std::string records_after_cells{};           // raw records (links, …) after the cells
};

enum class XlsbCells { Full, Short };

struct XlsbOptions {
  XlsbCells cells = XlsbCells::Full;
  bool shared_strings = true;  // else each text in its cell record
  // The calculation properties' flags, written when not 0 (1: calculate
  // every formula when the workbook is opened).
  uint16_t calc_flags = 0;
  // Whether the workbook lists its own sheets for references to them: a
  // self-reference and one entry for each sheet, in order.
  bool sheet_references = false;
};

// A reference to a cell of another sheet, by its entry in the list.
inline std::string xlsb_ptg_ref3d(uint16_t sheet, uint32_t row, uint16_t col) {
  using namespace xlsb;
  return std::string(1, '\x3A') + u16(sheet) + u32(row) + u16(static_cast<uint16_t>(col | 0xC000));
}
inline std::string xlsb_ptg_area3d(uint16_t sheet, uint32_t r0, uint16_t c0, uint32_t r1, uint16_t c1) {
  using namespace xlsb;
  return std::string(1, '\x3B') + u16(sheet) + u32(r0) + u32(r1) + u16(static_cast<uint16_t>(c0 | 0xC000)) +
         u16(static_cast<uint16_t>(c1 | 0xC000));
}

inline void write_xlsb(const std::filesystem::path& file, const std::vector<XlsbSheet>& sheets,
                       const XlsbOptions& options = {}) {
  using namespace xlsb;
  std::map<std::string, uint32_t> string_index;
  std::vector<std::string> strings;
  uint32_t string_uses = 0;
  auto sheet_part = [&](const XlsbSheet& sheet) {
    uint32_t last_row = 0, last_col = 0;
    for (uint32_t r = 0; r < sheet.rows.size(); ++r) {
      for (uint32_t c = 0; c < sheet.rows[r].size(); ++c) {
        if (!std::holds_alternative<std::monostate>(sheet.rows[r][c])) {
          last_row = std::max(last_row, r), last_col = std::max(last_col, c);
        }
      }
    }
    std::string out = rec(129, "") + rec(148, u32(0) + u32(last_row) + u32(0) + u32(last_col)) + rec(145, "");
    for (uint32_t r = 0; r < sheet.rows.size(); ++r) {
      out += rec(0, u32(r) + std::string(13, '\0'));
      bool after_cell = false;  // the column before holds a cell record
      for (uint32_t c = 0; c < sheet.rows[r].size(); ++c) {
        const XlsbValue& v = sheet.rows[r][c];
        if (std::holds_alternative<std::monostate>(v)) {
          after_cell = false;
          continue;
        }
        const bool is_short =
            options.cells == XlsbCells::Short && after_cell && !std::holds_alternative<XlsbFormula>(v);
        // The short forms of the cell records 1 to 7 are 12 to 18.
        auto cell = [&](uint32_t type, const std::string& value) {
          out += is_short ? rec(type + 11, u32(0) + value) : rec(type, u32(c) + u32(0) + value);
        };
        if (const auto* text = std::get_if<std::string>(&v)) {
          if (options.shared_strings) {
            auto [it, added] = string_index.emplace(*text, static_cast<uint32_t>(strings.size()));
            if (added) strings.push_back(*text);
            ++string_uses;
            cell(7, u32(it->second));
          } else {
            cell(6, wide(*text));
          }
        } else if (const auto* number = std::get_if<double>(&v)) {
          // Whole numbers that fit take the packed form.
          if (*number == std::floor(*number) && std::fabs(*number) < (1 << 29)) {
            cell(2, u32((static_cast<uint32_t>(static_cast<int32_t>(*number)) << 2) | 2));
          } else {
            cell(5, f64(*number));
          }
        } else if (const auto* truth = std::get_if<bool>(&v)) {
          cell(4, std::string(1, *truth ? '\1' : '\0'));
        } else {
          const auto& formula = std::get<XlsbFormula>(v);
          out += rec(9, u32(c) + u32(0) + f64(formula.result) + u16(0) +
                            u32(static_cast<uint32_t>(formula.tokens.size())) + formula.tokens + u32(0));
        }
        after_cell = true;
      }
    }
    return out + rec(146, "") + sheet.records_after_cells + rec(130, "");
  };

  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string pkg_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  Members members;
  std::string types =
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Override PartName=\"/xl/workbook.bin\" ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled."
      "main\"/><Override PartName=\"/xl/sharedStrings.bin\" ContentType=\"application/vnd.ms-excel.sharedStrings\"/>";
  std::string book = rec(131, "") + rec(153, u32(0)) + rec(143, "");
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"" + pkg_ns + "\">";
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    book += rec(156, u32(sheets[i].state) + u32(static_cast<uint32_t>(i + 1)) + wide("rId" + n) + wide(sheets[i].name));
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel_ns + "/worksheet\" Target=\"worksheets/sheet" + n +
            ".bin\"/>";
    types +=
        "<Override PartName=\"/xl/worksheets/sheet" + n + ".bin\" ContentType=\"application/vnd.ms-excel.worksheet\"/>";
    members.push_back({"xl/worksheets/sheet" + n + ".bin", sheet_part(sheets[i])});
  }
  book += rec(144, "");
  if (options.sheet_references) {
    std::string list = u32(static_cast<uint32_t>(sheets.size()));
    for (uint32_t i = 0; i < sheets.size(); ++i) list += u32(0) + u32(i) + u32(i);
    book += rec(353, "") + rec(357, "") + rec(362, list) + rec(354, "");
  }
  if (options.calc_flags) {
    book += rec(157, u32(191029) + u32(1) + u32(100) + f64(0.001) + u32(1) + u16(options.calc_flags));
  }
  book += rec(132, "");
  std::string sst = rec(159, u32(string_uses) + u32(static_cast<uint32_t>(strings.size())));
  for (const std::string& s : strings) sst += rec(19, std::string(1, '\0') + wide(s));
  sst += rec(160, "");
  rels += "<Relationship Id=\"rIdS\" Type=\"" + rel_ns + "/sharedStrings\" Target=\"sharedStrings.bin\"/>";
  members.push_back({"[Content_Types].xml", types + "</Types>"});
  members.push_back({"_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" + pkg_ns +
                                        "\"><Relationship Id=\"rId1\" Type=\"" + rel_ns +
                                        "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"});
  members.push_back({"xl/workbook.bin", book});
  members.push_back({"xl/_rels/workbook.bin.rels", rels + "</Relationships>"});
  members.push_back({"xl/sharedStrings.bin", sst});
  write_zip(file, members);
}

}  // namespace corvane::testing
