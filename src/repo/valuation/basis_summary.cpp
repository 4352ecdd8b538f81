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
  ValuationBasis basis;
  const char* explanation;
};

// The rows in the order the summary shows them.
constexpr BasisText kBases[] = {
    {ValuationBasis::Remeasure, "Executed quantity to date \u00d7 BOQ rate. May exceed the BOQ quantity (flagged)."},
    {ValuationBasis::LumpSum, "Percentage complete \u00d7 item quantity. Above 100 % is flagged and not payable."},
    {ValuationBasis::Milestone, "Nothing until the milestone is achieved and evidenced, then the full item."},
    {ValuationBasis::Stage, "The full item once the stage date is on or before the cut-off."},
    {ValuationBasis::Activity, "The full item once the linked schedule activity is complete."},
    {ValuationBasis::TimeRelated, "Item \u00d7 elapsed months \u00f7 total months (time-related preliminaries)."},
    {ValuationBasis::ProvisionalSum,
     "Value of instructions issued and expended against the provisional or prime cost sum."},
    {ValuationBasis::Cost, "Actual cost to the cut-off plus the fee percentage."},
    {ValuationBasis::ScheduleOfRates, "Ordered and measured quantities to the cut-off \u00d7 scheduled rate."},
    {ValuationBasis::TimeCharge, "Attendance units \u00d7 position rate (time charge)."},
    {ValuationBasis::Engineering, "Stage progress from deliverables (submitted / approved)."},
};

// Every basis has exactly one row.
constexpr bool every_basis_once() {
  if (std::size(kBases) != EnumTexts<ValuationBasis>::kCount) return false;
  for (ValuationBasis b : EnumTexts<ValuationBasis>::kValues) {
    int rows = 0;
    for (const auto& row : kBases) rows += row.basis == b ? 1 : 0;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(every_basis_once(), "the summary shows each valuation basis in one row");

struct Tally {
  int32_t items = 0;
  Decimal amount;
};

CommandError out_of_range(const ValuationItem& item) {
  return CommandError::invalid("The BOQ amount of item " + item.reference + " is too large.");
}

}  // namespace

Result<std::vector<BasisRow>> load_basis_summary(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::ValuationBasis, Access::Read, true, project_id));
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
    const auto it = by_basis.find(std::string(enum_text(b.basis)));
    const Tally t = it == by_basis.end() ? Tally{} : it->second;
    rows.push_back({b.basis, b.explanation, t.items, format_money(round2(t.amount))});
  }
  return rows;
}

}  // namespace corvane
