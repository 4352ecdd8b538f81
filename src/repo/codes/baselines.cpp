// Baselines and their comparison with the live BoQ. Taking, marking and
// deleting a baseline each run in one transaction with the project's version
// and the audit row, so the contract flag, the project's pointer to it and the
// original contract sum never disagree.
#include "repo/codes/baselines.h"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "domain/boq/totals.h"
#include "domain/codes/baseline_compare.h"
#include "domain/valuation/records.h"
#include "repo/boq/reads.h"
#include "repo/codes/code_types.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/ulid.h"

namespace corvane {

namespace {

// One live item of a live bill as copied into a baseline.
struct SnapshotItem {
  // Stored as item_uuid, the key by which a baseline row is later matched to a live item, since
  // baseline_items keeps no item id.
  std::string uuid;
  std::string bill_no;
  std::string reference;
  std::string description;
  std::string unit;
  // Quantity and rate stay scaled integers from boq_items to baseline_items, so the copy loses no
  // digit; only the amount calculation turns them into decimals.
  int64_t qty_s = 0;
  int64_t rate_s = 0;
  bool is_summary = false;
  bool is_vo = false;
};

// Access is tested before existence, so a caller without write access to codes gets the access
// error whether or not the project exists.
Status require_baseline_write(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Codes, Access::Write, true, project_id));
  return check_project_exists(conn, project_id);
}

// Fills both vectors in step: items[k] and lines[k] describe the same row, and write_baseline
// relies on that when it pairs amounts with items by index.
Status read_snapshot(Connection& conn, int32_t project_id, std::vector<SnapshotItem>& items,
                     std::vector<AmountLine>& lines) {
  // Both deletion tests are needed, as an item can be live while its bill is deleted. The order by
  // bill and item also becomes the insert order of the baseline rows.
  auto st = conn.query(
      "SELECT i.id, i.uuid, b.no, i.ref, i.description, i.unit, i.qty_s, i.rate_s, i.is_summary, i.variation_id, "
      "i.parent_id FROM boq_items i JOIN bills b ON b.id = i.bill_id "
      "WHERE i.project_id = ?1 AND i.deleted_at IS NULL AND b.deleted_at IS NULL "
      "ORDER BY b.sort, b.id, i.sort, i.id",
      project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(for_each_row(*st, [&] {
    // Columns are read by position, so a change to the SELECT list must be carried through here.
    // The item keeps only whether variation_id is set, while the amount line below takes the id
    // itself.
    SnapshotItem item{st->text(1),  st->text(2),  st->text(3),    st->text(4),    st->text(5),
                      st->int64(6), st->int64(7), st->boolean(8), !st->is_null(9)};
    lines.push_back({st->int32(0), st->opt_int32(10), st->opt_int32(9), quantity_from_scaled(item.qty_s),
                     quantity_from_scaled(item.rate_s), item.is_summary});
    items.push_back(std::move(item));
  }));
  return {};
}

// Quantity times rate of the items that are neither summaries nor variations.
Result<Decimal> original_contract_sum(const std::vector<AmountLine>& lines) {
  Decimal sum;
  for (const auto& line : lines) {
    // An item of 10 at 5.00, a summary and a variation item of 2 at 100.00 give 50.00: the last
    // two add nothing.
    if (line.is_summary || line.variation_id) continue;
    CVZ_TRY_ASSIGN(const Decimal amount, line_amount(line.qty, line.rate));
    // An addition that overflows gives no value and ends the snapshot with a message for the user.
    auto next = sum.checked_add(amount);
    if (!next) return CommandError::invalid("An amount in this BoQ is too large to calculate.");
    sum = *next;
  }
  // Halves go away from zero: 10.005 becomes 10.01 and -10.005 becomes -10.01.
  return sum.round_half_away(2);
}

Result<int64_t> cents_of(const Decimal& d) {
  auto c = scale_money(d);
  if (!c) return scaled_overflow_error("Amount");
  return *c;
}

}  // namespace

