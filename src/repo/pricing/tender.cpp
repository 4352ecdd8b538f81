/*
 * Prices a project's tender by putting overheads, risk and profit on each bill of the BoQ and
 * summing the bills into a total line. Percentages are stored at two levels, one set for the
 * project and optional overrides per bill, and an override that is absent falls back to the
 * project's. Reading computes the whole view afresh from the BoQ and these two tables. The two
 * save functions parse their input first and then write under the project's version lock.
 */
#include "repo/pricing/tender.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/pricing/percent.h"
#include "domain/pricing/tender.h"
#include "repo/boq/reads.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// A bill's own percentages. An empty one follows the project, while a stored 0 is a real override.
struct StoredPercents {
  std::optional<int64_t> overheads, risk, profit;
};

// Keeps an absent override absent, so the view can tell an inherited percentage from one set on
// the bill.
std::optional<std::string> percent_text(const std::optional<int64_t>& scaled) {
  if (!scaled) return std::nullopt;
  return format_scaled(*scaled);
}

// Chooses on the scaled integers and converts afterwards. With a project value of 500, a bill
// without its own gets 500, and a bill holding 0 gets 0.
Decimal effective(const std::optional<int64_t>& own, int64_t project) {
  return quantity_from_scaled(own.value_or(project));
}

// Serves bills and the total line alike, so it fills only the computed figures. The caller adds
// label, bill id and percentages; the total line gets just a label.
TenderBill bill_record(const TenderFigures& f) {
  TenderBill b;
  b.direct = format_money_rounded(f.direct);
  b.overheads = format_money_rounded(f.overheads);
  b.risk = format_money_rounded(f.risk);
  b.profit = format_money_rounded(f.profit);
  b.total = format_money_rounded(f.total);
  b.margin_pct = format_decimal(f.margin);
  b.factor = format_decimal(f.factor);
  return b;
}

// Does no access check itself; build_tender_view makes both checks before calling it. Decimal
// arithmetic in here may throw, which the same caller turns into an error.
Result<TenderView> compute_tender_view(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_ASSIGN(BoqView view, build_boq_view(conn, session.user_id, project_id));

  // A project whose tender was never saved has no row, so it is priced at 0 % throughout with
  // empty notes. The order is overheads, risk, profit, matching columns 0 to 2 of the query.
  int64_t project_pct[3] = {0, 0, 0};
  TenderView out;
  {
    auto st = conn.query("SELECT overheads_pct_s, risk_pct_s, profit_pct_s, notes FROM tenders WHERE project_id = ?1",
                         project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (row) {
      for (int k = 0; k < 3; ++k) project_pct[k] = st->int64(k);
      out.notes = st->text(3);
    }
  }
  std::unordered_map<int32_t, StoredPercents> overrides;
  {
    auto st = conn.query(
        "SELECT bill_id, overheads_pct_s, risk_pct_s, profit_pct_s FROM tender_markups WHERE project_id = ?1",
        project_id);
    if (!st.ok()) return std::move(st).error();
    while (true) {
      CVZ_TRY_ASSIGN(bool row, st->step());
      if (!row) break;
      // NULL columns stay empty here, so one row can override risk alone and leave the other two
      // to the project.
      overrides[st->int32(0)] = {st->opt_int64(1), st->opt_int64(2), st->opt_int64(3)};
    }
  }
  out.overheads_pct = format_scaled(project_pct[0]);
  out.risk_pct = format_scaled(project_pct[1]);
  out.profit_pct = format_scaled(project_pct[2]);

  TenderFigures sum;
  out.bills.reserve(view.bills.size());
  // Walks the bills of the BoQ, not the overrides, so a bill without a markup row still appears
  // and an override whose bill is not in the view has no effect.
  for (const BillRow& bill : view.bills) {
    StoredPercents own;
    if (auto it = overrides.find(bill.id); it != overrides.end()) own = it->second;
    const TenderPercents pct{effective(own.overheads, project_pct[0]), effective(own.risk, project_pct[1]),
                             effective(own.profit, project_pct[2])};
    const TenderFigures f = price_tender_bill(parse_amount_or_zero(bill.amount), pct);
    // The sum takes the figures themselves, not the rounded texts of the row.
    add_tender_figures(sum, f);
    TenderBill row = bill_record(f);
    row.bill_id = bill.id;
    row.label = bill.no + " " + bill.name;
    // Shows the bill's own percentages, not the effective ones used for pricing, so an inherited
    // value stays blank in the view.
    row.overheads_pct = percent_text(own.overheads);
    row.risk_pct = percent_text(own.risk);
    row.profit_pct = percent_text(own.profit);
    out.bills.push_back(std::move(row));
  }
  // Works on the finished sum, so it must follow the last bill and come before the total is
  // formatted.
  close_tender_figures(sum);
  out.total = bill_record(sum);
  out.total.label = "Total";
  return out;
}

// Blank (after trimming) and absent both mean "follow the project".
Result<std::optional<int64_t>> read_override(const std::optional<std::string>& text, std::string_view label) {
  // The empty optional is spelled out so that it counts as a successful reading with no value,
  // distinct from an error.
  if (!text || trim_ws(*text).empty()) return std::optional<int64_t>();
  // A field holding only a comma is no blank: a 0 % override. Any other
  // comma is read as the number parser reads it.
  if (trim_ws(*text) == ",") return std::optional<int64_t>(0);
  CVZ_TRY_ASSIGN(int64_t v, parse_pricing_percent(trim_ws(*text), label));
  return std::optional<int64_t>(v);
}

}  // namespace

