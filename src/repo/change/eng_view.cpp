/*
 * Works out the engineering bill of a project at one cut-off date. load_eng_view checks access,
 * fixes the date, reads the settings through load_eng_settings, then walks the live stages; for
 * each one load_deliverables answers the rows to show and also fills a list of weights and earned
 * percentages. That list gives the stage's progress, and progress with the stage's amount gives
 * its earned value. Figures stay Decimal until they are put into the view as text, so the totals
 * and the share warning are reckoned from numbers, not from formatted strings.
 */
#include "repo/change/eng_view.h"

#include <utility>
#include <vector>

#include "domain/change/eng_earning.h"
#include "repo/change/item_claims.h"
#include "repo/common/checks.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// A stored date exactly as stored; one that does not read counts as none.
std::optional<Date> stored_date(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Date::parse_iso(*text);
}

// Blank text counts as no cut-off and means today; text that cannot be read as a date is an error
// and never falls back to today.
Result<Date> resolve_cutoff(const std::optional<std::string>& cutoff) {
  if (!cutoff || trim_ws(*cutoff).empty()) return local_today();
  CVZ_TRY_ASSIGN(const std::string text, parse_date_input(*cutoff, "Cut-off"));
  // The dereference rests on parse_date_input having answered a text that parse_iso reads.
  return *Date::parse_iso(text);
}

// What is the same for every deliverable of one view, so that all stages are judged by one date
// and one pair of percentages.
struct Earnings {
  Decimal on_submission;
  Decimal on_approval;
  Date cutoff;
};

// The stage's deliverables in order, each with its status and earned
// percentage; `weighted` receives what the progress is worked out from.
Result<std::vector<DeliverableRow>> load_deliverables(Connection& conn, int32_t stage_id, const Earnings& e,
                                                      std::vector<WeightedEarning>& weighted) {
  // Taken from the connection's cache because load_eng_view runs it once for each stage.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.cached("SELECT id, name, weight_s, planned, submitted, approved, earned_override_pct_s, "
                             "transmittal_ref FROM eng_deliverables WHERE stage_id = ?1 AND deleted_at IS NULL "
                             "ORDER BY sort, id"));
  st.bind_all(stage_id);
  std::vector<DeliverableRow> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    DeliverableRow d;
    CVZ_TRY_ASSIGN(d.id, st.checked_opt_int32(0));
    d.stage_id = stage_id;
    d.name = st.text(1);
    const Decimal weight = quantity_from_scaled(st.int64(2));
    d.weight = format_decimal(weight);
    d.planned = st.opt_text(3);
    d.submitted = st.opt_text(4);
    d.approved = st.opt_text(5);
    std::optional<Decimal> override_pct;
    // A null override stays empty, which keeps an override of 0 apart from having none.
    if (!st.is_null(6)) {
      override_pct = quantity_from_scaled(st.int64(6));
      d.earned_override_pct = format_decimal(*override_pct);
    }
    d.transmittal_ref = st.text(7);
    // The row shows the stored texts, while status and earning go by the parsed dates: a date that
    // does not read is still shown but has no effect.
    const DeliverableDates dates{stored_date(d.planned), stored_date(d.submitted), stored_date(d.approved)};
    d.status = deliverable_status(dates, e.cutoff);
    const Decimal earned = deliverable_earned_pct(dates, override_pct, e.on_submission, e.on_approval, e.cutoff);
    d.earned_pct = format_decimal(earned);
    weighted.push_back({weight, earned});
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace

Result<EngSettings> load_eng_settings(Connection& conn, int32_t project_id) {
  // The settings row is made on first use, which needs the project.
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  // An existing row is left as it is; a new one gets the defaults of the table. The query below
  // can therefore insist on a row.
  CVZ_TRY_STATUS(conn.execute("INSERT OR IGNORE INTO eng_settings (project_id) VALUES (?1)", project_id));
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT fee_c, earn_on_submission_pct_s, earn_on_approval_pct_s, bill_id "
                                          "FROM eng_settings WHERE project_id = ?1",
                                          project_id));
  CVZ_TRY_STATUS(st.expect_row());
  EngSettings s;
  s.fee = money_from_cents(st.int64(0));
  s.earn_on_submission_pct = quantity_from_scaled(st.int64(1));
  s.earn_on_approval_pct = quantity_from_scaled(st.int64(2));
  CVZ_TRY_ASSIGN(s.bill_id, st.checked_opt_int32(3));
  return s;
}

