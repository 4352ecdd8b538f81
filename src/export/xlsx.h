// The helpers every workbook writer shares, so all exports look alike: one
// way to start a workbook, the same eight cell formats, the same sheet-name
// rules, a sheet writer that puts the title in row 1 and the headings in row
// 2 and sizes columns to their content, and one way to read a worksheet's
// rows back as texts. Writers call libxlsxwriter directly for anything else.
//
// Every helper that writes returns libxlsxwriter's own error code unchanged;
// writers turn it into the command error with `workbook_write_error`.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/workbook_reader.h"
#include "util/decimal.h"
#include "util/error.h"
#include "util/result.h"

// Returns the library's error from the enclosing writer at the first failure.
#define LXW_TRY(expr)                                \
  do {                                               \
    lxw_error cvz_lxw_e = (expr);                    \
    if (cvz_lxw_e != LXW_NO_ERROR) return cvz_lxw_e; \
  } while (0)

namespace corvane {

// A workbook being written. Nothing reaches the disk until `save`; a
// workbook dropped unsaved leaves no file behind.
class XlsxWorkbook {
 public:
  XlsxWorkbook() = default;
  XlsxWorkbook(XlsxWorkbook&& o) noexcept : wb_(o.wb_) { o.wb_ = nullptr; }
  XlsxWorkbook& operator=(XlsxWorkbook&& o) noexcept;
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;
  ~XlsxWorkbook();

  lxw_workbook* get() const { return wb_; }
  explicit operator bool() const { return wb_ != nullptr; }

  // Writes the file to the path given to `new_workbook` and releases the
  // workbook, whatever the outcome. Numbers are written with a "." whatever
  // the process locale.
  lxw_error save();

 private:
  friend XlsxWorkbook new_workbook(const std::filesystem::path& path);
  explicit XlsxWorkbook(lxw_workbook* wb) : wb_(wb) {}
  lxw_workbook* wb_ = nullptr;
};

// Author and company "Corvane"; every other property left empty. Empty (false)
// only when the library cannot allocate the workbook.
XlsxWorkbook new_workbook(const std::filesystem::path& path);

struct WorkbookFormats {
  lxw_format* title_format = nullptr;
  lxw_format* heading_format = nullptr;
  lxw_format* text_format = nullptr;
  lxw_format* money_format = nullptr;
  lxw_format* money_bold_format = nullptr;
  lxw_format* number_format = nullptr;
  lxw_format* pct_format = nullptr;
  lxw_format* date_format = nullptr;
};

// A new format on the shared base (Arial 10), for writers' own formats.
lxw_format* new_base_format(XlsxWorkbook& wb);
WorkbookFormats build_workbook_formats(XlsxWorkbook& wb);

// A valid worksheet name from `text`, not yet in `used` (added to it). Names
// are compared ignoring letter case, since the workbook format does.
std::string unique_sheet_name(std::string_view text, std::set<std::string>& used);
// Adds a worksheet under `name`; nullptr with `error` set when refused.
lxw_worksheet* add_worksheet(XlsxWorkbook& wb, const std::string& name, lxw_error& error);

struct SheetWriter {
  std::vector<double> widths;  // character units, per column, starting at 8
  lxw_worksheet* worksheet = nullptr;
  const WorkbookFormats* formats = nullptr;
};

// Title in A1, headings in row 2, frozen panes, print titles, landscape,
// one page wide. Fills `out` and returns the first write's error.
lxw_error begin_sheet(lxw_worksheet* worksheet, const WorkbookFormats& formats, std::string_view title,
                      const std::vector<std::string>& headings, SheetWriter& out);
lxw_error write_text_cell(SheetWriter& sheet, uint32_t row, uint16_t col, std::string_view text);
lxw_error write_number_cell(SheetWriter& sheet, uint32_t row, uint16_t col, const Decimal& value, lxw_format* format);
// Newer functions in `formula` (STDEV.S, XLOOKUP …) get the prefix the file
// stores them with, unless the formula already holds one.
lxw_error write_formula_cell(SheetWriter& sheet, uint32_t row, uint16_t col, std::string_view formula,
                             const Decimal& cached, lxw_format* format);
// Sets every tracked column's width, capped at 70; stops at the first error.
lxw_error apply_column_widths(SheetWriter sheet);

// A hyperlink cell showing `shown` (or the target when `shown` is empty). A
// target beyond the format's limits (2079 characters, 65530 links a sheet)
// is written as plain text instead, so the export still succeeds. Does not
// change tracked widths.
lxw_error write_link_cell(lxw_worksheet* worksheet, uint32_t row, uint16_t col, std::string_view target,
                          std::string_view shown, lxw_format* format);

// A1 reference without dollar signs: (0, 26) is AA1.
std::string cell_ref(uint32_t row, uint16_t col);
// 1.1 × the longest line's length in characters + 2.
double longest_line_chars(std::string_view text);
// Removes code points below 32 except line feed, and 127 to 159, and escapes
// a literal "_xHHHH_" so that readers do not take it for a character. A text
// longer than a cell holds (32,767 UTF-16 units) is cut to fit, between whole
// characters, and ends with "…".
std::string clean_cell_text(std::string_view text);
// Writes a workbook at `path` through `replace_file` (util/replace_file.h):
// the same refused targets, and a failure leaves the user's file as it was.
// `fill` lays it out; the saved package is checked complete before it
// replaces anything. Errors read "Could not write the workbook: …", but for
// the refusal of the open workspace's files (kOpenWorkspaceRefusal).
Status write_workbook_replacing(const std::filesystem::path& path, const std::function<lxw_error(XlsxWorkbook&)>& fill);
// "Could not write the workbook: {library's text}", kind database.
CommandError workbook_write_error(lxw_error error);

// A cell as the imports read it: numbers plainly (to 4 places, ties to even),
// text trimmed, errors and flags by error_or_flag_text, anything else empty.
std::string cell_text_of(const CellValue& v);
// The next row of a range as texts by cell_text_of; nothing when no row is
// left.
std::optional<std::vector<std::string>> next_row_texts(RowCursor& rows);

}  // namespace corvane
