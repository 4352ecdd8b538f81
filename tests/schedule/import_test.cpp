// The XER import through the commands: the job's reports, the stored schedule
// and its rows, the job's failures and the refusals that start no job.
#include <gtest/gtest.h>

#include "app/jobs.h"
#include "repo/schedule/store.h"
#include "support/schedule_fixture.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::kDone;
using testing::kind_of;
using testing::message_of;
using testing::xer_line;
using testing::xer_tasks;

// Imports XER files through background jobs and compares the job's report lines, the rows left in
// the schedule tables and the audit entry with exact text. A test writes or picks a file, starts
// the job by the command, a fixture helper or start_job, and waits for its end before it queries,
// because the rows are settled only then. Tests of failing files also compare version() and the
// row counts, since a failed import has to leave both as they were.
class XerImport : public testing::ScheduleFixture {};

// The file has a WBS node whose parent 99 does not exist and two nodes that are each other's
// parent. The import keeps them as they are, so readers of the tree must cope with both.
TEST_F(XerImport, StoresTheCraftedFileAsTheFirstVersion) {
  const int32_t before = version();
  auto r = call("start_xer_import", {{"projectId", project}, {"path", testing::schedule_fixture_path("tower.xer")}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const std::string saving = "Saving activities, relationships and cost loading";
  EXPECT_EQ(wait_job(r.value.get<std::string>()),
            (std::vector<std::string>{"running 0 Started -", "running 60 Reading the schedule (XER file) -",
                                      "running 70 " + saving + " -", "running 70 " + saving + " -",
                                      "running 99 " + saving + " -", kDone}));
  // One import raises the version by exactly one, however many rows it writes.
  EXPECT_EQ(version(), before + 1);

  auto list = call("list_schedules", {{"projectId", project}});
  ASSERT_TRUE(is_ok(list)) << message_of(list);
  ASSERT_EQ(list.value.size(), 1u);
  Json row = list.value[0];
  EXPECT_FALSE(row["importedAt"].get<std::string>().empty());
  // The time and the id are not fixed by the file, so they are removed before the whole row, key
  // order included, is compared as text.
  row.erase("importedAt");
  row.erase("id");
  EXPECT_EQ(row.dump(), R"({"sourceFile":"tower.xer","name":"Tower A","dataDate":"2024-03-15","start":"2022-12-20",)"
                        R"("finish":"2024-06-30","version":1,"isBaseline":true,"activities":5,"cost":"3930.00"})");

  // The rows as the file has them, Windows-1252 and UTF-8 lines alike.
  EXPECT_EQ(scalar("SELECT group_concat(ext_id || ':' || ifnull(parent_ext, '-') || ':' || name || ':' || seq, ' | ') "
                   "FROM schedule_wbs"),
            "1:-:Tower A:0 | 10:1:Tower:1 | 11:10:Substructure:1 | 12:10:Fa\xC3\xA7"
            "ade:2 | 20:99:Loose:3 | "
            "30:31:Loop a:4 | 31:30:Loop b:5");
  // ifnull is needed because joining a NULL gives NULL in SQLite and group_concat skips it, so the
  // whole activity would vanish from the text. A missing float stays NULL, apart from a float of
  // 0. The literal is split after \xA7 since a hex escape would swallow the letters "ade" as
  // further digits.
  EXPECT_EQ(scalar("SELECT group_concat(ext_id || ':' || name || ':' || planned_h_s || ':' || ifnull(float_h_s, "
                   "'null') || ':' || pct_complete_s || ':' || cost_c || ':' || day_hours_s || ':' || "
                   "ifnull(actual_start, '-') || ':' || constraint_type, ' | ') FROM schedule_activities"),
            "1001:Excavation:2400000:400000:1000000:360000:80000:2022-12-20: | "
            "1002:B\xC3\xA9ton fa\xC3\xA7"
            "ade:15000:null:0:12000:100000:-:CS_MSO | "
            "1003:Glazing:240000:0:0:10000:80000:-: | 1004:Loose work:80000:0:0:4000:80000:-: | "
            "1005:Looped work:0:0:0:7000:80000:-:");
  // A relationship without a type is stored with an empty kind; it is not turned into PR_FS.
  EXPECT_EQ(scalar("SELECT group_concat(pred_ext || '>' || succ_ext || ':' || kind || ':' || lag_h_s, ' | ') FROM "
                   "schedule_relationships"),
            "1001>1002:PR_FS:-80000 | 1002>1003::0");
  EXPECT_EQ(scalar("SELECT group_concat(activity_ext || ':' || type_name || ':' || value, ' | ') FROM schedule_codes"),
            "1001:Trade:STR | 1002:Trade:CIV | 1003:Trade:CIV | 1004:Trade:STR");
  // group_concat joins rows in the order they arrive, so the inner query sorts them first. Shares
  // are whole cents: those of 1003 add up to 3444 + 3111 + 3444 = 9999 against its cost of 10000,
  // so the months need not sum to the activity's cost.
  EXPECT_EQ(scalar("SELECT group_concat(activity_ext || ':' || month || ':' || cost_c, ' | ') FROM (SELECT * FROM "
                   "schedule_cost_months ORDER BY activity_ext, month)"),
            "1001:2024-01:205000 | 1001:2024-02:155000 | 1002:2024-02:8000 | 1002:2024-03:4000 | "
            "1003:2023-01:3444 | 1003:2023-02:3111 | 1003:2023-03:3444 | 1004:2024-05:4000 | 1005:2024-06:7000");
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'schedule' AND action = 'import'"),
            R"({"activities":5,"cost":"3930.00","file":"tower.xer"})");
}

TEST_F(XerImport, ACostLoadingThatRunsCenturiesAheadImports) {
  const std::string text = xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id"}) + xer_line("%R", {"1"}) +
                           xer_line("%T", {"TASKRSRC"}) +
                           xer_line("%F", {"task_id", "target_cost", "target_start_date", "target_end_date"}) +
                           xer_line("%R", {"1", "1000.5", "2024-01-01 08:00", "4637-12-31 17:00"}) +
                           xer_line("%R", {"1", "1000", "", ""});  // no dates anywhere: cost without months
  EXPECT_EQ(import_text(text), kDone);
  // January 2024 to December 4637 is 2614 years, 31,368 rows for one activity. The second loading
  // has no dates and adds no month.
  EXPECT_EQ(count("SELECT count(*) FROM schedule_cost_months"), (4637 - 2023) * 12);
  // 1000.5 + 1000 = 2000.50, so cost without dates still counts in the total. The audit entry
  // writes the same sum as "2000.5", without padding.
  EXPECT_EQ(scalar("SELECT cost_c FROM schedules"), "200050");
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE action = 'import'"),
            R"({"activities":1,"cost":"2000.5","file":"file.xer"})");
}

