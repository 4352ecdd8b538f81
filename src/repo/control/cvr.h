// The cost/value reconciliation and the reads it shares with the cost report
// and the commercial audit: actual cost per BoQ item to a cut-off, and the
// certified and applied values of the applications chosen at a cut-off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "repo/control/reads.h"
#include "util/date.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Approved and paid expenses dated on or before the cut-off: per item, and
// those booked to no item. No access check.
struct ActualCosts {
  std::unordered_map<int32_t, Decimal> by_item;
  std::optional<Decimal> no_item;  // present when some expense has no item
};
Result<ActualCosts> actual_cost_by_item(Connection& conn, int32_t project_id, const Date& cutoff);
// The cost of one item, taken out of the map so that it counts once.
Decimal take_item_cost(ActualCosts& costs, int32_t item_id);
// What no live bill's item has taken: the costs booked to no item, to a
// summary item, or to an item or bill deleted since.
Decimal unallocated_cost(const ActualCosts& costs);
inline constexpr const char* kUnallocatedCostLabel = "Costs not allocated to a BOQ item";

// The values the reconciliation takes from the payment applications: the
// certificate period (the last certified or paid application to the
// cut-off) and the application period (the last of any status), each item's
// value to date in each.
struct CvrValuations {
  std::optional<PeriodSummary> certificate;
  // apprValue and subValue of the items, summed by the bill each stands in:
  // an issued certificate's rows stay in the bills they were issued in.
  std::unordered_map<int32_t, Decimal> certified;
  std::unordered_map<int32_t, Decimal> applied;
  // The certificate's bills as it shows them, so that one no longer in the
  // BoQ still shows what was certified in it.
  std::vector<PeriodBill> certificate_bills;
  // Work and variations to date (A + B) of the certificate, certified, and
  // of the application, applied: the totals, to the cent they are issued at.
  std::optional<Decimal> certified_work, applied_work;
};
// Reads the applications from one load of the valuation area (read access to
// the payment applications with membership).
Result<CvrValuations> load_cvr_valuations(Connection& conn, const Session& s, int32_t project_id, const Date& cutoff,
                                          ValuationCache* cache = nullptr);
// The values of a load whose details hold those of cvr_period_ids.
CvrValuations cvr_valuations_of(const ValuationAnswers& answers, const Date& cutoff);

}  // namespace corvane
