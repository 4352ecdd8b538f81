// The control reports: cash flow, earned value, the cost/value
// reconciliation, the two cost reports, the schedule health check and the
// open issues. Every figure is the view's own text; where a table closes
// with a total it is the view's total line, or the money sums of
// make_report_table_with_total for the cash flow.
#include <string>
#include <string_view>
#include <vector>

#include "auth/login.h"
#include "repo/control/reads.h"
#include "repo/reports/compose.h"
#include "repo/schedule/reads.h"
#include "util/clock.h"
#include "util/date.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// The cell order is fixed by the columns of build_cash_flow_report, which also clears two total
// cells by index: cum_gross must stay at 8 and cum_receipts at 9.
std::vector<std::vector<std::string>> cash_flow_rows(const CashFlowView& view) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(view.rows.size());
  for (const auto& r : view.rows) {
    rows.push_back(
        {r.month, r.gross, r.retention, r.recovery, r.net, r.vat, r.advance, r.receipts, r.cum_gross, r.cum_receipts});
  }
  return rows;
}

// One row per month, in the order of the view; the cells must match the seven columns of
// build_earned_value_report.
std::vector<std::vector<std::string>> earned_value_rows(const EvView& view) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(view.rows.size());
  for (const auto& r : view.rows) rows.push_back({r.month, r.pv, r.ev, r.ac, r.paid, r.spi, r.cpi});
  return rows;
}

// The pointers refer into the view, so the view must outlive the list. The view's total is always
// the last entry, which last_row_becomes_total relies on.
std::vector<const CvrRow*> cvr_rows_with_total(const CvrView& view) { return lines_with_total(view.rows, view.total); }

// Takes pointers so that the bills and the total line go through the same layout. An absent budget
// prints as a blank cell, not as zero.
std::vector<std::vector<std::string>> cvr_rows(const std::vector<const CvrRow*>& lines) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size());
  for (const CvrRow* r : lines) {
    rows.push_back({r->label, r->value, r->cost, r->margin, r->margin_pct, optional_cell(r->budget), r->final_value,
                    r->forecast_cost, r->forecast_margin, r->forecast_margin_pct});
  }
  return rows;
}

// As with the CVR lines, these pointers are valid only while the view lives, and the total comes
// last.
std::vector<const CostRow*> cost_rows_with_total(const CostReportView& view) {
  return lines_with_total(view.rows, view.total);
}

// Budget, variance and spent percentage may each be absent and are then blank, so a missing figure
// is not mistaken for a zero.
std::vector<std::vector<std::string>> cost_report_rows(const std::vector<const CostRow*>& lines) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size());
  for (const CostRow* r : lines) {
    rows.push_back({r->label, optional_cell(r->budget), r->committed, r->actual, r->forecast,
                    optional_cell(r->variance), optional_cell(r->spent_pct)});
  }
  return rows;
}

std::vector<std::vector<std::string>> health_check_rows(const HealthView& view) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(view.checks.size());
  for (const auto& c : view.checks) {
    // An informational check has no target: it neither passes nor fails.
    const bool info = c.threshold == "info";
    // The informational case is tested before the pass flag, so such a check reads "Info" even
    // when its flag is false. Its target cell shows "Info" as well, in place of the raw threshold
    // text.
    const char* result = info ? "Info" : c.pass ? "Pass" : "Fail";
    rows.push_back(
        {c.name, std::to_string(c.count), std::to_string(c.base), c.value, info ? "Info" : c.threshold, result});
  }
  return rows;
}

std::vector<std::vector<std::string>> issues_rows(const std::vector<IssueRow>& issues) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& i : issues) {
    // Only these two statuses are left out; an issue of any other status is listed, in the order
    // it was read.
    if (i.status == IssueStatus::Resolved || i.status == IssueStatus::Closed) continue;
    // The raised date is the local one: an issue raised at 22:30 UTC, where local time is three
    // hours ahead, shows the next day.
    rows.push_back({std::string(enum_label(i.level)), i.title, i.detail, std::string(enum_label(i.status)),
                    optional_cell(i.assignee), local_date_of_timestamp(i.created_at)});
  }
  return rows;
}

}  // namespace