// Needs read access to the BoQ as well as the tender, since the view shows the bills' amounts.
Result<TenderView> build_tender_view(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Tender, Access::Read, true, project_id));
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Read, true, project_id));
  // Figures beyond the decimal's range are the user's input gone too far, not a fault.
  try {
    return compute_tender_view(conn, session, project_id);
  } catch (const DecimalError& e) {
    return CommandError::invalid(e.message());
  }
}

Status save_tender(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                   const TenderInput& input) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Tender, Access::Write, true, project_id));
  // These go straight to the parser, without the blank test of read_override: the project level
  // has nothing further to fall back to.
  CVZ_TRY_ASSIGN(int64_t oh, parse_pricing_percent(input.overheads_pct, "Overheads"));
  CVZ_TRY_ASSIGN(int64_t risk, parse_pricing_percent(input.risk_pct, "Risk"));
  CVZ_TRY_ASSIGN(int64_t profit, parse_pricing_percent(input.profit_pct, "Profit"));
  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
    // Holds one row per project: the first save inserts it and later ones overwrite all the
    // percentages and the notes.
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO tenders (project_id, overheads_pct_s, risk_pct_s, profit_pct_s, notes, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (project_id) DO UPDATE SET "
                     "overheads_pct_s = excluded.overheads_pct_s, risk_pct_s = excluded.risk_pct_s, "
                     "profit_pct_s = excluded.profit_pct_s, notes = excluded.notes, updated_at = excluded.updated_at",
                     project_id, oh, risk, profit, input.notes, now_timestamp()));
    // The texts as sent, before trimming or parsing.
    const nlohmann::json after = {{"oh", input.overheads_pct}, {"profit", input.profit_pct}, {"risk", input.risk_pct}};
    // Audited within the write, so a failure here also undoes the saved percentages.
    return w.audit(session, "tender", project_id, "save", std::nullopt, after);
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

Status save_tender_markup(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                          int32_t bill_id, const TenderMarkupInput& input) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Tender, Access::Write, true, project_id));
  // Ties the bill to the project whose access was just checked, so write access to one project
  // can't reach a bill of another.
  CVZ_TRY_STATUS(require_bill_in_project(conn, bill_id, project_id));
  // All three are parsed before the write starts, so one bad field changes nothing.
  CVZ_TRY_ASSIGN(auto oh, read_override(input.overheads_pct, "Overheads"));
  CVZ_TRY_ASSIGN(auto risk, read_override(input.risk_pct, "Risk"));
  CVZ_TRY_ASSIGN(auto profit, read_override(input.profit_pct, "Profit"));
  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
    // A row lives only while it overrides something.
    if (!oh && !risk && !profit) {
      // Deleting where no row exists is no error, so clearing a bill that had no overrides
      // succeeds too.
      return conn.execute("DELETE FROM tender_markups WHERE project_id = ?1 AND bill_id = ?2", project_id, bill_id);
    }
    // Replaces all three columns together, so a blank field clears its stored override. If the row
    // holds overheads and risk and the input gives only risk, overheads goes back to following the
    // project. Callers must send every override they want to keep.
    return conn.execute(
        "INSERT INTO tender_markups (project_id, bill_id, overheads_pct_s, risk_pct_s, profit_pct_s) "
        "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (project_id, bill_id) DO UPDATE SET "
        "overheads_pct_s = excluded.overheads_pct_s, risk_pct_s = excluded.risk_pct_s, "
        "profit_pct_s = excluded.profit_pct_s",
        project_id, bill_id, oh, risk, profit);
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
