// Reads the project's valuation once (from the cache when it holds it) and
// compares it with the same load at the proposed figures, or reads off it
// the items the latest issued certificate counts; and, for the guard of
// figures sent out, compares the valuations before and after a write.
#include "repo/valuation/item_shifts.h"

#include <sqlite3.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "domain/valuation/item_change_effects.h"
#include "repo/common/read_snapshot.h"
#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "repo/valuation/kept_valuations.h"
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
  // Every certificate, not the latest alone: an item one of them holds is
  // refused a deletion though a later one holds none of it.
  std::unordered_set<int32_t> held;
  for (size_t k = 0; k < in.rows.size(); ++k) {
    const PeriodRow& row = in.rows[k];
    if (!row.hist && row.status != ApplicationStatus::Draft) out.sent_out = true;
    if (!is_certified_or_paid(row.status)) continue;
    for (const auto& [id, q] : in.periods[k].quantities)
      if (holds_quantity(q)) held.insert(id);
  }
  for (const ValuationItem& item : in.items)
    if (held.erase(item.id)) out.item_ids.push_back(item.id);
  return out;
}

namespace {

// The load's item of that id, live (`gone` false) or gone, found through its book.
const ValuationItem* item_of(const PreparedValuation& v, int32_t id, bool gone) {
  const std::optional<size_t> at = v.book.position(id);
  if (!at) return nullptr;
  const size_t live = v.in.items.size();
  if (!gone) return *at < live ? &v.in.items[*at] : nullptr;
  return *at >= live && *at - live < v.in.gone_items.size() ? &v.in.gone_items[*at - live] : nullptr;
}

MovedItem moved_item(const PreparedValuation& before, const PreparedValuation& after, int32_t id) {
  for (const bool gone : {false, true})
    for (const PreparedValuation* v : {&after, &before})
      if (const ValuationItem* i = item_of(*v, id, gone))
        return {.item_id = id, .reference = i->reference, .description = i->description};
  return {.item_id = id};
}

// A bill as it stands after the write (before it, for a bill the write deleted).
BillHead bill_named(const PreparedValuation& before, const PreparedValuation& after, int32_t id) {
  for (const PreparedValuation* v : {&after, &before})
    for (const BillHead& b : v->in.bills)
      if (b.id == id) return b;
  BillHead none;
  none.id = id;
  return none;
}

IssuedChange change_shown(const PreparedValuation& before, const PreparedValuation& after, const IssuedMoves& moves) {
  IssuedChange out;
  if (before.in.currency != after.in.currency) {
    out.currency = before.in.currency;
    out.new_currency = after.in.currency;
  }
  for (const int32_t id : moves.items) out.items.push_back(moved_item(before, after, id));
  for (const IssuedMoves::Application& a : moves.applications) {
    const PeriodRow& row = after.in.rows[a.position];
    ShiftedApplication shown{.period_id = row.id,
                             .no = row.no,
                             .status = row.status,
                             .ipc_ref = row.ipc_ref,
                             .amount = format_money_rounded(a.before),
                             .new_amount = format_money_rounded(a.after),
                             .change = format_money_rounded(a.after - a.before)};
    if (a.certified_before) shown.certified_amount = format_money_rounded(*a.certified_before);
    if (a.certified_after) shown.new_certified_amount = format_money_rounded(*a.certified_after);
    for (const IssuedMoves::Value& v : a.values) {
      const MovedItem named = moved_item(before, after, v.item_id);
      shown.values.push_back({.item_id = v.item_id,
                              .reference = named.reference,
                              .description = named.description,
                              .is_summary = v.heading,
                              .which = v.which,
                              .amount = format_money_rounded(v.before),
                              .new_amount = format_money_rounded(v.after)});
    }
    for (const IssuedMoves::Application::Line& l : a.lines)
      shown.lines.push_back(
          {.line = l.line, .amount = format_money_rounded(l.before), .new_amount = format_money_rounded(l.after)});
    for (const IssuedMoves::Application::Bill& b : a.bills) {
      const BillHead named = bill_named(before, after, b.bill_id);
      shown.bills.push_back({.bill_id = b.bill_id,
                             .no = named.no,
                             .name = named.name,
                             .amount = format_money_rounded(b.before),
                             .new_amount = format_money_rounded(b.after)});
    }
    out.applications.push_back(std::move(shown));
  }
  return out;
}

}  // namespace

