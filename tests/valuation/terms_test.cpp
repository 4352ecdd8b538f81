// The Terms record's JSON forms, and the terms of a new project as the terms
// repository reads and saves them.
#include <gtest/gtest.h>

#include "repo/valuation/terms.h"
#include "support/project_fixture.h"

namespace corvane::testing {
namespace {

// Terms as JSON with the 19 members in the order serialize_terms writes them, and the values a new
// project starts with. The first test also builds broken inputs from it by searching for pieces
// such as 365, "10" and [], so a change to the text can move or lose those spots.
constexpr const char* kColumnDefaults =
    R"({"contractType":"remeasured","form":"","methodOfMeasurement":"","start":null,"completion":null,)"
    R"("signed":null,"dlpDays":365,"retentionPct":"10","retentionLimitPct":"10","advancePct":"15",)"
    R"("recoveryPct":"15","vatPct":"0","mosPct":"60","ipaDays":7,"ipcDays":28,"payDays":121,)"
    R"("cutoffRule":"month-end","cutoffDay":null,"cutoffExceptions":[]})";

// Reading checks types, not sense: -3 days, blank percentages and the cutoff rule "x" are taken
// here, while save_terms refuses values such as 3651 payment days. start, completion, signed and
// cutoffDay may be left out, and unknown keys are ignored. Each cutoff exception must be a pair,
// and 30.0 is not taken as a whole number.
TEST(TermsRecord, ReadsStrictlyAndWritesBackWhatItRead) {
  struct Case {
    std::string json;
    bool ok;
  } cases[] = {
      {kColumnDefaults, true},
      {R"({"contractType":"sor","form":"","methodOfMeasurement":"","dlpDays":-3,"retentionPct":"","retentionLimitPct":"",)"
       R"("advancePct":"","recoveryPct":"","vatPct":"","mosPct":"","ipaDays":0,"ipcDays":0,"payDays":0,)"
       R"("cutoffRule":"x","cutoffExceptions":[[" 2025-01-31","2025-02-02"]],"other":1})",
       true},
      {std::string(kColumnDefaults)
           .replace(std::string(kColumnDefaults).find(R"("cutoffExceptions":[])"), 21, R"("cutoffExceptions":null)"),
       false},
      {std::string(kColumnDefaults).replace(std::string(kColumnDefaults).find("[]"), 2, R"([["2025-01-31"]])"), false},
      {std::string(kColumnDefaults).replace(std::string(kColumnDefaults).find("[]"), 2, R"([["a","b",null]])"), false},
      {std::string(kColumnDefaults).replace(std::string(kColumnDefaults).find("365"), 3, "30.0"), false},
      {std::string(kColumnDefaults).replace(std::string(kColumnDefaults).find(R"("10")"), 4, "10"), false},
      {R"(["remeasured","","",null,null,null,365,"10","10","15","15","0","60",7,28,121,"month-end",null,[]])", true},
      {R"(["remeasured","","",null,null,null,365,"10","10","15","15","0","60",7,28,121,"month-end",null])", false},
  };
  for (const auto& c : cases) {
    Terms t;
    auto err = read_json_value(JsonIn::parse(c.json), t);
    EXPECT_EQ(!err.has_value(), c.ok) << c.json << " -> " << err.value_or("");
    if (err) continue;
    Terms back;
    EXPECT_FALSE(read_json_value(JsonIn::parse(serialize_terms(t)), back).has_value());
    EXPECT_EQ(back, t) << c.json;
  }
  Terms t;
  ASSERT_FALSE(read_json_value(JsonIn::parse(kColumnDefaults), t).has_value());
  EXPECT_EQ(serialize_terms(t), kColumnDefaults);
  // serialize_terms_value sorts its keys, unlike serialize_terms; the first 48 characters are
  // enough to see advancePct ahead of contractType.
  EXPECT_EQ(serialize_terms_value(t).dump().substr(0, 48), R"({"advancePct":"15","completion":null,"contractTy)");
}

TEST_F(ProjectFixture, ANewProjectsTermsReadAsTheColumnDefaults) {
  const int32_t id = create_project("T");
  auto conn = db();
  std::string error;
  auto session = load_session(conn.get(), admin_id, &error);
  ASSERT_TRUE(session) << error;
  auto terms = load_terms(conn.get(), *session, id);
  ASSERT_TRUE(terms.ok()) << terms.error().message;
  EXPECT_EQ(serialize_terms(terms.value()), kColumnDefaults);

  Terms changed = terms.value();
  // These values are not in their stored form, so the save has to normalise them: 12.50 is read
  // back as 12.5, and 2025-1-2 with its spaces as 2025-01-02.
  changed.retention_pct = "12.50";
  changed.start = " 2025-1-2 ";
  changed.cutoff_exceptions = {{"2025-01-31", "2025-2-3"}};
  // The project is at version 1, so sending 7 is refused and the answer names 1. The save with 1
  // below then succeeds, which shows that the refusal did not move the version.
  auto stale = save_terms(conn.get(), *session, id, 7, changed);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().current_version, 1);
  auto saved = save_terms(conn.get(), *session, id, 1, changed);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(saved.value(), 2);
  auto reread = load_terms(conn.get(), *session, id);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(reread->retention_pct, "12.5");
  EXPECT_EQ(reread->start, "2025-01-02");
  EXPECT_EQ(reread->cutoff_exceptions, (std::vector<CutoffException>{{"2025-01-31", "2025-02-03"}}));

  // One day before the start. Version 2 is the current one, so the refusal comes from the date
  // check and not from the version.
  changed.completion = "2025-01-01";
  EXPECT_EQ(save_terms(conn.get(), *session, id, 2, changed).error().message,
            "Completion must be on or after the start date.");
  // Clears the completion so that the payment days are the only fault left: 3651 is one above the
  // limit.
  changed.completion.reset();
  changed.pay_days = 3651;
  EXPECT_EQ(save_terms(conn.get(), *session, id, 2, changed).error().message,
            "Payment due must be between 0 and 3650 days.");
  EXPECT_EQ(call("project_version_of", {{"projectId", id}}).value, 2);
}

}  // namespace
}  // namespace corvane::testing
