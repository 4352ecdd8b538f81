/*
 * Searches, edits and fills rate_library, whose rates are stored as scaled integers in rate_s and
 * shown as text. Calls that concern the library alone check access without a project, while
 * copying BoQ items checks the project they come from. Copies and imports write many rows, so they
 * run inside with_workspace_write, where a returned error drops the whole call. An import goes
 * over its rows twice: the first pass only checks cells, and the second inserts the entries that
 * the live library does not hold yet.
 */
#include "repo/pricing/library.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "export/workbook_rows.h"
#include "import/row_refusal.h"
#include "import/unread_cells.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// The library has no project, so the check gets false and 0 where project-bound callers pass true
// and their project id.
Status require_library(Connection& conn, const Session& session, Access access) {
  return require_module_access(conn, session, WindowKey::BoqPricing, access, false, 0);
}

// The header of an imported price list: column positions of each role.
struct LibraryColumns {
  // In a value returned by header_of, description and rate are set; the other three may be empty.
  std::optional<size_t> code, description, unit, rate, source;
};

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (auto p : prefixes) {
    if (text.starts_with(p)) return true;
  }
  return false;
}

// Reads a row as a heading, or answers nothing unless both a description and a rate column are
// found. Cells are matched by how their text starts, ignoring case, and the first match for a role
// keeps it. "Item", "Description", "Unit", "Unit rate (SAR)" give code, description, unit and
// rate, while "Net rate" matches no role. The import also uses it to recognise headings repeated
// further down.
std::optional<LibraryColumns> header_of(const SheetRow& row) {
  LibraryColumns cols;
  for (const auto& [c, text] : row.cells) {
    const std::string lower = to_lower_full(text);
    // "Unit rate (SAR)" heads the rates, not the units.
    const bool unit_rate = starts_with_any(lower, {"unit rate", "unit price"});
    if (!cols.code && starts_with_any(lower, {"code", "ref", "item"})) cols.code = c;
    if (!cols.description && lower.starts_with("desc")) cols.description = c;
    if (!cols.unit && !unit_rate && lower.starts_with("unit")) cols.unit = c;
    if (!cols.rate && (unit_rate || starts_with_any(lower, {"rate", "price"}))) cols.rate = c;
    if (!cols.source && lower.starts_with("source")) cols.source = c;
  }
  if (!cols.description || !cols.rate) return std::nullopt;
  return cols;
}

// A column the list does not have reads as empty text, so callers need not test for it.
std::string cell(const SheetRow& row, std::optional<size_t> col) { return col ? row.at(*col) : std::string(); }

// The heading must be among this many first rows of the table; a later one is not looked for.
constexpr size_t kHeaderRows = 30;

// What an imported row writes, as one key: each part after its length, so no
// two different rows give the same key.
std::string entry_key(std::initializer_list<std::string_view> parts) {
  // For example, "A1" and "Pipe" give "2:A14:Pipe", while "A" and "1Pipe" give "1:A5:1Pipe",
  // although the plain texts joined would be equal.
  std::string key;
  for (auto p : parts) {
    key += std::to_string(p.size());
    key += ':';
    key += p;
  }
  return key;
}

// The parts must keep the order and form of the key built in import_rate_library, the rate as its
// scaled integer; otherwise a repeated import would no longer recognise its entries. Deleted
// entries are left out, so importing them again brings them back as new rows.
Result<std::unordered_set<std::string>> live_entry_keys(Connection& conn) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT code, description, unit, rate_s, source FROM rate_library "
                                          "WHERE deleted_at IS NULL"));
  std::unordered_set<std::string> keys;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    keys.insert(entry_key({st.text(0), st.text(1), st.text(2), std::to_string(st.int64(3)), st.text(4)}));
  }));
  return keys;
}

}  // namespace

