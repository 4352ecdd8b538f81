/*
 * Turns a project's own records into the applied quantities of a draft payment application.
 * update_draft picks one source function by its text; that function checks the application and the
 * caller's write access, gathers quantities or amounts per BoQ item and turns them into a list of
 * edits. Amounts become quantities by dividing them by the item's rate. Each list ends in
 * write_draft_edits, which lifts an edit that would fall below what an earlier application
 * certified and then passes the list and the caller's version to the quantity writer. The
 * quantities are cumulative up to the cut-off, so running a source again replaces its figures and
 * adds nothing to them.
 */
#include "repo/valuation/draft_update.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "domain/valuation/valuation.h"
#include "repo/change/reads.h"
#include "repo/common/rows.h"
#include "repo/measure/reads.h"
#include "repo/project_write.h"
#include "repo/valuation/period_quantities.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

constexpr std::string_view kNotDraft = "This updates the applied quantities of a draft application.";

// The cut-off stays as stored text here, because the subcontract source compares it as text while
// the other sources need it parsed.
struct PeriodForUpdate {
  int32_t project_id = 0;
  std::string status;
  std::string cutoff_text;
};

Result<PeriodForUpdate> read_period_for_update(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("SELECT project_id, cutoff, status FROM periods WHERE id = ?1 AND deleted_at IS NULL", period_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found("Payment application not found.");
  // The query answers the cut-off before the status and the struct holds them the other way round,
  // hence column 2 before column 1.
  return PeriodForUpdate{st.int32(0), st.text(2), st.text(1)};
}

Status require_writer(Connection& conn, const Session& s, int32_t project_id) {
  return require_module_access(conn, s, WindowKey::PaymentApplications, Access::Write, true, project_id);
}

struct CheckedPeriod {
  int32_t project_id = 0;
  Date cutoff;
};

// Measurement, cost plus and time charge: not found, cut-off, access, draft.
Result<CheckedPeriod> load_period_for_update(Connection& conn, const Session& s, int32_t period_id) {
  CVZ_TRY_ASSIGN(const PeriodForUpdate p, read_period_for_update(conn, period_id));
  CVZ_TRY_ASSIGN(const Date cutoff, parse_required_date(p.cutoff_text, "Cut-off"));
  // Access is checked before the status, so a caller without write access to a certified
  // application gets the access error here, where load_draft_period would answer that it is no
  // draft.
  CVZ_TRY_STATUS(require_writer(conn, s, p.project_id));
  if (p.status != "draft") return CommandError::invalid(std::string(kNotDraft));
  return CheckedPeriod{p.project_id, cutoff};
}

// Sums and milestones: not found, draft, cut-off, access.
Result<CheckedPeriod> load_draft_period(Connection& conn, const Session& s, int32_t period_id) {
  CVZ_TRY_ASSIGN(const PeriodForUpdate p, read_period_for_update(conn, period_id));
  // The status comes first in this order, so an application that is no longer a draft is refused
  // even before its cut-off is parsed. Keep the two loaders apart, since merging them would change
  // which error a caller sees.
  if (p.status != "draft") return CommandError::invalid(std::string(kNotDraft));
  CVZ_TRY_ASSIGN(const Date cutoff, parse_required_date(p.cutoff_text, "Cut-off"));
  CVZ_TRY_STATUS(require_writer(conn, s, p.project_id));
  return CheckedPeriod{p.project_id, cutoff};
}

// What a source needs to value one item: the basis decides whether the source takes it, the rate
// turns an amount into a quantity, and qty is the full BoQ quantity that milestones, stages and
// engineering progress take their share of.
struct SourceItem {
  int32_t id = 0;
  std::string basis;  // effective
  Decimal rate, fee_pct, qty;
};

// The live, non-summary items of live bills, in storage order.
Result<std::vector<SourceItem>> load_source_items(Connection& conn, int32_t project_id) {
  // The contract type is needed because an item's effective basis is worked out from the item's
  // own basis, its bill's and this type together.
  CVZ_TRY_ASSIGN(Statement contract, conn.query("SELECT type FROM contracts WHERE project_id = ?1", project_id));
  CVZ_TRY_STATUS(contract.expect_row());
  const std::string type = contract.text(0);
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT i.id, i.rate_s, i.basis, b.pay, i.fee_pct_s, i.qty_s FROM boq_items i "
                            "JOIN bills b ON b.id = i.bill_id WHERE i.project_id = ?1 AND i.deleted_at IS NULL "
                            "AND b.deleted_at IS NULL AND i.is_summary = 0 ORDER BY i.id",
                            project_id));
  std::vector<SourceItem> out;
  // A missing fee percentage is read as 0, so a cost item without one is claimed at its bare cost.
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    out.push_back({st.int32(0), effective_basis(st.opt_text(2), st.opt_text(3), type),
                   quantity_from_scaled(st.int64(1)), quantity_from_scaled(st.opt_int64(4).value_or(0)),
                   quantity_from_scaled(st.int64(5))});
  }));
  return out;
}

