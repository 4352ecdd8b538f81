// The guard of figures sent out, the write guard of every workspace
// connection (util/sqlite.h). Triggers of the connection's own (TEMP, so no
// migration and no other program sees them), laid down as it opens, note in
// tables of its own the BoQ items, bills, contracts, terms, contract
// baselines and their rows, currencies and reopened certificates whose
// valued columns a write changed,
// however it wrote them (an update, or a row deleted and written again, as a
// merge replaces a project's settings); they roll back with the write, and
// until the check below has passed the database refuses to commit it.
// Before the outermost commit the notes are read: a write that touched
// nothing watched pays a query, one that touched no project with an
// application sent out a few more. Each project it did touch is valued
// whole, as committed (kept from this program's last write of it when, as
// the write began, that was the state; else read through a second
// connection, which sees the state from before the write: the write lock
// keeps anyone else from committing) and as the write leaves it (read again
// only where it wrote, sharing the rest with the state it found), and the
// one comparison of the two says what moves: the write goes through only
// when the call confirmed that very change, by the fingerprint its question
// carried. A certified item never becomes a heading, whatever the write and
// confirmed or not.
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/migrations.h"
#include "repo/common/holds_quantity.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "repo/valuation/reads.h"
#include "util/pause_point.h"
#include "util/record.h"
#include "util/write_confirmation.h"

