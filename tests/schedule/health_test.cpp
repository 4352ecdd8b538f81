// The schedule health check through schedule_health_check: the fourteen
// quality checks of a crafted schedule, the QS metrics from the mapping and
// the distribution, the view without a schedule, and its refusals.
#include <gtest/gtest.h>

#include <map>

#include "support/distribution_fixture.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::message_of;

// Builds schedules straight in the tables and compares what the schedule_health_check command
// returns for them with exact text. schedule_with inserts the schedule row first, since act and
// rel need its id to attach activities and relationships. health then calls the command, expects
// success and hands back its JSON, and check_text folds each check into one line; tests of
// refusals use check, which expects nothing. Bills, items, curves and the mapping go in through
// the inherited fixture and feed the QS metrics beside the checks.
class HealthTest : public testing::DistributionFixture {
 protected:
  // Without a number the scheduleId key is left out altogether, which makes the command choose the
  // schedule itself.
  Envelope check(std::optional<int32_t> schedule = std::nullopt) {
    JsonIn args = {{"projectId", project}};
    if (schedule) args["scheduleId"] = *schedule;
    return call("schedule_health_check", args);
  }
  Json health(std::optional<int32_t> schedule = std::nullopt) {
    auto r = check(schedule);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }

  // The activities column is written as a fixed 24 whatever act adds later. The checks don't read
  // their bases from it: a schedule without activity rows reports 0/0. An unset data date is
  // stored as NULL.
  int32_t schedule_with(int32_t no, std::optional<std::string> data_date, const std::string& cost) {
    return insert(
        "INSERT INTO schedules (uuid, project_id, source_file, name, data_date, version, activities, cost_c, "
        "imported_at) VALUES (?1, ?2, 'plan.xer', 'Plan', ?3, ?4, 24, ?5, '2025-01-02T08:00:00+00:00')",
        new_ulid(), project, data_date, no, testing::cents(cost));
  }
  // Hours as decimal text; dates "" for none.
  struct Act {
    // A plain Act is an open task of 80 / 8 = 10 days with no float, dates, constraint or cost, so
    // a test sets just the field its rule looks at. Designated initialisers must follow the
    // declaration order, so moving a field here breaks the callers.
    std::string id, kind = "TT_Task", status = "TK_NotStart", constraint{};
    std::string planned = "80", day = "8";
    std::optional<std::string> flt{};
    std::string planned_finish{}, early_start{}, early_finish{}, actual_start{}, actual_finish{};
    bool cost = false;
  };
  // Unset float and empty dates go in as NULL, not as 0 or "", because a float of 0 is a real
  // value to the critical path check. The cost is 1.00 or nothing.
  void act(int32_t schedule, const Act& a) {
    auto date = [](const std::string& d) { return d.empty() ? std::optional<std::string>() : d; };
    std::optional<int64_t> flt;
    if (a.flt) flt = testing::scaled(*a.flt);
    insert(
        "INSERT INTO schedule_activities (schedule_id, ext_id, kind, status, constraint_type, planned_h_s, "
        "day_hours_s, float_h_s, planned_finish, early_start, early_finish, actual_start, actual_finish, cost_c) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
        schedule, a.id, a.kind, a.status, a.constraint, testing::scaled(a.planned), testing::scaled(a.day), flt,
        date(a.planned_finish), date(a.early_start), date(a.early_finish), date(a.actual_start), date(a.actual_finish),
        a.cost ? 100 : 0);
  }
  void rel(int32_t schedule, const std::string& pred, const std::string& succ, const std::string& kind = "PR_FS",
           const std::string& lag = "0") {
    insert(
        "INSERT INTO schedule_relationships (schedule_id, pred_ext, succ_ext, kind, lag_h_s) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        schedule, pred, succ, kind, testing::scaled(lag));
  }

  // Twenty open tasks T01..T20, two completed tasks and an unfinished finish
  // milestone, data date 2025-01-01 (or none).
  int32_t crafted_schedule(std::optional<std::string> data_date) {
    const int32_t s = schedule_with(1, data_date, "1200");
    for (int i = 1; i <= 20; ++i) {
      // Odd numbers are started and even ones are not; both states count as open, which gives the
      // base of 20 in the checks on open tasks.
      Act a{.id = (i < 10 ? "T0" : "T") + std::to_string(i), .status = i % 2 ? "TK_Active" : "TK_NotStart"};
      // T01 to T10 carry cost, hence resources 10/20.
      a.cost = i <= 10;
      if (i == 1) a.actual_start = "2025-02-01";  // started after the data date: invalid
      if (i == 2) a.constraint = "CS_MSO";
      if (i == 3) a.flt = "360";  // 45 days
      if (i == 4) a.flt = "352";  // 44 days: not high
      // This is also the least float of the schedule, so the finish milestone with its 24 hours is
      // off the critical path.
      if (i == 5) a.flt = "-8";
      if (i == 6) a.planned = "400";  // 50 days
      // The activity's own day length decides: 180 / 4 = 45 days is too long, while 180 / 8 = 22.5
      // would pass.
      if (i == 7) {
        a.planned = "180";  // 45 days of 4 hours
        a.day = "4";
      }
      if (i == 8) {
        a.planned = "176";  // 22 days: a day of 0 hours counts as 8
        a.day = "0";
      }
      // Earlier than M1's 2025-03-02, so M1 stays the activity that finishes last.
      if (i == 19) a.early_finish = "2025-02-20";
      if (i == 20) a.planned_finish = "2024-12-15";  // due, not finished: missed
      act(s, a);
    }
    // Completed work stays out of the checks on open tasks: if C1 counted, constraints would be 2
    // and resources 11. It was due and finished on its day, so it is in the base of missed without
    // being a miss.
    act(s, {.id = "C1",
            .status = "TK_Complete",
            .constraint = "CS_MANDFIN",
            .planned_finish = "2024-12-01",
            .actual_finish = "2024-12-01",
            .cost = true});
    // One day late, so it counts as missed together with T20 (2/3), yet as done for bei, where C1
    // and C2 make 2 of 3 due.
    act(s, {.id = "C2", .status = "TK_Complete", .planned_finish = "2024-12-01", .actual_finish = "2024-12-02"});
    // M1 supplies the cpli: 60 days from the data date to 2025-03-02 and 24 h = 3 days of float
    // give (60 + 3) / 60 = 1.05. As a milestone it is outside the base of 20, so its missing
    // successor is no logic error.
    act(s, {.id = "M1",
            .kind = "TT_FinMile",
            .planned = "0",
            .flt = "24",
            .early_start = "2025-03-02",
            .early_finish = "2025-03-02"});
    // Between two completed tasks: outside leads, lags and types.
    rel(s, "C1", "C2", "PR_SF", "-16");
    rel(s, "C1", "T01");
    for (int i = 1; i < 19; ++i) {
      auto id = [](int n) { return (n < 10 ? "T0" : "T") + std::to_string(n); };
      // The chain holds one lag (T05), one lead (T07) and one relationship that is not
      // finish-to-start (T10).
      rel(s, id(i), id(i + 1), i == 10 ? "PR_FF" : "PR_FS", i == 5 ? "8" : i == 7 ? "-8" : "0");
    }
    // The second relationship of another type: 20 of 22 are finish-to-start, 90.91 %, just over
    // the threshold of 90. A third would leave 86.36 % and fail the check.
    rel(s, "T01", "T03", "PR_SS");
    rel(s, "T19", "M1");
    rel(s, "C2", "T20");  // T20 has no successor
    return s;
  }

  // Gives "key count/base value pass", for example "leads 1/22 4.55 fail". The value is compared
  // as the text the command sends, so its rounding is tested too.
  static std::string check_text(const Json& c) {
    return c["key"].get<std::string>() + " " + std::to_string(c["count"].get<int>()) + "/" +
           std::to_string(c["base"].get<int>()) + " " + c["value"].get<std::string>() + " " +
           (c["pass"].get<bool>() ? "pass" : "fail");
  }
};

TEST_F(HealthTest, WithoutAScheduleOnlyTheQsMetrics) {
  const int32_t bill = add_bill("1");
  add_item({.bill = bill, .ref = "A", .qty = "2", .rate = "600"});
  // A summary row is not an item to link: itemsTotal stays 1.
  add_item({.bill = bill, .ref = "H", .summary = true});
  EXPECT_EQ(
      health().dump(),
      R"({"schedule":null,"checks":[],"passed":0,"itemsNotLinked":1,"itemsTotal":1,)"
      R"("billsWithoutCurves":["1 Bill 1"],"costLoaded":"0.00","boqTotal":"1200.00","costDifference":"-1200.00"})");
}

TEST_F(HealthTest, TheFourteenChecksOfACraftedSchedule) {
  // Bill 1 is mapped and has a curve; bill 2 is saved with no keys and has
  // none; bill 3 is worth nothing.
  const int32_t b1 = add_bill("1");
  const int32_t b2 = add_bill("2");
  const int32_t b3 = add_bill("3");
  add_item({.bill = b1, .ref = "A", .qty = "1", .rate = "800"});
  add_item({.bill = b1, .ref = "B", .qty = "1", .rate = "200"});
  add_item({.bill = b1, .ref = "H", .summary = true});
  add_item({.bill = b2, .ref = "C", .qty = "1", .rate = "500"});
  // An item with no quantity or rate counts in itemsTotal, but its worthless bill is not reported
  // as lacking a curve.
  add_item({.bill = b3, .ref = "D"});
  ASSERT_TRUE(is_ok(set(bill_target(b1), JsonIn::parse(R"([["2025-01","100"]])"))));
  // An empty key list links nothing, so C is unlinked just like D, whose bill is not in the
  // mapping at all: itemsNotLinked 2 of A, B, C and D.
  set_mapping(R"({")" + std::to_string(b1) + R"(":["W1"],")" + std::to_string(b2) + R"(":[]})");

  const std::vector<std::string> expected = {
      "logic 1/20 5 pass",          "leads 1/22 4.55 fail",       "lags 1/22 4.55 pass",
      "types 2/22 9.09 pass",       "constraints 1/20 5 pass",    "high_float 1/20 5 pass",
      "negative_float 1/20 5 fail", "high_duration 2/20 10 fail", "invalid_dates 1/23 4.35 fail",
      "resources 10/20 50 pass",    "missed 2/3 66.67 fail",      "critical_path 1/1 0 fail",
      "cpli 0/0 1.05 pass",         "bei 2/3 0.67 fail",
  };
  // Without a data date the schedule is checked against today.
  set_today(2025, 1, 1);
  // Both rounds must give the same rows, because today is set to the data date of the first round.
  for (const auto& data_date : {std::optional<std::string>("2025-01-01"), std::optional<std::string>()}) {
    // Each round inserts version 1 afresh, so the one before has to go.
    exec("DELETE FROM schedules");
    const int32_t s = crafted_schedule(data_date);
    const Json h = health();
    std::vector<std::string> checks;
    for (const auto& c : h["checks"]) checks.push_back(check_text(c));
    EXPECT_EQ(checks, expected);
    // The seven are logic, lags, types, constraints, high_float, resources and cpli; resources
    // counts as passed although its threshold is just "info".
    EXPECT_EQ(h["passed"], 7);
    EXPECT_EQ(h["checks"][0]["name"], "Logic (missing predecessors or successors)");
    EXPECT_EQ(h["checks"][3]["threshold"], "FS \xE2\x89\xA5 90 %");
    EXPECT_EQ(h["checks"][9]["threshold"], "info");
    EXPECT_EQ(h["schedule"]["id"], s);
    EXPECT_EQ(h["schedule"]["cost"], "1200.00");
    // Today stands in for the missing date in the checks but is not reported as the data date.
    EXPECT_EQ(h["schedule"]["dataDate"], data_date ? Json(*data_date) : Json(nullptr));
    EXPECT_EQ(h["itemsTotal"], 4);
    EXPECT_EQ(h["itemsNotLinked"], 2);
    EXPECT_EQ(h["billsWithoutCurves"], Json::array({"2 Bill 2"}));
    EXPECT_EQ(h["costLoaded"], "1200.00");
    EXPECT_EQ(h["boqTotal"], "1500.00");
    // Schedule less BoQ: 1200 - (800 + 200 + 500) = -300. The loaded cost is the one on the
    // schedule row, not the sum of the activities' 1.00 each.
    EXPECT_EQ(h["costDifference"], "-300.00");
  }
}

TEST_F(HealthTest, AnEmptyScheduleAndTheVersionChecked) {
  add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "1200"});
  const int32_t older = schedule_with(1, "2025-01-01", "1000");
  const int32_t newest = schedule_with(2, "2025-01-01", "0");
  exec("UPDATE schedules SET is_baseline = 1 WHERE id = " + std::to_string(older));
  // The newest version, not the baseline; no activities at all.
  Json h = health();
  EXPECT_EQ(h["schedule"]["id"], newest);
  std::vector<std::string> checks;
  for (const auto& c : h["checks"]) checks.push_back(check_text(c));
  // With nothing to count, a check passes with value 0, and cpli and bei with 1. The critical path
  // is the exception: no finishing activity means a failure, hence 13 passed.
  EXPECT_EQ(checks, (std::vector<std::string>{"logic 0/0 0 pass", "leads 0/0 0 pass", "lags 0/0 0 pass",
                                              "types 0/0 0 pass", "constraints 0/0 0 pass", "high_float 0/0 0 pass",
                                              "negative_float 0/0 0 pass", "high_duration 0/0 0 pass",
                                              "invalid_dates 0/0 0 pass", "resources 0/0 0 pass", "missed 0/0 0 pass",
                                              "critical_path 1/1 0 fail", "cpli 0/0 1 pass", "bei 0/0 1 pass"}));
  EXPECT_EQ(h["passed"], 13);
  // An explicit id overrides the choice of the newest version; 1000 - 1200 = -200.
  h = health(older);
  EXPECT_EQ(h["costLoaded"], "1000.00");
  EXPECT_EQ(h["costDifference"], "-200.00");

  const int32_t elsewhere = add_schedule(1, false, create_project("P2"));
  // Marked deleted only now, since the older version was still read above. A deleted schedule, one
  // of another project and an unknown id get the same answer.
  exec("UPDATE schedules SET deleted_at = '2025-01-01T00:00:00+00:00' WHERE id = " + std::to_string(older));
  for (int32_t id : {older, elsewhere, 9999}) EXPECT_EQ(message_of(check(id)), "Schedule not found.") << id;
}