// The most of each item that any earlier application submitted, certified or
// paid has certified: a draft update never claims less than that, which would
// take back a payment made or one the earlier application is about to carry.
// The latest certified application is not enough: a submitted one between it
// and the draft is certified first.
Result<std::unordered_map<int32_t, Decimal>> certified_before(Connection& conn, int32_t period_id) {
  // Earlier means a lower application number, not an earlier date. If application 3 certified 10
  // of an item and application 4, still submitted, has 12, the floor for draft 5 is 12. Items with
  // nothing above zero get no entry and so have no floor.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT q.boq_item_id, MAX(q.appr_qty_s) FROM periods d JOIN periods c "
                            "ON c.project_id = d.project_id AND c.no < d.no AND c.deleted_at IS NULL "
                            "AND c.status IN ('submitted', 'certified', 'paid') "
                            "JOIN period_quantities q ON q.period_id = c.id WHERE d.id = ?1 AND q.appr_qty_s > 0 "
                            "GROUP BY q.boq_item_id",
                            period_id));
  std::unordered_map<int32_t, Decimal> out;
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.emplace(st.int32(0), quantity_from_scaled(st.int64(1))); }));
  return out;
}

// amount / rate to 4 places, 0 for a zero rate.
Decimal per_rate(const Decimal& amount, const Decimal& rate) {
  // An amount can't be expressed as a quantity of an item without a rate, and dividing by zero has
  // to be avoided.
  if (rate.is_zero()) return Decimal();
  return (amount / rate).round_half_away(4);
}