// Converts the moment to local time before taking its date, so the result can differ from the date
// written in the text.
std::string local_date_of_timestamp(std::string_view timestamp) {
  auto t = parse_rfc3339(timestamp);
  // A text shorter than ten characters comes back whole, since substr stops at its end, and an
  // empty one stays empty.
  if (!t) return std::string(timestamp.substr(0, 10));
  return local_date_of(*t).to_string();
}

Status build_cash_flow_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const CashFlowView view, build_cash_flow_view(in.conn, in.session, in.project_id));
  // The helper sums every Money column, the two cumulative ones included; their sums are cleared
  // afterwards. The total exists only when there are rows, hence the test before the cells are
  // touched.
  ReportTable t = make_report_table_with_total({{"Month", ReportColKind::Text},
                                                {"Gross", ReportColKind::Money},
                                                {"Retention", ReportColKind::Money},
                                                {"Recovery", ReportColKind::Money},
                                                {"Net", ReportColKind::Money},
                                                {"VAT", ReportColKind::Money},
                                                {"Advance", ReportColKind::Money},
                                                {"Receipts", ReportColKind::Money},
                                                {"Cum. gross", ReportColKind::Money},
                                                {"Cum. receipts", ReportColKind::Money}},
                                               cash_flow_rows(view));
  // Running totals do not add up across months.
  if (t.total) {
    (*t.total)[8].clear();
    (*t.total)[9].clear();
  }
  // Read before the table is moved into the document, since its rows cannot be relied on after the
  // move.
  const bool empty = t.rows.empty();
  // The table is added even when it is empty, so the columns are still part of the report and the
  // explanation follows them.
  doc.blocks.push_back(std::move(t));
  // As the window says it: without a spread there is nothing to forecast.
  if (empty)
    doc.blocks.emplace_back(std::in_place_type<ReportText>,
                            "No bill is spread over months yet. Spread the bills over months in the time distribution "
                            "to forecast the cash flow.");
  return {};
}

Status build_earned_value_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const EvView view, build_earned_value_view(in.conn, in.session, in.project_id));
  // The three amounts get thousands separators, while the three indices are printed as the view
  // gives them.
  std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
      {"BAC", format_amount_text(view.bac, true)},
      {"EAC", format_amount_text(view.eac, true)},
      {"VAC", format_amount_text(view.vac, true)},
      {"TCPI", view.tcpi},
      {"SPI", view.spi},
      {"CPI", view.cpi}};
  // A plain table without a total row, so neither the monthly amounts nor the indices are summed.
  doc.blocks.push_back(make_report_table({{"Month", ReportColKind::Text},
                                          {"PV", ReportColKind::Money},
                                          {"EV", ReportColKind::Money},
                                          {"AC", ReportColKind::Money},
                                          {"Paid", ReportColKind::Money},
                                          {"SPI", ReportColKind::Number},
                                          {"CPI", ReportColKind::Number}},
                                         earned_value_rows(view)));
  return {};
}

// Every figure, the total line included, comes from the view. That matters for the margin
// percentages, which could not be had by adding up the bills' percentages.
Status build_cvr_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const CvrView view, compute_cvr(in.conn, in.session, in.project_id, in.params.cutoff));
  // The cut-off shown is the view's own, and the source of the value follows only when the view
  // names one.
  doc.subtitle = "Cut-off " + view.cutoff;
  if (view.value_source) doc.subtitle += " · value from " + *view.value_source;
  // The total line enters as an ordinary last row, so plain make_report_table is used here: the
  // summing helper would count the view's total along with the bills.
  ReportTable t = make_report_table({{"Bill", ReportColKind::Text},
                                     {"Certified value", ReportColKind::Money},
                                     {"Cost to date", ReportColKind::Money},
                                     {"Margin", ReportColKind::Money},
                                     {"Margin %", ReportColKind::Pct},
                                     {"Budget", ReportColKind::Money},
                                     {"Final value", ReportColKind::Money},
                                     {"Forecast cost", ReportColKind::Money},
                                     {"Forecast margin", ReportColKind::Money},
                                     {"Forecast %", ReportColKind::Pct}},
                                    cvr_rows(cvr_rows_with_total(view)));
  // Must run exactly once, while the total is still the last row; a second call would take a bill
  // as the total. With three bills, four rows go in and three remain. With none, the total line
  // alone is left as the table's total.
  last_row_becomes_total(t);
  doc.blocks.push_back(std::move(t));
  return {};
}