TEST_F(XerImport, RefusesACostLoadingOfMoreThanFiveMillionMonthsBeforeSpreading) {
  // 42 activities over the whole calendar: 42 x 119,988 months.
  std::string text = xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id"}) + xer_line("%R", {"1"}) +
                     xer_line("%T", {"TASKRSRC"}) +
                     xer_line("%F", {"task_id", "target_cost", "target_start_date", "target_end_date"});
  // 42 x 119,988 = 5,039,496 is just over the limit, while 41 would make 4,919,508 and stay under
  // it. Only id 1 has a TASK row, so the months are counted over the loadings, whether or not
  // their activity exists.
  for (int i = 0; i < 42; ++i) text += xer_line("%R", {std::to_string(i), "10", "0001-01-01", "9999-12-31"});
  const int32_t before = version();
  EXPECT_EQ(import_text(text), "failed 0 - The schedule's cost loading spans too many months.");
  EXPECT_EQ(count("SELECT count(*) FROM schedules"), 0);
  EXPECT_EQ(version(), before);
}

// Each file gets one step further than the one before: not found, not recognised, recognised by
// its header but without activities, and readable up to a value out of range. In the last one the
// first activity is valid and still must not be stored: a file goes in whole or not at all.
TEST_F(XerImport, JobsFailWithTheReadersAndTheStoresTexts) {
  struct Case {
    const char* what;
    std::string path;
    std::string report;
  } cases[] = {
      {"missing file", (dir.path / "nowhere.xer").string(),
       "failed 0 - Cannot open the file: The file " + (dir.path / "nowhere.xer").string() + " does not exist."},
      {"empty file", write_file("empty.xer", ""), "failed 0 - This is not a schedule (XER) file."},
      {"no activities", write_file("header.xer", "ERMHDR\t19.12\n"),
       "failed 0 - The schedule (XER file) has no activities."},
      {"duration too large",
       write_file("huge.xer", xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id", "target_drtn_hr_cnt"}) +
                                  xer_line("%R", {"1", "8"}) + xer_line("%R", {"2", "1e20"})),
       "failed 0 - Hours is too large."},
  };
  const int32_t before = version();
  // The fixture returns the job's last report, which carries the reason of the failure.
  for (const auto& c : cases) EXPECT_EQ(import(c.path), c.report) << c.what;
  EXPECT_EQ(count("SELECT count(*) FROM schedules"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM schedule_activities"), 0);
  EXPECT_EQ(version(), before);
}

TEST_F(XerImport, ADeletedProjectFailsTheJobInsteadOfGainingASchedule) {
  // The project is only marked as deleted and its row remains, so a foreign key would not stop the
  // insert; the import has to look at the mark itself. An id that never existed gets the same
  // text.
  exec("UPDATE projects SET deleted_at = '2026-01-01T00:00:00Z' WHERE id = " + std::to_string(project));
  EXPECT_EQ(import_text(xer_tasks({{"1", "a"}})), "failed 0 - Project not found.");
  EXPECT_EQ(import_text(xer_tasks({{"1", "a"}}), 9999), "failed 0 - Project not found.");
  EXPECT_EQ(count("SELECT count(*) FROM schedules"), 0);
}

TEST_F(XerImport, TheContractDocumentsStepReportsBetweenFiftyAndEightyThreeAndNeverStops) {
  const std::string path = testing::schedule_fixture_path("tower.xer");
  auto conn = db();
  const auto session = load_session(conn.get(), admin_id);
  ASSERT_TRUE(session);
  // Stays empty if the step never runs, which the check after the job tells apart from a step that
  // failed.
  std::optional<Result<int32_t>> stored;
  // The job works on the connection it is given. It returns Completed whatever the import gave, so
  // the done report alone does not prove that a schedule was stored. The lambda holds references
  // to locals, so the test must wait for the job before it leaves.
  auto id = start_job(state, JobKind::ProjectFromDocuments, [&](JobContext& ctx, Connection* job_db) -> Result<JobEnd> {
    stored = import_xer_file(*job_db, *session, project, path, ctx);
    return JobEnd::Completed;
  });
  ASSERT_TRUE(id.ok());
  const std::string message = "Importing the schedule (XER file)";
  // The import's own percentages are squeezed into the larger job's range as 50 + p / 3, rounded
  // down: 60 becomes 70, 70 becomes 73 and 99 becomes 83. One message replaces the import's texts.
  EXPECT_EQ(
      wait_job(id.value()),
      (std::vector<std::string>{"running 0 Started -", "running 70 " + message + " -", "running 73 " + message + " -",
                                "running 73 " + message + " -", "running 83 " + message + " -", kDone}));
  ASSERT_TRUE(stored && stored->ok());
  EXPECT_EQ(scalar("SELECT source_file FROM schedules WHERE id = ?1", stored->value()), "tower.xer");
}

// A cancel that arrives while the file is read stops the import; one that
// arrives after the last reading report lets the schedule be stored in full.
TEST_F(XerImport, ACancelStopsOnlyTheReading) {
  auto conn = db();
  const auto session = load_session(conn.get(), admin_id);
  ASSERT_TRUE(session);
  std::string big = xer_tasks({});
  // The rows are appended to the still open TASK table of xer_tasks, which works as long as that
  // table ends its text.
  for (int i = 0; i < 45'000; ++i) big += xer_line("%R", {std::to_string(i), "x"});
  // The big file comes first because the count covers all schedules; after the small one there
  // would already be a row. Both jobs end as cancelled, so the count alone shows whether the
  // import was stopped.
  const struct {
    std::string path;
    std::string final_report;
    int64_t schedules;
  } cases[] = {
      {write_file("big.xer", big), "cancelled 0 - -", 0},
      {write_file("small.xer", xer_tasks({{"1", "a"}})), "cancelled 0 - -", 1},
  };
  for (const auto& c : cases) {
    auto id = start_job(state, JobKind::XerImport, [&](JobContext& ctx, Connection* job_db) {
      // Cancelled before the import begins, in both cases. What differs is the size: the long file
      // is still being read when the cancel is noticed, the single row is read through without
      // that.
      cancel_job(state, ctx.job_id());
      return run_xer_import(ctx, job_db, *session, project, c.path);
    });
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(wait_job(id.value()).back(), c.final_report) << c.path;
    EXPECT_EQ(count("SELECT count(*) FROM schedules"), c.schedules) << c.path;
  }
}

// Each user fails on one point alone: the estimator is a member with the full edition, the viewer
// has a fitting role and membership, the outsider lacks nothing but membership.
TEST_F(XerImport, RefusalsStartNoJob) {
  const struct {
    const char* username;
    std::vector<std::string> roles;
    const char* edition;
    bool member;
    const char* message;
  } cases[] = {
      {"estimator", {"estimator"}, "full", true, "You do not have permission to do this."},
      {"viewer", {"commercial"}, "viewer", true, "This edition is read-only."},
      {"outsider", {"commercial"}, "full", false, "You are not a member of this project."},
  };
  for (const auto& c : cases) {
    const int32_t id = create_user(c.username, c.roles, c.edition);
    if (c.member) add_member(project, id);
    sign_in(c.username);
    const size_t events_before = event_count();
    // The path does not exist, yet the answer is about access: the refusal comes before the file
    // is opened.
    auto r = call("start_xer_import", {{"projectId", project}, {"path", "/nowhere.xer"}});
    EXPECT_EQ(message_of(r), c.message) << c.username;
    // Nothing is sent to the listeners either, so a refused call leaves no sign of a job that
    // began.
    EXPECT_EQ(event_count(), events_before) << c.username;
  }
  EXPECT_EQ(count("SELECT count(*) FROM jobs"), 0);
}

}  // namespace
}  // namespace corvane
