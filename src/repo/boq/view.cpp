// The BoQ view and patch. Both read the whole project in a fixed number of
// statements (items, codes, user-field values, bills, the contract-baseline
// sum, the undo and redo tests), value every item once, and attach codes and
// field values through an id-to-position map: nothing is queried per item or
// per bill. The reads share one read transaction when the caller holds none,
// so a change committed by another user half way cannot tear the figures.
#include "repo/boq/view.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "repo/boq/patch.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/numbers.h"
#include "util/stored_enum.h"

namespace corvane {
namespace {

// The view order (bill sort, bill id, item sort, item id) is applied in
// memory: sorting the keys costs far less than sorting whole rows in SQL.
const std::string kItemSelect =
    "SELECT i.id, i.bill_id, i.parent_id, i.section, i.ref, i.description, i.unit, i.qty_s, i.rate_s, "
    "i.budget_c, i.basis, i.fee_pct_s, i.variation_id, i.resource_id, i.activity_code, i.remarks, i.sort, "
    "i.is_summary, b.sort FROM boq_items i JOIN bills b ON b.id = i.bill_id "
    "WHERE i.project_id = ?1 AND i.deleted_at IS NULL AND b.deleted_at IS NULL";

// Just what valuing the whole project needs, for the patch, which returns
// only a few full rows.
const std::string kValuationSelect =
    "SELECT i.id, i.bill_id, i.parent_id, i.ref, i.qty_s, i.rate_s, i.variation_id, i.is_summary, i.sort, b.sort "
    "FROM boq_items i JOIN bills b ON b.id = i.bill_id "
    "WHERE i.project_id = ?1 AND i.deleted_at IS NULL AND b.deleted_at IS NULL";

struct OrderKey {
  int64_t bill_sort, bill_id, sort, id;
  auto operator<=>(const OrderKey&) const = default;
};

// Puts parallel lists into view order in place, following each cycle of the
// permutation, so no second copy of a large list is ever made.
template <class... Lists>
void put_in_view_order(const std::vector<OrderKey>& keys, Lists&... lists) {
  std::vector<uint32_t> order(keys.size());
  for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<char> placed(order.size(), 0);
  for (size_t start = 0; start < order.size(); ++start) {
    if (placed[start]) continue;
    // Position j receives the element that stood at order[j]; the cycle
    // closes at the position that receives the start's element.
    size_t j = start;
    for (; order[j] != start; j = order[j]) {
      (std::swap(lists[j], lists[order[j]]), ...);
      placed[j] = 1;
    }
    placed[j] = 1;
  }
}

// Fills the row in place: an item is large, and a view holds thousands.
std::optional<CommandError> fill_item(const Statement& st, ItemRow& r, AmountLine& line) {
  CVZ_TRY_ASSIGN(r.id, st.checked_int32(0));
  CVZ_TRY_ASSIGN(r.bill_id, st.checked_int32(1));
  CVZ_TRY_ASSIGN(r.parent_id, st.checked_opt_int32(2));
  CVZ_TRY_ASSIGN(r.variation_id, st.checked_opt_int32(12));
  CVZ_TRY_ASSIGN(r.resource_id, st.checked_opt_int32(13));
  CVZ_TRY_ASSIGN(r.sort, st.checked_int32(16));
  r.section = st.text(3);
  r.reference = st.text(4);
  r.description = st.text(5);
  r.unit = st.text(6);
  r.qty = scaled_decimal_text(st.int64(7));
  r.rate = scaled_decimal_text(st.int64(8));
  if (!st.is_null(9)) r.budget = cents_text(st.int64(9));
  r.basis = st.opt_text(10);
  if (!st.is_null(11)) r.fee_pct = scaled_decimal_text(st.int64(11));
  r.activity_code = st.text(14);
  r.remarks = st.text(15);
  r.is_summary = st.int64(17) != 0;
  line = {
      r.id,        r.parent_id, r.variation_id, quantity_from_scaled(st.int64(7)), quantity_from_scaled(st.int64(8)),
      r.is_summary};
  return std::nullopt;
}

Result<LoadedItems> read_items(Statement& st, size_t expected) {
  LoadedItems items;
  items.rows.reserve(expected);
  items.lines.reserve(expected);
  std::vector<OrderKey> keys;
  keys.reserve(expected);
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    ItemRow& r = items.rows.emplace_back();
    if (auto e = fill_item(st, r, items.lines.emplace_back())) return *e;
    keys.push_back({st.int64(18), r.bill_id, r.sort, r.id});
    return {};
  }));
  put_in_view_order(keys, items.rows, items.lines);
  return items;
}

}  // namespace

