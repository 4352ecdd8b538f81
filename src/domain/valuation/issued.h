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

#include "domain/valuation/valuation.h"
#include "util/result.h"

namespace corvane {

// The figures as issued: each line rounded to the cent it is printed at. A
// figure beyond the stored range is refused.
Result<std::string> issued_json(const IssuedCertificate& c);

// Nothing for a text that is not the whole record: such an application is
// valued as if its figures had never been kept.
std::optional<IssuedCertificate> parse_issued_json(std::string_view text);

// The certified or paid applications among `periods` that keep no figures
// yet, by position, each with the figures `lines` (parallel to `periods`)
// give it and the sum and rates they were valued with.
std::vector<std::pair<size_t, IssuedCertificate>> certificates_to_keep(const std::vector<ValuationPeriod>& periods,
                                                                       const std::vector<PeriodLines>& lines,
                                                                       const Decimal& original_sum, const Rates& rates);

}  // namespace corvane