Result<std::optional<IssuedChange>> issued_change_of_write(const StateBeforeWrite& before_write, Connection& conn,
                                                           int32_t project_id, const InputChanges& changes) {
  const std::string file = conn.file_path();
  std::shared_ptr<const PreparedValuation> before;
  std::optional<ValuationKey> was;
  if (auto begun = valuation_at_begin(file, project_id)) {
    was = std::move(begun->state);
    before = std::move(begun->valuation);
  } else {
    CVZ_TRY_ASSIGN(Connection * committed, before_write());
    // A project this write made or deleted is no one's question: it had, or
    // keeps, no application sent out that the write moves.
    CVZ_TRY_ASSIGN(was, read_valuation_key(*committed, project_id));
    before = kept_valuation({file, *was});
  }
  CVZ_TRY_ASSIGN(ValuationKey is, read_valuation_key(conn, project_id));
  if (before && guard_reads_checked()) {
    CVZ_TRY_ASSIGN(Connection * committed, before_write());
    CVZ_TRY_ASSIGN(ValuationInputs fresh, read_valuation_inputs(*committed, project_id));
    if (!(fresh == before->in)) return CommandError::database("database error: the valuation kept is not the state");
  }
  if (!before) {
    CVZ_TRY_ASSIGN(Connection * committed, before_write());
    CVZ_TRY_ASSIGN(ValuationInputs in, read_valuation_inputs(*committed, project_id));
    before = std::make_shared<const PreparedValuation>(std::move(in));
    // The committed state stands whether this write commits or not.
    note_committed_valuation({file, *was}, before);
  }
  CVZ_TRY_ASSIGN(ValuationInputs in, read_valuation_inputs_changed(conn, before->in, changes));
  if (guard_reads_checked()) {
    CVZ_TRY_ASSIGN(ValuationInputs whole, read_valuation_inputs(conn, project_id));
    if (!(whole == in))
      return CommandError::database("database error: the write's state read in part is not the state");
  }
  // A state read whole again shares nothing with the one before: it is valued afresh.
  auto after = changes.whole ? std::make_shared<const PreparedValuation>(std::move(in))
                             : std::make_shared<const PreparedValuation>(std::move(in), *before);
  if (guard_reads_checked()) {
    const PreparedValuation whole(after->in);
    const std::shared_ptr<const ItemChildren> tree = after->children.made();
    if (!(whole.book == after->book) || !(whole.sums == after->sums) || !(whole.lines == after->lines) ||
        (tree && !(*tree == ItemChildren(after->in.items))))
      return CommandError::database("database error: the write's state valued in part is not its valuation");
  }
  note_valuation_of_write({file, std::move(is)}, after);
  const IssuedMoves moves = issued_moves(*before, *after);
  if (moves.empty()) return std::optional<IssuedChange>();
  return std::optional<IssuedChange>(change_shown(*before, *after, moves));
}

void note_valuations_at_begin(Connection& conn) {
  // Only under the write lock, taken as the transaction began, is what this
  // connection reads now the state the write will start from.
  if (sqlite3_txn_state(conn.raw(), "main") != SQLITE_TXN_WRITE) return;
  const std::string file = conn.file_path();
  for (KeptValuationKey& kept : kept_states(file)) {
    auto key = read_valuation_key(conn, kept.state.project_id);
    if (!key.ok() || !(key.value() == kept.state)) continue;
    if (auto valuation = kept_valuation(kept)) note_valuation_at_begin(std::move(kept), std::move(valuation));
  }
}

}  // namespace corvane
