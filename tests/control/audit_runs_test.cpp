// Stored audit runs read back through the dispatcher: the order of the
// findings, the totals by area, the latest run and its access rules, the
// narrative, and what running an audit stores (the run, its findings and one
// audit event, all or nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/audit_fixture.h"

namespace corvane::testing {
namespace {

// Most tests here write runs and findings straight into the tables, so what is read back does not
// depend on which checks the audit makes.
class AuditRunsTest : public AuditFixture {
 protected:
  // Leaves the narrative to the column's default, which reads back as an empty text. The creation
  // time can be chosen so that it disagrees with the order of the ids.
  int32_t add_run(const std::string& created_at = "2026-04-01T00:00:00+00:00", std::optional<int32_t> in = {}) {
    return insert("INSERT INTO audit_runs (project_id, cutoff, created_at) VALUES (?1, '2026-03-31', ?2)",
                  in.value_or(project), created_at);
  }
  // Defaults for a finding, so that a test names only what matters to it. Designated initializers
  // must follow the order of these fields, so moving one breaks the calls below.
  struct Stored {
    std::string audit = "revenue";
    std::string severity = "high";
    int64_t cents = 0;
    bool info_only = false;
    std::string text = "x";
    std::optional<int32_t> item{};
  };
  void add_stored(int32_t run, const Stored& f) {
    insert(
        "INSERT INTO audit_findings (run_id, audit, severity, item_id, amount_at_risk_c, info_only, text, fix) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'fix')",
        run, f.audit, f.severity, f.item, f.cents, f.info_only, f.text);
  }
  Envelope latest(std::optional<int32_t> in = {}) {
    return call("latest_commercial_audit", {{"projectId", in.value_or(project)}});
  }
  // Uses EXPECT because a fatal ASSERT is allowed only in a function returning void. After a
  // refusal it therefore still returns a value, and the caller's own checks fail as well.
  Json latest_ok() {
    auto r = latest();
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  Envelope save(int32_t run, const std::string& text) {
    return call("save_audit_narrative", {{"runId", run}, {"text", text}});
  }
};

// The answer is null until a run exists, which tells "never audited" from "audited with nothing
// found". A run without findings still lists all five areas, in a fixed order and with zero counts
// and amounts.
TEST_F(AuditRunsTest, ARunWithoutFindingsHasEveryAreaAtZero) {
  sign_in_admin();
  EXPECT_TRUE(latest_ok().is_null());
  add_run();
  const Json run = latest_ok();
  EXPECT_EQ(run["findings"].dump(), "[]");
  EXPECT_EQ(run["totalAtRisk"], "0.00");
  EXPECT_EQ(run["narrative"], "");
  EXPECT_EQ(run["byAudit"].dump(),
            R"([["Revenue leakage",0,"0.00"],["Final account",0,"0.00"],["Subcontractor verification",0,"0.00"],)"
            R"(["PS / PC reconciliation",0,"0.00"],["Dayworks",0,"0.00"]])");
}

// Severity goes high, medium, low, info, and within one severity the larger amount comes first:
// 0.05 stands before -12.50. The two findings of 100.00 tie and keep the order in which they were
// stored. The rows are added out of order so that plain insertion order would fail.
TEST_F(AuditRunsTest, FindingsComeBySeverityThenAmountAndTotalsFollowInformationOnly) {
  sign_in_admin();
  // An item with an empty reference must come back as "", not as null, which is kept for findings
  // on no item.
  const int32_t item = add_item({.bill = bill, .ref = ""});
  const int32_t gone = add_item({.bill = bill, .ref = "B.2"});
  // The item is only marked as deleted; its finding must still show the reference B.2.
  exec("UPDATE boq_items SET deleted_at = '2026-04-02' WHERE id = " + std::to_string(gone));
  const int32_t run = add_run();
  add_stored(run, {.severity = "info", .cents = 700, .text = "info counted"});
  add_stored(run, {.severity = "medium", .cents = 900000, .text = "medium 9000"});
  add_stored(run, {.severity = "high", .cents = 10000, .text = "high 100 first", .item = item});
  add_stored(run, {.severity = "low", .cents = -1250, .text = "low negative"});
  add_stored(run, {.audit = "ps", .severity = "high", .cents = 250000, .text = "high 2500"});
  add_stored(run, {.severity = "high", .cents = 10000, .text = "high 100 second", .item = gone});
  add_stored(run, {.audit = "dayworks", .severity = "low", .cents = 5, .info_only = true, .text = "info only"});

  const Json got = latest_ok();
  struct Row {
    const char* text;
    const char* amount;
    Json item_id;
    Json item_ref;
  };
  const std::vector<Row> want = {
      {"high 2500", "2500.00", nullptr, nullptr}, {"high 100 first", "100.00", item, ""},
      {"high 100 second", "100.00", gone, "B.2"}, {"medium 9000", "9000.00", nullptr, nullptr},
      {"info only", "0.05", nullptr, nullptr},    {"low negative", "-12.50", nullptr, nullptr},
      {"info counted", "7.00", nullptr, nullptr},
  };
  // Fatal, because the loop below indexes the findings by the length of the expected list.
  ASSERT_EQ(got["findings"].size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Json& f = got["findings"][i];
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(f["text"], want[i].text);
    EXPECT_EQ(f["amountAtRisk"], want[i].amount);
    // Both keys must be present even when null. Reading a missing key from a const Json is
    // undefined, so this has to stop the test before the next two lines.
    ASSERT_TRUE(f.contains("itemId") && f.contains("itemRef"));
    EXPECT_EQ(f["itemId"], want[i].item_id);
    EXPECT_EQ(f["itemRef"], want[i].item_ref);
  }
  // The information-only finding is counted but adds nothing; an info
  // severity that is not information only adds its amount.
  EXPECT_EQ(got["totalAtRisk"], "11694.50");
  // Revenue adds 7.00 + 9000.00 + 100.00 - 12.50 + 100.00 = 9194.50, the negative amount included.
  // With the 2500.00 of the PS area that makes the total of 11694.50, while Dayworks counts one
  // finding at 0.00.
  EXPECT_EQ(got["byAudit"].dump(),
            R"([["Revenue leakage",5,"9194.50"],["Final account",0,"0.00"],["Subcontractor verification",0,"0.00"],)"
            R"(["PS / PC reconciliation",1,"2500.00"],["Dayworks",1,"0.00"]])");
}

TEST_F(AuditRunsTest, TheLatestRunIsTheHighestIdAndIsReadOnlyByMembers) {
  add_run("2026-05-01T00:00:00+00:00");
  // Stored second but dated four months earlier, so choosing by creation time would return the
  // other run.
  const int32_t later = add_run("2026-01-01T00:00:00+00:00");
  sign_in_admin();
  EXPECT_EQ(latest_ok()["id"], later);
  const int32_t other = create_project("OTHER");
  EXPECT_TRUE(is_ok(latest(other)));
  EXPECT_TRUE(latest(other).value.is_null());
  EXPECT_TRUE(latest(999).value.is_null());  // an administrator counts as a member of any id

  create_user("outsider", {"commercial"});
  sign_in("outsider");
  // The role lets the user through the permission check, so membership is what refuses. A project
  // id without a run, or one unknown altogether, gets the same answer as the real project.
  for (int32_t id : {project, other, 999}) {
    EXPECT_EQ(message_of(latest(id)), "You are not a member of this project.") << id;
  }
  // A user whose role cannot read the audit is told so in place of the membership message.
  sign_in_reading("nobody", {"boq"});
  EXPECT_EQ(message_of(latest()), "You do not have permission to do this.");
}

// Leading spaces and the final newline are kept, and an empty text replaces the earlier one.
// Saving changes neither the version nor the number of audit events.
TEST_F(AuditRunsTest, TheNarrativeIsStoredAsGivenWithoutVersionOrEvent) {
  const int32_t run = add_run();
  sign_in_admin();
  // Both baselines are read after the run is added and the user signed in, so only the saves lie
  // between them and the checks at the end.
  const int32_t v = version();
  const int64_t events = count("SELECT COUNT(*) FROM audit_events");
  for (const std::string text : {"  Margins hold; recover SC-001.\n", ""}) {
    // The second save runs only when the assertion fails, since a message streamed into it is not
    // evaluated otherwise.
    ASSERT_TRUE(is_ok(save(run, text))) << message_of(save(run, text));
    EXPECT_EQ(scalar("SELECT narrative FROM audit_runs WHERE id = ?1", run), text);
    EXPECT_EQ(latest_ok()["narrative"], text);
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), events);
}

// The first case may only read and names an unknown run, yet is told that the run is missing: the
// run is looked up before the permission is checked. The other cases each lack one thing: write
// access, the full edition or membership.
TEST_F(AuditRunsTest, NarrativeRefusalsLeaveItAsItWas) {
  const int32_t run = add_run();
  exec("UPDATE audit_runs SET narrative = 'kept'");
  struct Case {
    const char* user;
    // Holds the roles given to the user, such as "reader", not module names.
    std::vector<std::string> modules;
    const char* edition;
    bool member;
    int32_t run;
    const char* message;
  };
  add_role("auditor", {"commercial_audit"}, "write");
  add_role("reader", {"commercial_audit"}, "read");
  const std::vector<Case> cases = {
      {"nobody", {"reader"}, "full", true, 999, "Audit run not found."},
      {"reader", {"reader"}, "full", true, run, "You do not have permission to do this."},
      {"viewer", {"auditor"}, "viewer", true, run, "This edition is read-only."},
      {"outsider", {"auditor"}, "full", false, run, "You are not a member of this project."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const int32_t id = create_user(c.user, c.modules, c.edition);
    if (c.member) add_member(project, id);
    sign_in(c.user);
    EXPECT_EQ(message_of(save(c.run, "changed")), c.message);
  }
  EXPECT_EQ(scalar("SELECT narrative FROM audit_runs WHERE id = ?1", run), "kept");
}

// With no project data the audit still stores one finding, the final-account position, marked as
// information only. The event records just the number of findings.
TEST_F(AuditRunsTest, ARunStoresItsFindingsAndOneEventWithoutTouchingTheVersion) {
  sign_in_admin();
  const int32_t v = version();
  const Json got = run_ok();
  const int32_t id = got["id"];
  EXPECT_EQ(got["cutoff"], "2026-03-31");
  EXPECT_EQ(got["narrative"], "");
  // The final-account position is recorded on every run.
  ASSERT_EQ(got["findings"].size(), 1u);
  EXPECT_EQ(got["findings"][0]["text"],
            "Final account statement 0.00 against certified to date 0.00: 0.00 remains to be certified.");
  EXPECT_EQ(got["findings"][0]["infoOnly"], true);
  EXPECT_EQ(version(), v);
  EXPECT_EQ(scalar("SELECT created_by FROM audit_runs WHERE id = ?1", id), std::to_string(admin_id));
  // Count, run id and stored text are joined into one value, so a second event or a wrong id shows
  // in the same comparison. Without any event the id is null and the joined value is null too.
  EXPECT_EQ(scalar("SELECT COUNT(*) || '|' || entity_id || '|' || after FROM audit_events WHERE entity = "
                   "'audit_run' AND action = 'run' AND project_id = ?1",
                   project),
            std::to_string(1) + "|" + std::to_string(id) + "|{\"findings\":1}");
}

// The store is made to fail with "audit refused", and that message reaches the caller. Both tables
// must then be empty, so a run or finding written before the failure has to be rolled back with
// it.
TEST_F(AuditRunsTest, AFailedStoreLeavesNoPartOfTheRun) {
  sign_in_admin();
  refuse_audit_rows();
  EXPECT_EQ(message_of(run()), "audit refused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_runs"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_findings"), 0);
}

// Empty, blank and absent cut-offs all become the day set here. A bad date ends the call before a
// run is stored, and a user without access gets the permission message even when the date is bad
// too.
TEST_F(AuditRunsTest, TheCutoffIsReadAfterAccessAndBlankMeansToday) {
  set_today(2026, 2, 14);
  sign_in_admin();
  for (const char* blank : {"", "   "}) EXPECT_EQ(run_ok(std::string(blank))["cutoff"], "2026-02-14");
  EXPECT_EQ(run_ok(std::nullopt)["cutoff"], "2026-02-14");
  const int64_t runs = count("SELECT COUNT(*) FROM audit_runs");
  // The first has the right form but names a day that does not exist; the second is a real day in
  // the wrong form.
  for (const char* bad : {"2025-02-30", "30/06/2025"})
    EXPECT_EQ(message_of(run(std::string(bad))), "The cut-off must be a date (YYYY-MM-DD).") << bad;
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_runs"), runs);
  sign_in_reading("nobody", {"boq"});
  EXPECT_EQ(message_of(run(std::string("30/06/2025"))), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
