// The frame every report shares and the helpers several builders use. Each
// builder appends its blocks to the document the frame started.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "domain/reports/records.h"
#include "domain/reports/report.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

using ReportColumns = std::vector<std::pair<std::string, ReportColKind>>;

// As make_report_table, then, when there are rows, a total row: "Total" in
// column 0, the sum of every other money column (cells that do not read as
// numbers add nothing) with two decimals, empty text elsewhere.
ReportTable make_report_table_with_total(const ReportColumns& columns, std::vector<std::vector<std::string>> rows);

// An optional loader text as a cell: empty when absent.
inline std::string optional_cell(const std::optional<std::string>& v) { return v.value_or(std::string()); }

// A view's lines followed by its own total line, for a table closed by it.
template <class Line>
std::vector<const Line*> lines_with_total(const std::vector<Line>& lines, const Line& total) {
  std::vector<const Line*> out;
  out.reserve(lines.size() + 1);
  for (const auto& l : lines) out.push_back(&l);
  out.push_back(&total);
  return out;
}

// For a table whose rows end with a view's own total line: that line leaves
// the rows and becomes the table's total, so no report sums what the view
// already totals.
inline void last_row_becomes_total(ReportTable& t) {
  if (t.rows.empty()) return;
  t.total = std::move(t.rows.back());
  t.rows.pop_back();
}

// A rate as a report prints it: at least its two decimals (32.1 is 32.10),
// more when it has them; a text that is no number stays as it is.
std::string rate_cell(std::string_view rate);

// BoQ item id to its reference text.
std::unordered_map<int32_t, std::string> map_item_refs(const std::vector<ItemRow>& items);

struct ReportInput {
  Connection& conn;
  const Session& session;
  int32_t project_id;
  const ReportParams& params;
};

// What a report adds to a deleted item's reference, as the windows do.
inline constexpr std::string_view kDeletedMark = " (deleted)";

// Those of `ids` that are items of the project deleted since (or of a
// deleted bill), each by its reference marked "(deleted)": how a record still
// linked to one names it. Absent ids and live items are left out.
Result<std::unordered_map<int32_t, std::string>> deleted_item_labels(const ReportInput& in,
                                                                     const std::vector<int32_t>& ids);

Status build_boq_report(const ReportInput& in, ReportDoc& doc);
Status build_boq_summary_report(const ReportInput& in, ReportDoc& doc);
Status build_ipc_report(const ReportInput& in, ReportDoc& doc);
Status build_ipc_items_report(const ReportInput& in, ReportDoc& doc);
Status build_ipc_calendar_report(const ReportInput& in, ReportDoc& doc);
Status build_payment_log_report(const ReportInput& in, ReportDoc& doc);
Status build_vo_register_report(const ReportInput& in, ReportDoc& doc);
Status build_vo_detail_report(const ReportInput& in, ReportDoc& doc);
Status build_ps_statement_report(const ReportInput& in, ReportDoc& doc);
Status build_milestones_report(const ReportInput& in, ReportDoc& doc);
Status build_engineering_report(const ReportInput& in, ReportDoc& doc);
Status build_final_account_report(const ReportInput& in, ReportDoc& doc);
Status build_irs_report(const ReportInput& in, ReportDoc& doc);
Status build_sheets_report(const ReportInput& in, ReportDoc& doc);
Status build_expenses_report(const ReportInput& in, ReportDoc& doc);
Status build_subcontracts_report(const ReportInput& in, ReportDoc& doc);
Status build_sc_statements_report(const ReportInput& in, ReportDoc& doc);
Status build_cash_flow_report(const ReportInput& in, ReportDoc& doc);
Status build_earned_value_report(const ReportInput& in, ReportDoc& doc);
Status build_cvr_report(const ReportInput& in, ReportDoc& doc);
Status build_cost_report(const ReportInput& in, ReportDoc& doc);
Status build_health_check_report(const ReportInput& in, ReportDoc& doc);
Status build_issues_report(const ReportInput& in, ReportDoc& doc);
// One builder for the nine register reports: the register is the key's.
Status build_register_report(const ReportInput& in, ReportDoc& doc);
Status build_notices_report(const ReportInput& in, ReportDoc& doc);
Status build_tender_report(const ReportInput& in, ReportDoc& doc);
Status build_quotations_report(const ReportInput& in, ReportDoc& doc);
Status build_rate_analyses_report(const ReportInput& in, ReportDoc& doc);

// The local calendar date of an RFC 3339 timestamp, as every business date is
// local; a text that does not read as one keeps its first ten characters.
std::string local_date_of_timestamp(std::string_view timestamp);

}  // namespace corvane