Result<std::vector<LibraryRate>> search_rate_library(Connection& conn, const Session& session, std::string_view query) {
  CVZ_TRY_STATUS(require_library(conn, session, Access::Read));
  // An empty query gives the pattern "%%", which the first test in the WHERE clause lets through,
  // so the live entries are listed up to the limit.
  const std::string pattern = "%" + std::string(trim_ws(query)) + "%";
  auto st = conn.query(
      "SELECT id, code, description, unit, rate_s, currency, source, date, tags FROM rate_library "
      "WHERE deleted_at IS NULL AND (?1 = '%%' OR description LIKE ?1 OR code LIKE ?1 OR tags LIKE ?1) "
      "ORDER BY description LIMIT 2000",
      pattern);
  if (!st.ok()) return std::move(st).error();
  std::vector<LibraryRate> out;
  while (true) {
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row) break;
    CVZ_TRY_ASSIGN(int32_t id, st->checked_int32(0));
    out.push_back({id, st->text(1), st->text(2), st->text(3), format_scaled(st->int64(4)), st->text(5), st->text(6),
                   st->opt_text(7), st->text(8)});
  }
  return out;
}

// With an id it updates that live entry, without one it inserts a new entry, and it answers the id
// either way. Code, description and unit are trimmed; currency, source, date and tags are stored
// as sent.
Result<int32_t> save_library_rate(Connection& conn, const Session& session, const LibraryRate& r) {
  CVZ_TRY_STATUS(require_library(conn, session, Access::Write));
  const std::string description = trim_ws_copy(r.description);
  if (description.empty()) return CommandError::invalid("Describe the rate.");
  CVZ_TRY_ASSIGN(Decimal rate, parse_number_input(r.rate, "Rate"));
  CVZ_TRY_ASSIGN(int64_t rate_s, scale_quantity_or_error(rate, "Rate"));
  const std::string now = now_timestamp();
  if (r.id) {
    CVZ_TRY_STATUS(conn.execute(
        "UPDATE rate_library SET code = ?2, description = ?3, unit = ?4, rate_s = ?5, currency = ?6, source = ?7, "
        "date = ?8, tags = ?9, updated_at = ?10 WHERE id = ?1 AND deleted_at IS NULL",
        *r.id, trim_ws_copy(r.code), description, trim_ws_copy(r.unit), rate_s, r.currency, r.source, r.date, r.tags,
        now));
    // A rate deleted meanwhile, or never there, is no save.
    if (conn.changes() == 0) return CommandError::not_found("Rate not found.");
    return *r.id;
  }
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO rate_library (uuid, code, description, unit, rate_s, currency, source, date, tags, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
      new_ulid(), trim_ws_copy(r.code), description, trim_ws_copy(r.unit), rate_s, r.currency, r.source, r.date, r.tags,
      now));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

Status delete_library_rate(Connection& conn, const Session& session, int32_t id) {
  CVZ_TRY_STATUS(require_library(conn, session, Access::Write));
  // With live_only an entry that is already deleted is not touched again, so the change count is
  // zero both for it and for an unknown id. The count must be read before another statement
  // changes rows.
  CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::RateLibrary, id, now_timestamp(), {.live_only = true}));
  if (conn.changes() == 0) return CommandError::not_found("Rate not found.");
  return {};
}

// The item's ref becomes the entry's code, and the source names the project. Nothing is compared
// with the live entries, unlike in an import, so copying an item again adds another entry. The
// answer can be lower than the number of ids given, since some may be passed over.
Result<int32_t> add_items_to_library(Connection& conn, const Session& session, int32_t project_id,
                                     const std::vector<int32_t>& item_ids) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::BoqPricing, Access::Write, true, project_id));
  // Items without a rate are passed over; another project's are refused.
  CVZ_TRY_STATUS(refuse_other_projects_items(conn, project_id, item_ids));
  auto project = conn.query("SELECT code, currency FROM projects WHERE id = ?1", project_id);
  if (!project.ok()) return std::move(project).error();
  CVZ_TRY_STATUS(project->expect_row());
  const std::string source = "Project " + project->text(0);
  const std::string currency = project->text(1);
  const std::string now = now_timestamp();
  const std::string today = local_today().to_string();
  // All or none: a failure midway must not leave part of the call behind for a retry to duplicate.
  return with_workspace_write(conn, [&]() -> Result<int32_t> {
    int32_t added = 0;
    for (int32_t id : item_ids) {
      auto st = conn.query(
          "SELECT ref, description, unit, rate_s, project_id FROM boq_items "
          "WHERE id = ?1 AND deleted_at IS NULL AND is_summary = 0",
          id);
      if (!st.ok()) return std::move(st).error();
      CVZ_TRY_ASSIGN(bool row, st->step());
      // The project is tested again on the row read inside the transaction, because the earlier
      // refusal ran before it began.
      if (!row || st->int64(4) != project_id || st->int64(3) == 0) continue;
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO rate_library (uuid, code, description, unit, rate_s, currency, source, date, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
          new_ulid(), st->text(0), st->text(1), st->text(2), st->int64(3), currency, source, today, now));
      ++added;
    }
    return added;
  });
}