// Missing, empty, padded or unreadable text all give no date. The milestone source then treats the
// item as not earned, where an unreadable cut-off would fail the whole update.
std::optional<Date> stored_date(const std::optional<std::string>& text) {
  if (!text || text->empty() || trim_ws(*text).size() != text->size()) return std::nullopt;
  auto parsed = parse_required_date(*text, "");
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace

// The quantity travels as text, which write_draft_edits parses again when it compares the edit
// with its floor.
QtyEdit applied_qty_edit(int32_t item_id, const Decimal& qty) {
  return {item_id, Which::Applied, format_decimal(qty.round_half_away(4)), std::nullopt, std::nullopt};
}

Result<DraftUpdate> write_draft_edits(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                      std::vector<QtyEdit> edits, ExactValues exact) {
  // Sources that found nothing to value stop here with version 0; update_draft later puts the
  // project's real version in its place.
  if (edits.empty()) return DraftUpdate{0, 0, {}};
  CVZ_TRY_ASSIGN(const auto certified, certified_before(conn, period_id));
  std::vector<int32_t> kept;
  for (QtyEdit& e : edits) {
    auto floor = certified.find(e.item_id);
    // Edits without a floor, of another kind or without a quantity go to the writer as they came.
    if (floor == certified.end() || e.which != Which::Applied || !e.qty) continue;
    const std::optional<Decimal> qty = parse_decimal(*e.qty);
    // Text that doesn't parse is left for the writer to judge. A quantity equal to the floor is
    // not below it, so it is neither changed nor listed as kept.
    if (!qty || !(*qty < floor->second)) continue;
    // With 12 certified earlier and 10.5 from the source, the edit is rewritten to 12 and the item
    // is reported among those kept.
    e = applied_qty_edit(e.item_id, floor->second);
    // The exact value belonged to the lower quantity. Left in place, it would value the raised
    // quantity at the smaller amount.
    exact.erase(e.item_id);
    kept.push_back(e.item_id);
  }
  CVZ_TRY_ASSIGN(const int32_t written, write_period_quantities_valued(conn, s, period_id, version, edits, exact));
  // The count takes in the raised edits too, so the kept items are a part of it and not an
  // addition to it.
  return DraftUpdate{written, static_cast<int32_t>(edits.size()), std::move(kept)};
}

// An entry dated on the cut-off counts, and so does any status other than draft and rejected.
// Rounding happens once, on the total: three entries of 0.004 give 0.01, where rounding each of
// them first would give 0.
Decimal sum_entries_to_cutoff(const std::vector<ExpenseActual>& entries, const Date& cutoff) {
  Decimal total;
  for (const auto& e : entries) {
    if (e.date <= cutoff && e.status != "draft" && e.status != "rejected") total += e.actual;
  }
  return total.round_half_away(2);
}

Result<DraftUpdate> update_draft_from_measurement(Connection& conn, const Session& s, int32_t period_id,
                                                  int32_t version) {
  CVZ_TRY_ASSIGN(const CheckedPeriod p, load_period_for_update(conn, s, period_id));
  CVZ_TRY_ASSIGN(const auto measured, sum_measured_qty_by_item(conn, p.project_id, p.cutoff));
  CVZ_TRY_ASSIGN(const auto items, load_source_items(conn, p.project_id));
  std::vector<QtyEdit> edits;
  for (const auto& item : items) {
    if (item.basis != "remeasure" && item.basis != "sor") continue;
    // An item without any measurement gets no edit and keeps the quantity it has in the draft,
    // unlike the cost and time charge sources, which write a zero.
    auto it = measured.find(item.id);
    if (it != measured.end()) edits.push_back(applied_qty_edit(item.id, it->second));
  }
  return write_draft_edits(conn, s, period_id, version, std::move(edits));
}

Result<DraftUpdate> update_draft_from_cost_plus(Connection& conn, const Session& s, int32_t period_id,
                                                int32_t version) {
  CVZ_TRY_ASSIGN(const CheckedPeriod p, load_period_for_update(conn, s, period_id));
  CVZ_TRY_ASSIGN(const auto actuals, load_expense_actuals_by_item(conn, p.project_id));
  CVZ_TRY_ASSIGN(const auto items, load_source_items(conn, p.project_id));
  std::vector<QtyEdit> edits;
  for (const auto& item : items) {
    if (item.basis != "cost") continue;
    auto it = actuals.find(item.id);
    // A cost item without entries still gets an edit, of zero, so a claim whose entries were since
    // rejected is taken back, though not below the certified floor.
    const Decimal actual = it == actuals.end() ? Decimal() : sum_entries_to_cutoff(it->second, p.cutoff);
    // The value is rounded to cents before it is divided by the rate. An actual cost of 1000.00
    // with a fee of 7.5 % gives 1075.00, and at a rate of 50 that is a quantity of 21.5.
    const Decimal value = (actual * (Decimal(1) + item.fee_pct / Decimal(100))).round_half_away(2);
    edits.push_back(applied_qty_edit(item.id, per_rate(value, item.rate)));
  }
  return write_draft_edits(conn, s, period_id, version, std::move(edits));
}

Result<DraftUpdate> update_draft_from_time_charge(Connection& conn, const Session& s, int32_t period_id,
                                                  int32_t version) {
  CVZ_TRY_ASSIGN(const CheckedPeriod p, load_period_for_update(conn, s, period_id));
  // The units come from attendance but the rate from the position as it stands now, so a changed
  // position rate revalues earlier attendance at the next update. Dates are compared as text,
  // which is why the cut-off is bound in its text form.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT po.item_id, a.units_s, po.rate_s FROM attendance a "
                            "JOIN staff st ON st.id = a.staff_id JOIN positions po ON po.id = st.position_id "
                            "WHERE po.project_id = ?1 AND po.item_id IS NOT NULL AND po.deleted_at IS NULL "
                            "AND st.deleted_at IS NULL AND a.date <= ?2",
                            p.project_id, p.cutoff.to_string()));
  // Several people and positions may feed one item, so their products add up here unrounded. 10
  // units at 80 and 5 units at 100 make 1300, which at an item rate of 65 becomes a quantity of
  // 20.
  std::unordered_map<int32_t, Decimal> amounts;
  CVZ_TRY_STATUS(for_each_row(
      st, [&] { amounts[st.int32(0)] += quantity_from_scaled(st.int64(1)) * quantity_from_scaled(st.int64(2)); }));
  CVZ_TRY_ASSIGN(const auto items, load_source_items(conn, p.project_id));
  std::vector<QtyEdit> edits;
  for (const auto& item : items) {
    if (item.basis != "pmc") continue;
    auto it = amounts.find(item.id);
    const Decimal amount = it == amounts.end() ? Decimal() : it->second.round_half_away(2);
    edits.push_back(applied_qty_edit(item.id, per_rate(amount, item.rate)));
  }
  return write_draft_edits(conn, s, period_id, version, std::move(edits));
}