Result<EngView> load_eng_view(Connection& conn, const Session& s, int32_t project_id,
                              const std::optional<std::string>& cutoff) {
  // Comes before everything else because load_eng_settings checks no access and may insert a row.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::EngineeringBill, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const Date cut, resolve_cutoff(cutoff));
  CVZ_TRY_ASSIGN(const EngSettings settings, load_eng_settings(conn, project_id));
  const Earnings earnings{settings.earn_on_submission_pct, settings.earn_on_approval_pct, cut};

  EngView view;
  view.fee = format_money(settings.fee);
  view.earn_on_submission_pct = format_decimal(settings.earn_on_submission_pct);
  view.earn_on_approval_pct = format_decimal(settings.earn_on_approval_pct);
  view.bill_id = settings.bill_id;
  view.cutoff = cut.to_string();

  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, name, share_pct_s, boq_item_id, amount_c FROM eng_stages "
                                          "WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY sort, id",
                                          project_id));
  Decimal total_share, total_amount, total_earned;
  // Whether a fee schedule's amounts split the fee: some stage keeps one,
  // and every stage without one has no share (a claimed stage an import
  // kept at 0).
  bool any_kept = false, only_kept = true;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    StageRow stage;
    CVZ_TRY_ASSIGN(stage.id, st.checked_opt_int32(0));
    stage.name = st.text(1);
    const Decimal share = quantity_from_scaled(st.int64(2));
    CVZ_TRY_ASSIGN(stage.boq_item_id, st.checked_opt_int32(3));
    // The amount a fee schedule gave the stage, where it kept one.
    const bool kept = !st.is_null(4);
    any_kept = any_kept || kept;
    // A single stage with a share but no kept amount turns this false for good; a stage with
    // neither does not.
    only_kept = only_kept && (kept || share.is_zero());
    // A kept amount wins over the one worked out from the share, so a change of the fee does not
    // move it.
    const Decimal amount = kept ? money_from_cents(st.int64(4)) : stage_amount(settings.fee, share);
    std::vector<WeightedEarning> weighted;
    CVZ_TRY_ASSIGN(stage.deliverables, load_deliverables(conn, *stage.id, earnings, weighted));
    const Decimal progress = stage_progress(weighted);
    const Decimal earned = stage_earned(amount, progress);
    // Without a BoQ item there is nothing to claim, and the flag keeps its default.
    if (stage.boq_item_id) {
      CVZ_TRY_ASSIGN(stage.claimed_in_ipc, item_claimed_in_application(conn, *stage.boq_item_id));
    }
    stage.share_pct = format_decimal(share);
    stage.amount = format_money(amount);
    stage.progress_pct = format_decimal(progress_pct(progress));
    stage.earned = format_money(earned);
    total_share += share;
    total_amount += amount;
    total_earned += earned;
    view.stages.push_back(std::move(stage));
  }
  view.total_share = format_decimal(total_share);
  // Rounded once, after the last stage has been added.
  view.total_amount = format_money(total_amount.round_half_away(2));
  view.total_earned = format_money(total_earned.round_half_away(2));
  // Shares derived from kept amounts are rounded and may miss 100 by a
  // hair; when those amounts make the fee exactly, the split is whole.
  const bool whole_split = any_kept && only_kept && total_amount == settings.fee;
  // Kept amounts of 23,333.33, 23,333.33 and 23,333.34 make a fee of 70,000.00, yet their shares
  // of 33.3333 each total 99.9999; whole_split holds the warning back. A project without stages
  // totals 0 and gets no warning either.
  if (!view.stages.empty() && total_share != Decimal(100) && !whole_split) {
    view.warnings.push_back("Stage shares total " + view.total_share + " % (they should total 100 %).");
  }
  return view;
}

}  // namespace corvane
