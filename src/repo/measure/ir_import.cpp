#include "repo/measure/ir_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <unordered_map>

#include "export/workbook_rows.h"
#include "import/row_refusal.h"
#include "import/unread_cells.h"
#include "repo/common/rows.h"
#include "repo/measure/inspections.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/date.h"
#include "util/decimal.h"
#include "util/error.h"
#include "util/text.h"

namespace corvane {
namespace {

enum Column : size_t { ColNo, ColBoq, ColLocation, ColQty, ColStatus, ColDate, ColApproved, ColRemarks, kColumns };

// Key words per column, matched as prefixes of the lower-cased header.
const std::array<std::vector<std::string_view>, kColumns> kKeyWords = {{
    {"ir no", "ir", "no", "inspection"},
    {"boq id", "boq", "item", "ref"},
    {"location", "area"},
    {"qty", "quantity"},
    {"status"},
    {"date", "submitted"},
    {"approved"},
    {"remark"},
}};

// Registers often open with a title or a project line above the headers.
constexpr uint32_t kIrHeaderSearchRows = 30;

using Columns = std::array<std::optional<uint32_t>, kColumns>;

std::string serial_date(double serial, bool date1904) {
  double v = serial;
  if (date1904) v += 1462;
  if (v < 60) v += 1;  // the 1900 system counts a 29 February that never was
  const double ms = std::round(v * 86'400'000.0);
  // Beyond the calendar's years 1..9999 there is no date to give.
  if (!std::isfinite(ms) || ms < -693'594.0 * 86'400'000.0 || ms > 2'958'466.0 * 86'400'000.0) return "";
  const auto days = static_cast<int64_t>(std::floor(ms / 86'400'000.0));
  static const int64_t kEpoch = Date{1899, 12, 30}.to_days();
  return Date::from_days(kEpoch + days).to_string();
}

std::string cell(const CellRange& range, uint32_t row, std::optional<uint32_t> col, bool date1904) {
  if (!col) return "";
  return ir_cell_text(range.at(row, *col), date1904);
}

// Each column is the leftmost header that begins with one of its key words.
Columns match_columns(const CellRange& range, uint32_t row, bool date1904) {
  Columns columns{};
  for (uint32_t c = 0; c < range.width(); ++c) {
    const std::string header = to_lower_full(ir_cell_text(range.at(row, c), date1904));
    for (size_t k = 0; k < kColumns; ++k) {
      if (columns[k]) continue;
      for (auto word : kKeyWords[k]) {
        if (header.starts_with(word)) {
          columns[k] = c;
          break;
        }
      }
    }
  }
  return columns;
}

struct IrHeaderRow {
  uint32_t row = 0;
  Columns columns{};
};

// The first of the top rows that names the IR number and one more column; a
// title such as "IR register" names the number alone. Without such a row the
// first row is the header.
IrHeaderRow find_header_row(const CellRange& range, bool date1904) {
  if (range.empty()) return {};
  const uint32_t rows = std::min(range.height(), kIrHeaderSearchRows);
  for (uint32_t r = 0; r < rows; ++r) {
    Columns columns = match_columns(range, r, date1904);
    if (!columns[ColNo]) continue;
    if (std::any_of(columns.begin() + 1, columns.end(), [](const auto& c) { return c.has_value(); }))
      return {r, columns};
  }
  return {0, match_columns(range, 0, date1904)};
}

struct RegisterRow {
  uint32_t row = 0;
  CheckedIr ir;
};

}  // namespace

std::string ir_cell_text(const CellValue& v, bool date1904) {
  switch (v.kind) {
    case CellKind::Int: return std::to_string(v.integer);
    case CellKind::Float: {
      auto d = Decimal::from_double(v.number);
      if (!d) return "0";
      return d->round_half_even(4).normalize().without_negative_zero().to_string();
    }
    case CellKind::Text: return trim_ws_copy(v.text);
    case CellKind::DateTime: return serial_date(v.number, date1904);
    case CellKind::DateTimeIso: return v.text.substr(0, 10);
    case CellKind::Bool:
    case CellKind::Error: return std::string(error_or_flag_text(v));
    default: return "";
  }
}

Result<ImportCount> import_inspection_requests(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                               const std::string& path) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Measurement, Access::Write, true, project_id));
  auto opened = WorkbookReader::open(path);
  if (!opened) return CommandError::invalid("Cannot read the workbook: " + command_error_message(opened.error()));
  WorkbookReader& book = *opened;
  CVZ_TRY_ASSIGN(const size_t index, first_shown_sheet(book));
  auto sheet = book.read_sheet(index);
  if (!sheet) return CommandError::invalid(command_error_message(sheet.error()));
  const std::string& sheet_name = book.sheet_names()[index];
  const CellRange& range = sheet->values;
  const bool date1904 = book.date1904();

  const IrHeaderRow header = find_header_row(range, date1904);
  const Columns& columns = header.columns;
  if (!columns[ColNo])
    return CommandError::invalid(
        "The first row needs headers: IR no, BOQ ID, Location, Qty, Status, Date, Approved date.");

  // The write lock is taken before the register is read, so an import of the
  // same sheet by another program waits and then finds these rows to update
  // rather than adding them again. Both indexes are built once, inside it.
  CVZ_TRY_ASSIGN(Transaction tx, begin_project_write(conn, project_id));
  std::unordered_map<std::string, int32_t> refs;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT upper(ref), id FROM boq_items WHERE project_id = ?1 AND "
                                            "deleted_at IS NULL AND ref != ''",
                                            project_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] { refs.emplace(st.text(0), st.int32(1)); }));
  }
  std::unordered_map<std::string, Ir> existing;
  CVZ_TRY_ASSIGN(std::vector<Ir> irs, load_inspection_requests(conn, s, project_id));
  for (auto& ir : irs) existing[to_upper_full(ir.no)] = std::move(ir);  // the latest of equal numbers

  // Every row is checked before any is saved, so a bad row leaves the
  // register as it was.
  const std::string today = local_today().to_string();
  std::vector<RegisterRow> rows;
  // Its row number is its place in the used range, the header being row 1.
  auto refused_row = [&](uint32_t r, std::string_view message, std::span<const RowValue> values = {}) {
    return row_refusal(sheet_name, uint64_t{r} + 1, message, values);
  };
  // Each cell an IR is taken from must hold what it shows: an approved
  // quantity or a date read from a stand-in would count towards progress.
  UnreadCells unread;
  auto unread_at = [&](uint32_t r, size_t column) {
    return columns[column] &&
           unread.check(sheet_name, *sheet, {range.first_row() + r, range.first_col() + *columns[column]});
  };
  const uint32_t height = rows_to_read(*sheet);
  for (uint32_t r = header.row + 1; r < height; ++r) {
    const bool number_unread = unread_at(r, ColNo);
    // A flag in the number column is no IR number: a skipped row, like a blank one.
    if (!number_unread && range.at(r, *columns[ColNo]).kind == CellKind::Bool) continue;
    Ir ir;
    ir.no = cell(range, r, columns[ColNo], date1904);
    if (!number_unread && trim_ws(ir.no).empty()) continue;
    for (size_t k = ColNo + 1; k < kColumns; ++k) unread_at(r, k);
    if (!unread.empty()) continue;
    // An error where the number belongs is a number lost, not one to skip
    // without a word nor one to store as "#N/A".
    if (const CellValue& no = range.at(r, *columns[ColNo]); no.kind == CellKind::Error) {
      const CellPosition place{range.first_row() + r, range.first_col() + *columns[ColNo]};
      return CommandError::invalid(sheet_cell_place(sheet_name, place) + ": The IR number is the error " + ir.no +
                                   ". Correct the cell in the workbook, or clear it to skip the row, and import "
                                   "it again.");
    }
    const std::string status = to_lower_full(cell(range, r, columns[ColStatus], date1904));
    ir.status = status.starts_with("app") ? "approved" : status.starts_with("rej") ? "rejected" : "submitted";
    const std::string ref = to_upper_full(cell(range, r, columns[ColBoq], date1904));
    if (!ref.empty()) {
      auto found = refs.find(ref);
      if (found == refs.end()) return refused_row(r, "BOQ ID " + ref + " not found.");
      ir.item_id = found->second;
    }
    auto match = existing.find(to_upper_full(ir.no));
    if (match != existing.end()) ir.id = match->second.id;
    ir.location = cell(range, r, columns[ColLocation], date1904);
    ir.qty = cell(range, r, columns[ColQty], date1904);
    if (ir.qty.empty()) ir.qty = "0";
    ir.date = cell(range, r, columns[ColDate], date1904);
    if (ir.date.empty()) ir.date = today;
    std::string approved = cell(range, r, columns[ColApproved], date1904);
    if (!approved.empty()) ir.approved_date = std::move(approved);
    // A register without remarks leaves those typed in the window alone.
    if (columns[ColRemarks]) {
      ir.remarks = cell(range, r, columns[ColRemarks], date1904);
    } else if (match != existing.end()) {
      ir.remarks = match->second.remarks;
    }
    auto checked = check_inspection_request(conn, project_id, ir);
    if (!checked.ok()) {
      const std::string approved = ir.approved_date.value_or("");
      const RowValue given[] = {
          {"IR number", ir.no}, {"IR date", ir.date}, {"Approval date", approved}, {"Quantity", ir.qty}};
      return refused_row(r, command_error_message(checked.error()), given);
    }
    rows.push_back({r, std::move(*checked)});
  }
  if (auto refused = unread.refusal()) return *refused;
  if (rows.empty()) return ImportCount{};

  // One transaction for the whole register; the version still moves on by
  // one a row, as when each row was saved on its own.
  uint32_t at = rows.front().row;
  ImportCount count;
  auto saved = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    for (size_t i = 0; i < rows.size(); ++i) {
      at = rows[i].row;
      if (i > 0) CVZ_TRY_STATUS(w.bump_again());
      CVZ_TRY_STATUS(store_inspection_request(w, s, rows[i].ir));
      ++(rows[i].ir.ir.id ? count.updated : count.added);
    }
    return {};
  });
  if (!saved.ok()) return refused_row(at, command_error_message(saved.error()));
  CVZ_TRY_STATUS(commit_project_write(conn, tx));
  return count;
}

}  // namespace corvane