// Reading needs access to the BoQ, not to codes, which only the changes to baselines ask for.
Result<std::vector<Baseline>> list_baselines(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  // The count is a subquery so that a baseline taken of an empty BoQ is still listed, with 0
  // items. It includes summary rows.
  auto st = conn.query(
      "SELECT b.id, b.name, b.is_contract, b.total_c, "
      "(SELECT COUNT(*) FROM baseline_items bi WHERE bi.baseline_id = b.id), b.created_at "
      "FROM baselines b WHERE b.project_id = ?1 AND b.deleted_at IS NULL ORDER BY b.created_at, b.id",
      project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<Baseline> baselines;
  CVZ_TRY_STATUS(for_each_row(*st, [&] {
    baselines.push_back(
        {st->int32(0), st->text(1), st->boolean(2), format_cents(st->int64(3)), st->int32(4), st->text(5)});
  }));
  return baselines;
}

namespace {

// The snapshot, the contract flag and the project's pointer, inside the
// caller's transaction.
Result<int32_t> write_baseline(Connection& conn, const Session& s, int32_t project_id, const std::string& trimmed) {
  // A project without live items is no error: both vectors stay empty and a baseline without rows
  // is written.
  std::vector<SnapshotItem> items;
  std::vector<AmountLine> lines;
  CVZ_TRY_STATUS(read_snapshot(conn, project_id, items, lines));
  // Amounts are worked out from all lines, variations included, while the total below leaves
  // variations out. The stored amount_c values therefore need not add up to total_c.
  CVZ_TRY_ASSIGN(const ItemAmounts amounts, compute_item_amounts(lines));
  CVZ_TRY_ASSIGN(const Decimal total, original_contract_sum(lines));
  CVZ_TRY_ASSIGN(const int64_t total_c, cents_of(total));
  // Every amount is scaled before the first insert, so an amount out of range
  // stops the snapshot before it writes anything.
  std::vector<int64_t> amount_c;
  amount_c.reserve(lines.size());
  for (const auto& line : lines) {
    CVZ_TRY_ASSIGN(const int64_t c, cents_of(amount_of(amounts, line.id)));
    amount_c.push_back(c);
  }
  bool first = false;
  {
    // Asked before the insert, since the new row would itself make the answer false. Deleted
    // baselines don't count, so the next one taken after the last live one is deleted becomes the
    // contract baseline. If only the contract one was deleted and another is live, the new one
    // does not.
    auto st = conn.query("SELECT NOT EXISTS(SELECT 1 FROM baselines WHERE project_id = ?1 AND deleted_at IS NULL)",
                         project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    first = st->boolean(0);
  }
  const std::string now = now_timestamp();
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO baselines (uuid, project_id, name, is_contract, total_c, created_by, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
      new_ulid(), project_id, trimmed, first, total_c, s.user_id, now));
  // Read before the loop, because each item insert replaces the connection's last rowid.
  const auto baseline_id = static_cast<int32_t>(conn.last_insert_rowid());
  for (size_t k = 0; k < items.size(); ++k) {
    const SnapshotItem& item = items[k];
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO baseline_items (baseline_id, item_uuid, bill_no, ref, description, unit, qty_s, rate_s, "
        "amount_c, is_summary, is_vo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        baseline_id, item.uuid, item.bill_no, item.reference, item.description, item.unit, item.qty_s, item.rate_s,
        amount_c[k], item.is_summary, item.is_vo));
  }
  // A later baseline leaves the project's pointer as it is; set_contract_baseline is the way to
  // move it.
  if (first) {
    CVZ_TRY_STATUS(conn.execute("UPDATE projects SET baseline_id = ?2 WHERE id = ?1", project_id, baseline_id));
  }
  CVZ_TRY_STATUS(raise_project_version_only(conn, project_id));
  nlohmann::json after = {{"contract", first}, {"name", trimmed}, {"total", format_money(total)}};
  CVZ_TRY_STATUS(audit_event(conn, s.user_id, project_id, "baseline", baseline_id, "create", std::nullopt, after));
  return baseline_id;
}

}  // namespace

Result<int32_t> create_baseline(Connection& conn, const Session& s, int32_t project_id, std::string_view name) {
  CVZ_TRY_STATUS(require_baseline_write(conn, s, project_id));
  // The name is checked before the transaction opens, so an empty or overlong one costs no write
  // lock.
  CVZ_TRY_ASSIGN(const std::string trimmed, require_name(name, "Baseline name"));
  // The first-baseline test belongs to the same transaction as the insert, so
  // two first baselines taken at once cannot both become the contract one.
  return with_workspace_write(conn, [&] { return write_baseline(conn, s, project_id, trimmed); });
}

