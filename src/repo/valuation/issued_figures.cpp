// Keeping an issued certificate's figures with its application. They are
// valued once, as the views value the application at that moment, and read
// back as stored from then on (see the ledger and the detail) until a reopen
// clears them.
#include "repo/valuation/issued_figures.h"

#include <unordered_set>
#include <vector>

#include "domain/valuation/issued.h"
#include "domain/valuation/ledger.h"
#include "domain/valuation/terms.h"
#include "repo/common/rows.h"
#include "repo/valuation/inputs.h"
#include "repo/valuation/reads.h"
#include "util/json_text.h"
#include "util/stored_enum.h"

namespace corvane {

namespace {

// The certified or paid applications that still lack their lines or their rows.
struct Unkept {
  // True when at least one certificate lacks its lines or its rows, so it can be true while the
  // set below is empty: the set holds only the ids lacking rows.
  bool any = false;
  std::unordered_set<int32_t> rows;
};

// Rows count as lacking only when neither issued_items nor issued_bills has an entry for the
// application. One that kept bills but no items is therefore taken as kept, and its breakdown is
// not stored a second time.
Result<Unkept> unkept_certificates(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT p.id, p.issued IS NULL, "
                                          "NOT EXISTS (SELECT 1 FROM issued_bills b WHERE b.period_id = p.id) AND "
                                          "NOT EXISTS (SELECT 1 FROM issued_items i WHERE i.period_id = p.id) "
                                          "FROM periods p WHERE p.project_id = ?1 AND p.deleted_at IS NULL AND "
                                          "p.status IN ('certified', 'paid')",
                                          project_id));
  Unkept out;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    // The two are judged apart. An application with issued NULL but stored bills gives lines true
    // and rows false: it sets any, yet its id stays out of the set.
    const bool lines = st.boolean(1), rows = st.boolean(2);
    out.any = out.any || lines || rows;
    if (rows) out.rows.insert(st.int32(0));
  }));
  return out;
}

// Writes each vector position as seq, which read_issued_breakdown sorts by to give back the same
// order. These are plain inserts that replace nothing, so the application must have no stored rows
// yet; the caller makes sure of it through Unkept::rows. No transaction is opened here, so undoing
// the rows written before a failure is left to the caller.
Status store_breakdown(Connection& conn, int32_t period_id, const IssuedBreakdown& b) {
  for (size_t n = 0; n < b.rows.size(); ++n) {
    const IssuedRow& r = b.rows[n];
    // The values must follow the column list one for one. A column added here also has to be added
    // to the SELECT in read_issued_breakdown, whose indexes start at boq_item_id because it leaves
    // out period_id and seq.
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

// Whether the project has the terms rows the views value it with.
Result<bool> has_terms(Connection& conn, int32_t project_id) {
  // The inner join asks for both a contracts row and a project_settings row; either one alone
  // answers false. EXISTS yields one row in both cases, so expect_row below holds for an unknown
  // project too.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS (SELECT 1 FROM contracts c JOIN project_settings s "
                                          "ON s.project_id = c.project_id WHERE c.project_id = ?1)",
                                          project_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

}  // namespace

// Fills in whatever the project's certified or paid applications still lack, so it can be called
// again: with nothing lacking it returns after one query, before the costly load of the whole
// project. Lines and rows are stored by separate loops because an application may lack just one of
// them. It checks no access and opens no transaction.
Status keep_issued_certificates(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(const Unkept unkept, unkept_certificates(conn, project_id));
  if (!unkept.any) return {};
  // A project without terms rows (a file may bring one) cannot be valued by
  // the views either: it keeps nothing, as the migrations leave it.
  CVZ_TRY_ASSIGN(const bool valued, has_terms(conn, project_id));
  if (!valued) return {};
  CVZ_TRY_ASSIGN(ValuationInputs in, read_valuation_inputs(conn, project_id));
  // Both loops below work from this one load. It is not read again after the updates, so its
  // periods still show issued as it was before them.
  const PreparedValuation v(std::move(in));
  // k is a position in v.in.periods, not an id. read_periods fills periods and rows side by side,
  // so rows[k] is the same application and gives the id to update.
  for (const auto& [k, figures] : certificates_to_keep(v.in.periods, v.lines, v.in.original_sum, v.rates)) {
    CVZ_TRY_ASSIGN(const std::string text, issued_json(figures));
    // The currency and the terms go with the figures: a later change of the
    // project's relabels no certificate and restates none of its terms.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE periods SET issued = json_set(?2, '$.currency', ?3, '$.terms', json(?4)) WHERE id = ?1",
                     v.in.rows[k].id, text, v.in.currency, serialize_terms(v.in.terms)));
  }
  for (size_t k = 0; k < v.in.rows.size(); ++k) {
    if (!unkept.rows.contains(v.in.rows[k].id)) continue;
    // The previous quantities come from the application just before in number order, whatever its
    // status: for k = 2 that is periods[1]. The first application has none before it and passes
    // null.
    const PeriodBreakdown shown =
        period_breakdown(v.in.items, v.in.bills, v.in.periods[k], k > 0 ? &v.in.periods[k - 1] : nullptr);
    CVZ_TRY_ASSIGN(const IssuedBreakdown stored, issued_breakdown(shown));
    CVZ_TRY_STATUS(store_breakdown(conn, v.in.rows[k].id, stored));
  }
  return {};
}