std::string json_id_array(std::span<const int32_t> ids) {
  std::string s = "[";
  for (size_t k = 0; k < ids.size(); ++k) {
    if (k) s.push_back(',');
    s += std::to_string(ids[k]);
  }
  s.push_back(']');
  return s;
}

Result<std::vector<FigureItem>> load_valuation_rows(Connection& conn, int32_t project_id) {
  auto st = conn.query(kValuationSelect, project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<FigureItem> rows;
  std::vector<OrderKey> keys;
  CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
    FigureItem v;
    CVZ_TRY_ASSIGN(v.line.id, st->checked_int32(0));
    CVZ_TRY_ASSIGN(v.bill_id, st->checked_int32(1));
    CVZ_TRY_ASSIGN(v.line.parent_id, st->checked_opt_int32(2));
    CVZ_TRY_ASSIGN(v.line.variation_id, st->checked_opt_int32(6));
    CVZ_TRY_ASSIGN(const int32_t sort, st->checked_int32(8));
    v.reference = st->text(3);
    v.line.qty = quantity_from_scaled(st->int64(4));
    v.line.rate = quantity_from_scaled(st->int64(5));
    v.line.is_summary = st->int64(7) != 0;
    keys.push_back({st->int64(9), v.bill_id, sort, v.line.id});
    rows.push_back(std::move(v));
    return {};
  }));
  put_in_view_order(keys, rows);
  return rows;
}