namespace corvane {

namespace {

// The columns whose change can move what an item is worth or where it stands
// in an application's breakdown, or what the certificate lines read besides
// the items: the contract type, the rates, the contract baseline and the
// BoQ's original sum.
constexpr const char* kNotesSchema =
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_items (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_bills (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_projects (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_terms (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_sums (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_new (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_headings (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_watch_parents (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_read_bills (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_read_whole (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS issued_read_terms (id INTEGER PRIMARY KEY);";

// What the valuation reads that a write changed, whatever the column: the
// bills whose items or own row it wrote, and whether it wrote anything else
// the valuation reads, for the state after it to be read again only where
// it was written (repo/valuation/inputs.h). A note is added only when it is
// not there yet, never by a conflict: the writing statement's own conflict
// clause (an upsert's) would decide one.
#define CVZ_READ_TRIGGER(name, table, when, body)                                                                    \
  "CREATE TEMP TRIGGER IF NOT EXISTS issued_read_" name " AFTER " when " ON main." table " FOR EACH ROW BEGIN " body \
  " END;"
#define CVZ_READ_BILL(bill)                         \
  "INSERT INTO issued_read_bills (id) SELECT " bill \
  " WHERE NOT EXISTS (SELECT 1 FROM issued_read_bills WHERE id = " bill ");"
#define CVZ_READ_ALL "INSERT INTO issued_read_whole (id) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM issued_read_whole);"
#define CVZ_READ_WHOLE(table)                                      \
  CVZ_READ_TRIGGER(table "_insert", table, "INSERT", CVZ_READ_ALL) \
  CVZ_READ_TRIGGER(table "_update", table, "UPDATE", CVZ_READ_ALL) \
  CVZ_READ_TRIGGER(table "_delete", table, "DELETE", CVZ_READ_ALL)
// The terms and the contract: read again on their own, the items kept.
#define CVZ_READ_TERMS_NOTE \
  "INSERT INTO issued_read_terms (id) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM issued_read_terms);"
#define CVZ_READ_TERMS(table)                                             \
  CVZ_READ_TRIGGER(table "_insert", table, "INSERT", CVZ_READ_TERMS_NOTE) \
  CVZ_READ_TRIGGER(table "_update", table, "UPDATE", CVZ_READ_TERMS_NOTE) \
  CVZ_READ_TRIGGER(table "_delete", table, "DELETE", CVZ_READ_TERMS_NOTE)
constexpr const char* kReadSchema =
    CVZ_READ_TRIGGER("item_insert", "boq_items", "INSERT", CVZ_READ_BILL("NEW.bill_id")) CVZ_READ_TRIGGER(
        "item_update", "boq_items", "UPDATE", CVZ_READ_BILL("OLD.bill_id") " " CVZ_READ_BILL("NEW.bill_id"))
        CVZ_READ_TRIGGER("item_delete", "boq_items", "DELETE", CVZ_READ_BILL("OLD.bill_id"))
            CVZ_READ_TRIGGER("bill_insert", "bills", "INSERT", CVZ_READ_BILL("NEW.id"))
                CVZ_READ_TRIGGER("bill_update", "bills", "UPDATE", CVZ_READ_BILL("NEW.id"))
                    CVZ_READ_TRIGGER("bill_delete", "bills", "DELETE", CVZ_READ_BILL("OLD.id"))
                        CVZ_READ_TERMS("contracts") CVZ_READ_TERMS("project_settings") CVZ_READ_WHOLE("periods")
                            CVZ_READ_WHOLE("period_quantities") CVZ_READ_WHOLE("period_payments")
                                CVZ_READ_WHOLE("baselines") CVZ_READ_WHOLE("baseline_items") CVZ_READ_TRIGGER(
                                    "project_update", "projects", "UPDATE OF currency, deleted_at", CVZ_READ_ALL);
#undef CVZ_READ_TERMS
#undef CVZ_READ_TERMS_NOTE
#undef CVZ_READ_WHOLE
#undef CVZ_READ_ALL
#undef CVZ_READ_BILL
#undef CVZ_READ_TRIGGER

// A note added only when it is not there yet, never by a conflict clause of
// its own: the writing statement's (an upsert's) would override it.
#define CVZ_NOTE(table, value) \
  "INSERT INTO " table " (id) SELECT " value " WHERE NOT EXISTS (SELECT 1 FROM " table " WHERE id = " value ");"
// A row of the contract baseline written: `row` is the side (OLD or NEW) whose baseline is looked at.
#define CVZ_WATCH_CONTRACT_ROWS(name, when, row)                                      \
  "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_baseline_rows_" name " AFTER " when \
  " ON main.baseline_items "                                                          \
  "WHEN EXISTS (SELECT 1 FROM baselines b WHERE b.id = " row                          \
  ".baseline_id AND b.is_contract = 1 "                                               \
  "AND b.deleted_at IS NULL) BEGIN SELECT guarded_write(); " CVZ_NOTE(                \
      "issued_watch_terms", "(SELECT project_id FROM baselines WHERE id = " row ".baseline_id)") " END;"

// Every trigger first marks the write as one the guard must check before
// the database lets it commit (guarded_write(), util/sqlite.h).
constexpr const char* kWatchSchema =
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_item_update AFTER UPDATE OF qty_s, rate_s, basis, is_summary, "
    "variation_id, deleted_at, bill_id, parent_id ON main.boq_items "
    "WHEN OLD.qty_s IS NOT NEW.qty_s OR OLD.rate_s IS NOT NEW.rate_s OR OLD.basis IS NOT NEW.basis "
    "OR OLD.is_summary IS NOT NEW.is_summary OR OLD.variation_id IS NOT NEW.variation_id "
    "OR OLD.deleted_at IS NOT NEW.deleted_at OR OLD.bill_id IS NOT NEW.bill_id OR OLD.parent_id IS NOT NEW.parent_id "
    "BEGIN SELECT guarded_write(); INSERT OR IGNORE INTO issued_watch_items (id, project_id) VALUES (NEW.id, "
    "NEW.project_id); "
    "INSERT OR IGNORE INTO issued_watch_sums (id) SELECT NEW.project_id WHERE OLD.qty_s IS NOT NEW.qty_s "
    "OR OLD.rate_s IS NOT NEW.rate_s OR OLD.is_summary IS NOT NEW.is_summary "
    "OR OLD.variation_id IS NOT NEW.variation_id OR OLD.deleted_at IS NOT NEW.deleted_at; "
    "INSERT OR IGNORE INTO issued_watch_headings (id) SELECT NEW.id WHERE OLD.is_summary = 0 AND NEW.is_summary != 0; "
    "INSERT OR IGNORE INTO issued_watch_parents (id) SELECT NEW.parent_id WHERE NEW.parent_id IS NOT NULL "
    "AND NEW.deleted_at IS NULL AND (OLD.parent_id IS NOT NEW.parent_id OR OLD.deleted_at IS NOT NULL); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_item_insert AFTER INSERT ON main.boq_items "
    "WHEN NEW.parent_id IS NOT NULL OR (NEW.is_summary = 0 AND NEW.variation_id IS NULL AND NEW.qty_s != 0 "
    "AND NEW.rate_s != 0) "
    "BEGIN SELECT guarded_write(); INSERT OR IGNORE INTO issued_watch_parents (id) SELECT NEW.parent_id WHERE "
    "NEW.parent_id IS NOT NULL "
    "AND NEW.deleted_at IS NULL; "
    "INSERT OR IGNORE INTO issued_watch_new (id, project_id) SELECT NEW.id, NEW.project_id "
    "WHERE NEW.is_summary = 0 AND NEW.variation_id IS NULL AND NEW.qty_s != 0 AND NEW.rate_s != 0 "
    "AND NEW.deleted_at IS NULL; "
    "INSERT OR IGNORE INTO issued_watch_sums (id) SELECT NEW.project_id WHERE NEW.is_summary = 0 "
    "AND NEW.variation_id IS NULL AND NEW.qty_s != 0 AND NEW.rate_s != 0 AND NEW.deleted_at IS NULL; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_item_delete AFTER DELETE ON main.boq_items "
    "BEGIN SELECT guarded_write(); INSERT OR IGNORE INTO issued_watch_items (id, project_id) VALUES (OLD.id, "
    "OLD.project_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_bill_update AFTER UPDATE OF pay, kind, deleted_at ON main.bills "
    "WHEN OLD.pay IS NOT NEW.pay OR OLD.kind IS NOT NEW.kind OR OLD.deleted_at IS NOT NEW.deleted_at "
    "BEGIN SELECT guarded_write(); INSERT OR IGNORE INTO issued_watch_bills (id) VALUES (NEW.id); "
    "INSERT OR IGNORE INTO issued_watch_sums (id) SELECT NEW.project_id "
    "WHERE OLD.deleted_at IS NOT NEW.deleted_at; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_contract_update AFTER UPDATE OF type ON main.contracts "
    "WHEN OLD.type IS NOT NEW.type "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_projects", "NEW.project_id") " END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_contract_insert AFTER INSERT ON main.contracts "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_projects", "NEW.project_id") " END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_contract_delete AFTER DELETE ON main.contracts "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_projects", "OLD.project_id") " END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_terms_update AFTER UPDATE OF retention_pct_s, "
    "retention_limit_pct_s, advance_pct_s, recovery_pct_s, vat_pct_s ON main.project_settings "
    "WHEN OLD.retention_pct_s IS NOT NEW.retention_pct_s OR OLD.retention_limit_pct_s IS NOT NEW.retention_limit_pct_s "
    "OR OLD.advance_pct_s IS NOT NEW.advance_pct_s OR OLD.recovery_pct_s IS NOT NEW.recovery_pct_s "
    "OR OLD.vat_pct_s IS NOT NEW.vat_pct_s "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_terms", "NEW.project_id") " END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_terms_insert AFTER INSERT ON main.project_settings "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_terms", "NEW.project_id") " END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_terms_delete AFTER DELETE ON main.project_settings "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_terms", "OLD.project_id") " END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_baseline_update AFTER UPDATE OF is_contract, deleted_at "
    "ON main.baselines WHEN (OLD.is_contract IS NOT NEW.is_contract OR OLD.deleted_at IS NOT NEW.deleted_at) "
    "AND (OLD.is_contract = 1 OR NEW.is_contract = 1) "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_terms", "NEW.project_id") " END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_baseline_insert AFTER INSERT ON main.baselines "
    "WHEN NEW.is_contract = 1 BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_terms", "NEW.project_id") " END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_baseline_delete AFTER DELETE ON main.baselines "
    "WHEN OLD.is_contract = 1 BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_terms", "OLD.project_id") " END;"
    // The contract baseline's rows are its sum: rewriting them (a merge that
    // forces them) moves what the applications show as any write does.
    CVZ_WATCH_CONTRACT_ROWS("insert", "INSERT", "NEW") CVZ_WATCH_CONTRACT_ROWS("update_old", "UPDATE", "OLD")
        CVZ_WATCH_CONTRACT_ROWS("update_new", "UPDATE", "NEW") CVZ_WATCH_CONTRACT_ROWS("delete", "DELETE", "OLD")
    // The project's currency labels every figure a submitted application shows.
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_currency AFTER UPDATE OF currency ON main.projects "
    "WHEN OLD.currency IS NOT NEW.currency "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_projects", "NEW.id") " END;"
    // A certificate reopened is what a later application counts as certified before it.
    "CREATE TEMP TRIGGER IF NOT EXISTS issued_watch_reopen AFTER UPDATE OF status ON main.periods "
    "WHEN OLD.status IN ('certified', 'paid') AND NEW.status NOT IN ('certified', 'paid') "
    "BEGIN SELECT guarded_write(); " CVZ_NOTE("issued_watch_projects", "NEW.project_id") " END;";
#undef CVZ_WATCH_CONTRACT_ROWS
#undef CVZ_NOTE

// Made by the last of the statements below: a connection that has it has them all.
constexpr const char* kWatchReady =
    "SELECT EXISTS(SELECT 1 FROM sqlite_temp_master WHERE name = 'issued_read_project_update')";

// Whether the database holds the tables watched (a workspace does once its
// schema is laid down).
constexpr const char* kWatchedTables =
    "SELECT COUNT(*) = 10 FROM main.sqlite_master WHERE type = 'table' AND name IN ('boq_items', 'bills', "
    "'contracts', 'project_settings', 'baselines', 'baseline_items', 'periods', 'period_quantities', "
    "'period_payments', 'projects')";

constexpr const char* kAnyNoted =
    "SELECT EXISTS(SELECT 1 FROM temp.issued_watch_items) OR EXISTS(SELECT 1 FROM temp.issued_watch_bills) "
    "OR EXISTS(SELECT 1 FROM temp.issued_watch_projects) OR EXISTS(SELECT 1 FROM temp.issued_watch_terms) "
    "OR EXISTS(SELECT 1 FROM temp.issued_watch_sums) OR EXISTS(SELECT 1 FROM temp.issued_watch_headings) "
    "OR EXISTS(SELECT 1 FROM temp.issued_watch_parents)";

constexpr const char* kForget[] = {"DELETE FROM temp.issued_watch_items",    "DELETE FROM temp.issued_watch_bills",
                                   "DELETE FROM temp.issued_watch_projects", "DELETE FROM temp.issued_watch_terms",
                                   "DELETE FROM temp.issued_watch_sums",     "DELETE FROM temp.issued_watch_new",
                                   "DELETE FROM temp.issued_watch_headings", "DELETE FROM temp.issued_watch_parents",
                                   "DELETE FROM temp.issued_read_bills",     "DELETE FROM temp.issued_read_whole",
                                   "DELETE FROM temp.issued_read_terms"};
// What a write notes of the valuation's reads alone, with nothing watched.
constexpr const char* kForgetReads[] = {"DELETE FROM temp.issued_read_bills", "DELETE FROM temp.issued_read_whole",
                                        "DELETE FROM temp.issued_read_terms"};

constexpr const char* kReadWhole = "SELECT EXISTS(SELECT 1 FROM temp.issued_read_whole)";
constexpr const char* kReadTerms = "SELECT EXISTS(SELECT 1 FROM temp.issued_read_terms)";
constexpr const char* kReadBills = "SELECT id FROM temp.issued_read_bills ORDER BY id";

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
    "WHERE " CVZ_HOLDS_QUANTITY_SQL("q") " GROUP BY m.id ORDER BY i.bill_id, i.sort, i.id LIMIT 1";

constexpr const char* kAnyHeadingNoted =
    "SELECT EXISTS(SELECT 1 FROM temp.issued_watch_headings) OR EXISTS(SELECT 1 FROM temp.issued_watch_parents)";

// The projects of the noted rows that have an application sent out: only
// their notes can matter. Every look-up goes by an index from the notes,
// which are few, so the BoQ's size costs nothing here.
constexpr const char* kProjectsNoted =
    "SELECT project_id AS id FROM temp.issued_watch_items "
    "UNION SELECT project_id FROM temp.issued_watch_new "
    "UNION SELECT project_id FROM bills WHERE id IN (SELECT id FROM temp.issued_watch_bills) "
    "UNION SELECT project_id FROM boq_items WHERE id IN (SELECT id FROM temp.issued_watch_headings "
    "UNION SELECT id FROM temp.issued_watch_parents) "
    "UNION SELECT id FROM temp.issued_watch_projects UNION SELECT id FROM temp.issued_watch_terms "
    "UNION SELECT id FROM temp.issued_watch_sums";
const std::string kProjectsSentOut = std::string("SELECT n.id FROM (") + kProjectsNoted +
                                     ") n WHERE EXISTS (SELECT 1 FROM periods p WHERE p.project_id = n.id "
                                     "AND p.deleted_at IS NULL AND p.status != 'draft' AND p.hist IS NULL)";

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
  CVZ_TRY_STATUS(
      committed.exec("PRAGMA query_only = ON; PRAGMA busy_timeout = " + std::to_string(busy_wait().count())));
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

// Lays down the notes and, where the tables watched are there, the triggers
// that fill them; once made, they stay for the connection's life.
Status lay_down_watch(Connection& conn) {
  // The notes first: the check reads them whether or not there is anything to watch yet.
  CVZ_TRY_STATUS(conn.exec(kNotesSchema));
  CVZ_TRY_ASSIGN(Statement tables, conn.query(kWatchedTables));
  CVZ_TRY_STATUS(tables.expect_row());
  const bool watched = tables.boolean(0);
  tables.reset();
  if (!watched) return {};
  CVZ_TRY_STATUS(conn.exec(kWatchSchema));
  return conn.exec(kReadSchema);
}

Result<bool> watch_laid_down(Connection& conn) {
  CVZ_TRY_ASSIGN(Statement ready, conn.query(kWatchReady));
  CVZ_TRY_STATUS(ready.expect_row());
  return ready.boolean(0);
}

}  // namespace

void arm_issued_figures(Connection& conn) {
  // Only on the build's own schema: an older one is migrated first, by
  // statements the triggers were not written for, and armed again after.
  int64_t schema = 0;
  {
    auto st = conn.prepare("PRAGMA user_version");
    if (!st.ok()) return;
    bool row = false;
    if (st->step_raw(row) || !row) return;
    schema = st->int64(0);
  }
  if (schema != kSchemaVersion) return;
  auto made = watch_laid_down(conn);
  // Any failure here leaves the watch to the connection's first guarded write.
  if (made.ok() && !made.value()) (void)lay_down_watch(conn);
}

Status watch_issued_figures(Connection& conn) {
  drop_valuation_notes();
  note_valuations_at_begin(conn);
  CVZ_TRY_ASSIGN(const bool made, watch_laid_down(conn));
  if (!made) return lay_down_watch(conn);
  // Writes of the valuation's reads alone leave notes the check never reads.
  for (const char* sql : kForgetReads) CVZ_TRY_STATUS(conn.execute(sql));
  // Notes a write outside this path left behind are not this write's.
  CVZ_TRY_ASSIGN(Statement noted, conn.query(kAnyNoted));
  CVZ_TRY_STATUS(noted.expect_row());
  const bool stale = noted.boolean(0);
  noted.reset();
  return stale ? forget_notes(conn) : Status{};
}

namespace {

// What the notes of the write under way move of the applications sent out,
// valued whole as committed and as written, with the fingerprint its
// question carries; none when nothing sent out moves. `any` says whether
// the write noted anything at all.
Result<std::optional<IssuedChange>> noted_change(Connection& conn, bool& any) {
  {
    CVZ_TRY_ASSIGN(Statement noted, conn.query(kAnyNoted));
    CVZ_TRY_STATUS(noted.expect_row());
    any = noted.boolean(0);
    if (!any) return std::optional<IssuedChange>{};
  }
  CVZ_TRY_STATUS(refuse_new_headings(conn));
  std::vector<int32_t> projects;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kProjectsSentOut));
    CVZ_TRY_STATUS(for_each_row(st, [&] { projects.push_back(st.int32(0)); }));
  }
  // Each project a noted change reaches that has an application sent out is
  // valued whole as committed and as written: one answer, whatever the write.
  InputChanges changes;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kReadWhole));
    CVZ_TRY_STATUS(st.expect_row());
    changes.whole = st.boolean(0);
  }
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kReadTerms));
    CVZ_TRY_STATUS(st.expect_row());
    changes.terms = st.boolean(0);
  }
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kReadBills));
    CVZ_TRY_STATUS(for_each_row(st, [&] { changes.bills.push_back(st.int32(0)); }));
  }
  std::optional<Connection> committed;
  const StateBeforeWrite before_write = [&]() -> Result<Connection*> {
    if (!committed) {
      CVZ_TRY_ASSIGN(Connection opened, open_committed(conn));
      committed.emplace(std::move(opened));
    }
    return &*committed;
  };
  IssuedChange moved;
  for (const int32_t project : projects) {
    auto change = issued_change_of_write(before_write, conn, project, changes);
    // A project this write made or deleted is no one's question.
    if (!change.ok() && change.error().kind == ErrorKind::NotFound) continue;
    if (!change.ok()) return std::move(change).error();
    if (!change.value()) continue;
    IssuedChange& c = *change.value();
    for (MovedItem& i : c.items) moved.items.push_back(std::move(i));
    for (ShiftedApplication& a : c.applications) moved.applications.push_back(std::move(a));
    if (c.currency) {
      moved.currency = std::move(c.currency);
      moved.new_currency = std::move(c.new_currency);
    }
  }
  if (moved.items.empty() && moved.applications.empty()) return std::optional<IssuedChange>{};
  moved.fingerprint = change_fingerprint(to_json_text(moved));
  return std::optional<IssuedChange>(std::move(moved));
}

}  // namespace

Status check_issued_figures(Connection& conn) {
  // Everything the write moves, in every project it reaches, is one
  // question: the confirmation the call carries lets it through only when
  // it names this very change, valued now under the write lock.
  bool any = false;
  CVZ_TRY_ASSIGN(const std::optional<IssuedChange> moved, noted_change(conn, any));
  if (!any) return {};
  if (moved) {
    const std::string* confirmed = IssuedChangeConfirmation::confirmed();
    if (confirmed == nullptr || *confirmed != moved->fingerprint) return refusal(*moved);
  }
  return forget_notes(conn);
}

Result<std::optional<IssuedChange>> issued_change_unwritten(Connection& conn, const std::function<Status()>& write) {
  // Valued as a call that confirms nothing: the question is asked afresh.
  const IssuedChangeConfirmation unconfirmed(std::nullopt);
  // Never committed: everything written, the guard's notes included, rolls back with it.
  CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(conn));
  CVZ_TRY_STATUS(write());
  // A connection without the guard commits its writes unasked.
  if (!conn.write_guard_armed() || !issued_guard_installed()) return std::optional<IssuedChange>{};
  bool any = false;
  return noted_change(conn, any);
}

}  // namespace corvane
