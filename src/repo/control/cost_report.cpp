// The cost report: budget, committed, actual and forecast cost by bill or by
// cost category. Commitments come from the commitments register and are
// matched by cost code to the first line whose number, name or key they
// name; what no line takes gets a line of its own, as do costs booked to no
// live item of a live bill.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/control/figures.h"
#include "repo/boq/reads.h"
#include "repo/control/cvr.h"
#include "repo/control/reads.h"
#include "repo/measure/reads.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

constexpr const char* kUnmatchedCommitmentsLabel = "Commitments without a matching cost code";

// The live orders of the commitments register to the cut-off, cancelled ones
// left out, in the order read. Data that is no object of texts reads as empty.
Result<std::vector<Commitment>> read_commitments(Connection& conn, int32_t project_id, const Date& cutoff) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT data, status FROM register_rows WHERE project_id = ?1 AND "
                                          "register = 'commitments' AND deleted_at IS NULL",
                                          project_id));
  std::vector<Commitment> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    if (st.text_view(1) == "Cancelled") continue;
    auto data = parse_json(st.text_view(0), false);
    bool texts = data.is_object();
    if (texts) {
      // One value that is not a text empties the whole row: {"cost_code": "B1", "committed": 500}
      // loses its code as well, because 500 is a number, and goes on as an order of 0 without a
      // code.
      for (const auto& [key, value] : data.items()) texts = texts && value.is_string();
    }
    if (!texts) data = nlohmann::json::object();
    auto text_of = [&](const char* key) -> std::optional<std::string> {
      auto it = data.find(key);
      if (it == data.end()) return std::nullopt;
      return it->get<std::string>();
    };
    if (auto ordered = text_of("order_date")) {
      // Only a readable date after the cut-off drops an order. One dated on the cut-off stays, and
      // so does one whose date is missing or cannot be parsed.
      if (auto date = Date::parse_iso(*ordered); date && *date > cutoff) continue;
    }
    const auto code = text_of("cost_code");
    const auto committed = text_of("committed");
    // The code is trimmed and put in lower case because the callers of claim_commitments pass
    // their numbers, names and keys in lower case. An order without a code is kept, so its amount
    // can still reach the unmatched line.
    out.push_back({code ? to_lower_full(trim_ws(*code)) : std::string(),
                   committed ? parse_amount_or_zero(*committed) : Decimal()});
  }
  return out;
}

// Approved and paid expenses up to and including the cut-off, summed in cents by the database.
// Dates are compared as text, which holds only while stored dates and Date::to_string share one
// sortable form. A category without such expenses has no entry, and callers must read that as
// zero.
Result<std::unordered_map<std::string, Decimal>> actual_cost_by_category(Connection& conn, int32_t project_id,
                                                                         const Date& cutoff) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT cost_category, SUM(actual_c) FROM expenses WHERE project_id = ?1 "
                                          "AND deleted_at IS NULL AND status IN ('approved', 'paid') AND date <= ?2 "
                                          "GROUP BY cost_category",
                                          project_id, cutoff.to_string()));
  std::unordered_map<std::string, Decimal> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    out.emplace(st.text(0), money_from_cents(st.int64(1)));
  }
  return out;
}

// Rows for display and the figures behind them, added together so that they stay in step. The
// report's total is summed from the figures, so a row pushed without them would be missing from
// it.
struct ReportRows {
  std::vector<CostRow> rows;
  std::vector<CostFigures> figures;
  void add(std::string label, const CostFigures& f, bool with_budget) {
    rows.push_back(cost_row(std::move(label), f, with_budget));
    figures.push_back(f);
  }
};

