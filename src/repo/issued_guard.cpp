// The guard of figures sent out. Triggers of the connection's own (TEMP, so
// no migration and no other program sees them) note in tables of its own the
// BoQ items, bills, contracts and terms whose valued columns a write changed,
// however it wrote them (an update, or a row deleted and written again, as a
// merge replaces a project's settings); they roll back with the write.
// Before the commit the notes are read: a write that touched nothing, or
// nothing an application sent out holds a quantity of, pays a few small
// queries. Only then are the reached items compared, as committed (read
// through a second connection, which sees the state from before the write:
// the write lock keeps anyone else from committing) and as the write leaves
// them; a change of the BoQ's sum alone is weighed against the submitted
// applications' own rows; and only when something moved is the whole
// project valued twice, for what the question shows. A certified item never
// becomes a heading, whatever the write and confirmed or not.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "repo/valuation/reads.h"
#include "util/record.h"
#include "util/write_confirmation.h"

namespace corvane {

namespace {

// The columns whose change can move what an item is worth or where it stands
// in an application's breakdown, or what the certificate lines read besides
// the items: the contract type, the rates, the contract baseline and the
// BoQ's original sum.
constexpr const char* kWatchSchema =
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_items (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_bills (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_projects (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_terms (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_sums (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_new (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_headings (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_parents (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_item_update AFTER UPDATE OF qty_s, rate_s, basis, is_summary, "
    "variation_id, deleted_at, bill_id, parent_id ON main.boq_items "
    "WHEN OLD.qty_s IS NOT NEW.qty_s OR OLD.rate_s IS NOT NEW.rate_s OR OLD.basis IS NOT NEW.basis "
    "OR OLD.is_summary IS NOT NEW.is_summary OR OLD.variation_id IS NOT NEW.variation_id "
    "OR OLD.deleted_at IS NOT NEW.deleted_at OR OLD.bill_id IS NOT NEW.bill_id OR OLD.parent_id IS NOT NEW.parent_id "
    "BEGIN INSERT OR IGNORE INTO issued_watch_items (id, project_id) VALUES (NEW.id, NEW.project_id); "
    "INSERT OR IGNORE INTO issued_watch_sums (id) SELECT NEW.project_id WHERE OLD.qty_s IS NOT NEW.qty_s "
    "OR OLD.rate_s IS NOT NEW.rate_s OR OLD.is_summary IS NOT NEW.is_summary "
    "OR OLD.variation_id IS NOT NEW.variation_id OR OLD.deleted_at IS NOT NEW.deleted_at; "
    "INSERT OR IGNORE INTO issued_watch_headings (id) SELECT NEW.id WHERE OLD.is_summary = 0 AND NEW.is_summary != 0; "
    "INSERT OR IGNORE INTO issued_watch_parents (id) SELECT NEW.parent_id WHERE NEW.parent_id IS NOT NULL "
    "AND NEW.deleted_at IS NULL AND (OLD.parent_id IS NOT NEW.parent_id OR OLD.deleted_at IS NOT NULL); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_item_insert AFTER INSERT ON main.boq_items "
    "WHEN NEW.parent_id IS NOT NULL OR (NEW.is_summary = 0 AND NEW.variation_id IS NULL AND NEW.qty_s != 0 "
    "AND NEW.rate_s != 0) "
    "BEGIN INSERT OR IGNORE INTO issued_watch_parents (id) SELECT NEW.parent_id WHERE NEW.parent_id IS NOT NULL "
    "AND NEW.deleted_at IS NULL; "
    "INSERT OR IGNORE INTO issued_watch_new (id, project_id) SELECT NEW.id, NEW.project_id "
    "WHERE NEW.is_summary = 0 AND NEW.variation_id IS NULL AND NEW.qty_s != 0 AND NEW.rate_s != 0 "
    "AND NEW.deleted_at IS NULL; "
    "INSERT OR IGNORE INTO issued_watch_sums (id) SELECT NEW.project_id WHERE NEW.is_summary = 0 "
    "AND NEW.variation_id IS NULL AND NEW.qty_s != 0 AND NEW.rate_s != 0 AND NEW.deleted_at IS NULL; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_item_delete AFTER DELETE ON main.boq_items "
    "BEGIN INSERT OR IGNORE INTO issued_watch_items (id, project_id) VALUES (OLD.id, OLD.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_bill_update AFTER UPDATE OF pay, kind, deleted_at ON main.bills "
    "WHEN OLD.pay IS NOT NEW.pay OR OLD.kind IS NOT NEW.kind OR OLD.deleted_at IS NOT NEW.deleted_at "
    "BEGIN INSERT OR IGNORE INTO issued_watch_bills (id) VALUES (NEW.id); "
    "INSERT OR IGNORE INTO issued_watch_sums (id) SELECT NEW.project_id WHERE OLD.deleted_at IS NOT NEW.deleted_at; "
    "END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_contract_update AFTER UPDATE OF type ON main.contracts "
    "WHEN OLD.type IS NOT NEW.type "
    "BEGIN INSERT OR IGNORE INTO issued_watch_projects (id) VALUES (NEW.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_contract_insert AFTER INSERT ON main.contracts "
    "BEGIN INSERT OR IGNORE INTO issued_watch_projects (id) VALUES (NEW.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_contract_delete AFTER DELETE ON main.contracts "
    "BEGIN INSERT OR IGNORE INTO issued_watch_projects (id) VALUES (OLD.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_terms_update AFTER UPDATE OF retention_pct_s, "
    "retention_limit_pct_s, advance_pct_s, recovery_pct_s, vat_pct_s ON main.project_settings "
    "WHEN OLD.retention_pct_s IS NOT NEW.retention_pct_s OR OLD.retention_limit_pct_s IS NOT NEW.retention_limit_pct_s "
    "OR OLD.advance_pct_s IS NOT NEW.advance_pct_s OR OLD.recovery_pct_s IS NOT NEW.recovery_pct_s "
    "OR OLD.vat_pct_s IS NOT NEW.vat_pct_s "
    "BEGIN INSERT OR IGNORE INTO issued_watch_terms (id) VALUES (NEW.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_terms_insert AFTER INSERT ON main.project_settings "
    "BEGIN INSERT OR IGNORE INTO issued_watch_terms (id) VALUES (NEW.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_terms_delete AFTER DELETE ON main.project_settings "
    "BEGIN INSERT OR IGNORE INTO issued_watch_terms (id) VALUES (OLD.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_baseline_update AFTER UPDATE OF is_contract, deleted_at "
    "ON main.baselines WHEN (OLD.is_contract IS NOT NEW.is_contract OR OLD.deleted_at IS NOT NEW.deleted_at) "
    "AND (OLD.is_contract = 1 OR NEW.is_contract = 1) "
    "BEGIN INSERT OR IGNORE INTO issued_watch_terms (id) VALUES (NEW.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_baseline_insert AFTER INSERT ON main.baselines "
    "WHEN NEW.is_contract = 1 BEGIN INSERT OR IGNORE INTO issued_watch_terms (id) VALUES (NEW.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_baseline_delete AFTER DELETE ON main.baselines "
    "WHEN OLD.is_contract = 1 BEGIN INSERT OR IGNORE INTO issued_watch_terms (id) VALUES (OLD.project_id); END;";

// Made by the last of the statements above: a connection that has it has them all.
constexpr const char* kWatchReady =
    "SELECT EXISTS(SELECT 1 FROM sqlite_temp_master WHERE name = 'issued_watch_baseline_delete')";

constexpr const char* kAnyNoted =
    "SELECT EXISTS(SELECT 1 FROM temp.issued_watch_items) OR EXISTS(SELECT 1 FROM temp.issued_watch_bills) "
    "OR EXISTS(SELECT 1 FROM temp.issued_watch_projects) OR EXISTS(SELECT 1 FROM temp.issued_watch_terms) "
    "OR EXISTS(SELECT 1 FROM temp.issued_watch_sums) OR EXISTS(SELECT 1 FROM temp.issued_watch_headings) "
    "OR EXISTS(SELECT 1 FROM temp.issued_watch_parents)";

constexpr const char* kForget[] = {"DELETE FROM temp.issued_watch_items",    "DELETE FROM temp.issued_watch_bills",
                                   "DELETE FROM temp.issued_watch_projects", "DELETE FROM temp.issued_watch_terms",
                                   "DELETE FROM temp.issued_watch_sums",     "DELETE FROM temp.issued_watch_new",
                                   "DELETE FROM temp.issued_watch_headings", "DELETE FROM temp.issued_watch_parents"};

// An item the write made a heading, by its flag or by giving it a live
// sub-item while it stays priced, that a certified or paid application
// values: the first in BoQ order, with the latest such application.
constexpr const char* kNewHeadingIssued =
    "WITH made(id) AS (SELECT i.id FROM temp.issued_watch_headings h JOIN boq_items i ON i.id = h.id "
    "WHERE i.deleted_at IS NULL AND i.is_summary != 0 "
    "UNION SELECT i.id FROM temp.issued_watch_parents w JOIN boq_items i ON i.id = w.id "
    "WHERE i.deleted_at IS NULL AND i.is_summary = 0 AND EXISTS "
    "(SELECT 1 FROM boq_items c WHERE c.parent_id = i.id AND c.deleted_at IS NULL)) "
    "SELECT i.ref, i.description, MAX(p.no) FROM made m JOIN boq_items i ON i.id = m.id "
    "JOIN period_quantities q ON q.boq_item_id = m.id "
    "JOIN periods p ON p.id = q.period_id AND p.deleted_at IS NULL AND p.status IN ('certified', 'paid') "
    "WHERE q.sub_qty_s != 0 OR q.appr_qty_s != 0 OR COALESCE(q.amount_c, 0) != 0 "
    "GROUP BY m.id ORDER BY i.bill_id, i.sort, i.id LIMIT 1";

constexpr const char* kAnyHeadingNoted =
    "SELECT EXISTS(SELECT 1 FROM temp.issued_watch_headings) OR EXISTS(SELECT 1 FROM temp.issued_watch_parents)";

// The projects of the noted rows that have an application sent out: only
// their notes can matter. Every look-up goes by an index from the notes,
// which are few, so the BoQ's size costs nothing here.
constexpr const char* kProjectsSentOut =
    "SELECT n.id FROM (SELECT project_id AS id FROM temp.issued_watch_items "
    "UNION SELECT project_id FROM bills WHERE id IN (SELECT id FROM temp.issued_watch_bills) "
    "UNION SELECT id FROM temp.issued_watch_projects UNION SELECT id FROM temp.issued_watch_terms "
    "UNION SELECT id FROM temp.issued_watch_sums) n "
    "WHERE EXISTS (SELECT 1 FROM periods p WHERE p.project_id = n.id AND p.deleted_at IS NULL "
    "AND p.status != 'draft' AND p.hist IS NULL)";

// The items of the project a noted change reaches (an item, or a sub-item
// of one: they travel with it) that an application sent out holds a
// quantity of.
constexpr const char* kValuedReached =
    "WITH RECURSIVE touched(id) AS ("
    "SELECT id FROM temp.issued_watch_items WHERE project_id = ?1 "
    "UNION SELECT i.id FROM boq_items i WHERE i.bill_id IN (SELECT id FROM temp.issued_watch_bills) "
    "UNION SELECT i.id FROM boq_items i WHERE i.project_id = ?1 AND i.project_id IN "
    "(SELECT id FROM temp.issued_watch_projects) "
    "UNION SELECT c.id FROM touched t JOIN boq_items c ON c.parent_id = t.id) "
    "SELECT t.id FROM touched t WHERE EXISTS (SELECT 1 FROM period_quantities q "
    "JOIN periods p ON p.id = q.period_id WHERE q.boq_item_id = t.id AND p.project_id = ?1 "
    "AND p.deleted_at IS NULL AND p.status != 'draft' AND p.hist IS NULL "
    "AND (q.sub_qty_s != 0 OR q.appr_qty_s != 0 OR COALESCE(q.amount_c, 0) != 0)) ORDER BY t.id";

// An item row gone from the table, whose quantity rows went with it.
constexpr const char* kItemsGone =
    "SELECT EXISTS (SELECT 1 FROM temp.issued_watch_items w WHERE w.project_id = ?1 "
    "AND NOT EXISTS (SELECT 1 FROM boq_items i WHERE i.id = w.id))";

constexpr const char* kTermsNoted = "SELECT EXISTS (SELECT 1 FROM temp.issued_watch_terms WHERE id = ?1)";
constexpr const char* kSumNoted = "SELECT EXISTS (SELECT 1 FROM temp.issued_watch_sums WHERE id = ?1)";

// The items of the project the write changed or added, whose part of the
// BoQ's sum may have moved; and whether a bill of it came or went, which
// moves the part of every item in it.
constexpr const char* kSumItems =
    "SELECT id FROM temp.issued_watch_items WHERE project_id = ?1 "
    "UNION SELECT id FROM temp.issued_watch_new WHERE project_id = ?1";
constexpr const char* kBillNoted =
    "SELECT EXISTS (SELECT 1 FROM temp.issued_watch_bills w JOIN bills b ON b.id = w.id WHERE b.project_id = ?1)";

Result<bool> exists(Connection& conn, const char* sql, int32_t project) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, project));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

Status forget_notes(Connection& conn) {
  for (const char* sql : kForget) CVZ_TRY_STATUS(conn.execute(sql));
  return {};
}

// The state the write started from, read beside it.
Result<Connection> open_committed(Connection& conn) {
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  if (file == nullptr || *file == '\0')
    return CommandError::database("database error: the figures before this change cannot be read");
  Connection committed;
  if (auto e = Connection::open(file, false, committed)) return command_error_from_sql(*e);
  CVZ_TRY_STATUS(committed.exec("PRAGMA query_only = ON; PRAGMA busy_timeout = 5000;"));
  return committed;
}

std::string item_name(const MovedItem& i) { return i.reference.empty() ? "\"" + i.description + "\"" : i.reference; }

// "Item 2.01 is" / "Items 2.01, 2.02 and 3 more are".
std::string items_said(const std::vector<MovedItem>& items) {
  constexpr size_t kNamed = 5;
  std::vector<std::string> names;
  for (size_t k = 0; k < items.size() && k < kNamed; ++k) names.push_back(item_name(items[k]));
  std::string list;
  const size_t more = items.size() - names.size();
  for (size_t k = 0; k < names.size(); ++k) {
    if (k > 0) list += more == 0 && k + 1 == names.size() ? " and " : ", ";
    list += names[k];
  }
  if (more > 0) list += " and " + std::to_string(more) + " more";
  return (items.size() == 1 ? "Item " : "Items ") + list + (items.size() == 1 ? " is" : " are");
}

CommandError refusal(const IssuedChange& change) {
  const std::string who = change.items.empty()
                              ? "An application already sent out would move"
                              : items_said(change.items) + " valued in an application already sent out";
  return CommandError::issued(who + "; the change needs to be confirmed.", to_json_text(change));
}

// Refused whether or not the write is confirmed: a certificate's item keeps
// its own figures, as its deletion is refused.
Status refuse_new_headings(Connection& conn) {
  {
    CVZ_TRY_ASSIGN(Statement noted, conn.query(kAnyHeadingNoted));
    CVZ_TRY_STATUS(noted.expect_row());
    if (!noted.boolean(0)) return {};
  }
  CVZ_TRY_ASSIGN(Statement st, conn.query(kNewHeadingIssued));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return {};
  std::string name = st.text(0);
  if (name.empty()) name = st.text(1);
  return CommandError::invalid("Item " + name + " is valued in IPC " + std::to_string(st.int64(2)) +
                               "; it cannot become a heading.");
}

}  // namespace

Status watch_issued_figures(Connection& conn) {
  forget_contract_sums_of_write();
  CVZ_TRY_ASSIGN(Statement ready, conn.query(kWatchReady));
  CVZ_TRY_STATUS(ready.expect_row());
  const bool made = ready.boolean(0);
  ready.reset();
  if (!made) return conn.exec(kWatchSchema);
  // Notes a write outside this path left behind are not this write's.
  CVZ_TRY_ASSIGN(Statement noted, conn.query(kAnyNoted));
  CVZ_TRY_STATUS(noted.expect_row());
  const bool stale = noted.boolean(0);
  noted.reset();
  return stale ? forget_notes(conn) : Status{};
}

Status check_issued_figures(Connection& conn) {
  {
    CVZ_TRY_ASSIGN(Statement noted, conn.query(kAnyNoted));
    CVZ_TRY_STATUS(noted.expect_row());
    if (!noted.boolean(0)) return {};
  }
  CVZ_TRY_STATUS(refuse_new_headings(conn));
  if (!IssuedChangeConfirmation::confirmed()) {
    std::vector<int32_t> projects;
    {
      CVZ_TRY_ASSIGN(Statement st, conn.query(kProjectsSentOut));
      CVZ_TRY_STATUS(for_each_row(st, [&] { projects.push_back(st.int32(0)); }));
    }
    std::optional<Connection> committed;
    for (const int32_t project : projects) {
      std::vector<int32_t> valued;
      {
        CVZ_TRY_ASSIGN(Statement st, conn.query(kValuedReached, project));
        CVZ_TRY_STATUS(for_each_row(st, [&] { valued.push_back(st.int32(0)); }));
      }
      CVZ_TRY_ASSIGN(const bool gone, exists(conn, kItemsGone, project));
      CVZ_TRY_ASSIGN(const bool terms, exists(conn, kTermsNoted, project));
      CVZ_TRY_ASSIGN(const bool sum, exists(conn, kSumNoted, project));
      if (valued.empty() && !gone && !terms && !sum) continue;
      if (!committed) {
        CVZ_TRY_ASSIGN(Connection opened, open_committed(conn));
        committed.emplace(std::move(opened));
      }
      if (!gone && !terms) {
        // The few items first, then the BoQ's sum; the whole project only
        // when one of them moved something.
        CVZ_TRY_ASSIGN(bool moved, issued_items_moved(*committed, conn, project, valued));
        if (!moved && sum) {
          std::vector<int32_t> items;
          {
            CVZ_TRY_ASSIGN(Statement st, conn.query(kSumItems, project));
            CVZ_TRY_STATUS(for_each_row(st, [&] { items.push_back(st.int32(0)); }));
          }
          CVZ_TRY_ASSIGN(const bool bills, exists(conn, kBillNoted, project));
          CVZ_TRY_ASSIGN(moved, contract_sum_moves_submitted(*committed, conn, project, items, bills));
        }
        if (!moved) continue;
      }
      auto change = issued_change_of_write(*committed, conn, project);
      // A project this write deleted is no one's question.
      if (!change.ok() && change.error().kind == ErrorKind::NotFound) continue;
      if (!change.ok()) return std::move(change).error();
      if (change.value()) return refusal(*change.value());
    }
  }
  return forget_notes(conn);
}

}  // namespace corvane
