#include "repo/valuation/inputs.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "domain/valuation/issued.h"
#include "repo/common/read_snapshot.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "repo/valuation/terms.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/stored_enum.h"

namespace corvane {

namespace {

// The live items of one live bill in their order; the index on (bill_id,
// sort) gives them in order, so no sort of the whole BoQ is needed.
constexpr const char* kBillItemsQuery =
    "SELECT id, bill_id, parent_id, ref, description, unit, qty_s, rate_s, is_summary, variation_id, basis "
    "FROM boq_items WHERE bill_id = ?1 AND +project_id = ?2 AND deleted_at IS NULL ORDER BY sort, id";

constexpr const char* kPeriodsQuery =
    "SELECT id, no, cutoff, status, mos_c, mos_appr_c, ded_c, hist, submitted_at, certified_at, paid_at, ipc_ref, "
    "notes, issued FROM periods WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY no";

constexpr const char* kQuantitiesQuery =
    "SELECT q.period_id, q.boq_item_id, q.sub_qty_s, q.appr_qty_s, q.cert_rate_s, q.amount_qty_s, q.amount_c "
    "FROM period_quantities q JOIN periods p ON p.id = q.period_id "
    "WHERE p.project_id = ?1 AND p.deleted_at IS NULL";

// Items deleted, or in a bill deleted, since a certificate counted them.
// Found from the few deleted items rather than from every quantity row.
constexpr const char* kGoneItemsQuery =
    "SELECT i.id, i.bill_id, i.parent_id, i.ref, i.description, i.unit, i.qty_s, i.rate_s, i.is_summary, "
    "i.variation_id, i.basis, b.pay FROM boq_items i JOIN bills b ON b.id = i.bill_id "
    "WHERE i.id IN (SELECT id FROM boq_items WHERE project_id = ?1 AND deleted_at IS NOT NULL "
    "UNION SELECT gi.id FROM bills gb JOIN boq_items gi ON gi.bill_id = gb.id "
    "WHERE gb.project_id = ?1 AND gb.deleted_at IS NOT NULL) "
    "AND EXISTS (SELECT 1 FROM period_quantities q JOIN periods p ON p.id = q.period_id "
    "WHERE q.boq_item_id = i.id AND p.project_id = ?1 AND p.deleted_at IS NULL AND q.cert_rate_s IS NOT NULL) "
    "ORDER BY i.id";

// The same, of the bills listed alone.
constexpr const char* kGoneItemsOfBillsQuery =
    "SELECT i.id, i.bill_id, i.parent_id, i.ref, i.description, i.unit, i.qty_s, i.rate_s, i.is_summary, "
    "i.variation_id, i.basis, b.pay FROM boq_items i JOIN bills b ON b.id = i.bill_id "
    "WHERE i.id IN (SELECT id FROM boq_items WHERE bill_id IN (SELECT value FROM json_each(?2)) "
    "AND project_id = ?1 AND deleted_at IS NOT NULL "
    "UNION SELECT gi.id FROM bills gb JOIN boq_items gi ON gi.bill_id = gb.id "
    "WHERE gb.id IN (SELECT value FROM json_each(?2)) AND gb.project_id = ?1 AND gb.deleted_at IS NOT NULL) "
    "AND EXISTS (SELECT 1 FROM period_quantities q JOIN periods p ON p.id = q.period_id "
    "WHERE q.boq_item_id = i.id AND p.project_id = ?1 AND p.deleted_at IS NULL AND q.cert_rate_s IS NOT NULL) "
    "ORDER BY i.id";

constexpr const char* kPaidQuery =
    "SELECT pp.period_id, SUM(pp.amount_c) FROM period_payments pp JOIN periods p ON p.id = pp.period_id "
    "WHERE p.project_id = ?1 AND p.deleted_at IS NULL AND pp.deleted_at IS NULL GROUP BY pp.period_id";

constexpr const char* kBillsQuery =
    "SELECT id, no, name, pay FROM bills WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY sort, id";

constexpr const char* kBaselineSumQuery =
    "SELECT SUM(amount_c) FROM baseline_items bi JOIN baselines b ON b.id = bi.baseline_id "
    "WHERE b.project_id = ?1 AND b.is_contract = 1 AND b.deleted_at IS NULL AND bi.is_summary = 0 AND bi.is_vo = 0";

std::optional<Decimal> opt_money(const Statement& st, int col) {
  if (st.is_null(col)) return std::nullopt;
  return money_from_cents(st.int64(col));
}

// An item row of kBillItemsQuery's columns, valued on `bill_pay` when it has no basis of its own.
ValuationItem item_of_row(const Statement& st, const std::optional<std::string>& bill_pay, const Terms& terms) {
  ValuationItem i;
  i.id = st.int32(0);
  i.bill_id = st.int32(1);
  i.parent_id = st.opt_int32(2);
  i.reference = st.text(3);
  i.description = st.text(4);
  i.unit = st.text(5);
  i.qty = quantity_from_scaled(st.int64(6));
  i.rate = quantity_from_scaled(st.int64(7));
  i.is_summary = st.int64(8) != 0;
  i.is_vo = !st.is_null(9);
  i.basis = effective_basis(st.opt_text(10), bill_pay, terms.contract_type);
  return i;
}

struct LiveBill {
  BillHead head;
  std::optional<std::string> pay;
};

// The live items of one bill, in order.
Result<std::vector<ValuationItem>> read_bill_items(Connection& conn, const LiveBill& bill, int32_t project_id,
                                                   const Terms& terms) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(kBillItemsQuery, bill.head.id, project_id));
  std::vector<ValuationItem> items;
  CVZ_TRY_STATUS(for_each_row(st, [&] { items.push_back(item_of_row(st, bill.pay, terms)); }));
  return items;
}