// Marks in claimed the commitments its bills take, so the order of the bills decides who gets a
// commitment that two of them could match: the earlier one.
Status rows_by_bill(Connection& conn, const Session& s, int32_t project_id, const Date& cutoff,
                    const std::vector<Commitment>& commitments, std::vector<bool>& claimed, ReportRows& out) {
  CVZ_TRY_ASSIGN(const BoqView boq, load_boq_view(conn, s, project_id));
  CVZ_TRY_ASSIGN(ActualCosts costs, actual_cost_by_item(conn, project_id, cutoff));
  struct Sums {
    Decimal budget, actual;
  };
  std::unordered_map<int32_t, Sums> sums;
  sums.reserve(boq.bills.size());
  // Gives each bill an entry at zero, so a bill without items still gets its row, and a failed
  // lookup below means that the item's bill is not in the view.
  for (const auto& bill : boq.bills) sums[bill.id];
  for (const auto& item : boq.items) {
    auto bill = sums.find(item.bill_id);
    // Skipped items leave their cost in costs, from where it reaches the unallocated line below.
    if (item.is_summary || bill == sums.end()) continue;
    // An item without a budget adds nothing to its bill's budget, but its actual cost still
    // counts.
    if (item.budget) bill->second.budget += parse_amount_or_zero(*item.budget);
    bill->second.actual += take_item_cost(costs, item.id);
  }
  for (const auto& bill : boq.bills) {
    const Sums& b = sums[bill.id];
    const Decimal committed = claim_commitments(commitments, claimed, to_lower_full(bill.no), to_lower_full(bill.name));
    out.add(bill.no + " " + bill.name,
            cost_figures(b.budget.round_half_away(2), committed, b.actual.round_half_away(2)), true);
  }
  // Only right after the item loop has taken its costs; earlier, allocated costs would be counted
  // here as well.
  const Decimal unallocated = unallocated_cost(costs);
  if (!unallocated.is_zero()) out.add(kUnallocatedCostLabel, cost_figures(Decimal(), Decimal(), unallocated), true);
  return {};
}

// Categories carry no budget, so the budget passed is zero and the rows are built without one.
// Commitments match on the key or name in lower case, while actual costs are looked up by the
// exact key.
Status rows_by_category(Connection& conn, int32_t project_id, const Date& cutoff,
                        const std::vector<Commitment>& commitments, std::vector<bool>& claimed, ReportRows& out) {
  CVZ_TRY_ASSIGN(const auto categories, list_cost_categories(conn, project_id));
  CVZ_TRY_ASSIGN(const auto actuals, actual_cost_by_category(conn, project_id, cutoff));
  for (const auto& c : categories) {
    const Decimal committed = claim_commitments(commitments, claimed, to_lower_full(c.key), to_lower_full(c.name));
    auto actual = actuals.find(c.key);
    out.add(c.name, cost_figures(Decimal(), committed, actual == actuals.end() ? Decimal() : actual->second), false);
  }
  return {};
}

}  // namespace

// Builds the rows for the chosen grouping, then a line for commitments none of them took, then the
// total. An unknown group is refused, not replaced by a default.
Result<CostReportView> compute_cost_report(Connection& conn, const Session& s, int32_t project_id,
                                           const std::optional<std::string>& cutoff_text, const std::string& group) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::CostReport, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const Date cutoff, parse_cutoff(cutoff_text));
  CVZ_TRY_ASSIGN(const std::vector<Commitment> commitments, read_commitments(conn, project_id, cutoff));
  const auto grouping = enum_from_text<CostReportGroup>(group);
  if (!grouping) return CommandError::invalid("Group the cost report by bill or by cost category.");
  const bool by_bill = *grouping == CostReportGroup::Bill;

  // Runs parallel to commitments by index, so neither may be reordered or resized between the row
  // builders and the unmatched total.
  std::vector<bool> claimed(commitments.size(), false);
  ReportRows report;
  if (by_bill) {
    CVZ_TRY_STATUS(rows_by_bill(conn, s, project_id, cutoff, commitments, claimed, report));
  } else {
    CVZ_TRY_STATUS(rows_by_category(conn, project_id, cutoff, commitments, claimed, report));
  }
  const Decimal unmatched = unclaimed_commitments_total(commitments, claimed);
  if (!unmatched.is_zero())
    report.add(kUnmatchedCommitmentsLabel, cost_figures(Decimal(), unmatched, Decimal()), by_bill);

  CostFigures total;
  // Forecast and variance are added up from the rows, not worked out again from the total budget
  // and cost, so each total equals the sum of its column.
  for (const auto& f : report.figures) {
    total.budget += f.budget;
    total.committed += f.committed;
    total.actual += f.actual;
    total.forecast += f.forecast;
    total.variance += f.variance;
  }
  // Percentages cannot be added across rows, so this one is worked out again from the summed
  // budget and actual cost; the other figures of that call are dropped.
  total.spent_pct = cost_figures(total.budget, Decimal(), total.actual).spent_pct;

  CostReportView view;
  view.cutoff = cutoff.to_string();
  view.group = group;
  view.rows = std::move(report.rows);
  view.total = cost_row("Total", total, by_bill);
  return view;
}

}  // namespace corvane
