// The steps read the tables as schemas 19 and 20 left them with queries of
// their own rather than through the valuation's loaders, which follow the
// schema of their day; the arithmetic is the valuation's own. A project
// without terms rows cannot be valued by the views either and is left as it
// is.
#include "app/issued_figures_step.h"

#include <unordered_map>
#include <vector>

#include "domain/valuation/issued.h"
#include "domain/valuation/ledger.h"
#include "util/numbers.h"
#include "util/stored_enum.h"

namespace corvane {
namespace {

// One project's figures as the views read them.
struct StoredProject {
  std::vector<BillHead> bills;  // bill order
  ItemList items;               // BoQ order
  // Items that are deleted themselves or belong to a deleted bill. They are kept apart from the
  // live ones, so the bill rows and the fallback contract sum never see them, and only the
  // valuation of the figures is handed them.
  std::vector<ValuationItem> gone;
  // Runs parallel to periods: index k in both means the same period. Both are filled in the same
  // callback, and the writers depend on that to turn a position back into a row id.
  std::vector<int32_t> period_ids;
  std::vector<ValuationPeriod> periods;
  Rates rates;
  Decimal original_sum;
};

// Calls `each` once per row with the statement standing on that row, so the callback reads its
// columns from the same `st`, which it captures. The first failure, from stepping or from the
// callback, ends the loop and is returned. No rows at all is success.
template <class Each>
Status each_stored_row(Statement& st, Each each) {
  for (;;) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return {};
    CVZ_TRY_STATUS(each());
  }
}

// Ids of the projects with at least one live certified or paid period, each once. They are
// gathered into a vector first, so this query is finished before the callers start writing, one of
// them to the very table it reads.
Result<std::vector<int32_t>> projects_with_certificates(Connection& conn) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT DISTINCT project_id FROM periods WHERE deleted_at IS NULL AND "
                                          "status IN ('certified', 'paid') ORDER BY project_id"));
  std::vector<int32_t> out;
  CVZ_TRY_STATUS(each_stored_row(st, [&]() -> Status {
    out.push_back(st.int32(0));
    return {};
  }));
  return out;
}

// The rates and the contract type; false for a project without terms rows.
Result<bool> read_stored_terms(Connection& conn, int32_t project_id, StoredProject& p, std::string& contract_type) {
  // Both joined tables must have a row for the project. If either the contract or the settings row
  // is missing, the join yields nothing and the answer is false, which is not an error.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT c.type, s.retention_pct_s, s.retention_limit_pct_s, s.advance_pct_s, "
                                          "s.recovery_pct_s, s.vat_pct_s FROM contracts c JOIN project_settings s "
                                          "ON s.project_id = c.project_id WHERE c.project_id = ?1",
                                          project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return false;
  contract_type = st.text(0);
  // Filled by position: the order of the columns in the SELECT has to stay the order of the
  // members of Rates, since the five values share one type and a swap would compile unnoticed.
  p.rates = {quantity_from_scaled(st.int64(1)), quantity_from_scaled(st.int64(2)), quantity_from_scaled(st.int64(3)),
             quantity_from_scaled(st.int64(4)), quantity_from_scaled(st.int64(5))};
  return true;
}

// The live bills in their order.
Status read_stored_bills(Connection& conn, int32_t project_id, StoredProject& p) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, no, name FROM bills WHERE project_id = ?1 AND "
                                          "deleted_at IS NULL ORDER BY sort, id",
                                          project_id));
  return each_stored_row(st, [&]() -> Status {
    p.bills.push_back({st.int32(0), st.text(1), st.text(2)});
    return {};
  });
}

// Every item of the project: those of live bills that are live themselves,
// in BoQ order, and the rest, which count only where a certificate holds
// their rate.
Status read_stored_items(Connection& conn, int32_t project_id, const std::string& contract_type, StoredProject& p) {
  // Deleted rows are deliberately not filtered out here. Column 7 is 1 only when both the item and
  // its bill are live, and it decides below which list the item joins. A live item in a deleted
  // bill therefore goes to `gone`.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT i.id, i.qty_s, i.rate_s, i.is_summary, i.variation_id IS NOT NULL, "
                                          "i.basis, b.pay, i.deleted_at IS NULL AND b.deleted_at IS NULL, i.bill_id, "
                                          "i.parent_id, i.ref, i.description, i.unit "
                                          "FROM boq_items i JOIN bills b ON b.id = i.bill_id WHERE i.project_id = ?1 "
                                          "ORDER BY b.sort, b.id, i.sort, i.id",
                                          project_id));
  std::vector<ValuationItem> live;
  CVZ_TRY_STATUS(each_stored_row(st, [&]() -> Status {
    ValuationItem i;
    i.id = st.int32(0);
    i.qty = quantity_from_scaled(st.int64(1));
    i.rate = quantity_from_scaled(st.int64(2));
    i.is_summary = st.int64(3) != 0;
    i.is_vo = st.int64(4) != 0;
    // The basis is settled from three levels: the item's own, its bill's pay and the contract
    // type. This is why the terms have to be read before the items.
    i.basis = effective_basis(st.opt_text(5), st.opt_text(6), contract_type);
    i.bill_id = st.int32(8);
    i.parent_id = st.opt_int32(9);
    i.reference = st.text(10);
    i.description = st.text(11);
    i.unit = st.text(12);
    (st.int64(7) != 0 ? live : p.gone).push_back(std::move(i));
    return {};
  }));
  p.items = ItemList(std::move(live));
  return {};
}

