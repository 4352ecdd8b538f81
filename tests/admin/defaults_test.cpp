// The workspace project defaults: the built-in record, the checks of a save,
// the strict reading of the stored text, and how a new project takes them.
#include <gtest/gtest.h>

#include <functional>

#include "repo/admin/project_defaults.h"
#include "support/project_fixture.h"

namespace corvane::testing {
namespace {

// Compared byte for byte with dumped answers, so the order of its 16 members and the lack of
// blanks matter. ReadingIsStrict also cuts pieces out of it by text search.
constexpr const char* kBuiltIn =
    R"({"contractType":"remeasured","form":"","methodOfMeasurement":"","dlpDays":365,"retentionPct":"10",)"
    R"("retentionLimitPct":"10","advancePct":"15","recoveryPct":"15","vatPct":"0","mosPct":"60","ipaDays":7,)"
    R"("ipcDays":28,"payDays":121,"cutoffRule":"month-end","cutoffDay":null,)"
    R"("precedence":["contract","boq","certificates","cutoff","baseline","updates"]})";

// Saves and reads go through the commands, while stored() and rows() look at the table itself, so
// a test can tell what was answered from what was kept.
class DefaultsTest : public ProjectFixture {
 protected:
  JsonIn builtin() { return JsonIn::parse(kBuiltIn); }
  Envelope save(const JsonIn& d) { return call("save_project_defaults", {{"defaults", d}}); }
  std::string stored() { return scalar("SELECT value FROM workspace_settings WHERE key = 'projectDefaults'"); }
  int64_t rows() { return count("SELECT COUNT(*) FROM workspace_settings"); }
};

TEST_F(DefaultsTest, ANewWorkspaceAnswersTheBuiltInRecord) {
  auto r = call("get_project_defaults");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value.dump(), kBuiltIn);
  // Reading the defaults must not write them: the built-in record is answered without a row.
  EXPECT_EQ(rows(), 0);
}

TEST_F(DefaultsTest, ASaveIsStoredInDeclarationOrderAndReadBack) {
  JsonIn d = builtin();
  d["form"] = "Form \u00e9";
  d["cutoffRule"] = "day-n";
  d["cutoffDay"] = 25;
  d["precedence"] = {"updates", "baseline", "cutoff", "certificates", "boq", "contract"};
  // A member the record does not know does not make the save fail.
  d["extra"] = {{"x", 1}};
  ASSERT_TRUE(is_ok(save(d)));
  d.erase("extra");
  d["retentionPct"] = " 1,5 ";  // a decimal comma is not read as 15
  EXPECT_EQ(message_of(save(d)), "Retention must be a number.");
  // Blanks around a decimal are accepted by the check, and the text is kept as typed, blanks
  // included, as the reading below shows.
  d["retentionPct"] = " 12.50 ";
  ASSERT_TRUE(is_ok(save(d)));
  // Two saves have succeeded by now, yet there is one row: a later save replaces the earlier one.
  EXPECT_EQ(rows(), 1);
  auto r = call("get_project_defaults");
  EXPECT_EQ(r.value.dump(), stored());
  // rfind from position 0 matches only at the start, so this pins the first members and their
  // order, and that é is stored as itself and not as an escape.
  EXPECT_EQ(stored().rfind(R"({"contractType":"remeasured","form":"Form é","methodOfMeasurement":"")", 0), 0u);
  EXPECT_EQ(r.value["retentionPct"], " 12.50 ");
  EXPECT_EQ(r.value["cutoffDay"], 25);
  EXPECT_EQ(r.value.size(), 16u);
  // The audit text has its keys in alphabetical order (advancePct, contractType, cutoffDay),
  // unlike the stored text, which keeps the declaration order.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'workspace_settings' ORDER BY id DESC LIMIT 1")
                .rfind(R"({"advancePct":"15","contractType":"remeasured","cutoffDay":25,)", 0),
            0u);

  // With month-end a missing cut-off day is the same as null; the day-n rule without a day is
  // refused in the next test.
  JsonIn without_day = builtin();
  without_day.erase("cutoffDay");
  ASSERT_TRUE(is_ok(save(without_day)));
  EXPECT_TRUE(call("get_project_defaults").value["cutoffDay"].is_null());
}

