/*
 * Gathers what the quality checks of a schedule version need, and the figures that compare it with
 * the BoQ, into one HealthView. build_health_view first settles which version to check, then fills
 * the BoQ side, which needs no schedule, and stops there if the project has none. Otherwise it
 * loads activities and relationships, runs the checks and adds the cost. The readers that take
 * only a schedule id check neither access nor project, so their caller must have done both.
 */
#include "repo/schedule/health.h"

#include <unordered_set>

#include "app/module_keys.h"
#include "repo/boq/reads.h"
#include "repo/schedule/distribution.h"
#include "repo/schedule/mapping.h"
#include "repo/schedule/schedules.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {
namespace {

std::optional<Date> opt_date(const Statement& st, int col) {
  if (st.is_null(col)) return std::nullopt;
  return parse_schedule_date(st.text_view(col));
}

// Newest means the highest version number among schedules not deleted: with versions 1, 2 and 3
// and the third deleted, it is 2. No schedule gives an empty value, not an error.
Result<std::optional<int32_t>> newest_schedule_id(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id FROM schedules WHERE project_id = ?1 AND deleted_at IS NULL "
                                          "ORDER BY version DESC LIMIT 1",
                                          project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return std::optional<int32_t>();
  CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
  return std::optional<int32_t>(id);
}

CheckRow to_check_row(const HealthCheck& c) {
  return CheckRow{
      c.key,       c.name, static_cast<int32_t>(c.count), static_cast<int32_t>(c.base), format_decimal(c.value),
      c.threshold, c.pass};
}

}  // namespace

Result<ScheduleBasis> read_schedule_basis(Connection& conn, int32_t schedule_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT data_date, cost_c FROM schedules WHERE id = ?1", schedule_id));
  // A missing row is an error here, while read_schedule_row answers it with an empty value.
  CVZ_TRY_STATUS(st.expect_row());
  return ScheduleBasis{st.opt_text(0), st.int64(1)};
}

// The cost arrives already formatted and is not read from the table, so the row shows the same
// text as the view's cost_loaded.
Result<std::optional<ScheduleRow>> read_schedule_row(Connection& conn, int32_t schedule_id, const std::string& cost) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT source_file, name, data_date, version, is_baseline, activities, "
                                          "imported_at, start, finish FROM schedules WHERE id = ?1",
                                          schedule_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return std::optional<ScheduleRow>();
  CVZ_TRY_ASSIGN(const int32_t version, st.checked_int32(3));
  CVZ_TRY_ASSIGN(const int32_t activities, st.checked_int32(5));
  return std::optional<ScheduleRow>(ScheduleRow{schedule_id, st.text(0), st.text(1), st.opt_text(2), st.opt_text(7),
                                                st.opt_text(8), version, st.boolean(4), activities, cost, st.text(6)});
}

Result<std::vector<HealthActivity>> load_health_activities(Connection& conn, int32_t schedule_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT ext_id, kind, status, float_h_s, planned_h_s, constraint_type, "
                                          "planned_finish, early_start, early_finish, actual_start, actual_finish, "
                                          "cost_c, day_hours_s FROM schedule_activities WHERE schedule_id = ?1",
                                          schedule_id));
  std::vector<HealthActivity> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    HealthActivity a;
    a.ext_id = st.text(0);
    a.kind = st.text(1);
    a.status = st.text(2);
    // Null stays unset, so that an activity without a float is not taken for one with zero float.
    if (!st.is_null(3)) a.float_hours = quantity_from_scaled(st.int64(3));
    a.planned_hours = quantity_from_scaled(st.int64(4));
    a.constraint_type = st.text(5);
    a.planned_finish = opt_date(st, 6);
    a.early_start = opt_date(st, 7);
    a.early_finish = opt_date(st, 8);
    a.actual_start = opt_date(st, 9);
    a.actual_finish = opt_date(st, 10);
    // Only whether there is a cost is kept, not how much; the comparison with the BoQ uses the
    // schedule's own cost_c.
    a.has_cost = st.int64(11) != 0;
    a.day_hours = quantity_from_scaled(st.int64(12));
    out.push_back(std::move(a));
  }
  return out;
}

// The two ends of a relationship are read as text, as ext_id is in load_health_activities, not as
// row ids.
Result<std::vector<HealthRelationship>> load_health_relationships(Connection& conn, int32_t schedule_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT pred_ext, succ_ext, kind, lag_h_s FROM schedule_relationships WHERE "
                                          "schedule_id = ?1",
                                          schedule_id));
  std::vector<HealthRelationship> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    out.push_back(HealthRelationship{st.text(0), st.text(1), st.text(2), quantity_from_scaled(st.int64(3))});
  }
  return out;
}

