// The engineering bill at a cut-off: statuses and earned percentages of the
// deliverables, earned value rounded once from the progress, totals and the
// share warning.
#include <optional>
#include <string>
#include <vector>

#include "support/eng_fixture.h"

namespace corvane::testing {
namespace {

// Reads a project's engineering bill through the fixture and compares the answer with figures
// worked by hand. Stages and deliverables are stored first, then the bill is read at a chosen
// cut-off. A stage's amount comes from its share of the fee or from a kept amount, its progress is
// the weighted mean of what its deliverables earn, and its earned value joins the two. Tables
// whose cases add rows clear the rows of the case before, because all cases of a test share one
// database.
class EngViewTest : public EngFixture {};

TEST_F(EngViewTest, ANewProjectReadsTheDefaultsAndGetsItsSettingsRow) {
  // The clock is fixed because the answer below carries today's date as its cut-off.
  set_today(2026, 4, 15);
  const Json v = view();
  EXPECT_EQ(v.dump(), R"({"fee":"0.00","earnOnSubmissionPct":"50","earnOnApprovalPct":"100","billId":null,)"
                      R"("cutoff":"2026-04-15","stages":[],"totalShare":"0","totalAmount":"0.00","totalEarned":"0.00",)"
                      R"("warnings":[]})");
  // The view is a read, yet the project must have exactly one settings row after it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_settings WHERE project_id = ?1", project), 1);
}

// The share gives 25 % of 120,000 = 30,000.00. A earns 100 with weight 1 and B earns 50 with
// weight 3, so progress is (100 + 150) / 4 = 62.5 and the stage earns 30,000 × 0.625 = 18,750.00.
TEST_F(EngViewTest, TheWorkedExample) {
  set_settings("120000");
  const int32_t stage = add_stage({.name = "Design", .share = "25"});
  add_deliverable({.stage = stage, .name = "A", .weight = "1", .submitted = "2025-01-10", .approved = "2025-01-20"});
  add_deliverable({.stage = stage, .name = "B", .weight = "3", .submitted = "2025-01-15", .sort = 1});
  const Json v = view("2025-02-01");
  const Json& s = v["stages"][0];
  // Comparing the dumped text pins the key order and the number formats as well: money keeps two
  // decimals, percentages drop trailing zeros. The deliverables' ids are copied from the answer,
  // so they are not checked here.
  EXPECT_EQ(s.dump(),
            R"({"id":)" + std::to_string(stage) +
                R"(,"name":"Design","sharePct":"25","boqItemId":null,"amount":"30000.00","progressPct":"62.5",)"
                R"("earned":"18750.00","claimedInIpc":false,"deliverables":[{"id":)" +
                s["deliverables"][0]["id"].dump() + R"(,"stageId":)" + std::to_string(stage) +
                R"(,"name":"A","weight":"1","planned":null,"submitted":"2025-01-10","approved":"2025-01-20",)"
                R"("earnedOverridePct":null,"transmittalRef":"","status":"approved","earnedPct":"100"},{"id":)" +
                s["deliverables"][1]["id"].dump() + R"(,"stageId":)" + std::to_string(stage) +
                R"(,"name":"B","weight":"3","planned":null,"submitted":"2025-01-15","approved":null,)"
                R"("earnedOverridePct":null,"transmittalRef":"","status":"submitted","earnedPct":"50"}]})");
  EXPECT_EQ(v["totalShare"], "25");
  EXPECT_EQ(v["totalAmount"], "30000.00");
  EXPECT_EQ(v["totalEarned"], "18750.00");
  EXPECT_EQ(v["warnings"], Json::array({"Stage shares total 25 % (they should total 100 %)."}));
}

// A date counts from its own day: work submitted or approved on the cut-off is already so. A plan
// is late only from the day after it, and submission ends the lateness.
TEST_F(EngViewTest, StatusAndEarnedFollowTheCutOff) {
  // 40 and 90 differ from the defaults of 50 and 100, so a case passes only if the project's own
  // settings are used.
  set_settings("1000", "40", "90");
  const int32_t stage = add_stage({.share = "100"});
  struct Case {
    const char* name;
    Deliverable d;
    const char* cutoff;
    const char* status;
    const char* earned;
  };
  // An override replaces the earned percentage in both directions, 75 on an open deliverable and
  // 30 on an approved one, but leaves the status to the dates. An approval dated after the cut-off
  // is ignored, so that deliverable still earns the submission's 40.
  const std::vector<Case> cases = {
      {"planned on the cut-off day", {.planned = "2025-02-15"}, "2025-02-15", "open", "0"},
      {"planned the day before", {.planned = "2025-02-15"}, "2025-02-16", "late", "0"},
      {"submitted, not yet approved",
       {.submitted = "2025-02-01", .approved = "2025-03-01"},
       "2025-02-15",
       "submitted",
       "40"},
      {"approved on the cut-off",
       {.submitted = "2025-02-01", .approved = "2025-03-01"},
       "2025-03-01",
       "approved",
       "90"},
      {"submitted the day after", {.planned = "2025-01-01", .submitted = "2025-02-16"}, "2025-02-15", "late", "0"},
      {"submitted on the cut-off", {.submitted = "2025-02-15"}, "2025-02-15", "submitted", "40"},
      {"override on an open one", {.override_pct = "75"}, "2025-02-15", "open", "75"},
      {"override below approval",
       {.submitted = "2025-01-01", .approved = "2025-01-02", .override_pct = "30"},
       "2025-02-15",
       "approved",
       "30"},
      {"a stored date that is no date", {.planned = "2025-13-01"}, "2026-01-01", "open", "0"},
  };
  // Each case is copied because its deliverable still needs the id of the stage, which is known
  // only at run time.
  for (auto c : cases) {
    // Without this, index 0 below could be the deliverable of an earlier case.
    exec("DELETE FROM eng_deliverables");
    c.d.stage = stage;
    add_deliverable(c.d);
    const Json d = view(c.cutoff)["stages"][0]["deliverables"][0];
    EXPECT_EQ(d["status"], c.status) << c.name;
    EXPECT_EQ(d["earnedPct"], c.earned) << c.name;
  }
  // The last case's row is still stored. Its month 13 comes back as it was written, and since it
  // cannot be compared with the cut-off the status stayed open, not late.
  EXPECT_EQ(view("2026-01-01")["stages"][0]["deliverables"][0]["planned"], "2025-13-01");
}

// Earned is the amount × the progress as it is, rounded once: 100/40/0 of a
// 28,000.00 stage earns 13,066.67, not 0.4667 of it (13,067.60).
TEST_F(EngViewTest, EarnedIsRoundedOnceAndNeverAboveTheAmount) {
  // With a share of 100 the stage's amount is the whole fee, 28,000.00.
  set_settings("28000");
  // The part of a deliverable that matters here: approved stands for both dates, and an override
  // left empty lets the status decide.
  struct Shown {
    const char* weight = "1";
    bool approved = false;
    std::optional<std::string> override_pct{};
  };
  struct Case {
    const char* name;
    std::vector<Shown> deliverables;
    const char* progress;
    const char* earned;
  };
  // One of three equal weights gives 28,000 / 3 = 9,333.33, while the displayed 33.33 % would give
  // 9,332.40. Weights 1 and 2 earning 100 and 50 give 200 / 3, shown as 66.67 but paying
  // 18,666.67. With no weight to divide by, progress is 0. The override of 100.005 shows as 100.01
  // and would earn 28,001.40, so the cap at the amount is what yields 28,000.00.
  const std::vector<Case> cases = {
      {"no deliverables", {}, "0", "0.00"},
      {"weights all 0", {{.weight = "0", .approved = true}, {.weight = "0"}}, "0", "0.00"},
      {"weights 1, 1, 1", {{.weight = "1", .approved = true}, {.weight = "1"}, {.weight = "1"}}, "33.33", "9333.33"},
      {"weights 1 and 2", {{.weight = "1", .approved = true}, {.weight = "2"}}, "33.33", "9333.33"},
      {"100, 40 and 0 by hand",
       {{.weight = "1", .override_pct = "100"},
        {.weight = "1", .override_pct = "40"},
        {.weight = "1", .override_pct = "0"}},
       "46.67",
       "13066.67"},
      {"weights 1 and 2 earning 100 and 50",
       {{.weight = "1", .approved = true}, {.weight = "2", .override_pct = "50"}},
       "66.67",
       "18666.67"},
      {"all approved",
       {{.weight = "1", .approved = true}, {.weight = "3", .approved = true}, {.weight = "0.0001", .approved = true}},
       "100",
       "28000.00"},
      // Stored past the window's checks: the stage still earns no more than its amount.
      {"an override above 100", {{.weight = "1", .override_pct = "100.005"}}, "100.01", "28000.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Deliverables carry their stage's id, so they go first and none is left pointing at a removed
    // stage.
    exec("DELETE FROM eng_deliverables");
    exec("DELETE FROM eng_stages");
    const int32_t stage = add_stage({.share = "100"});
    for (const auto& d : c.deliverables) {
      // One date serves as submission and approval. It lies before the cut-off used below, so the
      // deliverable counts as approved and earns the default 100.
      const auto on = d.approved ? std::optional<std::string>("2025-01-01") : std::nullopt;
      add_deliverable(
          {.stage = stage, .weight = d.weight, .submitted = on, .approved = on, .override_pct = d.override_pct});
    }
    const Json v = view("2025-06-30");
    EXPECT_EQ(v["stages"][0]["progressPct"], c.progress);
    EXPECT_EQ(v["stages"][0]["earned"], c.earned);
    // With a single stage the bill's total must equal that stage's earned value, capped or not.
    EXPECT_EQ(v["totalEarned"], c.earned);
  }
}

// The warning depends on the sum of the shares, not on the sum of the amounts.
TEST_F(EngViewTest, SharesAmountsTotalsAndTheWarning) {
  set_settings("1000");
  struct Case {
    std::vector<const char*> shares;
    const char* total;
    const char* amount;
    bool warned;
  };
  // In the last case 33.3333 % and 33.3334 % of 1,000 both round to 333.33. The amounts miss the
  // fee by 0.01, but the shares make exactly 100, so nothing is warned.
  const std::vector<Case> cases = {
      {{"10", "15", "25", "30", "10", "10"}, "100", "1000.00", false},
      {{"30", "30", "30"}, "90", "900.00", true},
      {{"10", "15"}, "25", "250.00", true},
      // The total adds the rounded amounts: 333.33 three times.
      {{"33.3333", "33.3333", "33.3334"}, "100", "999.99", false},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM eng_stages");
    int32_t sort = 0;
    // The rising sort keeps the stages in the order listed, which the reads after the loop rely on
    // when they take index 0.
    for (const char* share : c.shares) add_stage({.share = share, .sort = sort++});
    const Json v = view("2025-01-01");
    EXPECT_EQ(v["totalShare"], c.total);
    EXPECT_EQ(v["totalAmount"], c.amount);
    EXPECT_EQ(v["warnings"].size(), c.warned ? 1u : 0u) << c.total;
    if (c.warned) {
      EXPECT_EQ(v["warnings"][0], std::string("Stage shares total ") + c.total + " % (they should total 100 %).");
    }
  }
  // These reads use the stages of the last case, which the loop leaves in place.
  EXPECT_EQ(view("2025-01-01")["stages"][0]["sharePct"], "33.3333");
  EXPECT_EQ(view("2025-01-01")["stages"][0]["amount"], "333.33");
  // Deleted stages take no part; the order is sort, then id.
  exec("DELETE FROM eng_stages");
  // Added against their sort, so an order by id alone would put Second in front.
  add_stage({.name = "Second", .share = "60", .sort = 1});
  add_stage({.name = "First", .share = "40", .sort = 0});
  // Were this stage counted, the shares would total 105 and the empty warnings below would fail.
  add_stage({.name = "Gone", .share = "5", .deleted = true});
  const Json v = view("2025-01-01");
  ASSERT_EQ(v["stages"].size(), 2u);
  EXPECT_EQ(v["stages"][0]["name"], "First");
  EXPECT_TRUE(v["warnings"].empty());
}

// A fee schedule's amounts are kept with rounded shares that may total
// 99.9999; when those amounts make the fee, the split is whole.
TEST_F(EngViewTest, KeptAmountsThatMakeTheFeeGiveNoShareWarning) {
  // The stages are listed whole because a kept amount and a share may disagree, and totals joins
  // both sums in one string so that a single comparison covers them.
  struct Case {
    const char* name;
    const char* fee;
    std::vector<Stage> stages;
    const char* totals;   // totalShare=totalAmount
    const char* warning;  // "" for none
  };
  // The kept amounts 10,000.00 + 33,333.33 + 56,667.22 make 100,000.55, which silences the warning
  // at 99.9999. A stage without a kept amount is priced by its share: 10 % of 100,000.55 is
  // 10,000.055, rounded to 10,000.06, for a total of 110,000.61. In the last case 99.9999 % of
  // 0.01 also rounds to the full fee, yet the warning stays because no amount was kept.
  const std::vector<Case> cases = {
      {"kept amounts making the fee",
       "100000.55",
       {{.share = "9.9999", .amount = "10000.00"},
        {.share = "33.3331", .amount = "33333.33"},
        {.share = "56.6669", .amount = "56667.22"}},
       "99.9999=100000.55",
       ""},
      {"the same with a claimed stage kept at 0",
       "100000.55",
       {{.share = "9.9999", .amount = "10000.00"},
        {.share = "33.3331", .amount = "33333.33"},
        {.share = "56.6669", .amount = "56667.22"},
        {.share = "0"}},
       "99.9999=100000.55",
       ""},
      {"kept amounts short of the fee",
       "100000.55",
       {{.share = "9.9999", .amount = "10000.00"},
        {.share = "33.3331", .amount = "33333.33"},
        {.share = "56.6669", .amount = "56667.00"}},
       "99.9999=100000.33",
       "Stage shares total 99.9999 % (they should total 100 %)."},
      {"kept amounts and a stage priced by its share",
       "100000.55",
       {{.share = "9.9999", .amount = "10000.00"},
        {.share = "33.3331", .amount = "33333.33"},
        {.share = "56.6669", .amount = "56667.22"},
        {.share = "10"}},
       "109.9999=110000.61",
       "Stage shares total 109.9999 % (they should total 100 %)."},
      {"kept amounts of 90 % of the fee",
       "100000",
       {{.share = "30", .amount = "30000.00"},
        {.share = "30", .amount = "30000.00"},
        {.share = "30", .amount = "30000.00"}},
       "90=90000.00",
       "Stage shares total 90 % (they should total 100 %)."},
      {"shares totalling 90",
       "1000",
       {{.share = "30"}, {.share = "30"}, {.share = "30"}},
       "90=900.00",
       "Stage shares total 90 % (they should total 100 %)."},
      {"shares of 99.9999 with no kept amounts",
       "0.01",
       {{.share = "99.9999"}},
       "99.9999=0.01",
       "Stage shares total 99.9999 % (they should total 100 %)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM eng_stages");
    set_settings(c.fee);
    int32_t sort = 0;
    // A copy of the stage is taken so that its sort can be set.
    for (Stage s : c.stages) {
      s.sort = sort++;
      add_stage(s);
    }
    const Json v = view("2025-01-01");
    EXPECT_EQ(v["totalShare"].get<std::string>() + "=" + v["totalAmount"].get<std::string>(), c.totals);
    std::string warnings;
    // Joining the warnings makes an empty string mean none, and an unexpected second one spoils
    // the match.
    for (const auto& w : v["warnings"]) warnings += w.get<std::string>();
    EXPECT_EQ(warnings, c.warning);
  }
}

// The flag follows stored quantities: a row with zeros does not claim the stage, and the row of a
// deleted application no longer does.
TEST_F(EngViewTest, AStageIsClaimedWhileALiveApplicationHoldsItsItem) {
  set_settings("1000");
  const int32_t item = add_item({.bill = add_named_bill("ENG", "eng"), .ref = "ENG.01", .qty = "1", .rate = "100"});
  add_stage({.share = "100", .item = item});
  EXPECT_EQ(view("2025-01-01")["stages"][0]["claimedInIpc"], false);
  const int32_t period = add_period({.no = 1});
  set_qty(period, item, "0", "0");
  EXPECT_EQ(view("2025-01-01")["stages"][0]["claimedInIpc"], false);
  // Quantities are stored times 10,000, so this is 0.5: a part of the item is enough.
  exec("UPDATE period_quantities SET sub_qty_s = 5000");
  EXPECT_EQ(view("2025-01-01")["stages"][0]["claimedInIpc"], true);
  // The quantity row itself stays, so the flag has to look at the application as well.
  exec("UPDATE periods SET deleted_at = '2026-01-01T00:00:00+00:00'");
  EXPECT_EQ(view("2025-01-01")["stages"][0]["claimedInIpc"], false);
}

TEST_F(EngViewTest, TheCutOffIsTodayWhenBlankAndADateOtherwise) {
  set_today(2026, 4, 15);
  struct Case {
    JsonIn cutoff;
    const char* answer;
  };
  // Blanks around a date are dropped and blanks alone count as no cut-off. The last value has the
  // right shape but is no day of the calendar, so a check of the pattern alone would let it
  // through.
  const std::vector<Case> cases = {
      {nullptr, "2026-04-15"},
      {"", "2026-04-15"},
      {"   ", "2026-04-15"},
      {" 2025-03-01 ", "2025-03-01"},
      {"01/03/2025", "Cut-off must be a date (YYYY-MM-DD)."},
      {"2025-02-30", "Cut-off must be a date (YYYY-MM-DD)."},
  };
  for (const auto& c : cases) {
    // This call returns the envelope, refusal included, so one column can hold either the cut-off
    // or the message.
    auto e = get_eng(c.cutoff);
    EXPECT_EQ(is_ok(e) ? e.value["cutoff"].get<std::string>() : message_of(e), c.answer) << c.cutoff.dump();
  }
  // An explicit null is no cut-off either.
  auto e = call("get_eng", {{"projectId", project}, {"cutoff", nullptr}});
  EXPECT_EQ(e.value["cutoff"], "2026-04-15");
}

// The role and the membership are separate conditions: the estimator has only the membership, the
// outsider only the role. The viewer edition is enough for reading.
TEST_F(EngViewTest, ReadingNeedsTheWindowAndMembership) {
  struct Case {
    const char* username;
    std::vector<std::string> roles;
    bool member;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {"estimator", {"estimator"}, true, "You do not have permission to do this."},
      {"outsider", {"payment"}, false, "You are not a member of this project."},
      {"payqs", {"payment"}, true, "ok"},
  };
  for (const auto& c : cases) {
    sign_in_member(c.username, c.roles, "viewer", c.member);
    EXPECT_EQ(message_of(get_eng("2025-01-01")), c.answer) << c.username;
  }
}

}  // namespace
}  // namespace corvane::testing
