// The valuation-basis summary. Items are grouped by their effective basis
// text as it is; a basis outside the fixed eleven is counted but shown in no
// row, so the rows need not add up to the whole BoQ.
#include "repo/valuation/basis_summary.h"

#include <map>
#include <string>
#include <utility>

#include "domain/valuation/valuation.h"
#include "repo/valuation/inputs.h"
#include "util/numbers.h"

namespace corvane {
namespace {

struct BasisText {
  const char* key;
  const char* explanation;
};

constexpr BasisText kBases[] = {
    {"remeasure", "Executed quantity to date \u00d7 BOQ rate. May exceed the BOQ quantity (flagged)."},
    {"lumpsum", "Percentage complete \u00d7 item quantity. Above 100 % is flagged and not payable."},
    {"milestone", "Nothing until the milestone is achieved and evidenced, then the full item."},
    {"stage", "The full item once the stage date is on or before the cut-off."},
    {"activity", "The full item once the linked schedule activity is complete."},
    {"time", "Item \u00d7 elapsed months \u00f7 total months (time-related preliminaries)."},
    {"ps", "Value of instructions issued and expended against the provisional or prime cost sum."},
    {"cost", "Actual cost to the cut-off plus the fee percentage."},
    {"sor", "Ordered and measured quantities to the cut-off \u00d7 scheduled rate."},
    {"pmc", "Attendance units \u00d7 position rate (time charge)."},
    {"eng", "Stage progress from deliverables (submitted / approved)."},
};

struct Tally {
  int32_t items = 0;
  Decimal amount;
};

CommandError out_of_range(const ValuationItem& item) {
  return CommandError::invalid("The BOQ amount of item " + item.reference + " is too large.");
}

}  // namespace

Result<std::vector<BasisRow>> load_basis_summary(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, "valuation_basis", Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const ValuationInputs in, load_valuation_inputs(conn, s, project_id));
  std::map<std::string, Tally> by_basis;
  for (const auto& item : in.items) {
    if (item.is_summary) continue;
    Tally& t = by_basis[item.basis];
    ++t.items;
    // Each item is rounded to cents before it is added, as the BoQ shows it.
    const auto amount = item.qty.checked_mul(item.rate);
    if (!amount) return out_of_range(item);
    const auto sum = t.amount.checked_add(round2(*amount));
    if (!sum) return out_of_range(item);
    t.amount = *sum;
  }
  std::vector<BasisRow> rows;
  rows.reserve(std::size(kBases));
  for (const auto& b : kBases) {
    const auto it = by_basis.find(b.key);
    const Tally t = it == by_basis.end() ? Tally{} : it->second;
    rows.push_back({b.key, b.explanation, t.items, format_money(round2(t.amount))});
  }
  return rows;
}

}  // namespace corvane