// The live items, bill by bill in the bills' order, a part each.
Result<ItemList> read_live_items(Connection& conn, const std::vector<LiveBill>& bills, int32_t project_id,
                                 const Terms& terms) {
  ItemList items;
  for (const LiveBill& bill : bills) {
    CVZ_TRY_ASSIGN(std::vector<ValuationItem> of_bill, read_bill_items(conn, bill, project_id, terms));
    items.add(std::move(of_bill));
  }
  return items;
}

Result<std::vector<ValuationItem>> read_gone_items(Connection& conn, int32_t project_id, const Terms& terms) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(kGoneItemsQuery, project_id));
  std::vector<ValuationItem> items;
  CVZ_TRY_STATUS(for_each_row(st, [&] { items.push_back(item_of_row(st, st.opt_text(11), terms)); }));
  return items;
}

// The live applications, each with what its valuation reads of it.
// One application's row of an item, from the columns the quantity queries
// share after the period and item: applied, certified, certified rate, and an
// amount with the quantity it was set at (both or neither).
void read_quantities(const Statement& st, ItemQuantities& q) {
  q.applied_s = st.int64(2);
  q.certified_s = st.int64(3);
  q.certified_rate_s = st.opt_int64(4);
  auto amount_qty = st.opt_int64(5);
  auto amount = st.opt_int64(6);
  if (amount_qty && amount) {
    q.amount_quantity_s = amount_qty;
    q.amount_c = amount;
  }
}

Status read_periods(Connection& conn, int32_t project_id, ValuationInputs& in) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(kPeriodsQuery, project_id));
  return for_each_row(st, [&]() -> Status {
    PeriodRow p;
    p.id = st.int32(0);
    p.no = st.int32(1);
    p.cutoff = st.text(2);
    CVZ_TRY_ASSIGN(p.status, checked_enum<ApplicationStatus>(st, 3));
    p.materials_on_site = money_from_cents(st.int64(4));
    p.materials_on_site_certified = opt_money(st, 5);
    p.other_deductions = opt_money(st, 6);
    // A stored text that does not read as a record counts as none.
    if (auto text = st.opt_text(7)) p.hist = parse_hist_json(*text);
    p.submitted_at = st.opt_text(8);
    p.certified_at = st.opt_text(9);
    p.paid_at = st.opt_text(10);
    p.ipc_ref = st.text(11);
    p.notes = st.text(12);
    ValuationPeriod& v = in.periods.emplace_back();
    v.status = p.status;
    v.materials_on_site = p.materials_on_site;
    v.materials_on_site_certified = p.materials_on_site_certified;
    v.other_deductions = p.other_deductions;
    v.hist = p.hist;
    if (auto text = st.opt_text(13)) {
      v.issued = parse_issued_json(*text);
      p.issued_currency = parse_issued_currency(*text);
    }
    in.rows.push_back(std::move(p));
    return {};
  });
}