// Each case changes a fresh built-in record and expects the first refusal in the order of the
// checks, or "ok". Two cases break two members at once to fix that order: contract type before
// retention, and retention before VAT.
TEST_F(DefaultsTest, TheChecksRunInOrderAndStoreNothingOnFailure) {
  struct Case {
    const char* label;
    std::function<void(JsonIn&)> change;
    std::string expected;
  } cases[] = {
      {"0 and 100 pass",
       [](JsonIn& d) {
         d["retentionPct"] = "0";
         d["mosPct"] = "100";
       },
       "ok"},
      {"above 100", [](JsonIn& d) { d["retentionPct"] = "100.01"; }, "Retention must be between 0 and 100 %."},
      {"a contract type of no list",
       [](JsonIn& d) {
         d["contractType"] = "banana";
         d["retentionPct"] = "x";
       },
       "Unknown contract type."},
      {"negative", [](JsonIn& d) { d["retentionLimitPct"] = "-1"; }, "Retention limit must be between 0 and 100 %."},
      {"percent sign", [](JsonIn& d) { d["recoveryPct"] = "5%"; }, "Recovery must be a number."},
      {"first bad percentage wins",
       [](JsonIn& d) {
         d["retentionPct"] = "x";
         d["vatPct"] = "x";
       },
       "Retention must be a number."},
      {"days at the ends",
       [](JsonIn& d) {
         // Both ends of the range of days are included, 0 as well as 3650; the two cases after
         // this one step just outside it.
         d["dlpDays"] = 3650;
         d["payDays"] = 0;
       },
       "ok"},
      {"days above", [](JsonIn& d) { d["dlpDays"] = 3651; }, "Defects period must be between 0 and 3650 days."},
      {"days below", [](JsonIn& d) { d["ipcDays"] = -1; }, "IPC days must be between 0 and 3650 days."},
      {"day-n without a day", [](JsonIn& d) { d["cutoffRule"] = "day-n"; },
       "Choose month-end or a cut-off day (1–31)."},
      {"day-n with 32",
       [](JsonIn& d) {
         // The day is bounded at 31 under day-n. Under month-end it may be absent, but one that is
         // given is held to the same range: 15 passes, 0 and 40 do not.
         d["cutoffRule"] = "day-n";
         d["cutoffDay"] = 32;
       },
       "Choose month-end or a cut-off day (1–31)."},
      {"day-n with 31",
       [](JsonIn& d) {
         d["cutoffRule"] = "day-n";
         d["cutoffDay"] = 31;
       },
       "ok"},
      {"month-end with 15", [](JsonIn& d) { d["cutoffDay"] = 15; }, "ok"},
      {"month-end with 0", [](JsonIn& d) { d["cutoffDay"] = 0; }, "Choose month-end or a cut-off day (1–31)."},
      {"month-end with 40", [](JsonIn& d) { d["cutoffDay"] = 40; }, "Choose month-end or a cut-off day (1–31)."},
      {"capital M", [](JsonIn& d) { d["cutoffRule"] = "Month-end"; }, "Choose month-end or a cut-off day (1–31)."},
      {"five sources",
       [](JsonIn& d) {
         // Six sources are needed. This list is one short; the next has six entries but names boq
         // twice and leaves out updates, so a count alone would not catch it.
         d["precedence"] = {"contract", "boq", "certificates", "cutoff", "baseline"};
       },
       "The precedence order must list every source once."},
      {"a source twice",
       [](JsonIn& d) { d["precedence"] = {"contract", "boq", "certificates", "cutoff", "baseline", "boq"}; },
       "The precedence order must list every source once."},
      {"a source in capitals",
       [](JsonIn& d) { d["precedence"] = {"CONTRACT", "boq", "certificates", "cutoff", "baseline", "updates"}; },
       "The precedence order must list every source once."},
  };
  for (const auto& c : cases) {
    JsonIn d = builtin();
    // The label travels in the form member, so a refused save that was stored all the same would
    // show its own label in the row. The row itself may exist, left by an earlier case that
    // passed.
    d["form"] = c.label;
    c.change(d);
    EXPECT_EQ(message_of(save(d)), c.expected) << c.label;
    if (c.expected != "ok") {
      EXPECT_EQ(stored().find(c.label), std::string::npos) << c.label;
    }
  }
  JsonIn number = builtin();
  // Percentages are texts in the record. A JSON number is turned away as a rejected call, not with
  // a message about its value.
  number["retentionPct"] = 10;
  EXPECT_EQ(save(number).kind, Envelope::Kind::Rejected);
}

TEST_F(DefaultsTest, OnlyAnAdministratorSaves) {
  create_user("est", {"estimator"});
  sign_in("est");
  EXPECT_EQ(message_of(call("get_project_defaults")), "ok");
  // The bad VAT rate shows the order: the right to save is checked before the values, so the
  // answer is about the administrator and not the number.
  JsonIn bad = builtin();
  bad["vatPct"] = "x";
  EXPECT_EQ(message_of(save(bad)), "Only an administrator can change the admin preferences.");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'workspace_settings'"), 0);
}

