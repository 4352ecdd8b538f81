// Reads the project's valuation once (from the cache when it holds it) and
// compares it with the same load at the proposed figures.
#include "repo/valuation/item_shifts.h"

#include "domain/valuation/item_change_effects.h"
#include "repo/common/read_snapshot.h"
#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "util/numbers.h"

namespace corvane {

namespace {

Result<std::optional<Decimal>> proposed_number(const std::optional<std::string>& text, std::string_view label) {
  if (!text) return std::optional<Decimal>{};
  CVZ_TRY_ASSIGN(Decimal d, parse_number_input(*text, label));
  return std::optional<Decimal>{d};
}

}  // namespace

Result<std::vector<ShiftedApplication>> load_item_shifts(Connection& conn, const Session& s, int32_t project_id,
                                                         const std::vector<ProposedItem>& items,
                                                         ValuationCache* cache) {
  std::vector<ProposedFigures> proposed;
  proposed.reserve(items.size());
  for (const ProposedItem& i : items) {
    ProposedFigures f{.item_id = i.item_id};
    CVZ_TRY_ASSIGN(f.qty, proposed_number(i.qty, "Quantity"));
    CVZ_TRY_ASSIGN(f.rate, proposed_number(i.rate, "Rate"));
    proposed.push_back(f);
  }
  const ReadSnapshot snapshot(conn);
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Read, true, project_id));
  CVZ_TRY_STATUS(read_project_version(conn, project_id));
  CVZ_TRY_ASSIGN(const std::shared_ptr<const PreparedValuation> prepared,
                 load_prepared_valuation(conn, s, project_id, cache));
  std::vector<ShiftedApplication> out;
  for (const ApplicationShift& shift : application_shifts(*prepared, proposed)) {
    const PeriodRow& row = prepared->in.rows[shift.position];
    out.push_back({.period_id = row.id,
                   .no = row.no,
                   .status = row.status,
                   .ipc_ref = row.ipc_ref,
                   .amount = format_money_rounded(shift.before),
                   .new_amount = format_money_rounded(shift.after),
                   .change = format_money_rounded(shift.after - shift.before)});
  }
  return out;
}

}  // namespace corvane