// Every live application's quantity rows and payments, in two statements
// whatever the number of applications.
Status read_period_figures(Connection& conn, int32_t project_id, ValuationInputs& in) {
  std::unordered_map<int32_t, size_t> at;
  for (size_t k = 0; k < in.rows.size(); ++k) at.emplace(in.rows[k].id, k);
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kQuantitiesQuery, project_id));
    // An application mostly holds the rows of the one before and some more:
    // room for as many is made at its first row.
    size_t last_rows = 0;
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      auto k = at.find(st.int32(0));
      if (k == at.end()) return;
      QuantityRows& rows = in.periods[k->second].quantities;
      if (rows.empty()) rows.reserve(last_rows + last_rows / 8);
      read_quantities(st, rows.append(st.int32(1)));
      last_rows = std::max(last_rows, rows.size());
    }));
    for (ValuationPeriod& p : in.periods) p.quantities.settle();
  }
  CVZ_TRY_ASSIGN(Statement st, conn.query(kPaidQuery, project_id));
  return for_each_row(st, [&] {
    if (auto k = at.find(st.int32(0)); k != at.end()) in.rows[k->second].paid = money_from_cents(st.int64(1));
  });
}

Result<std::vector<LiveBill>> read_bills(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(kBillsQuery, project_id));
  std::vector<LiveBill> bills;
  CVZ_TRY_STATUS(for_each_row(st, [&] { bills.push_back({{st.int32(0), st.text(1), st.text(2)}, st.opt_text(3)}); }));
  return bills;
}

Result<std::string> read_currency(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT currency FROM projects WHERE id = ?1", project_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.text(0);
}

}  // namespace