// Serves two keys: CostCategory groups the lines by category, and any other key that reaches it
// groups them by bill.
Status build_cost_report(const ReportInput& in, ReportDoc& doc) {
  const std::string group = doc.key == ReportKey::CostCategory ? "category" : "bill";
  CVZ_TRY_ASSIGN(const CostReportView view,
                 compute_cost_report(in.conn, in.session, in.project_id, in.params.cutoff, group));
  doc.subtitle = "Cut-off " + view.cutoff;
  ReportTable t = make_report_table({{"Line", ReportColKind::Text},
                                     {"Budget", ReportColKind::Money},
                                     {"Committed", ReportColKind::Money},
                                     {"Actual", ReportColKind::Money},
                                     {"Forecast final", ReportColKind::Money},
                                     {"Variance", ReportColKind::Money},
                                     {"Spent %", ReportColKind::Pct}},
                                    cost_report_rows(cost_rows_with_total(view)));
  // Takes the view's total line out of the rows, as in the CVR, so blank figures in that line stay
  // blank instead of being replaced by a sum.
  last_row_becomes_total(t);
  doc.blocks.push_back(std::move(t));
  return {};
}

Status build_health_check_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const HealthView view, build_health_view(in.conn, in.session, in.project_id, std::nullopt));
  // Without a schedule the subtitle is left as it was, but the checks and the fields below are
  // still written.
  if (view.schedule)
    doc.subtitle = view.schedule->source_file + " · data date " + optional_cell(view.schedule->data_date);
  doc.blocks.push_back(make_report_table({{"Check", ReportColKind::Text},
                                          {"Found", ReportColKind::Number},
                                          {"Of", ReportColKind::Number},
                                          {"Value", ReportColKind::Number},
                                          {"Target", ReportColKind::Text},
                                          {"Result", ReportColKind::Text}},
                                         health_check_rows(view)));
  // The separator goes in only once there is text, so the names "A" and "B" give "A, B" and an
  // empty list gives an empty field.
  std::string without_curves;
  for (const auto& name : view.bills_without_curves) {
    if (!without_curves.empty()) without_curves += ", ";
    without_curves += name;
  }
  // These fields follow the table of checks. The first joins two counts into one text, such as "12
  // of 340". The joined names are moved in because they are not used again.
  std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
      {"BOQ items not linked to activities",
       std::to_string(view.items_not_linked) + " of " + std::to_string(view.items_total)},
      {"Cost loaded in the schedule", format_amount_text(view.cost_loaded, true)},
      {"BOQ total (revised)", format_amount_text(view.boq_total, true)},
      {"Bills without curves", std::move(without_curves)}};
  return {};
}

// All the project's issues are read, and issues_rows then drops the resolved and closed ones. When
// none is left open, the table has no rows and no explanation is added.
Status build_issues_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<IssueRow> issues, read_issues(in.conn, in.session, in.project_id));
  doc.blocks.push_back(make_report_table({{"Level", ReportColKind::Text},
                                          {"Issue", ReportColKind::Text},
                                          {"Detail", ReportColKind::Text},
                                          {"Status", ReportColKind::Text},
                                          {"Assigned to", ReportColKind::Text},
                                          {"Raised", ReportColKind::Date}},
                                         issues_rows(issues)));
  return {};
}

}  // namespace corvane