Result<HealthView> build_health_view(Connection& conn, const Session& s, int32_t project_id,
                                     std::optional<int32_t> schedule_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::HealthCheck, Access::Read, true, project_id));
  // Without read access to the schedule import the row is read directly below.
  auto listed_rows = load_schedule_rows(conn, s, project_id);
  // Any error of the listing, not only missing access, leaves an empty list and does not stop the
  // health check.
  std::vector<ScheduleRow> listed = listed_rows.ok() ? std::move(*listed_rows) : std::vector<ScheduleRow>{};

  std::optional<int32_t> checked;
  if (schedule_id) {
    CVZ_TRY_ASSIGN(const int32_t owner, schedule_project_id(conn, *schedule_id));
    // A schedule of another project is reported as not found, before anything of it is read.
    if (owner != project_id) return CommandError::not_found("Schedule not found.");
    checked = schedule_id;
  } else {
    CVZ_TRY_ASSIGN(checked, newest_schedule_id(conn, project_id));
  }

  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const BoqView boq, build_boq_view(conn, s.user_id, project_id));
  CVZ_TRY_ASSIGN(const DistView dist, build_distribution_view(conn, s, project_id));

  HealthView view;
  for (const auto& r : dist.rows) {
    // Item lines have no bill_id and are passed over. The source is set as soon as a bill has one
    // stored month, so a bill whose percentages fall short of 100 is not listed here.
    if (!r.bill_id || r.source) continue;
    // The amount is read back from the grid's text and is already less the items with their own
    // months. A bill fully covered by such items comes to zero and needs no curve.
    auto amount = parse_number_input(r.amount, "");
    if (amount.ok() && !amount->is_zero()) view.bills_without_curves.push_back(r.label);
  }
  const Decimal boq_total = parse_amount_or_zero(boq.totals.revised);

  CVZ_TRY_ASSIGN(const ScheduleMapping mapping, load_schedule_mapping(conn, project_id));
  std::unordered_set<int32_t> mapped;
  for (const auto& b : mapping.bills) {
    // A bill listed in the mapping without keys counts as not mapped.
    if (!b.keys.empty()) mapped.insert(b.bill_id);
  }
  // Linking goes by bill: one unmapped bill with 12 items that are not summaries adds 12 to
  // items_not_linked.
  for (const auto& item : boq.items) {
    if (item.is_summary) continue;
    ++view.items_total;
    if (!mapped.contains(item.bill_id)) ++view.items_not_linked;
  }

  view.boq_total = format_money(boq_total);
  // Without a schedule the checks stay empty and the whole BoQ is the difference: a total of 500
  // gives -500.
  if (!checked) {
    view.cost_loaded = format_money(Decimal());
    view.cost_difference = format_money(-boq_total);
    return view;
  }

  CVZ_TRY_ASSIGN(const ScheduleBasis basis, read_schedule_basis(conn, *checked));
  // A date that is missing or cannot be read leaves this empty, and the checks then run as of
  // today, so their results can change from day to day.
  std::optional<Date> data_date = basis.data_date ? parse_schedule_date(*basis.data_date) : std::nullopt;
  CVZ_TRY_ASSIGN(const std::vector<HealthActivity> activities, load_health_activities(conn, *checked));
  CVZ_TRY_ASSIGN(const std::vector<HealthRelationship> relationships, load_health_relationships(conn, *checked));
  for (const auto& c : run_health_checks(activities, relationships, data_date.value_or(local_today()))) {
    view.checks.push_back(to_check_row(c));
    if (c.pass) ++view.passed;
  }
  const Decimal cost_loaded = money_from_cents(basis.cost_c);
  // The listed row is preferred; the direct read steps in when the listing failed or does not hold
  // this version.
  view.schedule = find_schedule_row(std::move(listed), *checked);
  if (!view.schedule) {
    CVZ_TRY_ASSIGN(view.schedule, read_schedule_row(conn, *checked, format_money(cost_loaded)));
  }
  view.cost_loaded = format_money(cost_loaded);
  // Negative when the schedule carries less than the BoQ: 900 loaded against 1000 gives -100.
  view.cost_difference = format_money((cost_loaded - boq_total).round_half_away(2));
  return view;
}

}  // namespace corvane
