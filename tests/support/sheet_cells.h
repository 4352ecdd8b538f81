// Rows of typed cells that tests write into small workbooks: nothing, text,
// a number, a boolean or a date cell holding a serial day.
#pragma once

#include <xlsxwriter.h>

#include <string>
#include <variant>
#include <vector>

namespace corvane::testing {

struct SheetSerial {
  double day = 0;
};
using SheetCell = std::variant<std::monostate, std::string, double, bool, SheetSerial>;
using SheetRows = std::vector<std::vector<SheetCell>>;

// From A1 down; date cells take the `date` format.
inline void write_sheet_rows(lxw_worksheet* ws, const SheetRows& rows, lxw_format* date) {
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c);
      const SheetCell& cell = rows[r][c];
      if (const auto* s = std::get_if<std::string>(&cell)) {
        worksheet_write_string(ws, row, col, s->c_str(), nullptr);
      } else if (const auto* d = std::get_if<double>(&cell)) {
        worksheet_write_number(ws, row, col, *d, nullptr);
      } else if (const auto* b = std::get_if<bool>(&cell)) {
        worksheet_write_boolean(ws, row, col, *b, nullptr);
      } else if (const auto* serial = std::get_if<SheetSerial>(&cell)) {
        worksheet_write_number(ws, row, col, serial->day, date);
      }
    }
  }
}

}  // namespace corvane::testing