Result<DraftUpdate> update_draft_from_ps(Connection& conn, const Session& s, int32_t period_id, int32_t version) {
  CVZ_TRY_ASSIGN(const CheckedPeriod p, load_draft_period(conn, s, period_id));
  CVZ_TRY_ASSIGN(const auto sums, load_sum_items(conn, p.project_id));
  const std::string day = p.cutoff.to_string();
  std::vector<QtyEdit> edits;
  // Four places can be too coarse for a high rate. 1000.00 instructed at a rate of 30000 gives
  // 0.0333, which is worth 999.00, so the instructed 1000.00 is passed along beside the quantity.
  ExactValues exact;
  for (const auto& sum : sums) {
    // COALESCE turns the empty sum of an item without instructions into 0, so each sum item gets
    // an edit and a deleted instruction lowers the claim again.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COALESCE(SUM(amount_c), 0) FROM ps_instructions WHERE item_id = "
                                            "?1 AND deleted_at IS NULL AND date <= ?2",
                                            sum.item_id, day));
    CVZ_TRY_STATUS(st.expect_row());
    const Decimal instructed = money_from_cents(st.int64(0));
    // With a zero rate the quantity is 0 whatever was instructed, and no exact value is noted for
    // it either.
    const Decimal qty = per_rate(instructed, sum.rate);
    edits.push_back(applied_qty_edit(sum.item_id, qty));
    // What is claimed is what was instructed, to the cent, where the
    // 4-place quantity times the rate falls short of it or beyond.
    if (!sum.rate.is_zero() && round2(qty * sum.rate) != instructed) exact[sum.item_id] = instructed;
  }
  return write_draft_edits(conn, s, period_id, version, std::move(edits), std::move(exact));
}