// Works in two passes: first the live periods in the order of their numbers, noting each id's
// position, then the quantities of all of them in one query, handed out through that map. The
// number order matters afterwards, because a period's predecessor is taken to be the entry before
// it.
Status read_stored_periods(Connection& conn, int32_t project_id, StoredProject& p) {
  std::unordered_map<int32_t, size_t> at;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, status, mos_c, mos_appr_c, ded_c, hist FROM periods "
                                            "WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY no",
                                            project_id));
    CVZ_TRY_STATUS(each_stored_row(st, [&]() -> Status {
      ValuationPeriod v;
      CVZ_TRY_ASSIGN(v.status, checked_enum<ApplicationStatus>(st, 1));
      v.materials_on_site = money_from_cents(st.int64(2));
      // A NULL here leaves the member at its default, so a value never recorded is not turned into
      // an explicit zero. The two columns below are treated alike.
      if (auto c = st.opt_int64(3)) v.materials_on_site_certified = money_from_cents(*c);
      if (auto c = st.opt_int64(4)) v.other_deductions = money_from_cents(*c);
      if (auto text = st.opt_text(5)) v.hist = parse_hist_json(*text);
      // Must come before the push_back: the size at this moment is the index the period is about
      // to get, 0 for the first, 1 for the second.
      at.emplace(st.int32(0), p.periods.size());
      p.period_ids.push_back(st.int32(0));
      p.periods.push_back(std::move(v));
      return {};
    }));
  }
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT q.period_id, q.boq_item_id, q.sub_qty_s, q.appr_qty_s, q.cert_rate_s, "
                            "q.amount_qty_s, q.amount_c FROM period_quantities q JOIN periods p ON p.id = q.period_id "
                            "WHERE p.project_id = ?1 AND p.deleted_at IS NULL",
                            project_id));
  CVZ_TRY_STATUS(each_stored_row(st, [&]() -> Status {
    auto k = at.find(st.int32(0));
    if (k == at.end()) return {};
    ItemQuantities& q = p.periods[k->second].quantities.append(st.int32(1));
    q.applied_s = st.int64(2);
    q.certified_s = st.int64(3);
    q.certified_rate_s = st.opt_int64(4);
    // The quantity and the amount count only as a pair. With amount_qty_s at 5000 and amount_c
    // NULL, neither is set.
    if (!st.is_null(5) && !st.is_null(6)) {
      q.amount_quantity_s = st.opt_int64(5);
      q.amount_c = st.opt_int64(6);
    }
    return {};
  }));
  // The quantities arrive in no stated order and mixed across periods, so settling waits until
  // every row has been appended.
  for (ValuationPeriod& v : p.periods) v.quantities.settle();
  return {};
}

// The live contract baseline's sum, else the sum of the live original items.
Status read_stored_original_sum(Connection& conn, int32_t project_id, StoredProject& p) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT SUM(amount_c) FROM baseline_items bi JOIN baselines b ON b.id = bi.baseline_id "
                            "WHERE b.project_id = ?1 AND b.is_contract = 1 AND b.deleted_at IS NULL "
                            "AND bi.is_summary = 0 AND bi.is_vo = 0",
                            project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  // SUM without GROUP BY gives one row even when nothing matches, and then its value is NULL. The
  // test thus tells a missing baseline from one that adds up to zero: the zero is kept, only the
  // NULL falls through to the items.
  if (row && !st.is_null(0)) {
    p.original_sum = money_from_cents(st.int64(0));
    return {};
  }
  p.original_sum = original_contract_sum(p.items);
  return {};
}

// Everything the views of the project read; false for a project without
// terms rows.
Result<bool> read_stored_project(Connection& conn, int32_t project_id, StoredProject& p) {
  // The order of the reads is fixed by what they need: the items use the contract type found with
  // the terms, and the original sum may fall back on the items.
  std::string contract_type;
  CVZ_TRY_ASSIGN(const bool has_terms, read_stored_terms(conn, project_id, p, contract_type));
  if (!has_terms) return false;
  CVZ_TRY_STATUS(read_stored_bills(conn, project_id, p));
  CVZ_TRY_STATUS(read_stored_items(conn, project_id, contract_type, p));
  CVZ_TRY_STATUS(read_stored_periods(conn, project_id, p));
  CVZ_TRY_STATUS(read_stored_original_sum(conn, project_id, p));
  return true;
}

