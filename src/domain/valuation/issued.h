// The stored form of an issued certificate's figures, kept with its
// application from the day it is certified (or entered as a past
// certificate) until it is reopened: money in cents and percentages in
// ten-thousandths, as every stored figure, so the text reads back to the
// figures the certificate printed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/valuation/breakdown.h"
#include "domain/valuation/valuation.h"
#include "util/result.h"

namespace corvane {

// The figures as issued: each line rounded to the cent it is printed at. A
// figure beyond the stored range is refused.
Result<std::string> issued_json(const IssuedCertificate& c);

// Nothing for a text that is not the whole record: such an application is
// valued as if its figures had never been kept.
std::optional<IssuedCertificate> parse_issued_json(std::string_view text);

// The currency kept with the figures; nothing when the text holds none.
std::optional<std::string> parse_issued_currency(std::string_view text);

// `application_currency` of an application read from storage: its status,
// its stored figures' text (if any) and the project's currency.
std::string stored_application_currency(ApplicationStatus status, const std::optional<std::string>& issued,
                                        const std::string& project_currency);

// The certified or paid applications among `periods` that keep no figures
// yet, by position, each with the figures `lines` (parallel to `periods`)
// give it and the sum and rates they were valued with.
std::vector<std::pair<size_t, IssuedCertificate>> certificates_to_keep(const std::vector<ValuationPeriod>& periods,
                                                                       const std::vector<PeriodLines>& lines,
                                                                       const Decimal& original_sum, const Rates& rates);

// One row of an issued certificate as stored: the row its detail showed,
// quantities and rates in ten-thousandths and money in cents.
struct IssuedRow {
  int32_t item_id = 0, bill_id = 0;
  std::optional<int32_t> parent_id{};
  std::string reference{}, description{}, unit{}, basis{};
  bool is_summary = false, is_vo = false;
  int64_t boq_qty_s = 0, rate_s = 0, boq_amount_c = 0;
  int64_t previous_applied_s = 0, applied_s = 0, applied_value_c = 0;
  int64_t previous_certified_s = 0, certified_s = 0, certified_value_c = 0;
  std::optional<int64_t> applied_percent_s{}, certified_percent_s{};
  std::optional<std::string> flag{};
};

// A bill of an issued certificate as it was named; its totals are those of
// its rows.
struct IssuedBill {
  int32_t bill_id = 0;
  std::string no{}, name{};
};

struct IssuedBreakdown {
  std::vector<IssuedRow> rows;    // in the order shown
  std::vector<IssuedBill> bills;  // in the order shown
};

// The breakdown in its stored form. A figure beyond the stored range is
// refused, as the lines' are.
Result<IssuedBreakdown> issued_breakdown(const PeriodBreakdown& shown);

// The breakdown as the detail shows it again. Each bill's totals are the sums
// of its stored rows (summary rows left out), so they read as they were
// issued whatever the BoQ says now.
PeriodBreakdown breakdown_as_issued(IssuedBreakdown stored);

}  // namespace corvane
