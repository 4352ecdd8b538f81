#include "repo/dashboard/inputs_upload.h"

#include <charconv>
#include <optional>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "domain/dashboard/input_values.h"
#include "import/row_refusal.h"
#include "import/unread_cells.h"
#include "repo/dashboard/input_rows.h"
#include "repo/project_write.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

constexpr uint32_t kHeaderSearchRows = 10;
// Days from 1899-12-30 to 1904-01-01, the other serial day zero.
constexpr double kDate1904Offset = 1462;

std::string shortest_text(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string upload_cell_text(const CellValue& v, bool date1904) {
  switch (v.kind) {
    case CellKind::Int: return std::to_string(v.integer);
    case CellKind::Float: {
      auto d = Decimal::from_double(v.number);
      return d ? format_decimal(d->round_half_even(6).without_negative_zero()) : std::string();
    }
    case CellKind::Text: return trim_ws_copy(v.text);
    case CellKind::Bool:
    case CellKind::Error: return std::string(error_or_flag_text(v));
    case CellKind::DateTime: return shortest_text(date1904 ? v.number + kDate1904Offset : v.number);
    case CellKind::Duration: return shortest_text(v.number);
    case CellKind::DateTimeIso: return v.text;
    case CellKind::DurationIso:
    case CellKind::Empty: break;
  }
  return {};
}

// One type's sheet, read and with its header found, before anything is
// written. Only the header's columns are kept of the rows below it: a sheet
// may hold one stray cell in its last column on every row.
struct TypeSheet {
  const InputType* type = nullptr;
  std::string name;  // as the workbook gives it
  uint32_t header_row = 0;
  std::vector<std::pair<size_t, const InputField*>> columns;  // range column → field
  std::vector<std::vector<std::string>> rows;                 // from the header's next row, one text per column
  bool hidden = false;  // read all the same, as its name asks; the summary says so
};

const InputField* field_named(const InputType& type, std::string_view header) {
  for (const InputField& f : type.fields) {
    if (same_ascii_case(header, f.label) || same_ascii_case(header, f.key)) return &f;
  }
  return nullptr;
}

// The first of the first ten rows in which at least two cells name a field.
bool find_header(TypeSheet& sheet, const CellRange& range, bool date1904) {
  const uint32_t last = std::min(range.height(), kHeaderSearchRows);
  for (uint32_t r = 0; r < last; ++r) {
    sheet.columns.clear();
    for (const auto* c = range.row_begin(r); c != range.row_end(r); ++c) {
      const std::string text = upload_cell_text(c->value, date1904);
      if (const InputField* f = field_named(*sheet.type, trim_ws(text)))
        sheet.columns.emplace_back(c->col - range.first_col(), f);
    }
    if (sheet.columns.size() >= 2) {
      sheet.header_row = r;
      return true;
    }
  }
  return false;
}

std::optional<size_t> sheet_of(const std::vector<std::string>& names, const InputType& type) {
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = trim_ws(names[i]);
    if (same_ascii_case(name, type.label) || same_ascii_case(name, type.key)) return i;
  }
  return std::nullopt;
}

Result<std::vector<TypeSheet>> read_type_sheets(WorkbookReader& book) {
  std::vector<TypeSheet> sheets;
  ImportBudget& budget = book.budget();
  // Every cell of a header's columns below it is a row's value: one saved
  // without its result (a cost, a value, a date) would be stored blank.
  UnreadCells unread;
  for (const InputType& type : input_types()) {
    const std::optional<size_t> index = sheet_of(book.sheet_names(), type);
    if (!index) continue;
    auto data = book.read_sheet(*index);
    if (!data.ok()) return CommandError::invalid(data.error().message);
    const CellRange& range = data->values;
    TypeSheet sheet{&type, book.sheet_names()[*index], 0, {}, {}, book.sheet_hidden(*index)};
    if (range.height() == 0 || !find_header(sheet, range, book.date1904())) continue;
    // All sheets are held until they are written: together they are charged
    // to the reading's budget.
    const uint32_t height = rows_to_read(*data);
    for (uint32_t r = sheet.header_row + 1; r < height; ++r) {
      std::vector<std::string> texts;
      texts.reserve(sheet.columns.size());
      uint64_t bytes = sizeof texts + sheet.columns.size() * sizeof(std::string);
      for (const auto& [col, field] : sheet.columns) {
        const auto c = static_cast<uint32_t>(col);
        unread.check(sheet.name, *data, {range.first_row() + r, range.first_col() + c});
        texts.push_back(upload_cell_text(range.at(r, c), book.date1904()));
        bytes += held_text_bytes(texts.back());
      }
      sheet.rows.push_back(std::move(texts));
      if (!budget.add_row(bytes)) return budget.refusal();
    }
    sheets.push_back(std::move(sheet));
  }
  if (auto refused = unread.refusal()) return *refused;
  return sheets;
}

// The sheet row's values by field key, one per header column; the first
// column naming a field supplies it.
InputValues row_values(const TypeSheet& sheet, const std::vector<std::string>& row) {
  InputValues values;
  for (size_t k = 0; k < sheet.columns.size(); ++k) values.emplace(std::string(sheet.columns[k].second->key), row[k]);
  return values;
}

