// Saving a project's contract and payment terms through update_terms: what
// is stored and read back, every refusal with its message, the order in which
// refusals and the version lock are judged, and the audit snapshot.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// A test starts from valid_terms, overlays the members it is about, sends the whole set through
// update_terms and then compares the reply, the database row and what get_terms answers. The
// tables run against one project, so a case begins with whatever the previous case saved. That is
// harmless because a save carries the full set of terms, not just the changes.
class TermsUpdateTest : public ValuationFixture {
 protected:
  // A complete set that the command accepts as it stands, so a refusal can be put down to the
  // member a test changed. Percentages travel as text and day counts as numbers. The dates are
  // null, and cutoffDay may be null because the rule is month-end.
  static JsonIn valid_terms() {
    return {{"contractType", "remeasured"},
            {"form", ""},
            {"methodOfMeasurement", ""},
            {"start", nullptr},
            {"completion", nullptr},
            {"signed", nullptr},
            {"dlpDays", 365},
            {"retentionPct", "10"},
            {"retentionLimitPct", "10"},
            {"advancePct", "15"},
            {"recoveryPct", "15"},
            {"vatPct", "0"},
            {"mosPct", "60"},
            {"ipaDays", 7},
            {"ipcDays", 28},
            {"payDays", 121},
            {"cutoffRule", "month-end"},
            {"cutoffDay", nullptr},
            {"cutoffExceptions", JsonIn::array()}};
  }
  // Without v the version is read at the moment of the call, so the lock passes. Tests of the
  // lock, and tests that compare versions before and after, pass v themselves.
  Envelope save(const JsonIn& terms, std::optional<int32_t> v = std::nullopt) {
    return call("update_terms", {{"projectId", project}, {"version", v.value_or(version())}, {"terms", terms}});
  }
  // Uses EXPECT because a fatal ASSERT can stand only in a function returning void. After a failed
  // read the value is still returned, and the caller's comparisons run on it.
  Json read_back() {
    auto e = call("get_terms", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  // The text is pasted into the SELECT, so it can be any expression over the two joined tables,
  // such as json_array_length(cutoff_exceptions) or a chain of columns joined with ||. NULL comes
  // back as the word null, which is what the blank start case expects.
  std::string settings(const std::string& column) {
    return scalar("SELECT IFNULL(" + column +
                  ", 'null') FROM project_settings JOIN contracts USING (project_id) "
                  "WHERE project_id = " +
                  std::to_string(project));
  }
};

TEST_F(TermsUpdateTest, SavedValuesAreStoredAndReadBack) {
  struct Case {
    const char* name;
    JsonIn changes;
    std::string column;
    std::string stored;
    JsonIn read;  // the changed members as get_terms gives them
  };
  // Percentages are stored as whole numbers, scaled by 10,000: "10.50" becomes 105000 and reads
  // back as "10.5". "99.99995" has a fifth decimal, which rounds it up to 100, stored as 1000000.
  // Under month-end the day has no effect on the rule but is kept, so 15 must come back.
  const std::vector<Case> cases = {
      {"month-end keeps a day as received", {{"cutoffDay", 15}}, "cutoff_day", "15", {{"cutoffDay", 15}}},
      {"day 31", {{"cutoffRule", "day-n"}, {"cutoffDay", 31}}, "cutoff_day", "31", {{"cutoffDay", 31}}},
      {"exceptions with spaces are accepted",
       {{"cutoffExceptions", JsonIn::array({JsonIn::array({" 2025-03-31", "2025-04-02 "})})}},
       "json_array_length(cutoff_exceptions)",
       "1",
       {}},
      {"no exceptions",
       {{"cutoffExceptions", JsonIn::array()}},
       "cutoff_exceptions",
       "[]",
       {{"cutoffExceptions", JsonIn::array()}}},
      {"a blank start is no start", {{"start", "   "}}, "start", "null", {{"start", nullptr}}},
      {"a date is stored trimmed", {{"start", " 2025-01-15 "}}, "start", "2025-01-15", {{"start", "2025-01-15"}}},
      {"equal start and completion",
       {{"start", "2025-01-15"}, {"completion", "2025-01-15"}},
       "completion",
       "2025-01-15",
       {{"completion", "2025-01-15"}}},
      {"the longest liability period", {{"dlpDays", 3650}}, "dlp_days", "3650", {{"dlpDays", 3650}}},
      {"an empty percentage is zero", {{"retentionPct", ""}}, "retention_pct_s", "0", {{"retentionPct", "0"}}},
      {"a percentage rounded up to 100",
       {{"retentionPct", "99.99995"}},
       "retention_pct_s",
       "1000000",
       {{"retentionPct", "100"}}},
      {"trailing zeros go", {{"vatPct", "10.50"}}, "vat_pct_s", "105000", {{"vatPct", "10.5"}}},
      {"form and measurement are trimmed",
       {{"form", "  Form A "}, {"methodOfMeasurement", " SMM "}},
       "form",
       "Form A",
       {{"form", "Form A"}, {"methodOfMeasurement", "SMM"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JsonIn terms = valid_terms();
    // Replaces the named top-level members and leaves the others at their valid values.
    terms.update(c.changes);
    // Read anew in each round, because the previous case's save has already raised it by one.
    const int32_t v = version();
    auto e = save(terms, v);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(e.value, v + 1);
    EXPECT_EQ(version(), v + 1);
    EXPECT_EQ(settings(c.column), c.stored);
    const Json got = read_back();
    // A case whose read is empty compares nothing here. The exceptions with spaces are such a
    // case: their stored length of 1 is the whole check.
    for (auto it = c.read.begin(); it != c.read.end(); ++it) EXPECT_EQ(got[it.key()], Json(it.value())) << it.key();
  }
}

TEST_F(TermsUpdateTest, RefusalsNameTheFirstFaultAndWriteNothing) {
  struct Case {
    const char* name;
    JsonIn changes;
    std::string kind;
    // Empty where the wording is not compared, as for the refusal that comes from the database.
    std::string message;
  };
  const std::string rule = "Cut-off rule must be month-end or a day of the month.";
  const std::string day = "Choose the cut-off day (1–31).";
  // The range is judged before rounding: "100.00001" would round to 100 at four decimals, yet it
  // is refused. "1,000" is read as 1000 and so fails the range, not the number check. Under
  // month-end the command lets day 40 through, and the table refuses it, which is why that kind is
  // database. An unknown contract type gets a proper message and the kind invalid.
  const std::vector<Case> cases = {
      {"capital M", {{"cutoffRule", "Month-end"}}, "invalid", rule},
      {"leading space", {{"cutoffRule", " month-end"}}, "invalid", rule},
      {"day-n without a day", {{"cutoffRule", "day-n"}}, "invalid", day},
      {"day 0", {{"cutoffRule", "day-n"}, {"cutoffDay", 0}}, "invalid", day},
      {"day 32", {{"cutoffRule", "day-n"}, {"cutoffDay", 32}}, "invalid", day},
      {"February 30th",
       {{"cutoffExceptions", JsonIn::array({JsonIn::array({"2025-02-28", "2025-02-30"})})}},
       "invalid",
       "Exception date must be a date (YYYY-MM-DD)."},
      {"start", {{"start", "15/01/2025"}}, "invalid", "Start must be a date (YYYY-MM-DD)."},
      {"signed", {{"signed", "2025-13-01"}}, "invalid", "Signed must be a date (YYYY-MM-DD)."},
      {"completion before start",
       {{"start", "2025-01-15"}, {"completion", "2025-01-14"}},
       "invalid",
       "Completion must be on or after the start date."},
      {"liability period too long",
       {{"dlpDays", 3651}},
       "invalid",
       "Defects liability period must be between 0 and 3650 days."},
      {"negative liability period",
       {{"dlpDays", -1}},
       "invalid",
       "Defects liability period must be between 0 and 3650 days."},
      {"separators read as thousands",
       {{"retentionPct", "1,000"}},
       "invalid",
       "Retention must be between 0 and 100 %."},
      {"not a number", {{"retentionPct", "abc"}}, "invalid", "Retention must be a number."},
      {"just above 100", {{"mosPct", "100.00001"}}, "invalid", "Materials on site must be between 0 and 100 %."},
      {"IPA days", {{"ipaDays", 4000}}, "invalid", "IPA due must be between 0 and 3650 days."},
      {"a contract type the table refuses", {{"contractType", "other"}}, "invalid", "Unknown contract type."},
      {"a month-end day the table refuses", {{"cutoffDay", 40}}, "database", ""},
  };
  // One string over several columns, so a partly written save would show in any of them. start
  // needs its own IFNULL, because a NULL operand makes the whole || chain NULL. Taken once before
  // the loop: no case may write, so it must hold for all of them.
  const std::string stored_before = settings("retention_pct_s || cutoff_rule || IFNULL(start, '') || type");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JsonIn terms = valid_terms();
    terms.update(c.changes);
    const int32_t v = version();
    auto e = save(terms, v);
    EXPECT_EQ(kind_of(e), c.kind);
    if (!c.message.empty()) {
      EXPECT_EQ(message_of(e), c.message);
    }
    EXPECT_EQ(version(), v);
    EXPECT_EQ(settings("retention_pct_s || cutoff_rule || IFNULL(start, '') || type"), stored_before);
  }
  // Counted after the loop, so it covers all the refused saves at once.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_events WHERE action = 'update_terms'"), "0");
}

// The checks fall into two groups around the lock. A wrong cut-off rule is reported even with a
// stale version, so it is judged first. An IPA period of 5000 days is also out of range, but with
// a stale version the conflict is answered instead, so day counts are judged after the lock.
TEST_F(TermsUpdateTest, VersionLockIsJudgedAfterTheChecksBeforeTheWrite) {
  const int32_t v = version();
  JsonIn bad_rule = valid_terms();
  bad_rule["cutoffRule"] = "monthly";
  EXPECT_EQ(message_of(save(bad_rule, v - 1)), "Cut-off rule must be month-end or a day of the month.");

  JsonIn bad_days = valid_terms();
  bad_days["ipaDays"] = 5000;
  auto e = save(bad_days, v - 1);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(message_of(e), "Someone saved a newer copy of this project.");
  EXPECT_EQ(version(), v);
}

// The snapshot and the stored terms differ by design of the command: the audit keeps " Form A "
// and "5.50" letter for letter, while get_terms answers the normalised "5.5".
TEST_F(TermsUpdateTest, AuditKeepsTheTermsAsReceived) {
  JsonIn terms = valid_terms();
  terms["form"] = " Form A ";
  terms["retentionPct"] = "5.50";
  ASSERT_TRUE(is_ok(save(terms)));
  const Json before = Json::parse(scalar("SELECT before FROM audit_events WHERE action = 'update_terms'"));
  const Json after = Json::parse(scalar("SELECT after FROM audit_events WHERE action = 'update_terms'"));
  // The unchanged valid_terms was not saved in this test, so this 10 is the retention the project
  // had from the fixture.
  EXPECT_EQ(before["retentionPct"], "10");
  EXPECT_EQ(after["form"], " Form A ");
  EXPECT_EQ(after["retentionPct"], "5.50");
  EXPECT_EQ(scalar("SELECT entity || '|' || entity_id FROM audit_events WHERE action = 'update_terms'"),
            "contract|" + std::to_string(project));
  EXPECT_EQ(read_back()["retentionPct"], "5.5");
}

// A missing member is not taken as null or zero. The call ends in an envelope kind of its own,
// Rejected, so the test looks at that kind and not at a message.
TEST_F(TermsUpdateTest, TermsOfTheWrongShapeAreRejected) {
  JsonIn terms = valid_terms();
  terms.erase("payDays");
  EXPECT_EQ(call("update_terms", {{"projectId", project}, {"version", version()}, {"terms", terms}}).kind,
            Envelope::Kind::Rejected);
}

}  // namespace
}  // namespace corvane::testing
