// Appending rows and saving an import.
#include "repo/boq/import_save.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "repo/boq/bills.h"
#include "repo/boq/edit_log.h"
#include "repo/boq/edits.h"
#include "repo/boq/structure.h"
#include "repo/boq/view.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

Status require_boq_write(Connection& conn, const Session& session, int32_t project_id) {
  return require_module_access(conn, session, WindowKey::Boq, Access::Write, true, project_id);
}

// Upper-cased bill number to bill id, over the project's live bills.
Result<std::unordered_map<std::string, int32_t>> live_bill_numbers(Connection& conn, int32_t project_id) {
  std::unordered_map<std::string, int32_t> map;
  auto st = conn.query("SELECT no, id FROM bills WHERE project_id = ?1 AND deleted_at IS NULL", project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(for_each_row(*st, [&] { map[to_upper_full(st->text_view(0))] = st->int32(1); }));
  return map;
}

// The next bill's place, read from the project once and then counted on:
// reading it for each bill would read every bill each time.
struct BillPlaces {
  Connection& conn;
  int32_t project_id;
  bool read = false;
  int32_t next = 0;
  Result<int32_t> take() {
    if (!read) {
      CVZ_TRY_ASSIGN(next, next_bill_sort(conn, project_id));
      read = true;
    }
    return next++;
  }
};

Result<int32_t> create_row_bill(Connection& conn, BillPlaces& places, int32_t project_id, const std::string& no,
                                const std::string& now) {
  CVZ_TRY_ASSIGN(int32_t sort, places.take());
  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, "
                   "?4, ?5, ?6, ?6)",
                   new_ulid(), project_id, no, "Bill " + no, sort, now));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

// The parent of the item pasted rows follow, which the rows take too: none
// for an item at the top of its bill. "BOQ item not found." unless the item
// is live and in the bill the rows go to.
Result<std::optional<int32_t>> parent_of_followed(Connection& conn, int32_t project_id, int32_t bill_id,
                                                  int32_t item_id) {
  auto st = conn.query(
      "SELECT parent_id FROM boq_items WHERE id = ?1 AND project_id = ?2 AND bill_id = ?3 AND deleted_at IS NULL",
      item_id, project_id, bill_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return CommandError::not_found("BOQ item not found.");
  if (st->is_null(0)) return std::optional<int32_t>();
  return std::optional<int32_t>(st->int32(0));
}

// The rows' part of the flow, inside the caller's transaction and after its
// version lock. A paste's cells written over and its new rows are one batch,
// so one undo takes back the whole paste.
Status write_import_rows(Connection& conn, const Session& session, int32_t project_id, std::optional<int32_t> bill_id,
                         const std::vector<ImportRow>& rows, const PastedOver& over = {}) {
  EditBatch batch = start_edit_batch("paste_rows");
  if (!over.edits.empty()) CVZ_TRY_STATUS(write_cell_edits(conn, batch, project_id, over.edits));
  // The rows of the given bill that hang under no summary of their own stay
  // under the heading of the item they follow.
  std::optional<int32_t> followed_parent;
  if (over.after_id && bill_id) {
    CVZ_TRY_ASSIGN(followed_parent, parent_of_followed(conn, project_id, *bill_id, *over.after_id));
  }
  CVZ_TRY_ASSIGN(auto bill_numbers, live_bill_numbers(conn, project_id));
  BillPlaces places{conn, project_id};
  const std::string now = now_timestamp();
  // Only summaries inserted by this call can be parents of its sub-items.
  std::unordered_map<int32_t, int32_t> open_summary;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ImportRow& row = rows[i];
    const std::string n = std::to_string(i + 1);
    int32_t bill = 0;
    const std::string no = row.bill_no ? trim_ws_copy(*row.bill_no) : std::string();
    if (!no.empty()) {
      const std::string key = to_upper_full(no);
      auto found = bill_numbers.find(key);
      if (found != bill_numbers.end()) {
        bill = found->second;
      } else {
        CVZ_TRY_ASSIGN(bill, create_row_bill(conn, places, project_id, no, now));
        bill_numbers.emplace(key, bill);
      }
    } else if (bill_id) {
      bill = *bill_id;
    } else {
      return CommandError::invalid("Row " + n + ": choose a bill.");
    }
    CVZ_TRY_ASSIGN(Decimal qty, parse_number_input(row.qty, "Row " + n + ": quantity"));
    CVZ_TRY_ASSIGN(Decimal rate, parse_number_input(row.rate, "Row " + n + ": rate"));
    std::optional<int32_t> parent;
    if (row.is_sub_item) {
      auto open = open_summary.find(bill);
      if (open != open_summary.end()) parent = open->second;
    }
    if (!parent && bill_id && bill == *bill_id) parent = followed_parent;
    CVZ_TRY_ASSIGN(int32_t sort, next_item_sort(conn, bill));
    CVZ_TRY_ASSIGN(int64_t qty_s, scale_quantity_or_error(qty, "Quantity"));
    CVZ_TRY_ASSIGN(int64_t rate_s, scale_quantity_or_error(rate, "Rate"));
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, rate_s, remarks, "
        "sort, is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
        "?13)",
        new_ulid(), project_id, bill, parent, trim_ws_copy(row.reference), row.description, trim_ws_copy(row.unit),
        qty_s, rate_s, row.remarks, sort, row.is_summary, now));
    const auto item = static_cast<int32_t>(conn.last_insert_rowid());
    record_new_item(batch, item);
    // A summary opens (nesting one level deeper when it is a sub-item too);
    // a plain sub-item keeps the open summary; any other row closes it.
    if (row.is_summary)
      open_summary[bill] = item;
    else if (!row.is_sub_item)
      open_summary.erase(bill);
  }
  return write_edit_batch(conn, session, project_id, std::move(batch));
}

}  // namespace

