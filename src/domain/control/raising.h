// The rules that raise issues, without storage: each takes one source's
// records as its loader gives them and answers the conditions that hold, in
// the source's order. A key names the condition within its project and, by
// its form, the source it came from, so that a run sweeps only the issues of
// the sources it could read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/change/sum_records.h"
#include "domain/change/variation_records.h"
#include "domain/control/records.h"
#include "domain/registers/records.h"
#include "domain/schedule/records.h"
#include "domain/subcontract/records.h"
#include "domain/valuation/records.h"
#include "util/decimal.h"

namespace corvane {

struct RaisedIssue {
  std::string key;
  std::string title;
  std::string detail;
  IssueKind kind = IssueKind::Performance;
  IssueLevel level = IssueLevel::Warn;
};

// Where a raised issue's condition was read.
enum class IssueSource { EarnedValue, Variations, Notices, Claims, Bonds, Sums, Periods, Subcontracts };

// The source of a key of the forms the rules make; none for any other key.
std::optional<IssueSource> issue_source_of_key(std::string_view key);

// CPI and SPI below their thresholds (a zero or unreadable index raises nothing).
std::vector<RaisedIssue> performance_issues(const EvView& ev, const Decimal& cpi_threshold,
                                            const Decimal& spi_threshold);
// Variations pending longer than `vo_age` days.
std::vector<RaisedIssue> variation_issues(const std::vector<VariationRow>& rows, int64_t vo_age);
// Notices time-barred, and draft notices due within the warning window.
std::vector<RaisedIssue> notice_issues(const std::vector<Notice>& notices);
// Rows of the claims or bonds register flagged bad or warn.
std::vector<RaisedIssue> register_issues(const std::vector<RegisterRowView>& rows, std::string_view register_key,
                                         IssueKind kind);
// Sums over their allowance.
std::vector<RaisedIssue> sum_issues(const std::vector<SumRow>& sums);
// Each overdue stage of each application.
std::vector<RaisedIssue> payment_issues(const std::vector<PeriodSummary>& periods);
// Subcontracts with an overdue certificate payment.
std::vector<RaisedIssue> subcontract_issues(const std::vector<SubcontractRow>& rows);

}  // namespace corvane