Result<DraftUpdate> update_draft_from_milestones(Connection& conn, const Session& s, int32_t period_id,
                                                 int32_t version) {
  CVZ_TRY_ASSIGN(const CheckedPeriod p, load_draft_period(conn, s, period_id));
  // Both dates are held because the two bases look at different ones: a milestone item at the
  // achieved date and the evidence, a stage item at the planned date.
  struct State {
    std::optional<Date> planned, achieved;
    bool evidenced = false;
  };
  // The two evidence columns are joined so that text in either one counts as evidence; blanks
  // alone don't. The order by id settles which row is read last when several name the same item.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT item_id, planned_date, achieved_date, evidence || evidence_ref FROM milestones "
                            "WHERE project_id = ?1 AND deleted_at IS NULL AND item_id IS NOT NULL ORDER BY id",
                            p.project_id));
  std::unordered_map<int32_t, State> states;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    // The row read last wins for an item several milestones name.
    states[st.int32(0)] = {stored_date(st.opt_text(1)), stored_date(st.opt_text(2)), !trim_ws(st.text_view(3)).empty()};
  }));
  CVZ_TRY_ASSIGN(const auto items, load_source_items(conn, p.project_id));
  std::vector<QtyEdit> edits;
  for (const auto& item : items) {
    auto it = states.find(item.id);
    // Items no milestone names keep their quantity in the draft, and so do named items of any
    // other basis further down.
    if (it == states.end()) continue;
    const State& m = it->second;
    if (item.basis == "milestone") {
      // All or nothing: an item of quantity 4 achieved on the cut-off day with evidence is claimed
      // at 4. Without the evidence, or achieved a day later, it is written as 0, which also takes
      // back a claim made too early.
      const bool earned = m.achieved && *m.achieved <= p.cutoff && m.evidenced;
      edits.push_back(applied_qty_edit(item.id, earned ? item.qty : Decimal()));
    } else if (item.basis == "stage") {
      // The planned date alone decides for a stage; whether it was achieved or evidenced plays no
      // part. Without a readable planned date the item is claimed at 0.
      const bool earned = m.planned && *m.planned <= p.cutoff;
      edits.push_back(applied_qty_edit(item.id, earned ? item.qty : Decimal()));
    }
  }
  return write_draft_edits(conn, s, period_id, version, std::move(edits));
}

// Each linked stage's progress at the cut-off, as a share of its item's BoQ
// quantity.
Result<DraftUpdate> update_draft_from_engineering(Connection& conn, const Session& s, int32_t period_id,
                                                  int32_t version) {
  CVZ_TRY_ASSIGN(const CheckedPeriod p, load_draft_period(conn, s, period_id));
  CVZ_TRY_ASSIGN(const EngView view, load_eng_view(conn, s, p.project_id, p.cutoff.to_string()));
  CVZ_TRY_ASSIGN(const auto items, load_source_items(conn, p.project_id));
  std::unordered_map<int32_t, Decimal> qty_of;
  // The map doubles as a filter: a stage linked to a deleted or summary item finds no quantity
  // here and is passed over. The item's basis isn't looked at.
  for (const auto& item : items) qty_of[item.id] = item.qty;
  std::vector<QtyEdit> edits;
  for (const auto& stage : view.stages) {
    if (!stage.boq_item_id) continue;
    auto it = qty_of.find(*stage.boq_item_id);
    if (it == qty_of.end()) continue;
    auto progress = parse_number_input(stage.progress_pct, "");
    // Progress that can't be read as a number leaves the item as it is instead of claiming zero
    // for it.
    if (!progress.ok()) continue;
    // A stage at 37.5 % of an item with a quantity of 8 claims 3. Rounding to four places is left
    // to applied_qty_edit.
    edits.push_back(applied_qty_edit(it->first, it->second * progress.value() / Decimal(100)));
  }
  return write_draft_edits(conn, s, period_id, version, std::move(edits));
}