namespace {

using Positions = std::unordered_map<int32_t, size_t>;

Positions positions_of(const std::vector<ItemRow>& rows) {
  Positions pos;
  pos.reserve(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) pos.emplace(rows[k].id, k);
  return pos;
}

// Codes and user-field values of the rows: of every live item of the project
// (`only` empty), or of the listed items. Rows of items not in `rows` (those
// of a deleted bill) are skipped.
Status attach_side_values(Connection& conn, int32_t project_id, std::span<const int32_t> only,
                          std::vector<ItemRow>& rows) {
  const Positions pos = positions_of(rows);
  // The listed ids go in as one bound array, so both statements stay cached.
  const std::string ids_json = only.empty() ? std::string() : json_id_array(only);
  auto run = [&](const std::string& sql, auto&& apply) -> Status {
    Result<Statement> st = only.empty() ? conn.query(sql, project_id) : conn.query(sql, ids_json);
    if (!st.ok()) return std::move(st).error();
    return for_each_row(*st, [&]() -> Status {
      auto it = pos.find(static_cast<int32_t>(st->int64(0)));
      if (it == pos.end() || st->int64(0) != rows[it->second].id) return {};
      if (auto e = apply(*st, rows[it->second])) return *e;
      return {};
    });
  };
  const std::string codes_sql =
      only.empty()
          ? "SELECT c.item_id, c.type_id, c.value_id FROM boq_item_codes c JOIN boq_items i ON i.id = c.item_id "
            "WHERE i.project_id = ?1 AND i.deleted_at IS NULL"
          : "SELECT item_id, type_id, value_id FROM boq_item_codes WHERE item_id IN (SELECT value FROM json_each(?1))";
  CVZ_TRY_STATUS(run(codes_sql, [](const Statement& st, ItemRow& r) -> std::optional<CommandError> {
    CVZ_TRY_ASSIGN(const int32_t value, st.checked_int32(2));
    r.codes.insert_or_assign(std::to_string(st.int64(1)), value);
    return std::nullopt;
  }));
  const std::string udf_sql =
      only.empty() ? "SELECT v.item_id, v.udf_id, v.value FROM udf_values v JOIN boq_items i ON i.id = v.item_id "
                     "WHERE i.project_id = ?1 AND i.deleted_at IS NULL"
                   : "SELECT item_id, udf_id, value FROM udf_values WHERE item_id IN (SELECT value FROM json_each(?1))";
  return run(udf_sql, [](const Statement& st, ItemRow& r) -> std::optional<CommandError> {
    r.udf.insert_or_assign(std::to_string(st.int64(1)), st.text(2));
    return std::nullopt;
  });
}

Result<std::string> read_currency(Connection& conn, int32_t project_id) {
  auto st = conn.query("SELECT currency FROM projects WHERE id = ?1", project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->text(0);
}

// Everything of the view that depends on all items of the project, from the
// items in view order: their valuation lines, bills and BOQ IDs.
struct ProjectValuation {
  ItemAmounts amounts;
  std::vector<BillRow> bills;
  BoqTotals totals;
  DuplicateRefs duplicates;
  UndoRedoFlags flags;
};

Result<std::vector<BillRow>> bill_rows(Connection& conn, int32_t project_id, const BillTallies& tallies);

Result<ProjectValuation> value_project(Connection& conn, int32_t user_id, int32_t project_id,
                                       const std::vector<AmountLine>& lines, std::span<const int32_t> bill_ids,
                                       std::span<const ItemRef> refs) {
  ProjectValuation v;
  CVZ_TRY_ASSIGN(v.amounts, compute_item_amounts(lines));
  CVZ_TRY_ASSIGN(BillTallies tallies, tally_bills(bill_ids, lines, v.amounts));
  CVZ_TRY_ASSIGN(v.bills, bill_rows(conn, project_id, tallies));
  CVZ_TRY_ASSIGN(v.totals, compute_boq_totals(conn, project_id, lines));
  v.duplicates = find_duplicate_refs(refs);
  CVZ_TRY_ASSIGN(v.flags, load_undo_redo_flags(conn, project_id, user_id));
  return v;
}

void put_amounts(std::vector<ItemRow>& rows, const ItemAmounts& amounts) {
  for (auto& r : rows) r.amount = amount_text(amount_of(amounts, r.id));
}

Result<std::vector<BillRow>> bill_rows(Connection& conn, int32_t project_id, const BillTallies& tallies) {
  auto st = conn.query(
      "SELECT b.id, b.no, b.name, b.kind, b.pay, b.method_of_measurement, b.notes, b.sort, "
      "r.prefix, r.separator, r.digits, r.start, r.step "
      "FROM bills b LEFT JOIN boq_id_rules r ON r.bill_id = b.id "
      "WHERE b.project_id = ?1 AND b.deleted_at IS NULL ORDER BY b.sort, b.id",
      project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<BillRow> bills;
  CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
    BillRow b;
    CVZ_TRY_ASSIGN(b.id, st->checked_int32(0));
    CVZ_TRY_ASSIGN(b.sort, st->checked_int32(7));
    b.no = st->text(1);
    b.name = st->text(2);
    CVZ_TRY_ASSIGN(b.kind, checked_enum<BillKind>(*st, 3));
    b.pay = st->opt_text(4);
    b.method_of_measurement = st->text(5);
    b.notes = st->text(6);
    auto tally = tallies.find(b.id);
    b.amount = amount_text(tally == tallies.end() ? Decimal() : tally->second.amount);
    b.items = tally == tallies.end() ? 0 : tally->second.items;
    if (!st->is_null(8)) {
      IdRuleDto rule;
      rule.prefix = st->text(8);
      rule.separator = st->text(9);
      CVZ_TRY_ASSIGN(rule.digits, st->checked_int32(10));
      CVZ_TRY_ASSIGN(rule.start, st->checked_int32(11));
      CVZ_TRY_ASSIGN(rule.step, st->checked_int32(12));
      b.rule = std::move(rule);
    }
    bills.push_back(std::move(b));
    return {};
  }));
  return bills;
}

}  // namespace

