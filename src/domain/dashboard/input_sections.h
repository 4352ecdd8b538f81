// The five sections of manual inputs at a cut-off: which stored rows each
// shows, the figures taken from them and their tables. Rows are the value
// maps of the loader, in its order; a missing key reads as empty text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "domain/dashboard/input_types.h"
#include "domain/reports/report.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

using InputRowsOf = std::vector<InputValues>;

InputRowsOf open_early_warnings(const InputRowsOf& rows, const Date& cutoff);
int32_t count_high_likelihood(const InputRowsOf& rows);
int32_t count_overdue_actions(const InputRowsOf& rows, const Date& cutoff);

InputRowsOf open_anticipated_variations(const InputRowsOf& rows, const Date& cutoff);
// (estimated, likelihood) of each row, unreadable texts as 0.
std::vector<std::pair<Decimal, Decimal>> av_value_pairs(const InputRowsOf& rows);
Decimal weighted_av_value(const std::pair<Decimal, Decimal>& pair);
Decimal weighted_av_sum(const std::vector<std::pair<Decimal, Decimal>>& pairs);
Decimal anticipated_final_contract(const Decimal& revised, const Decimal& pending,
                                   const std::vector<std::pair<Decimal, Decimal>>& pairs);

InputRowsOf open_concerns(const InputRowsOf& rows, const Date& cutoff);
int32_t count_high_severity(const InputRowsOf& rows);

// Remarks and other information: undated, or dated on or before the cut-off.
InputRowsOf rows_dated_by_cutoff(const InputRowsOf& rows, const Date& cutoff);
// "{date} — {text}" of each remark of category "Executive".
std::vector<std::string> executive_remarks(const InputRowsOf& rows);

ReportTable early_warnings_table(const InputRowsOf& rows);
ReportTable anticipated_variations_table(const InputRowsOf& rows);  // with its total row
ReportTable concerns_table(const InputRowsOf& rows);
ReportTable remarks_table(const InputRowsOf& rows);
ReportTable other_info_table(const InputRowsOf& rows);

}  // namespace corvane
