// The time distribution of a project: its rows joined with the BoQ into
// distribution lines, the grid built on them, and the three edits that replace
// one bill's or one item's months.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "domain/schedule/distribution.h"
#include "domain/schedule/records.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// One line per bill of the BoQ view (its amount less its items that carry
// their own percentages), then those items in ascending id; and the revised
// BoQ total. Checks read access to the BoQ.
struct DistributionLines {
  std::vector<DistributionLine> lines;
  Decimal revised_total;
};
Result<DistributionLines> load_distribution_rows(Connection& conn, const Session& s, int32_t project_id);

// The grid: checks read access to the time distribution, then the BoQ.
Result<DistView> build_distribution_view(Connection& conn, const Session& s, int32_t project_id);

// A checked target: exactly one of the two is set.
struct TargetRef {
  std::optional<int32_t> bill_id;
  std::optional<int32_t> item_id;
};
Result<TargetRef> resolve_dist_target(Connection& conn, int32_t project_id, const DistTarget& target);

// Replaces all of the target's rows (every source) inside the caller's
// transaction; zero months get no row.
Status rewrite_distribution_rows(Connection& conn, int32_t project_id, const TargetRef& target,
                                 const MonthPercentages& months, CurveSource source);

// The three edits: checks before the transaction, then one versioned write
// without an audit row.
Status set_distribution(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                        const DistTarget& target, const std::vector<MonthPctText>& pct);
Status apply_distribution_shape(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                const DistTarget& target, std::string_view shape, std::string_view from,
                                std::string_view to);
Status clear_distribution(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                          const DistTarget& target);

}  // namespace corvane