// Does not look at the application's status: what is stored is returned, and the caller decides
// whether it applies.
Result<std::optional<PeriodBreakdown>> read_issued_breakdown(Connection& conn, int32_t period_id) {
  IssuedBreakdown stored;
  {
    // Room for every row at once: a row is large, and a certificate holds the whole BoQ.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COUNT(*) FROM issued_items WHERE period_id = ?1", period_id));
    CVZ_TRY_STATUS(st.expect_row());
    stored.rows.reserve(static_cast<size_t>(st.int64(0)));
  }
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT boq_item_id, bill_id, parent_id, ref, description, unit, basis, is_summary, "
                              "is_vo, boq_qty_s, rate_s, boq_amount_c, prev_sub_qty_s, sub_qty_s, sub_value_c, "
                              "prev_appr_qty_s, appr_qty_s, appr_value_c, sub_pct_s, appr_pct_s, flag "
                              "FROM issued_items WHERE period_id = ?1 ORDER BY seq",
                              period_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      IssuedRow& r = stored.rows.emplace_back();
      // Indexes follow the SELECT above, not the table, so a change in one must be made in the
      // other.
      r.item_id = st.int32(0);
      r.bill_id = st.int32(1);
      r.parent_id = st.opt_int32(2);
      r.reference = st.text(3);
      r.description = st.text(4);
      r.unit = st.text(5);
      r.basis = st.text(6);
      r.is_summary = st.boolean(7);
      r.is_vo = st.boolean(8);
      r.boq_qty_s = st.int64(9);
      r.rate_s = st.int64(10);
      r.boq_amount_c = st.int64(11);
      r.previous_applied_s = st.int64(12);
      r.applied_s = st.int64(13);
      r.applied_value_c = st.int64(14);
      r.previous_certified_s = st.int64(15);
      r.certified_s = st.int64(16);
      r.certified_value_c = st.int64(17);
      // The two percentages and the flag may be NULL and stay empty when they are; they are not
      // turned into zero or empty text.
      r.applied_percent_s = st.opt_int64(18);
      r.certified_percent_s = st.opt_int64(19);
      r.flag = st.opt_text(20);
    }));
  }
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT bill_id, no, name FROM issued_bills WHERE period_id = ?1 ORDER BY seq", period_id));
  CVZ_TRY_STATUS(for_each_row(st, [&] { stored.bills.push_back({st.int32(0), st.text(1), st.text(2)}); }));
  // Bills without items still make a breakdown; only when both tables hold nothing is the answer
  // none.
  if (stored.rows.empty() && stored.bills.empty()) return std::optional<PeriodBreakdown>();
  return std::optional<PeriodBreakdown>(breakdown_as_issued(std::move(stored)));
}

// An unknown id, another status, issued being NULL and issued without a terms entry all end as
// none rather than as an error, because json_extract gives NULL for the last two.
Result<std::optional<Terms>> read_issued_terms(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT json_extract(issued, '$.terms') FROM periods "
                                          "WHERE id = ?1 AND status IN ('certified', 'paid')",
                                          period_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row || st.is_null(0)) return std::optional<Terms>();
  const JsonIn stored = parse_json(st.text(0), false);
  Terms terms;
  // Terms that do not read back are as if never kept: today's stand in.
  if (stored.is_discarded() || Codec<Terms>::read(stored, terms)) return std::optional<Terms>();
  return std::optional<Terms>(std::move(terms));
}

// Hands the status, the stored issued text and the project's present currency to
// stored_application_currency, which picks between them. The query does not filter on deleted_at,
// so a deleted application is answered too, unlike in find_period_project.
Result<std::string> certificate_currency(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT p.status, p.issued, r.currency FROM periods p "
                                          "JOIN projects r ON r.id = p.project_id WHERE p.id = ?1",
                                          period_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found("Payment application not found.");
  // A status text that is not a known value ends the call with an error here, before a currency is
  // chosen.
  CVZ_TRY_ASSIGN(const ApplicationStatus status, checked_enum<ApplicationStatus>(st, 0));
  return stored_application_currency(status, st.opt_text(1), st.text(2));
}

// Clears all three places because unkept_certificates looks at each: with issued NULL and no rows
// left, the next keep_issued_certificates run that finds the application certified stores it
// afresh, and its inserts meet no old rows. The first failure stops the rest, so the caller's
// transaction has to hold the three statements together.
Status forget_issued_figures(Connection& conn, int32_t period_id) {
  CVZ_TRY_STATUS(conn.execute("DELETE FROM issued_items WHERE period_id = ?1", period_id));
  CVZ_TRY_STATUS(conn.execute("DELETE FROM issued_bills WHERE period_id = ?1", period_id));
  return conn.execute("UPDATE periods SET issued = NULL WHERE id = ?1", period_id);
}

}  // namespace corvane