// Takes the first sheet, finds its heading, checks the cells and then inserts. Without a source
// column entries get the source "Imported"; with one, an empty cell stays empty. The answer counts
// new entries only, so it is 0 when the library already holds the whole list.
Result<int32_t> import_rate_library(Connection& conn, const Session& session, const std::string& path) {
  CVZ_TRY_STATUS(require_library(conn, session, Access::Write));
  CVZ_TRY_ASSIGN(const SheetTable table, read_first_sheet_rows(std::filesystem::path(path)));
  const SheetRows& rows = table.rows;
  std::optional<LibraryColumns> cols;
  size_t header = 0;
  for (; header < rows.size() && header < kHeaderRows; ++header) {
    // Each try overwrites cols, so after the loop it is either the heading found, with header as
    // its index, or empty.
    if ((cols = header_of(rows[header]))) break;
  }
  if (!cols) return CommandError::invalid("No header row with Description and Rate was found.");
  // A row is an entry by its description; each cell an entry is taken from
  // must hold what it shows.
  UnreadCells unread;
  for (size_t r = header + 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // When check returns true for the description cell, the row is kept even if its text is empty,
    // so its other cells are checked as well.
    if (!unread.check(table.sheet, row, *cols->description) && (cell(row, cols->description).empty() || header_of(row)))
      continue;
    for (const std::optional<size_t> col : {cols->code, cols->unit, cols->rate, cols->source}) {
      if (col) unread.check(table.sheet, row, *col);
    }
  }
  // Refusing here, after the last row and before the transaction, means that nothing has been
  // written yet.
  if (auto refused = unread.refusal()) return *refused;
  const std::string now = now_timestamp();
  return with_workspace_write(conn, [&]() -> Result<int32_t> {
    // The keys are read inside the transaction that inserts. Each row taken adds its own key, so
    // an entry repeated within the sheet is inserted once.
    CVZ_TRY_ASSIGN(auto live, live_entry_keys(conn));
    int32_t added = 0;
    for (size_t r = header + 1; r < rows.size(); ++r) {
      const auto& row = rows[r];
      const std::string description = cell(row, cols->description);
      // A heading repeated on every printed page is not an entry.
      if (description.empty() || header_of(row)) continue;
      const std::string rate_text = cell(row, cols->rate);
      auto rate = parse_number_input(rate_text, "Rate");
      // Carries on whichever error came first, from reading the number or from scaling it, so that
      // one refusal below can name the row and show the rate as given.
      Result<int64_t> scaled = rate.ok() ? scale_quantity_or_error(*rate, "Rate") : Result<int64_t>(rate.error());
      if (!scaled.ok()) {
        const RowValue given[] = {{"Rate", rate_text}};
        // Returning an error from here also drops the rows inserted before this one.
        return row_refusal(table.sheet, row.number, scaled.error().message, given);
      }
      const int64_t rate_s = *scaled;
      const std::string code = cell(row, cols->code);
      const std::string unit = cell(row, cols->unit);
      // A flag in the source column reads as empty text.
      const std::string source = !cols->source                ? std::string("Imported")
                                 : row.flag_at(*cols->source) ? std::string()
                                                              : cell(row, cols->source);
      // Importing the same list again adds nothing.
      if (!live.insert(entry_key({code, description, unit, std::to_string(rate_s), source})).second) continue;
      // Currency, date and tags are not given, so they take the table's defaults.
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO rate_library (uuid, code, description, unit, rate_s, source, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
          new_ulid(), code, description, unit, rate_s, source, now));
      ++added;
    }
    return added;
  });
}

}  // namespace corvane