// Values all live periods of the project together, then writes the figures of the chosen ones as
// JSON into their own rows. A project without terms returns success and nothing is written.
Status keep_project_figures(Connection& conn, int32_t project_id) {
  StoredProject p;
  CVZ_TRY_ASSIGN(const bool readable, read_stored_project(conn, project_id, p));
  if (!readable) return {};
  const std::vector<PeriodLines> lines =
      all_certificate_lines(ValuationBook(p.items, p.gone), p.periods, p.rates, p.original_sum);
  for (const auto& [k, figures] : certificates_to_keep(p.periods, lines, p.original_sum, p.rates)) {
    CVZ_TRY_ASSIGN(const std::string text, issued_json(figures));
    // The arguments bind by number, not by their place in the text: the id is ?1 although the
    // statement mentions ?2 first.
    CVZ_TRY_STATUS(conn.execute("UPDATE periods SET issued = ?2 WHERE id = ?1", p.period_ids[k], text));
  }
  return {};
}

// The rows in schema 21's tables.
Status store_rows(Connection& conn, int32_t period_id, const IssuedBreakdown& b) {
  // seq is the position in the breakdown, counted from 0, and so preserves the order in which the
  // rows were shown. The bills below are numbered separately, again from 0.
  for (size_t n = 0; n < b.rows.size(); ++n) {
    const IssuedRow& r = b.rows[n];
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO issued_items (period_id, seq, boq_item_id, bill_id, parent_id, ref, description, unit, basis, "
        "is_summary, is_vo, boq_qty_s, rate_s, boq_amount_c, prev_sub_qty_s, sub_qty_s, sub_value_c, "
        "prev_appr_qty_s, appr_qty_s, appr_value_c, sub_pct_s, appr_pct_s, flag) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)",
        period_id, static_cast<int64_t>(n), r.item_id, r.bill_id, r.parent_id, r.reference, r.description, r.unit,
        r.basis, r.is_summary, r.is_vo, r.boq_qty_s, r.rate_s, r.boq_amount_c, r.previous_applied_s, r.applied_s,
        r.applied_value_c, r.previous_certified_s, r.certified_s, r.certified_value_c, r.applied_percent_s,
        r.certified_percent_s, r.flag));
  }
  for (size_t n = 0; n < b.bills.size(); ++n) {
    const IssuedBill& bill = b.bills[n];
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO issued_bills (period_id, seq, bill_id, no, name) VALUES (?1, ?2, ?3, ?4, ?5)",
                     period_id, static_cast<int64_t>(n), bill.bill_id, bill.no, bill.name));
  }
  return {};
}

// Builds and stores the breakdown of one certificate at a time. The rows are plain inserts that
// replace nothing, so this is meant to run once per period.
Status keep_project_rows(Connection& conn, int32_t project_id) {
  StoredProject p;
  CVZ_TRY_ASSIGN(const bool readable, read_stored_project(conn, project_id, p));
  if (!readable) return {};
  for (size_t k = 0; k < p.periods.size(); ++k) {
    if (!is_certified_or_paid(p.periods[k].status)) continue;
    // The predecessor is the previous live period whatever its status, which is why uncertified
    // ones are skipped in the loop but not left out of the list. With periods 1, 2 and 4 live and
    // 3 deleted, period 4 is compared with 2; the first has none and gets a null pointer.
    const PeriodBreakdown shown = period_breakdown(p.items, p.bills, p.periods[k], k > 0 ? &p.periods[k - 1] : nullptr);
    CVZ_TRY_ASSIGN(const IssuedBreakdown stored, issued_breakdown(shown));
    CVZ_TRY_STATUS(store_rows(conn, p.period_ids[k], stored));
  }
  return {};
}

}  // namespace

// Projects are handled one after another, each loaded afresh. The first failure stops the run with
// earlier projects already written, so undoing them rests with the surrounding transaction.
Status keep_figures_issued_before_schema_20(Connection& conn) {
  CVZ_TRY_ASSIGN(const std::vector<int32_t> projects, projects_with_certificates(conn));
  for (const int32_t project_id : projects) CVZ_TRY_STATUS(keep_project_figures(conn, project_id));
  return {};
}

Status keep_rows_issued_before_schema_21(Connection& conn) {
  CVZ_TRY_ASSIGN(const std::vector<int32_t> projects, projects_with_certificates(conn));
  for (const int32_t project_id : projects) CVZ_TRY_STATUS(keep_project_rows(conn, project_id));
  return {};
}

}  // namespace corvane
