/*
 * Measures a schedule against a data date and returns one row per check. A first pass picks the
 * open activities, meaning neither complete nor of a summary kind, and the link sets and counters
 * are built around them. A second pass over all activities gathers invalid dates, tasks due by the
 * data date, and the unfinished activity that ends last. The rows are pushed only after both
 * passes, and the critical path and CPLI rows both rest on that last-ending activity.
 */
#include "domain/schedule/health_checks.h"

#include <unordered_set>

#include "domain/schedule/month_keys.h"

namespace corvane {
namespace {

// A percentage check passes under a limit, or only with nothing counted.
struct PassRule {
  // Empty means the count itself must be 0; otherwise the rounded percentage may reach the limit
  // but not pass it.
  std::optional<Decimal> limit;
};

void push_check_row(std::vector<HealthCheck>& rows, const char* key, const char* name, int64_t count, int64_t base,
                    PassRule rule, const char* threshold) {
  Decimal value;
  // A base of 0 leaves the value at 0, which passes under a limit. The comparison uses the rounded
  // value: 2 of 40 gives 5.00 and passes a limit of 5, and so does 1251 of 25000, whose 5.004
  // rounds to 5.00.
  if (base != 0) value = (Decimal(count) * Decimal(100) / Decimal(base)).round_half_away(2);
  const bool pass = rule.limit ? value <= *rule.limit : count == 0;
  rows.push_back(HealthCheck{key, name, threshold, count, base, value, pass});
}

bool is_summary_kind(const std::string& kind) {
  return kind == "TT_Mile" || kind == "TT_FinMile" || kind == "TT_LOE" || kind == "TT_WBS";
}

bool is_hard_constraint(const std::string& c) {
  return c == "CS_MSO" || c == "CS_MEO" || c == "CS_MSOA" || c == "CS_MEOA" || c == "CS_MANDSTART" || c == "CS_MANDFIN";
}

// Hours in the activity's own working days; a day of 0 hours counts as 8.
Decimal in_days(const Decimal& hours, const Decimal& day_hours) {
  return hours / (day_hours.is_zero() ? Decimal(8) : day_hours);
}

// An absent date is neither after nor before the data date, so it never makes an activity invalid
// by itself.
bool after(const std::optional<Date>& d, const Date& dd) { return d && *d > dd; }
bool before(const std::optional<Date>& d, const Date& dd) { return d && *d < dd; }

bool invalid_dates(const HealthActivity& a, const Date& dd) {
  if (after(a.actual_start, dd)) return true;
  if (after(a.actual_finish, dd)) return true;
  // Actual dates are judged for every activity, forecast dates only for unfinished ones. Work
  // already started may have an early start in the past, so that test is kept for activities not
  // started. A date equal to the data date is accepted throughout.
  if (a.status == "TK_Complete") return false;
  if (before(a.early_finish, dd)) return true;
  return a.status == "TK_NotStart" && before(a.early_start, dd);
}

}  // namespace

std::optional<Date> parse_schedule_date(std::string_view text) { return parse_ymd_loose(text); }

std::vector<HealthCheck> run_health_checks(const std::vector<HealthActivity>& activities,
                                           const std::vector<HealthRelationship>& relationships,
                                           const Date& data_date) {
  const Decimal five(5);
  const Decimal ten(10);
  const Decimal limit_days(44);

  std::vector<const HealthActivity*> open;
  // These sets hold views into the callers' strings, which stay unchanged for the whole call.
  std::unordered_set<std::string_view> open_ids;
  for (const auto& a : activities) {
    if (a.status == "TK_Complete" || is_summary_kind(a.kind)) continue;
    open.push_back(&a);
    open_ids.insert(a.ext_id);
  }
  std::unordered_set<std::string_view> has_pred;
  std::unordered_set<std::string_view> has_succ;
  has_pred.reserve(relationships.size());
  has_succ.reserve(relationships.size());
  // All relationships count here, including those to completed or summary activities, so an open
  // activity whose only predecessor is finished is not reported as missing one.
  for (const auto& r : relationships) {
    has_pred.insert(r.succ_ext);
    has_succ.insert(r.pred_ext);
  }

  int64_t linked = 0, leads = 0, lags = 0, non_fs = 0;
  if (!open_ids.empty()) {
    for (const auto& r : relationships) {
      // One open end is enough for a relationship to enter the base; links between two activities
      // that are not open are left out.
      if (!open_ids.contains(r.succ_ext) && !open_ids.contains(r.pred_ext)) continue;
      ++linked;
      if (r.lag_hours.signum() < 0) ++leads;
      if (r.lag_hours.signum() > 0) ++lags;
      if (r.kind != "PR_FS") ++non_fs;
    }
  }

  int64_t logic = 0, constraints = 0, high_float = 0, negative_float = 0, high_duration = 0, no_cost = 0;
  for (const HealthActivity* a : open) {
    // An activity lacking both a predecessor and a successor still adds only one.
    if (!has_pred.contains(a->ext_id) || !has_succ.contains(a->ext_id)) ++logic;
    if (is_hard_constraint(a->constraint_type)) ++constraints;
    // Exactly 44 days is not high: with 8-hour days, 352 hours stays out and 356 hours, 44.5 days,
    // counts. An activity without a float value is skipped.
    if (a->float_hours && in_days(*a->float_hours, a->day_hours) > limit_days) ++high_float;
    if (a->float_hours && a->float_hours->signum() < 0) ++negative_float;
    if (in_days(a->planned_hours, a->day_hours) > limit_days) ++high_duration;
    if (!a->has_cost) ++no_cost;
  }

  int64_t invalid = 0, due = 0, missed = 0, finished_due = 0;
  const HealthActivity* finishing = nullptr;
  std::optional<Decimal> min_float;
  for (const auto& a : activities) {
    if (invalid_dates(a, data_date)) ++invalid;
    // Unlike the counters above, this includes completed activities, since a finished task can
    // still have finished late.
    if (!is_summary_kind(a.kind) && a.planned_finish && *a.planned_finish <= data_date) {
      ++due;
      // A task planned for the 10th and finished on the 12th is missed, yet it also counts as
      // finished for the BEI.
      if (!a.actual_finish || *a.actual_finish > *a.planned_finish) ++missed;
      if (a.actual_finish) ++finished_due;
    }
    if (a.status != "TK_Complete") {
      // An absent early finish is earlier than any date; a tie goes to the later row.
      if (!finishing || !finishing->early_finish || (a.early_finish && *a.early_finish >= *finishing->early_finish))
        finishing = &a;
      // The minimum is taken in hours over every unfinished activity, summary kinds included, as
      // the critical path test compares it with the finishing activity's float in hours.
      if (a.float_hours && (!min_float || *a.float_hours < *min_float)) min_float = a.float_hours;
    }
  }

  const auto n = static_cast<int64_t>(open.size());
  const auto all = static_cast<int64_t>(activities.size());
  std::vector<HealthCheck> rows;
  rows.reserve(14);
  push_check_row(rows, "logic", "Logic (missing predecessors or successors)", logic, n, {five}, "\xE2\x89\xA4 5 %");
  push_check_row(rows, "leads", "Leads (negative lags)", leads, linked, {}, "0");
  push_check_row(rows, "lags", "Lags", lags, linked, {five}, "\xE2\x89\xA4 5 %");
  push_check_row(rows, "types", "Relationship types (finish-to-start)", non_fs, linked, {ten}, "FS \xE2\x89\xA5 90 %");
  push_check_row(rows, "constraints", "Hard constraints", constraints, n, {five}, "\xE2\x89\xA4 5 %");
  push_check_row(rows, "high_float", "High float (> 44 days)", high_float, n, {five}, "\xE2\x89\xA4 5 %");
  push_check_row(rows, "negative_float", "Negative float", negative_float, n, {}, "0");
  push_check_row(rows, "high_duration", "High duration (> 44 days)", high_duration, n, {five}, "\xE2\x89\xA4 5 %");
  // The base is all activities here, because the invalid dates were counted over all of them and
  // not just the open ones.
  push_check_row(rows, "invalid_dates", "Invalid dates", invalid, all, {}, "0");
  push_check_row(rows, "resources", "Resources / cost loading (activities without)", no_cost, n, {}, "info");
  // The empty rule fails the row as soon as one activity has no cost, so the verdict is replaced
  // while this row is still the last one.
  rows.back().pass = true;  // informational
  push_check_row(rows, "missed", "Missed tasks", missed, due, {five}, "\xE2\x89\xA4 5 %");

  // The last-ending activity is critical when no unfinished activity has less float and its own is
  // zero or negative. Without such an activity, or without a float on it, the test does not pass.
  const bool critical = finishing && finishing->float_hours && min_float && *finishing->float_hours <= *min_float &&
                        finishing->float_hours->signum() <= 0;
  rows.push_back(HealthCheck{"critical_path", "Critical path test", "finish is critical", critical ? 0 : 1, 1,
                             critical ? Decimal(1) : Decimal(), critical});

  Decimal cpli(1);
  if (finishing) {
    const Date finish = finishing->early_finish.value_or(data_date);
    const int64_t length = finish < data_date ? 0 : days_between(data_date, finish);
    const Decimal total_float =
        finishing->float_hours ? in_days(*finishing->float_hours, finishing->day_hours) : Decimal();
    // With 100 days left and a float of -10 days the index is 90 / 100 = 0.9, which misses 0.95. A
    // length of 0 skips the division and leaves the index at 1.
    if (length != 0) cpli = ((Decimal(length) + total_float) / Decimal(length)).round_half_away(2);
  }
  rows.push_back(HealthCheck{"cpli", "Critical path length index (CPLI)", "\xE2\x89\xA5 0.95", 0, 0, cpli,
                             cpli >= Decimal::from_scaled(95, 2)});

  Decimal bei(1);
  int64_t bei_count = 0, bei_base = 0;
  // With nothing due the index stays at 1; with 20 due and 19 finished it is 0.95, which just
  // passes.
  if (due != 0) {
    bei_count = finished_due;
    bei_base = due;
    bei = (Decimal(finished_due) / Decimal(due)).round_half_away(2);
  }
  rows.push_back(HealthCheck{"bei", "Baseline execution index (BEI)", "\xE2\x89\xA5 0.95", bei_count, bei_base, bei,
                             bei >= Decimal::from_scaled(95, 2)});
  return rows;
}

}  // namespace corvane