// The setting and its audit event stand or fall together: when the event cannot be written, the
// row must not remain.
TEST_F(DefaultsTest, ASaveWhoseAuditFailsIsNotKept) {
  refuse_audit_rows();
  EXPECT_EQ(message_of(save(builtin())), "audit refused");
  EXPECT_EQ(rows(), 0);
}

TEST_F(DefaultsTest, AnUnreadableStoredTextGivesTheBuiltInRecord) {
  // Written straight into the table, since dlpDays as a text is a record that cannot be read.
  exec(R"(INSERT INTO workspace_settings (key, value) VALUES ('projectDefaults', '{"dlpDays":"365"}'))");
  auto r = call("get_project_defaults");
  ASSERT_TRUE(is_ok(r));
  EXPECT_EQ(r.value.dump(), kBuiltIn);
  // Falling back to the built-in record leaves the bad text in place; reading does not mend it.
  EXPECT_EQ(stored(), R"({"dlpDays":"365"})");
  // Creating a project still works, and it stays at version 1, whereas the saved defaults in
  // ANewProjectTakesTheDefaultsButKeepsItsContractType bring it to 2.
  EXPECT_EQ(create(project_input("P"))["version"], 1);
}

TEST(ProjectDefaultsText, ReadingIsStrict) {
  const std::string base = kBuiltIn;
  // Replaces the first occurrence of `from`, which must be present in the base text: a failed find
  // would make replace throw.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = base;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // The same members from last to first, built by hand from an ordered parse, to show that key
  // order does not matter when reading.
  std::string reversed = "{";
  {
    auto obj = nlohmann::ordered_json::parse(base);
    std::vector<std::string> parts;
    for (auto it = obj.begin(); it != obj.end(); ++it) parts.push_back("\"" + it.key() + "\":" + it.value().dump());
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) reversed += (it == parts.rbegin() ? "" : ",") + *it;
    reversed += "}";
  }
  // The record as a bare list of its 16 values in declaration order, which the reader takes as
  // well as the object form. Nothing names the values, so the count must be exact: the two
  // variants have 15 (the null dropped) and 17 (a 1 added).
  const std::string array =
      R"([ "remeasured", "", "", 365, "10", "10", "15", "15", "0", "60", 7, 28, 121, "month-end", null,)"
      R"( ["contract","boq","certificates","cutoff","baseline","updates"] ])";
  std::string array15 = array, array17 = array;
  array15.replace(array15.find("null, ["), 7, "[");
  array17.replace(array17.find("] ]"), 3, "], 1 ]");
  // Strict about form more than about values. A known key given twice or in other capitals fails,
  // while an unknown key may even repeat. Days must be written as whole numbers that fit 32 bits,
  // so 365.0, 3.65e2 and 2147483648 fail but -5 is read. An empty precedence list or an unknown
  // source in it is read, but an unknown contract type is not. Only cutoffDay is shown to be
  // optional.
  struct Case {
    std::string text;
    bool readable;
  } cases[] = {
      {base, true},
      {"{}", false},
      {with(R"(,"cutoffDay":null)", ""), true},
      {reversed, true},
      {with(R"("form":"")", R"("thresholds":{"a":[1,{"b":2}]},"form":"","thresholds":1)"), true},
      {with(R"("form":"")", R"("form":"","form":"")"), false},
      {with(R"("contractType")", R"("ContractType")"), false},
      {with(R"("remeasured")", R"("banana")"), false},
      {with(R"("retentionPct":"10")", R"("retentionPct":10)"), false},
      {with(R"("dlpDays":365)", R"("dlpDays":"365")"), false},
      {with(R"("dlpDays":365)", R"("dlpDays":365.0)"), false},
      {with(R"("dlpDays":365)", R"("dlpDays":3.65e2)"), false},
      {with(R"("dlpDays":365)", R"("dlpDays":2147483648)"), false},
      {with(R"("dlpDays":365)", R"("dlpDays":-5)"), true},
      {with(R"("dlpDays":365)", R"("dlpDays":null)"), false},
      {array, true},
      {array15, false},
      {array17, false},
      {"[\"remeasured\"]", false},
      {base + " \n", true},
      {base + "x", false},
      {with(R"(["contract","boq","certificates","cutoff","baseline","updates"])", "[]"), true},
      {with(R"("updates")", R"("updates","moon")"), true},
      {with(R"("updates")", R"(1)"), false},
      {"null", false},
      {"10", false},
      {"\"text\"", false},
      {"not json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_project_defaults_text(c.text).has_value(), c.readable) << c.text;

  auto record = read_project_defaults_text(base);
  ASSERT_TRUE(record);
  // Readable is not enough: the reversed object and the bare list must give the very same record,
  // and writing that record must give back the base text.
  EXPECT_EQ(read_project_defaults_text(reversed), record);
  EXPECT_EQ(read_project_defaults_text(array), record);
  EXPECT_EQ(project_defaults_text(*record), base);
  // A value outside the range of a save comes back as it is, neither clamped nor replaced by the
  // built-in one.
  EXPECT_EQ(read_project_defaults_text(with(R"("dlpDays":365)", R"("dlpDays":-5)"))->dlp_days, -5);
  EXPECT_EQ(read_project_defaults_text(project_defaults_text(builtin_project_defaults())), builtin_project_defaults());
}

TEST_F(DefaultsTest, ANewProjectTakesTheDefaultsButKeepsItsContractType) {
  JsonIn d = builtin();
  d["contractType"] = "lumpsum";
  d["form"] = "FIDIC";
  d["methodOfMeasurement"] = "POMI";
  d["dlpDays"] = 730;
  d["retentionPct"] = "5";
  d["advancePct"] = "12.5";
  d["payDays"] = 56;
  d["cutoffRule"] = "day-n";
  d["cutoffDay"] = 25;
  d["precedence"] = {"boq", "contract", "certificates", "cutoff", "baseline", "updates"};
  ASSERT_TRUE(is_ok(save(d)));

  JsonIn in = project_input("DEF");
  // Differs from the lumpsum of the defaults, so the checks below show that the project's own
  // contract type wins.
  in["contractType"] = "sor";
  in["start"] = "2025-01-01";
  Json p = create(in);
  // Creation makes version 1 and applying the default terms makes version 2.
  EXPECT_EQ(p["version"], 2);
  EXPECT_EQ(p["contractType"], "sor");
  EXPECT_EQ(p["start"], "2025-01-01");
  const std::string id = p["id"].dump();
  // Joined with || in one text, where a single NULL column would make the whole result NULL, so
  // the comparison also proves that each column is filled.
  EXPECT_EQ(scalar("SELECT type || '|' || form || '|' || method_of_measurement || '|' || dlp_days || '|' || start "
                   "FROM contracts WHERE project_id = " +
                   id),
            "sor|FIDIC|POMI|730|2025-01-01");
  // Percentages are kept here as integers scaled by 10,000: "5" gives 50000 and "12.5" gives
  // 125000.
  EXPECT_EQ(scalar("SELECT retention_pct_s || '|' || advance_pct_s || '|' || pay_days || '|' || cutoff_rule || '|' || "
                   "cutoff_day || '|' || precedence FROM project_settings WHERE project_id = " +
                   id),
            R"(50000|125000|56|day-n|25|["boq","contract","certificates","cutoff","baseline","updates"])");
  // The creation event shows the project at version 1, then the terms event.
  EXPECT_EQ(scalar("SELECT group_concat(entity || '/' || action, ' ') FROM (SELECT entity, action FROM audit_events "
                   "WHERE project_id = " +
                   id + " ORDER BY id)"),
            "project/create contract/update_terms");
  // The closing brace in the search keeps "version":1 from matching a longer number such as 12.
  EXPECT_NE(
      scalar("SELECT after FROM audit_events WHERE action = 'create' AND project_id = " + id).find(R"("version":1})"),
      std::string::npos);
}

TEST_F(DefaultsTest, AFailingDefaultsStepLeavesNoProjectBehind) {
  // A stored text that reads back but that the terms refuse (a cut-off day
  // beyond 31 with month-end, as written by an older save).
  JsonIn d = builtin();
  d["cutoffDay"] = 40;
  // Inserted directly because a save would refuse day 40, while the reader lets it through; the
  // failure then comes only when the new project's terms are written.
  exec("INSERT INTO workspace_settings (key, value) VALUES ('projectDefaults', '" + d.dump() + "')");
  auto r = call("create_project", {{"input", project_input("HALF")}});
  EXPECT_EQ(kind_of(r), "database") << message_of(r);
  // The project, its members and its audit events must all be undone along with the failed terms.
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_members"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE project_id IS NOT NULL"), 0);
}

}  // namespace
}  // namespace corvane::testing