Result<std::optional<int64_t>> contract_baseline_sum(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(kBaselineSumQuery, project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return std::optional<int64_t>();
  return st.opt_int64(0);
}

Result<int32_t> find_period_project(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT project_id FROM periods WHERE id = ?1 AND deleted_at IS NULL", period_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found("Payment application not found.");
  return st.int32(0);
}

Result<ValuationInputs> load_valuation_inputs(Connection& conn, const Session& s, int32_t project_id) {
  // One committed state for every figure, the version included: a change
  // saved meanwhile makes the caller's next write a conflict instead of
  // passing over a change its figures never saw.
  const ReadSnapshot snapshot(conn);
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
  return read_valuation_inputs(conn, project_id);
}

Result<ValuationInputs> read_valuation_inputs(Connection& conn, int32_t project_id) {
  const ReadSnapshot snapshot(conn);
  ValuationInputs in;
  CVZ_TRY_ASSIGN(in.terms, read_terms(conn, project_id));
  in.project_id = project_id;
  CVZ_TRY_ASSIGN(in.version, read_project_version(conn, project_id));
  CVZ_TRY_ASSIGN(in.currency, read_currency(conn, project_id));
  CVZ_TRY_ASSIGN(const std::vector<LiveBill> bills, read_bills(conn, project_id));
  in.bills.reserve(bills.size());
  for (const LiveBill& bill : bills) in.bills.push_back(bill.head);
  CVZ_TRY_ASSIGN(in.items, read_live_items(conn, bills, project_id, in.terms));
  CVZ_TRY_ASSIGN(in.gone_items, read_gone_items(conn, project_id, in.terms));
  CVZ_TRY_STATUS(read_periods(conn, project_id, in));
  CVZ_TRY_STATUS(read_period_figures(conn, project_id, in));
  // The sum fixed when the contract baseline was taken outlives later BoQ edits.
  CVZ_TRY_ASSIGN(const std::optional<int64_t> baseline, contract_baseline_sum(conn, project_id));
  if (baseline) {
    in.original_sum = money_from_cents(*baseline);
    in.sum_of_baseline = true;
  } else {
    in.original_sum = original_contract_sum(in.items);
  }
  return in;
}

Result<ValuationInputs> read_valuation_inputs_changed(Connection& conn, const ValuationInputs& before,
                                                      const InputChanges& changes) {
  if (changes.whole) return read_valuation_inputs(conn, before.project_id);
  const int32_t project_id = before.project_id;
  ValuationInputs in;
  in.project_id = project_id;
  CVZ_TRY_ASSIGN(in.version, read_project_version(conn, project_id));
  in.currency = before.currency;
  in.terms = before.terms;
  if (changes.terms) {
    CVZ_TRY_ASSIGN(in.terms, read_terms(conn, project_id));
    // Every item's basis follows the contract type: moved, the items are read again.
    if (!(in.terms.contract_type == before.terms.contract_type)) return read_valuation_inputs(conn, project_id);
  }
  CVZ_TRY_ASSIGN(const std::vector<LiveBill> bills, read_bills(conn, project_id));
  in.bills.reserve(bills.size());
  for (const LiveBill& bill : bills) in.bills.push_back(bill.head);
  // The items of a bill nothing of which was written stand as they were read
  // before, the very part; a written bill's are read again.
  std::unordered_map<int32_t, std::shared_ptr<const ItemList::Part>> was;
  std::unordered_set<int32_t> mixed;  // bills whose items stand in more than one part, or share one
  for (const auto& part : before.items.parts()) {
    const int32_t bill = part->items().front().bill_id;
    const bool one_bill = std::all_of(part->items().begin(), part->items().end(),
                                      [&](const ValuationItem& i) { return i.bill_id == bill; });
    if (!one_bill) {
      for (const ValuationItem& i : part->items()) mixed.insert(i.bill_id);
      continue;
    }
    if (!was.emplace(bill, part).second) mixed.insert(bill);
  }
  for (const LiveBill& bill : bills) {
    const bool written = std::binary_search(changes.bills.begin(), changes.bills.end(), bill.head.id);
    if (!written && !mixed.contains(bill.head.id)) {
      // A bill with no part had no live items, and nothing of it was written since.
      if (const auto kept = was.find(bill.head.id); kept != was.end()) in.items.add(kept->second);
      continue;
    }
    CVZ_TRY_ASSIGN(std::vector<ValuationItem> of_bill, read_bill_items(conn, bill, project_id, in.terms));
    in.items.add(std::move(of_bill));
  }
  // So are the gone items of the bills not written.
  for (const ValuationItem& g : before.gone_items)
    if (!std::binary_search(changes.bills.begin(), changes.bills.end(), g.bill_id)) in.gone_items.push_back(g);
  if (!changes.bills.empty()) {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query(kGoneItemsOfBillsQuery, project_id, dump_json(nlohmann::json(changes.bills))));
    CVZ_TRY_STATUS(for_each_row(st, [&] { in.gone_items.push_back(item_of_row(st, st.opt_text(11), in.terms)); }));
    std::sort(in.gone_items.begin(), in.gone_items.end(),
              [](const ValuationItem& a, const ValuationItem& b) { return a.id < b.id; });
  }
  in.rows = before.rows;
  in.periods = before.periods;
  in.sum_of_baseline = before.sum_of_baseline;
  in.original_sum = in.sum_of_baseline ? before.original_sum : original_contract_sum(in.items);
  return in;
}

Result<ValuationKey> read_valuation_key(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT version, uuid, (SELECT application_id FROM pragma_application_id()) "
                                          "FROM projects WHERE id = ?1 AND deleted_at IS NULL",
                                          project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found("Project not found.");
  return ValuationKey{project_id, st.text(1), st.int32(0), st.int32(2)};
}

bool reads_committed_state(Connection& conn) { return sqlite3_txn_state(conn.raw(), "main") != SQLITE_TXN_WRITE; }

Result<std::shared_ptr<const PreparedValuation>> load_prepared_valuation(Connection& conn, const Session& s,
                                                                         int32_t project_id, ValuationCache* cache) {
  const ReadSnapshot snapshot(conn);
  std::optional<ValuationKey> key;
  if (cache && reads_committed_state(conn)) {
    // The check the load makes first, so a kept state answers no one the load would refuse.
    CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
    // A project that cannot be found is left to the load to report.
    if (auto read = read_valuation_key(conn, project_id); read.ok()) {
      if (auto kept = cache->find(read.value())) return kept;
      key = std::move(read).value();
    }
  }
  CVZ_TRY_ASSIGN(ValuationInputs in, load_valuation_inputs(conn, s, project_id));
  auto prepared = std::make_shared<const PreparedValuation>(std::move(in));
  if (key && key->version == prepared->in.version) cache->put(std::move(*key), prepared);
  return prepared;
}

}  // namespace corvane