Status set_contract_baseline(Connection& conn, const Session& s, int32_t project_id, int32_t baseline_id) {
  CVZ_TRY_STATUS(require_baseline_write(conn, s, project_id));
  return with_workspace_write(conn, [&]() -> Status {
    {
      // This test must come before the update below: with an id that matches no baseline of the
      // project, that update would clear the contract flag on all of them.
      auto st =
          conn.query("SELECT EXISTS(SELECT 1 FROM baselines WHERE id = ?1 AND project_id = ?2 AND deleted_at IS NULL)",
                     baseline_id, project_id);
      if (!st.ok()) return std::move(st).error();
      CVZ_TRY_STATUS(st->expect_row());
      if (!st->boolean(0)) return CommandError::not_found("Baseline not found.");
    }
    // One statement sets the new flag and clears the old: for baselines 3, 5 and 8 and the id 5,
    // the flags become 0, 1 and 0.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE baselines SET is_contract = (id = ?2) WHERE project_id = ?1", project_id, baseline_id));
    CVZ_TRY_STATUS(update_project_row(conn, "baseline_id = ?2", "id = ?1", project_id, baseline_id));
    return audit_event(conn, s.user_id, project_id, "baseline", baseline_id, "set_contract");
  });
}

namespace {

// The deletion inside the caller's transaction.
Status delete_baseline_row(Connection& conn, const Session& s, int32_t project_id, int32_t baseline_id) {
  // Not mark_deleted: the stamp also drops the contract mark, and only a
  // baseline of this project is stamped.
  CVZ_TRY_STATUS(
      conn.execute("UPDATE baselines SET deleted_at = ?3, is_contract = 0 WHERE id = ?1 AND project_id = ?2 AND "
                   "deleted_at IS NULL",
                   baseline_id, project_id, now_timestamp()));
  // None of the project's live baselines has the id: nothing is written, the audit included.
  if (conn.changes() == 0) return CommandError::not_found("Baseline not found.");
  // Only the loss of the contract baseline changes what the project is worth.
  CVZ_TRY_STATUS(
      update_project_row(conn, "baseline_id = NULL", "id = ?1 AND baseline_id = ?2", project_id, baseline_id));
  // The rows in baseline_items stay, as only the baseline itself is stamped. No other baseline
  // takes over the contract mark, so after the contract one goes the project has none until one is
  // chosen or a new first one is taken.
  return audit_event(conn, s.user_id, project_id, "baseline", baseline_id, "delete");
}

}  // namespace

Status delete_baseline(Connection& conn, const Session& s, int32_t project_id, int32_t baseline_id) {
  CVZ_TRY_STATUS(require_baseline_write(conn, s, project_id));
  return with_workspace_write(conn, [&] { return delete_baseline_row(conn, s, project_id, baseline_id); });
}

// Passes the same delete_baseline_row that delete_baseline runs, so the answer follows the real
// deletion. A change to that function changes both, and a baseline that isn't there is refused in
// both.
Result<IssuedChange> delete_baseline_question(Connection& conn, const Session& s, int32_t project_id,
                                              int32_t baseline_id) {
  CVZ_TRY_STATUS(require_baseline_write(conn, s, project_id));
  CVZ_TRY_ASSIGN(std::optional<IssuedChange> moved,
                 issued_change_unwritten(conn, [&] { return delete_baseline_row(conn, s, project_id, baseline_id); }));
  return moved ? std::move(*moved) : IssuedChange{};
}

Result<std::vector<BaselineDiff>> compare_baseline(Connection& conn, const Session& s, int32_t project_id,
                                                   int32_t baseline_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  std::vector<BaselineRow> rows;
  {
    // The project test in the join keeps another project's baseline from being read: its id yields
    // no rows. Summary rows are left out, and the order by bi.id repeats the BoQ order of the day
    // the baseline was taken.
    auto st = conn.query(
        "SELECT item_uuid, bill_no, ref, description, qty_s, rate_s, amount_c FROM baseline_items bi "
        "JOIN baselines b ON b.id = bi.baseline_id WHERE b.id = ?1 AND b.project_id = ?2 AND bi.is_summary = 0 "
        "ORDER BY bi.id",
        baseline_id, project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(for_each_row(*st, [&] {
      rows.push_back({st->text(0), st->text(1), st->text(2), st->text(3), st->int64(4), st->int64(5), st->int64(6)});
    }));
  }
  CVZ_TRY_ASSIGN(const BoqView view, load_boq_view(conn, s, project_id));
  std::unordered_map<int32_t, std::string> uuid_by_item;
  {
    // The baseline rows know items by uuid and this map gives the uuid for an item id, which links
    // the two sides. Deleted items are in it too, as the query has no deletion test.
    auto st = conn.query("SELECT id, uuid FROM boq_items WHERE project_id = ?1", project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(for_each_row(*st, [&] { uuid_by_item.emplace(st->int32(0), st->text(1)); }));
  }
  return compare_with_baseline(rows, view, uuid_by_item);
}

}  // namespace corvane
