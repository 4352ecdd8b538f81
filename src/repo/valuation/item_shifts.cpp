// Reads the project's valuation once (from the cache when it holds it) and
// compares it with the same load at the proposed figures, or reads off it
// the items the latest issued certificate counts.
#include "repo/valuation/item_shifts.h"

#include <array>
#include <optional>
#include <utility>

#include "domain/valuation/item_change_effects.h"
#include "repo/common/read_snapshot.h"
#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"

namespace corvane {

namespace {

Result<std::optional<Decimal>> proposed_number(const std::optional<std::string>& text, std::string_view label) {
  if (!text) return std::optional<Decimal>{};
  CVZ_TRY_ASSIGN(Decimal d, parse_number_input(*text, label));
  return std::optional<Decimal>{d};
}

// Read of the applications, or write of any window that writes item rates:
// the question is asked of every writer, so the writer may read its answer
// even where the applications themselves are closed to it. A refusal for
// membership or of the database is the same whichever right is tried.
Status require_question_access(Connection& conn, const Session& s, int32_t project_id) {
  static constexpr std::array<std::pair<WindowKey, Access>, 5> kAskers = {{
      {WindowKey::PaymentApplications, Access::Read},
      {WindowKey::Boq, Access::Write},
      {WindowKey::Quotations, Access::Write},
      {WindowKey::RateAnalysis, Access::Write},
      {WindowKey::BoqPricing, Access::Write},
  }};
  std::optional<AuthError> first;
  for (const auto& [window, access] : kAskers) {
    std::optional<AuthError> refused = check_module_access(conn, s, window, access, true, project_id);
    if (!refused) return {};
    if (refused->kind != AuthError::Kind::Forbidden && refused->kind != AuthError::Kind::ReadOnly)
      return command_error_from_auth(*refused);
    if (!first) first = std::move(refused);
  }
  return command_error_from_auth(*first);
}

Result<std::shared_ptr<const PreparedValuation>> load_for_question(Connection& conn, const Session& s,
                                                                   int32_t project_id, ValuationCache* cache) {
  CVZ_TRY_STATUS(require_question_access(conn, s, project_id));
  CVZ_TRY_STATUS(read_project_version(conn, project_id));
  return load_prepared_valuation(conn, s, project_id, cache);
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
  CVZ_TRY_ASSIGN(const std::shared_ptr<const PreparedValuation> prepared,
                 load_for_question(conn, s, project_id, cache));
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

Result<IssuedItems> load_issued_items(Connection& conn, const Session& s, int32_t project_id, ValuationCache* cache) {
  const ReadSnapshot snapshot(conn);
  CVZ_TRY_ASSIGN(const std::shared_ptr<const PreparedValuation> prepared,
                 load_for_question(conn, s, project_id, cache));
  const ValuationInputs& in = prepared->in;
  IssuedItems out;
  std::optional<size_t> latest;
  for (size_t k = 0; k < in.rows.size(); ++k) {
    const PeriodRow& row = in.rows[k];
    if (row.hist) continue;
    if (row.status != ApplicationStatus::Draft) out.sent_out = true;
    if (is_certified_or_paid(row.status)) latest = k;
  }
  if (!latest) return out;
  for (const ValuationItem& item : in.items) {
    if (!item.is_summary && !quantity_on(in.periods[*latest], item.id, Which::Certified).is_zero())
      out.item_ids.push_back(item.id);
  }
  return out;
}

namespace {

MovedItem moved_item(const PreparedValuation& before, const PreparedValuation& after, int32_t id) {
  for (const auto* list : {&after.in.items, &before.in.items, &after.in.gone_items, &before.in.gone_items})
    for (const ValuationItem& i : *list)
      if (i.id == id) return {.item_id = id, .reference = i.reference, .description = i.description};
  return {.item_id = id};
}

}  // namespace

Result<std::optional<IssuedChange>> issued_change_of_write(Connection& committed, Connection& conn,
                                                           int32_t project_id) {
  CVZ_TRY_ASSIGN(ValuationInputs was, read_valuation_inputs(committed, project_id));
  CVZ_TRY_ASSIGN(ValuationInputs is, read_valuation_inputs(conn, project_id));
  const PreparedValuation before(std::move(was)), after(std::move(is));
  const IssuedMoves moves = issued_moves(before, after);
  if (moves.empty()) return std::optional<IssuedChange>();
  IssuedChange out;
  for (const int32_t id : moves.items) out.items.push_back(moved_item(before, after, id));
  for (const IssuedMoves::Application& a : moves.applications) {
    const PeriodRow& row = after.in.rows[a.position];
    out.applications.push_back({.period_id = row.id,
                                .no = row.no,
                                .status = row.status,
                                .ipc_ref = row.ipc_ref,
                                .amount = format_money_rounded(a.before),
                                .new_amount = format_money_rounded(a.after),
                                .change = format_money_rounded(a.after - a.before)});
  }
  return std::optional<IssuedChange>(std::move(out));
}

}  // namespace corvane
