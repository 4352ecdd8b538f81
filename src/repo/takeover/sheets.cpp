// The takeover workbook's sheet table, the reader of one sheet and the row
// helpers. Files come from users: only the shared workbook reader opens them.
#include "repo/takeover/sheets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "domain/dashboard/input_values.h"
#include "import/row_refusal.h"
#include "import/unread_cells.h"
#include "util/decimal.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

constexpr TakeoverColumn kIpcColumns[] = {
    {"IPC no.", "1"},
    {"Cut-off", "2026-01-31"},
    {"Status", "paid"},
    {"Certified on", "2026-02-20"},
    {"IPC ref.", "IPC-01"},
    {"Work done", "1250000"},
    {"Variations", "0"},
    {"Claims", "0"},
    {"Materials on site", "50000"},
    {"Gross", "1300000"},
    {"Retention", "130000"},
    {"Advance recovered", "130000"},
    {"Other deductions", "0"},
    {"Net to date", "1040000"},
    // Of this certificate alone, while every other amount is to date.
    {"VAT (this certificate)", "156000", "VAT"},
};
constexpr TakeoverColumn kPaymentColumns[] = {
    {"IPC no.", "1"},
    {"Payment date", "2026-04-15"},
    {"Amount", "1196000"},
    {"Reference", "TRF-1001"},
};
constexpr TakeoverColumn kVariationColumns[] = {
    {"Ref.", "VO-001"},
    {"Title", "Additional drainage"},
    {"Reason", "Client instruction"},
    {"Date", "2026-02-10"},
    {"Status", "approved"},
    {"Amount", "185000"},
    {"Approved on", "2026-03-01"},
};
constexpr TakeoverColumn kCostColumns[] = {
    {"Date", "2026-01-15"}, {"Category", "labour"}, {"Description", "January site labour"},
    {"Vendor", "In-house"}, {"Document", "PAY-01"}, {"Amount", "84500"},
    {"BOQ item", "1.1"},
};
constexpr TakeoverColumn kPoolColumns[] = {
    {"Name", "Gulf Concrete Works"},
    {"Trade", "Concrete"},
    {"Contact", "T. Qorvin"},
    {"Phone", "+966 11 000 0000"},
    {"Email", ""},
    {"CR no.", ""},
    {"VAT no.", ""},
    {"Rating", "4"},
};

bool ascii_lower_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A map entry of a row: its node, label and text.
constexpr uint64_t kRowEntryBytes = sizeof(TakeoverRow::value_type) + 4 * sizeof(void*) + 16;