Result<BoqView> insert_import_rows(Connection& conn, const Session& session, int32_t project_id,
                                   int32_t expected_version, std::optional<int32_t> bill_id,
                                   const std::vector<ImportRow>& rows) {
  CVZ_TRY_STATUS(require_boq_write(conn, session, project_id));
  if (bill_id) CVZ_TRY_STATUS(require_bill_in_project(conn, *bill_id, project_id));
  CVZ_TRY_ASSIGN(const int32_t written,
                 with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
                   return write_import_rows(conn, session, project_id, bill_id, rows);
                 }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> paste_boq_rows(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                               int32_t bill_id, const PastedOver& over, const std::vector<ImportRow>& rows) {
  CVZ_TRY_STATUS(require_boq_write(conn, session, project_id));
  CVZ_TRY_STATUS(require_bill_in_project(conn, bill_id, project_id));
  if (!over.edits.empty()) {
    std::vector<int32_t> ids;
    for (const auto& e : over.edits) ids.push_back(e.item_id);
    CVZ_TRY_STATUS(require_items_in_project(conn, project_id, ids));
  }
  CVZ_TRY_ASSIGN(const int32_t written,
                 with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
                   return write_import_rows(conn, session, project_id, bill_id, rows, over);
                 }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> save_boq_import(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                                const ImportPreview& preview) {
  CVZ_TRY_STATUS(require_boq_write(conn, session, project_id));
  // Its rows stand for figures the file did not hold: saved, they would
  // read as 0. The preview comes back as it went out, findings and all.
  if (auto refused = unsaveable_preview_refusal(preview)) return *refused;
  CVZ_TRY_ASSIGN(int32_t current, read_project_version(conn, project_id));
  if (current != expected_version) return CommandError::conflict(current);
  // The project's numbers as they were before the save.
  std::unordered_set<std::string> known;
  {
    CVZ_TRY_ASSIGN(auto numbers, live_bill_numbers(conn, project_id));
    for (auto& [no, id] : numbers) known.insert(no);
  }
  // Every new bill of the preview is checked, but one is created only for a
  // number some row carries, and once: a bill no row goes to would stay
  // empty, and the rows of one number all find the same bill.
  std::unordered_set<std::string> used;
  for (const auto& row : preview.rows) {
    if (row.bill_no) used.insert(to_upper_full(trim_ws(*row.bill_no)));
  }
  used.erase("");
  std::vector<BillInput> to_create;
  bool checked_access = false;
  for (const auto& bill : preview.bills) {
    const std::string key = to_upper_full(trim_ws(bill.no));
    if (known.contains(to_upper_full(bill.no)) || known.contains(key)) continue;
    BillInput input{bill.no, bill.name, BillKind::Measured, std::nullopt, "", "", std::nullopt};
    if (!checked_access) {
      CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Bills, Access::Write, true, project_id));
      checked_access = true;
    }
    CVZ_TRY_STATUS(validate_bill_input(input));
    if (used.erase(key) > 0) to_create.push_back(std::move(input));
  }
  // One raise for each bill created, then one for the rows; the write's own
  // raise is the first of them.
  CVZ_TRY_ASSIGN(const int32_t written,
                 with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
                   BillPlaces places{conn, project_id};
                   for (size_t k = 0; k < to_create.size(); ++k) {
                     if (k > 0) CVZ_TRY_STATUS(w.bump_again());
                     CVZ_TRY_ASSIGN(const int32_t sort, places.take());
                     CVZ_TRY_STATUS(write_new_bill(conn, session, project_id, to_create[k], sort));
                   }
                   if (!to_create.empty()) CVZ_TRY_STATUS(w.bump_again());
                   return write_import_rows(conn, session, project_id, std::nullopt, preview.rows);
                 }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

}  // namespace corvane