Result<LoadedItems> load_item_rows(Connection& conn, int32_t project_id, std::span<const int32_t> ids) {
  if (ids.empty()) {
    // The count sizes the lists once: a view of thousands of items is not regrown.
    size_t expected = 0;
    {
      auto count =
          conn.query("SELECT COUNT(*) FROM boq_items WHERE project_id = ?1 AND deleted_at IS NULL", project_id);
      if (!count.ok()) return std::move(count).error();
      CVZ_TRY_STATUS(count->expect_row());
      expected = static_cast<size_t>(count->int64(0));
    }
    auto st = conn.query(kItemSelect, project_id);
    if (!st.ok()) return std::move(st).error();
    return read_items(*st, expected);
  }
  // The ids are bound as one array: a statement spelling out thousands of
  // them costs more to parse and plan than the rows cost to read.
  auto st = conn.query(kItemSelect + " AND i.id IN (SELECT value FROM json_each(?2))", project_id, json_id_array(ids));
  if (!st.ok()) return std::move(st).error();
  return read_items(*st, ids.size());
}

Result<std::vector<BillRow>> load_bill_rows(Connection& conn, int32_t project_id, const ItemAmounts& amounts,
                                            const LoadedItems& items) {
  std::vector<int32_t> bill_ids;
  bill_ids.reserve(items.rows.size());
  for (const auto& r : items.rows) bill_ids.push_back(r.bill_id);
  CVZ_TRY_ASSIGN(BillTallies tallies, tally_bills(bill_ids, items.lines, amounts));
  return bill_rows(conn, project_id, tallies);
}

Result<BoqTotals> compute_boq_totals(Connection& conn, int32_t project_id, const std::vector<AmountLine>& lines) {
  CVZ_TRY_ASSIGN(const std::optional<Decimal> baseline, boq_baseline_original(conn, project_id));
  return contract_totals(lines, baseline);
}

Result<std::optional<Decimal>> boq_baseline_original(Connection& conn, int32_t project_id) {
  auto st = conn.query(
      "SELECT COALESCE(SUM(bi.amount_c), 0) FROM baseline_items bi JOIN baselines b ON b.id = bi.baseline_id "
      "WHERE b.project_id = ?1 AND b.is_contract = 1 AND b.deleted_at IS NULL AND bi.is_summary = 0 "
      "AND bi.is_vo = 0 GROUP BY b.id",
      project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return std::optional<Decimal>();
  return std::optional<Decimal>(money_from_cents(st->int64(0)));
}

Result<UndoRedoFlags> load_undo_redo_flags(Connection& conn, int32_t project_id, int32_t user_id) {
  UndoRedoFlags flags;
  for (int undone = 0; undone <= 1; ++undone) {
    auto st = conn.query("SELECT EXISTS(SELECT 1 FROM edit_log WHERE project_id = ?1 AND user_id = ?2 AND undone = ?3)",
                         project_id, user_id, undone);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    (undone ? flags.can_redo : flags.can_undo) = st->boolean(0);
  }
  return flags;
}

namespace {

// The view's figures from a valuation held whole, which is kept for the next
// change to the project's items when the reads were one committed state.
// Answers false, having filled nothing, when such figures cannot hold this BoQ.
Result<bool> value_by_figures(Connection& conn, const ReadSnapshot& snapshot, int32_t user_id, int32_t project_id,
                              LoadedItems& items, std::span<const int32_t> bill_ids, std::span<const ItemRef> refs,
                              BoqView& view) {
  auto valued = BoqFigures::value(items.lines, bill_ids, refs);
  if (!valued.ok()) return false;
  BoqFigures figures = std::move(valued).value();
  CVZ_TRY_STATUS(put_project_figures(conn, user_id, project_id, figures, view));
  // The figures are in view order, as the rows are.
  view.items = std::move(items.rows);
  for (uint32_t k = 0; k < view.items.size(); ++k) view.items[k].amount = amount_text(figures.amount_at(k));
  if (snapshot.owned()) {
    // Named by the stamp of the state read, never of a later one.
    auto stamp = read_project_stamp(conn, project_id);
    if (stamp.ok()) keep_read_figures(conn, project_id, std::move(stamp).value(), std::move(figures));
  }
  return true;
}

}  // namespace

Result<BoqView> build_boq_view(Connection& conn, int32_t user_id, int32_t project_id, std::optional<int32_t> written) {
  ReadSnapshot snapshot(conn);
  BoqView view;
  view.project_id = project_id;
  CVZ_TRY_ASSIGN(view.version, read_project_version(conn, project_id));
  if (written) view.version = *written;
  CVZ_TRY_ASSIGN(view.currency, read_currency(conn, project_id));
  CVZ_TRY_ASSIGN(LoadedItems items, load_item_rows(conn, project_id));
  std::vector<int32_t> bill_ids;
  std::vector<ItemRef> refs;
  bill_ids.reserve(items.rows.size());
  refs.reserve(items.rows.size());
  for (const auto& r : items.rows) {
    bill_ids.push_back(r.bill_id);
    refs.push_back({r.id, r.reference});
  }
  CVZ_TRY_ASSIGN(const bool valued, value_by_figures(conn, snapshot, user_id, project_id, items, bill_ids, refs, view));
  if (!valued) {
    CVZ_TRY_ASSIGN(ProjectValuation v, value_project(conn, user_id, project_id, items.lines, bill_ids, refs));
    view.items = std::move(items.rows);
    put_amounts(view.items, v.amounts);
    view.bills = std::move(v.bills);
    view.totals = std::move(v.totals);
    view.duplicates = std::move(v.duplicates);
    view.can_undo = v.flags.can_undo;
    view.can_redo = v.flags.can_redo;
  }
  CVZ_TRY_STATUS(attach_side_values(conn, project_id, {}, view.items));
  return view;
}

Result<BoqView> load_boq_view(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Read, true, project_id));
  return build_boq_view(conn, session.user_id, project_id);
}