// Small schedules, data date 2025-01-01, each showing one rule of the checks.
TEST_F(HealthTest, TheRulesOfSingleChecks) {
  struct Case {
    const char* name;
    std::vector<Act> acts;
    std::vector<std::string> expected;  // rows by key, as check_text writes them
  };
  // The finishing activity is the one with the latest early finish, here 60 days after the data
  // date. Its float gives the cpli: -8 h is one day, 59 / 60 = 0.98, which passes; -48 h is six
  // days, 54 / 60 = 0.9, which fails. The critical path check passes when that float equals the
  // least one. An early start before the data date is invalid for N, which has not started, but
  // not for S, which has. In the last case M is a milestone and B is not yet due, leaving A as the
  // whole base.
  const std::vector<Case> cases = {
      {"the finishing task has float 0 while another has -8 h",
       {{.id = "A", .flt = "-8", .early_finish = "2025-02-01"}, {.id = "F", .flt = "0", .early_finish = "2025-03-02"}},
       {"critical_path 1/1 0 fail", "cpli 0/0 1 pass"}},
      {"the finishing milestone's float equals the least",
       {{.id = "A", .flt = "-8", .early_finish = "2025-02-01"},
        {.id = "F", .kind = "TT_Mile", .flt = "-8", .early_finish = "2025-03-02"}},
       {"critical_path 0/1 1 pass", "cpli 0/0 0.98 pass"}},
      {"six days of negative float over sixty",
       {{.id = "F", .flt = "-48", .early_finish = "2025-03-02"}},
       {"critical_path 0/1 1 pass", "cpli 0/0 0.9 fail"}},
      {"dates after the data date, or early dates before it",
       {{.id = "C", .status = "TK_Complete", .actual_finish = "2025-01-02"},
        {.id = "N", .early_start = "2024-12-31", .early_finish = "2025-01-10"},
        {.id = "E", .status = "TK_Active", .early_finish = "2024-12-31"},
        {.id = "S", .status = "TK_Active", .early_start = "2024-12-31", .early_finish = "2025-01-10"}},
       {"invalid_dates 3/4 75 fail"}},
      {"float and duration in days of the activity's own hours",
       {{.id = "A", .day = "0", .flt = "360"}, {.id = "B", .flt = "352"}, {.id = "C", .planned = "353"}},
       {"high_float 1/3 33.33 fail", "high_duration 1/3 33.33 fail"}},
      {"a due task finished a day late",
       {{.id = "A", .status = "TK_Complete", .planned_finish = "2024-12-01", .actual_finish = "2024-12-02"},
        {.id = "M", .kind = "TT_Mile", .planned_finish = "2024-12-01"},
        {.id = "B", .planned_finish = "2025-01-02"}},
       {"missed 1/1 100 fail", "bei 1/1 1 pass"}},
  };
  add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM schedules");
    const int32_t s = schedule_with(1, "2025-01-01", "0");
    for (const Act& a : c.acts) act(s, a);
    std::map<std::string, std::string> by_key;
    // Held in a variable because the loop below walks a reference into it; a temporary would be
    // gone before the first row.
    const Json h = health();
    for (const auto& row : h["checks"]) by_key[row["key"].get<std::string>()] = check_text(row);
    // Only the checks a case names are compared. A key absent from the result reads as an empty
    // string and so fails the comparison.
    for (const auto& e : c.expected) EXPECT_EQ(by_key[e.substr(0, e.find(' '))], e);
  }
}