// Per BoQ item, the cumulative quantities of the lines linked to it on each
// subcontract's latest certificate by the application's cut-off, whatever
// that certificate's status. Only totals above the quantity already applied
// are written: an older or smaller subcontract certificate never lowers the
// contractor's own claim.
Result<DraftUpdate> update_draft_from_subcontracts(Connection& conn, const Session& s, int32_t period_id,
                                                   int32_t version) {
  // The shared loaders aren't used because they parse the cut-off, while the query below wants the
  // stored text.
  CVZ_TRY_ASSIGN(const PeriodForUpdate p, read_period_for_update(conn, period_id));
  if (p.status != "draft") return CommandError::invalid(std::string(kNotDraft));
  CVZ_TRY_STATUS(require_writer(conn, s, p.project_id));
  std::map<int32_t, Decimal> totals;  // ascending item id
  {
    // Cut-offs are compared as stored, YYYY-MM-DD text.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT l.boq_item_id, q.qty_cum_s FROM subcontracts sc "
                              "JOIN subcontract_lines l ON l.subcontract_id = sc.id AND l.deleted_at IS NULL "
                              "AND l.boq_item_id IS NOT NULL "
                              "JOIN sc_certificates c ON c.id = (SELECT id FROM sc_certificates WHERE subcontract_id = "
                              "sc.id AND deleted_at IS NULL AND cutoff <= ?2 ORDER BY no DESC LIMIT 1) "
                              "JOIN sc_certificate_quantities q ON q.cert_id = c.id AND q.line_id = l.id "
                              "WHERE sc.project_id = ?1 AND sc.deleted_at IS NULL",
                              p.project_id, p.cutoff_text));
    // Lines of different subcontracts linked to one item add up: 40 on one certificate and 25 on
    // another make 65.
    CVZ_TRY_STATUS(for_each_row(st, [&] { totals[st.int32(0)] += quantity_from_scaled(st.int64(1)); }));
  }
  std::unordered_map<int32_t, Decimal> applied;  // an item without a row has applied nothing
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT boq_item_id, sub_qty_s FROM period_quantities WHERE period_id = ?1", period_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] { applied[st.int32(0)] = quantity_from_scaled(st.int64(1)); }));
  }
  std::vector<QtyEdit> edits;
  for (const auto& [item_id, qty] : totals) {
    auto it = applied.find(item_id);
    // With a total of 65, an applied 60 is raised to 65, while an applied 65 or 70 gets no edit.
    // Running the source twice therefore writes nothing the second time if the records haven't
    // changed.
    if (qty > (it == applied.end() ? Decimal() : it->second)) edits.push_back(applied_qty_edit(item_id, qty));
  }
  return write_draft_edits(conn, s, period_id, version, std::move(edits));
}

Result<DraftUpdate> update_draft(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                 std::string_view source) {
  using Source = Result<DraftUpdate> (*)(Connection&, const Session&, int32_t, int32_t);
  using D = DraftSource;
  // A new source needs a row here as well as its enum value, since a value without a row is
  // answered as an unknown source.
  static constexpr std::pair<DraftSource, Source> kSources[] = {
      {D::Measurement, &update_draft_from_measurement},   {D::CostPlus, &update_draft_from_cost_plus},
      {D::TimeCharge, &update_draft_from_time_charge},    {D::ProvisionalSums, &update_draft_from_ps},
      {D::Milestones, &update_draft_from_milestones},     {D::Engineering, &update_draft_from_engineering},
      {D::Subcontracts, &update_draft_from_subcontracts},
  };
  // Text that names no source leaves this empty, and the search below then matches no row.
  const std::optional<DraftSource> wanted = enum_from_text<DraftSource>(source);
  const auto* found = std::find_if(std::begin(kSources), std::end(kSources),
                                   [&](const auto& entry) { return wanted && entry.first == *wanted; });
  if (found == std::end(kSources)) return CommandError::invalid("Unknown source.");
  CVZ_TRY_ASSIGN(DraftUpdate update, found->second(conn, s, period_id, version));
  // Once something was written, the answer already holds the version that write set.
  if (update.items > 0) return update;
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM periods WHERE id = ?1", period_id));
  CVZ_TRY_STATUS(st.expect_row());
  // Nothing was written, so the version is still the placeholder 0. The project's current one
  // takes its place, giving the caller a usable version for the next write.
  CVZ_TRY_ASSIGN(update.version, read_project_version(conn, st.int32(0)));
  return update;
}

}  // namespace corvane