Result<BoqPatch> build_boq_patch(Connection& conn, int32_t user_id, int32_t project_id,
                                 const std::vector<int32_t>& touched, bool reload, std::optional<int32_t> written) {
  ReadSnapshot snapshot(conn);
  BoqPatch patch;
  patch.reload = reload;
  CVZ_TRY_ASSIGN(patch.version, read_project_version(conn, project_id));
  if (written) patch.version = *written;
  CVZ_TRY_ASSIGN(auto rows, load_valuation_rows(conn, project_id));
  std::vector<AmountLine> lines;
  std::vector<int32_t> bill_ids;
  std::vector<ItemRef> refs;
  lines.reserve(rows.size());
  bill_ids.reserve(rows.size());
  refs.reserve(rows.size());
  std::unordered_map<int32_t, std::optional<int32_t>> parent_of;
  parent_of.reserve(rows.size());
  for (const auto& r : rows) {
    lines.push_back(r.line);
    bill_ids.push_back(r.bill_id);
    refs.push_back({r.line.id, r.reference});
    parent_of.emplace(r.line.id, r.line.parent_id);
  }
  CVZ_TRY_ASSIGN(ProjectValuation v, value_project(conn, user_id, project_id, lines, bill_ids, refs));

  // Each touched id with its live ancestors, at most 33 levels up; a walk
  // stops where it meets an id already collected, so a cycle ends too.
  std::unordered_set<int32_t> wanted;
  for (int32_t id : touched) {
    int32_t current = id;
    for (int steps = 0;; ++steps) {
      if (!wanted.insert(current).second || steps == 33) break;
      auto it = parent_of.find(current);
      if (it == parent_of.end() || !it->second) break;
      current = *it->second;
    }
    if (!parent_of.contains(id)) patch.removed.push_back(id);
  }

  // Only the returned items are read in full; no live item touched means all.
  std::vector<int32_t> chosen;
  for (const auto& r : rows) {
    if (wanted.contains(r.line.id)) chosen.push_back(r.line.id);
  }
  CVZ_TRY_ASSIGN(LoadedItems items, load_item_rows(conn, project_id, chosen));
  patch.items = std::move(items.rows);
  put_amounts(patch.items, v.amounts);
  CVZ_TRY_STATUS(attach_side_values(conn, project_id, chosen, patch.items));
  patch.bills = std::move(v.bills);
  patch.totals = std::move(v.totals);
  patch.duplicates = std::move(v.duplicates);
  patch.can_undo = v.flags.can_undo;
  patch.can_redo = v.flags.can_redo;
  return patch;
}

Result<std::vector<BillRow>> load_bill_rows(Connection& conn, int32_t project_id, const BillTallies& tallies) {
  return bill_rows(conn, project_id, tallies);
}

Status attach_item_side_values(Connection& conn, int32_t project_id, std::span<const int32_t> ids,
                               std::vector<ItemRow>& rows) {
  return attach_side_values(conn, project_id, ids, rows);
}

}  // namespace corvane