TEST_F(HealthTest, AccessToTheHealthCheckBoqAndDistribution) {
  add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "1200"});
  const int32_t s = schedule_with(1, "2025-01-01", "0");
  // Each role lacks one more of what the check reads; the last lacks only the
  // schedule import, whose row is then read directly.
  const std::vector<std::pair<std::string, std::vector<std::string>>> roles = {
      {"h1", {"projects", "health_check"}},
      {"h2", {"projects", "health_check", "boq"}},
      {"h3", {"projects", "health_check", "boq", "time_distribution"}},
  };
  for (const auto& [role, modules] : roles) {
    insert("INSERT INTO roles (key, name, is_system, sort) VALUES (?1, ?1, 0, 9)", role);
    for (const auto& m : modules) {
      // The role's id is looked up by its key, so the role has to be inserted first.
      insert("INSERT INTO role_modules (role_id, module, access) SELECT id, ?2, 'read' FROM roles WHERE key = ?1", role,
             m);
    }
  }
  const char* denied = "You do not have permission to do this.";
  struct Case {
    const char* user;
    const char* role;
    bool member;
    const char* message;  // null: allowed
  };
  // u3 and u4 share the role h3, so membership alone separates the refusal from the success.
  for (const Case& c :
       {Case{"u0", "site", true, denied}, Case{"u1", "h1", true, denied}, Case{"u2", "h2", true, denied},
        Case{"u3", "h3", false, "You are not a member of this project."}, Case{"u4", "h3", true, nullptr}}) {
    const int32_t id = create_user(c.user, {c.role});
    if (c.member) add_member(project, id);
    sign_in(c.user);
    auto r = check();
    // An allowed call is expected as an empty text, which lets one comparison cover both outcomes.
    EXPECT_EQ(is_ok(r) ? "" : message_of(r), c.message ? c.message : "") << c.user;
    if (is_ok(r)) {
      EXPECT_EQ(r.value["schedule"]["id"], s);
    }
  }
}

}  // namespace
}  // namespace corvane
