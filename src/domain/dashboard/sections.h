// How a dashboard section is made and the tables built from other areas'
// records: applications, variations, sums, earned value by month,
// subcontracts and the highest risks, with the one total row and the small
// texts the sections share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/change/sum_records.h"
#include "domain/change/variation_records.h"
#include "domain/dashboard/figures.h"
#include "domain/dashboard/records.h"
#include "domain/registers/records.h"
#include "domain/schedule/records.h"
#include "domain/subcontract/records.h"
#include "domain/valuation/records.h"
#include "util/date.h"

namespace corvane {

using TableRows = std::vector<std::vector<std::string>>;

// The first 10 characters (all when shorter) read as YYYY-MM-DD.
std::optional<Date> parse_leading_date(std::string_view text);

// Appends a section titled from the catalogue.
void push_section(std::vector<DashSection>& sections, SectionKey key, std::optional<WindowKey> window,
                  std::optional<DashboardInputKind> edit, std::vector<ReportBlock> blocks);

// "Total" first and each money column's sum; a table without rows stays as it is.
ReportTable add_total_row(ReportTable table);

// The date plus the days (a negative count as 0); none past 9999-12-31.
std::optional<Date> date_plus_days(const Date& date, int64_t days);
// The same as text; empty when the result
// leaves the calendar.
std::string date_plus_days_text(const Date& date, int64_t days);
// "45.5 %" from 45.50.
std::string dash_percent_text(const Decimal& d);

TableRows attention_rows(const std::vector<Alert>& alerts);
TableRows ipc_summary_rows(const std::vector<PeriodSummary>& periods);
TableRows variation_rows(const std::vector<VariationRow>& rows);
TableRows sum_rows(const std::vector<SumRow>& rows, SumKind kind);
TableRows cashflow_rows(const std::vector<EvRowView>& rows, std::string_view cutoff_month);
TableRows subcontract_rows(const std::vector<SubcontractRow>& rows);

// A risk's score as a whole number: sign and digits only, else 0.
int64_t register_row_score(const RegisterRowView& row);
// The open risks, highest score first (ties in register order), at most `limit`.
TableRows top_risk_rows(const std::vector<RegisterRowView>& rows, size_t limit);

// The section tables, each with its columns.
ReportTable attention_table(const std::vector<Alert>& alerts);
ReportTable ipc_table(const std::vector<PeriodSummary>& periods);
ReportTable variations_table(const std::vector<VariationRow>& rows);
ReportTable sums_table(const std::vector<SumRow>& rows, SumKind kind);
ReportTable cashflow_table(const std::vector<EvRowView>& rows, std::string_view cutoff_month);
ReportTable subcontracts_table(const std::vector<SubcontractRow>& rows);
ReportTable risk_table(const std::vector<RegisterRowView>& rows);

}  // namespace corvane