// The shortest text that reads back as the same double.
std::string shortest_number_text(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

const std::array<TakeoverSheet, 5> TAKEOVER_SHEETS = {{
    {"IPC valuations", kIpcColumns, "Payment applications"},
    {"Payment register", kPaymentColumns, "Payment log & status"},
    {"Variation register", kVariationColumns, "Variations"},
    {"Cost report", kCostColumns, "Expenses (actual cost)"},
    {"Subcontractor pool", kPoolColumns, "Subcontractors"},
}};

std::string row_text(const TakeoverRow& row, std::string_view label) {
  auto it = row.find(label);
  return it == row.end() ? std::string() : it->second;
}

std::string row_amount_text(const TakeoverRow& row, std::string_view label) {
  const std::string text = row_text(row, label);
  if (trim_ws(text).empty()) return "0";
  return without_commas(text);
}

std::optional<std::string> row_date_text(std::string_view text) {
  if (auto d = parse_sheet_date(text)) return d->to_string();
  return std::nullopt;
}

std::string row_word(std::string_view text) {
  std::string out(trim_ws(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string takeover_cell_text(const CellValue& cell, bool date1904) {
  switch (cell.kind) {
    case CellKind::Int: return std::to_string(cell.integer);
    case CellKind::Float: {
      if (!std::isfinite(cell.number)) return "";
      // Beyond the decimal range the number is kept as written, so the
      // writer refuses it rather than the row reading as blank.
      auto d = Decimal::from_double(cell.number);
      if (!d) return shortest_number_text(cell.number);
      return d->round_half_even(6).normalize().without_negative_zero().to_string();
    }
    case CellKind::Text: return trim_ws_copy(cell.text);
    // The 1904 system counts 1462 days fewer for the same day.
    case CellKind::DateTime: return shortest_number_text(date1904 ? cell.number + 1462 : cell.number);
    case CellKind::DateTimeIso: return cell.text;
    case CellKind::Bool:
    case CellKind::Error: return std::string(error_or_flag_text(cell));
    case CellKind::Empty:
    case CellKind::Duration:
    case CellKind::DurationIso: break;
  }
  return "";
}

Status require_takeover_sheet(const std::filesystem::path& path) {
  auto opened = WorkbookReader::open(path);
  if (!opened) return CommandError::invalid("Cannot read the workbook: " + command_error_message(opened.error()));
  for (const std::string& name : opened->sheet_names()) {
    for (const TakeoverSheet& sheet : TAKEOVER_SHEETS) {
      if (ascii_lower_equal(trim_ws(name), sheet.name)) return {};
    }
  }
  std::string names;
  for (size_t i = 0; i < TAKEOVER_SHEETS.size(); ++i) {
    names += i == 0 ? "" : i + 1 == TAKEOVER_SHEETS.size() ? " and " : ", ";
    names += "\"" + std::string(TAKEOVER_SHEETS[i].name) + "\"";
  }
  return CommandError::invalid("The workbook has none of the template's sheets (" + names +
                               "), so nothing can be taken over. Name the sheets as the template does, or fill in "
                               "the template, and import it again.");
}

Result<TakeoverRows> read_takeover_sheet(const std::filesystem::path& path, const TakeoverSheet& sheet,
                                         std::vector<ImportFinding>* findings, ImportBudget* budget) {
  auto opened = WorkbookReader::open(path, budget);
  if (!opened) return CommandError::invalid("Cannot read the workbook: " + command_error_message(opened.error()));
  WorkbookReader& book = *opened;
  ImportBudget& spent = book.budget();
  const std::vector<std::string>& names = book.sheet_names();
  size_t index = 0;
  while (index < names.size() && !ascii_lower_equal(trim_ws(names[index]), sheet.name)) ++index;
  if (index == names.size()) return TakeoverRows{};
  auto finding = [&](ImportFinding f) {
    if (!findings) return true;
    findings->push_back(std::move(f));
    return spent.add_bytes(preview_bytes(findings->back()));
  };
  // Read all the same, as its name asks; the user is told, since a hidden
  // sheet is often a superseded copy.
  if (book.sheet_hidden(index) &&
      !finding({FindingSeverity::Warn, names[index], "The sheet is hidden in the workbook; its rows were read.",
                "If it is not the sheet to take over, delete it or rename it and import again."}))
    return spent.refusal();
  auto data = book.read_sheet(index);
  if (!data) return CommandError::invalid(command_error_message(data.error()));
  const CellRange& range = data->values;
  const bool date1904 = book.date1904();
  const std::vector<CellPosition>& uncached = data->uncached_formulas;  // by row, then column

  // Header positions left to right, so a label bound twice takes the
  // rightmost cell's text.
  std::vector<std::pair<uint32_t, std::string_view>> bound;
  std::vector<bool> is_bound_col;  // by sheet column
  const uint32_t header_row = range.empty() ? 0 : range.first_row();
  if (!range.empty()) {
    for (const auto* c = range.row_begin(0); c != range.row_end(0); ++c) {
      const std::string text = takeover_cell_text(c->value, date1904);
      const std::string_view header = trim_ws(text);
      for (const TakeoverColumn& column : sheet.columns) {
        if (ascii_lower_equal(header, column.label) ||
            (!column.also.empty() && ascii_lower_equal(header, column.also))) {
          bound.emplace_back(c->col - range.first_col(), column.label);
          if (is_bound_col.size() <= c->col) is_bound_col.resize(size_t{c->col} + 1, false);
          is_bound_col[c->col] = true;
        }
      }
    }
  }
  auto in_bound_col = [&](uint32_t col) { return col < is_bound_col.size() && is_bound_col[col]; };
  // A cell without its result in a data row's bound column stands for a
  // figure, a date or a key the file does not hold: the whole takeover is
  // refused by such cells, as storing the row at 0 would also make the
  // corrected workbook's row read as imported already. Any other (a heading,
  // a column no label binds) is only named.
  auto unvalued_cell = [&](const CellPosition& p) {
    return !range.empty() && p.first > header_row && in_bound_col(p.second);
  };
  UnreadCells unvalued;
  for (const CellPosition& pos : uncached) {
    if (unvalued_cell(pos)) {
      unvalued.add(names[index], pos);
      continue;
    }
    if (!finding({FindingSeverity::Warn, sheet_cell_place(names[index], pos), kFormulaWithoutResult,
                  "Open the workbook in a spreadsheet program, save it again and import it again."}))
      return spent.refusal();
  }
  if (auto refused = unvalued.refusal()) return *refused;
  if (!data->kept_results.empty()) {
    UnreadCells kept;  // not unread: the places of the figures taken as stored
    for (const CellPosition& pos : data->kept_results) kept.add(names[index], pos);
    if (!finding({FindingSeverity::Warn, kept.places(), kKeptResultsNote, kKeptResultsFix})) return spent.refusal();
  }
  if (range.empty()) return TakeoverRows{};

  TakeoverRows out;
  for (uint32_t r = 1; r < range.height(); ++r) {
    bool blank = true;
    for (const auto* c = range.row_begin(r); c != range.row_end(r) && blank; ++c) {
      blank = trim_ws(takeover_cell_text(c->value, date1904)).empty();
    }
    if (blank) continue;
    TakeoverRow row;
    uint64_t bytes = sizeof row;
    for (const auto& [col, label] : bound) {
      const auto& [key, text] =
          *row.insert_or_assign(std::string(label), takeover_cell_text(range.at(r, col), date1904)).first;
      bytes += kRowEntryBytes + held_text_bytes(key) + held_text_bytes(text);
    }
    out.rows.push_back(std::move(row));
    if (!spent.add_row(bytes)) return spent.refusal();
  }
  return out;
}

void push_row_finding(std::vector<ImportFinding>& findings, std::string_view sheet, size_t index, std::string text,
                      std::string_view fix) {
  findings.push_back({FindingSeverity::Warn, std::string(sheet) + ", row " + std::to_string(index + 2), std::move(text),
                      std::string(fix)});
}

void push_row_change(std::vector<ImportFinding>& findings, const TakeoverSheet& sheet, size_t index, std::string text) {
  push_row_finding(findings, sheet.name, index, std::move(text),
                   "Check it in " + std::string(sheet.window) + "; importing again skips a row already imported.");
}

std::string writer_error_text(const CommandError& error) { return command_error_message(error); }

std::string writer_error_text(const CommandError& error, const TakeoverRow& row, std::span<const WriterLabel> labels) {
  std::vector<RowValue> values;
  for (const WriterLabel& l : labels) {
    if (auto it = row.find(l.column); it != row.end()) values.push_back({l.words, it->second});
  }
  return with_cell_value(command_error_message(error), values);
}

}  // namespace corvane
