// A project whose bills, items, schedules and payment applications are written
// straight into the tables, with the time-distribution and cash-flow commands
// called through the dispatcher.
#pragma once

#include <optional>
#include <string>

#include "support/valuation_fixture.h"

namespace corvane::testing {

// Writes schedule and payment rows by direct SQL and runs the distribution commands through call,
// so a test can set what a command returns against what rows_of finds in the table. The command
// helpers send the version passed to them, or else what version() gives at that moment, so edits
// can follow one another and a test can also send a version of its own. add_schedule comes first
// in arranging, since its id ties the WBS, activity and cost rows to it.
class DistributionFixture : public ValuationFixture {
 protected:
  static JsonIn bill_target(int32_t id) { return {{"billId", id}}; }
  static JsonIn item_target(int32_t id) { return {{"itemId", id}}; }

  // A refused call is recorded as a failure but does not end the test: EXPECT goes on, and r.value
  // is returned whatever it holds.
  Json dist() {
    auto r = call("get_distribution", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  Envelope set(const JsonIn& target, const JsonIn& pct, std::optional<int32_t> v = std::nullopt) {
    return call("set_distribution",
                {{"projectId", project}, {"version", v.value_or(version())}, {"target", target}, {"pct", pct}});
  }
  Envelope shape(const JsonIn& target, const std::string& shape, const std::string& from, const std::string& to,
                 std::optional<int32_t> v = std::nullopt) {
    return call("apply_distribution_shape", {{"projectId", project},
                                             {"version", v.value_or(version())},
                                             {"target", target},
                                             {"shape", shape},
                                             {"from", from},
                                             {"to", to}});
  }
  Envelope clear(const JsonIn& target, std::optional<int32_t> v = std::nullopt) {
    return call("clear_distribution", {{"projectId", project}, {"version", v.value_or(version())}, {"target", target}});
  }
  Envelope curves(std::optional<int32_t> v = std::nullopt) {
    return call("curves_from_schedule", {{"projectId", project}, {"version", v.value_or(version())}});
  }

  // A payment received against an application on a given date.
  void add_payment_on(int32_t period, const std::string& date, const std::string& amount) {
    insert("INSERT INTO period_payments (uuid, period_id, date, amount_c, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
           new_ulid(), period, date, cents(amount), now_timestamp());
  }

  // A target's stored rows as "month pct_s source" joined by ", ", in month order.
  std::string rows_of(const std::string& column, int32_t id) {
    // A column name cannot be a bound parameter, so it is joined into the SQL and has to come from
    // the test's own code. The inner SELECT sorts before the join, a 25 % month shows as 250000,
    // and a target without rows gives empty text because COALESCE replaces the null.
    return scalar(
        "SELECT COALESCE(group_concat(month || ' ' || pct_s || ' ' || source, ', '), '') FROM "
        "(SELECT * FROM time_distribution WHERE " +
            column + " = ?1 ORDER BY month)",
        id);
  }

  // Schedules, their WBS, activities and monthly cost, written as an import leaves them.
  int32_t add_schedule(int32_t no, bool baseline = false, std::optional<int32_t> in = std::nullopt) {
    // `no` fills the schedule's own version column, which is separate from the project version the
    // commands send.
    return insert(
        "INSERT INTO schedules (uuid, project_id, source_file, version, is_baseline, imported_at) "
        "VALUES (?1, ?2, 'plan.xer', ?3, ?4, ?5)",
        new_ulid(), in.value_or(project), no, baseline, now_timestamp());
  }
  void add_wbs(int32_t schedule, const std::string& ext, std::optional<std::string> parent = std::nullopt) {
    insert("INSERT INTO schedule_wbs (schedule_id, ext_id, parent_ext) VALUES (?1, ?2, ?3)", schedule, ext, parent);
  }
  // Cost as money text by month, e.g. {{"2025-01", "100.00"}}.
  void add_activity(int32_t schedule, const std::string& ext, const std::string& wbs,
                    const std::vector<std::pair<std::string, std::string>>& cost = {}) {
    insert("INSERT INTO schedule_activities (schedule_id, ext_id, wbs_ext) VALUES (?1, ?2, ?3)", schedule, ext, wbs);
    // Cost rows point at the activity by schedule id and ext, not by row id; "100.00" is stored as
    // 10000.
    for (const auto& [month, amount] : cost) {
      insert("INSERT INTO schedule_cost_months (schedule_id, activity_ext, month, cost_c) VALUES (?1, ?2, ?3, ?4)",
             schedule, ext, month, cents(amount));
    }
  }
  // A project has one mapping row: a second call replaces both columns, so leaving out `by` sets
  // it back to "wbs".
  void set_mapping(const std::string& map, const std::string& by = "wbs") {
    insert(
        "INSERT INTO schedule_mapping (project_id, map_by, map) VALUES (?1, ?2, ?3) ON CONFLICT (project_id) "
        "DO UPDATE SET map_by = excluded.map_by, map = excluded.map",
        project, by, map);
  }
};

}  // namespace corvane::testing
