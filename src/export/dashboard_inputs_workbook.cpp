/*
 * Writes a sheet for each entry of input_types(), then a sheet of instructions. Headings and
 * values both follow the order of a type's fields, and that shared index keeps each value under
 * its own label. Types without stored rows still get their sheet, so an empty view yields a
 * template through the same path as an export.
 */
#include "export/dashboard_inputs_workbook.h"

#include <array>
#include <string>
#include <vector>

#include "export/xlsx.h"
#include "util/numbers.h"

namespace corvane {
namespace {

constexpr double kLongWidth = 40;
constexpr double kFieldWidth = 16;
constexpr double kHowToWidth = 120;

// The index is the row on the sheet, and the empty string leaves a blank row. Neighbouring
// literals without a comma between them join into one entry, so a lost comma would merge two rows
// without a compile error.
constexpr std::array<std::string_view, 7> kHowToFill = {
    "How to fill",
    "",
    "Keep the sheet names and the header row. Columns can be in any order; headers are matched by their label.",
    "Dates: Excel dates, yyyy-mm-dd or dd/mm/yyyy.",
    "Likelihood % of anticipated variations: 60, 60% or 0.6 all mean 60 %.",
    "Lists \u2014 Likelihood / Severity: High, Medium, Low. EW status: Open, Mitigated, Closed. AV status: "
    "Anticipated, Notified, To be submitted, Submitted as VO. Concern status: Open, In progress, Resolved. Remark "
    "category: Executive, Commercial, Programme, Payment, Quality & safety, Other.",
    "Uploading again updates rows instead of duplicating them: early warnings and anticipated variations match on "
    "Ref. (or Title when there is no Ref.), areas of concern on Area, remarks on Date + Remark, other information on "
    "Date + Subject.",
};

bool is_number_kind(Kind kind) { return kind == Kind::Money || kind == Kind::Pct || kind == Kind::Int; }

// Data cells carry no format: an upload reads them back as plain values.
lxw_error write_value_cell(lxw_worksheet* ws, uint32_t row, uint16_t col, Kind kind, const std::string& text) {
  // An empty value writes no cell at all.
  if (text.empty()) return LXW_NO_ERROR;
  if (is_number_kind(kind)) {
    if (auto number = parse_decimal(text)) return worksheet_write_number(ws, row, col, number->to_double(), nullptr);
  }
  // Text in a number field that does not parse, such as "tbc", lands here and is kept as typed.
  return worksheet_write_string(ws, row, col, clean_cell_text(text).c_str(), nullptr);
}

lxw_error write_type_sheet(XlsxWorkbook& wb, const WorkbookFormats& formats, const InputType& type,
                           const std::vector<InputRow>& rows) {
  lxw_error e = LXW_NO_ERROR;
  // The label is used as it stands, not through unique_sheet_name, so the types' labels must
  // differ from one another.
  lxw_worksheet* ws = add_worksheet(wb, std::string(type.label), e);
  if (!ws) return e;
  for (size_t n = 0; n < type.fields.size(); ++n) {
    const InputField& f = type.fields[n];
    const auto col = static_cast<uint16_t>(n);
    LXW_TRY(worksheet_write_string(ws, 0, col, std::string(f.label).c_str(), formats.heading_format));
    LXW_TRY(worksheet_set_column(ws, col, col, f.kind == Kind::Long ? kLongWidth : kFieldWidth, nullptr));
  }
  // Lets the lookup below yield a reference in both cases, so no value is copied. A field without
  // a stored value is treated as an empty one.
  static const std::string empty;
  uint32_t r = 1;
  for (const InputRow& row : rows) {
    for (size_t n = 0; n < type.fields.size(); ++n) {
      const InputField& f = type.fields[n];
      auto it = row.values.find(std::string(f.key));
      LXW_TRY(write_value_cell(ws, r, static_cast<uint16_t>(n), f.kind, it == row.values.end() ? empty : it->second));
    }
    ++r;
  }
  return LXW_NO_ERROR;
}

lxw_error write_how_to_fill(XlsxWorkbook& wb) {
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "How to fill", e);
  if (!ws) return e;
  for (size_t i = 0; i < kHowToFill.size(); ++i) {
    if (kHowToFill[i].empty()) continue;
    LXW_TRY(worksheet_write_string(ws, static_cast<uint32_t>(i), 0, std::string(kHowToFill[i]).c_str(), nullptr));
  }
  return worksheet_set_column(ws, 0, 0, kHowToWidth, nullptr);
}

lxw_error fill_inputs_workbook(XlsxWorkbook& wb, const InputsView& view) {
  const WorkbookFormats formats = build_workbook_formats(wb);
  static const std::vector<InputRow> no_rows;
  for (const InputType& type : input_types()) {
    // A type with no entry in the view falls back to `no_rows`, which leaves just its heading row.
    auto rows = view.rows.find(std::string(type.key));
    LXW_TRY(write_type_sheet(wb, formats, type, rows == view.rows.end() ? no_rows : rows->second));
  }
  return write_how_to_fill(wb);
}

}  // namespace

Status write_dashboard_inputs_workbook(const InputsView& view, const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) { return fill_inputs_workbook(wb, view); });
}

}  // namespace corvane