bool all_blank(const InputValues& values) {
  for (const auto& [key, text] : values) {
    if (!trim_ws(text).empty()) return false;
  }
  return true;
}

// A matched row keeps what the sheet has no column for; the sheet wins for
// every column it has, empty cells included.
Result<int32_t> write_matched(Connection& conn, int32_t project_id, const InputType& type, int64_t id,
                              const InputValues& values) {
  CVZ_TRY_ASSIGN(const std::optional<InputRow> current, find_input_row(conn, project_id, type, id));
  InputValues merged = current ? current->values : InputValues();
  for (const auto& [key, text] : values) merged[key] = text;
  return upsert_input_row(conn, project_id, type, id, merged);
}

Result<UploadSummary> upload_sheet(Connection& conn, int32_t project_id, const TypeSheet& sheet, bool apply) {
  const InputType& type = *sheet.type;
  // Each key names the stored row of lowest id that has it.
  std::unordered_map<std::string, int64_t> existing;
  {
    CVZ_TRY_ASSIGN(const std::vector<InputRow> stored, load_input_rows(conn, project_id, type));
    for (const InputRow& row : stored) {
      const MatchKeys keys = row_match_keys(type, canonical_dates(type, row.values));
      if (keys.primary) existing.try_emplace(*keys.primary, row.id);
      if (keys.fallback) existing.try_emplace(*keys.fallback, row.id);
    }
  }
  std::unordered_map<std::string, int64_t> uploaded;
  UploadSummary summary{*enum_from_text<DashboardInputKind>(type.key), std::string(type.label), 0, 0, sheet.hidden};
  for (size_t i = 0; i < sheet.rows.size(); ++i) {
    // Its number counts from 1 at the first row of the used range.
    const size_t r = sheet.header_row + 1 + i;
    InputValues values = row_values(sheet, sheet.rows[i]);
    if (all_blank(values)) continue;
    values = canonical_dates(type, std::move(values));
    MatchKeys keys = row_match_keys(type, values);
    const std::optional<std::string> key = keys.primary ? std::move(keys.primary) : std::move(keys.fallback);
    std::optional<int64_t> matched;
    if (key) {
      if (auto it = existing.find(*key); it != existing.end()) {
        matched = it->second;
      } else if (auto up = uploaded.find(*key); up != uploaded.end()) {
        matched = up->second;
      }
    }
    ++(matched ? summary.updates : summary.new_rows);
    if (!apply) {
      if (key) uploaded.emplace(*key, 0);
      continue;
    }
    auto written = matched ? write_matched(conn, project_id, type, *matched, values)
                           : upsert_input_row(conn, project_id, type, std::nullopt, values);
    if (!written.ok()) {
      std::vector<RowValue> given;
      for (size_t k = 0; k < sheet.columns.size(); ++k)
        given.push_back({sheet.columns[k].second->label, sheet.rows[i][k]});
      return row_refusal(sheet.name, r + 1, written.error().message, given);
    }
    if (key) uploaded[*key] = *written;
  }
  return summary;
}

Result<std::vector<UploadSummary>> upload_sheets(Connection& conn, int32_t project_id,
                                                 const std::vector<TypeSheet>& sheets, bool apply) {
  if (sheets.empty()) {
    return CommandError::invalid(
        "No sheet named after an input type (e.g. \"Early warnings\") with a matching header row was found.");
  }
  std::vector<UploadSummary> summaries;
  for (const TypeSheet& sheet : sheets) {
    CVZ_TRY_ASSIGN(UploadSummary summary, upload_sheet(conn, project_id, sheet, apply));
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

}  // namespace

std::vector<std::vector<std::string>> sheet_row_texts(const CellRange& range, bool date1904) {
  std::vector<std::vector<std::string>> rows(range.height(), std::vector<std::string>(range.width()));
  for (uint32_t r = 0; r < range.height(); ++r) {
    for (const auto* c = range.row_begin(r); c != range.row_end(r); ++c) {
      rows[r][c->col - range.first_col()] = upload_cell_text(c->value, date1904);
    }
  }
  return rows;
}

Result<std::vector<UploadSummary>> read_inputs_workbook(Connection& conn, const Session& session, int32_t project_id,
                                                        int32_t version, const std::string& path, bool apply) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Dashboard, apply ? Access::Write : Access::Read, true,
                                       project_id));
  auto book = WorkbookReader::open(path);
  if (!book.ok()) return CommandError::invalid("Cannot read the workbook: " + book.error().message);
  // The sheets are read before the write lock is taken, so parsing a large
  // file holds up no other writer.
  CVZ_TRY_ASSIGN(const std::vector<TypeSheet> sheets, read_type_sheets(*book));
  if (!apply) {
    // A preview compares no version and leaves nothing behind.
    CVZ_TRY_ASSIGN(Transaction tx, Transaction::deferred(conn));
    return upload_sheets(conn, project_id, sheets, false);
  }
  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<std::vector<UploadSummary>> {
    CVZ_TRY_ASSIGN(std::vector<UploadSummary> summaries, upload_sheets(conn, project_id, sheets, true));
    CVZ_TRY_STATUS(
        w.audit(session, "dashboard_inputs", std::nullopt, "upload", std::nullopt, nlohmann::json{{"file", path}}));
    return summaries;
  });
}

}  // namespace corvane
