// The writes of the engineering bill window: settings, the stage template,
// stages and deliverables, their refusals in order and what each leaves.
#include <string>
#include <vector>

#include "support/eng_fixture.h"

namespace corvane::testing {
namespace {

class EngStagesTest : public EngFixture {
 protected:
  // The fee and percentages are sent as text, which lets a test send input such as "abc" or an
  // empty fee. Without v the current version is used.
  Envelope save_settings(const std::string& fee, const std::string& sub, const std::string& appr,
                         std::optional<int32_t> v = std::nullopt) {
    return call(
        "save_eng_settings",
        {{"projectId", project}, {"version", v.value_or(version())}, {"fee", fee}, {"subPct", sub}, {"apprPct", appr}});
  }
  Envelope apply_template(std::optional<int32_t> v = std::nullopt) {
    return call("apply_stage_template", {{"projectId", project}, {"version", v.value_or(version())}});
  }
  // Joins the stored integers: the fee in cents and both percentages times 10000. A fee of
  // 12,500.5 with 40 and 100 reads 1250050|400000|1000000.
  std::string stored_settings() {
    return scalar(
        "SELECT fee_c || '|' || earn_on_submission_pct_s || '|' || earn_on_approval_pct_s FROM eng_settings "
        "WHERE project_id = ?1",
        project);
  }
};

TEST_F(EngStagesTest, SettingsAreStoredAsTypedAndAudited) {
  const int32_t v = version();
  auto e = save_settings("12,500.5", "40", "100");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // A save of settings succeeds with a null value, as there is no new id to hand back.
  EXPECT_EQ(e.value, nullptr);
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(stored_settings(), "1250050|400000|1000000");
  // The audit keeps the text as it was typed, comma included, not the scaled integers that went
  // into the settings row.
  EXPECT_EQ(scalar("SELECT entity_id || '|' || action || '|' || after FROM audit_events WHERE entity = "
                   "'eng_settings'"),
            std::to_string(project) + R"(|update|{"appr":"100","fee":"12,500.5","sub":"40"})");
  // The answer is the stored row when the save succeeds and the refusal's message when it does
  // not, so one table covers both.
  struct Case {
    const char* fee;
    const char* sub;
    const char* answer;
  };
  // An empty fee is 0, 1.005 rounds up to 101 cents and a negative fee is accepted. With "abc" and
  // "x" together the fee is reported first. The range is tested on the typed value: 100.00001
  // would round to 100.0000 at four decimals, yet it is refused.
  const std::vector<Case> cases = {
      {"", "50", "0|500000|1000000"},
      {"1.005", "50", "101|500000|1000000"},
      {"-10", "0", "-1000|0|1000000"},
      {"abc", "x", "Fee must be a number."},
      {"1", "100.00001", "Earned on submission must be between 0 and 100 %."},
      {"1", "-1", "Earned on submission must be between 0 and 100 %."},
      {"1", "half", "Earned on submission must be a number."},
      {"99999999999999999999", "50", "Fee is too large."},
  };
  for (const auto& c : cases) {
    auto r = save_settings(c.fee, c.sub, "100");
    EXPECT_EQ(is_ok(r) ? stored_settings() : message_of(r), c.answer) << c.fee << " " << c.sub;
  }
  EXPECT_EQ(message_of(save_settings("1", "50", "101")), "Earned on approval must be between 0 and 100 %.");
  EXPECT_EQ(message_of(save_settings("1", "50", "all")), "Earned on approval must be a number.");
  // The input is valid here, so only the stale version can be the cause.
  EXPECT_EQ(kind_of(save_settings("1", "50", "100", version() - 1)), "conflict");
  // This is still the row written by the -10 case, the last save that succeeded. Every refusal
  // after it therefore left the settings alone.
  EXPECT_EQ(stored_settings(), "-1000|0|1000000");
}

TEST_F(EngStagesTest, TheTemplateIsForABillWithoutStages) {
  const int32_t v = version();
  ASSERT_TRUE(is_ok(apply_template()));
  EXPECT_EQ(version(), v + 1);
  // The six shares add up to 1000000, which is 100 %, so the view has no warning about the total
  // further down.
  EXPECT_EQ(scalar("SELECT group_concat(name || ':' || share_pct_s || ':' || sort, ',') FROM "
                   "(SELECT * FROM eng_stages ORDER BY sort)"),
            "Concept design:100000:0,Schematic design:150000:1,Design development:250000:2,"
            "Construction documents:300000:3,Tender:100000:4,Construction stage:100000:5");
  // One distinct created_at means that all six rows carry the same time.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT created_at) FROM eng_stages"), 1);
  // Applying the template bumps the version but leaves no audit row for any eng entity.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity LIKE 'eng%'"), 0);
  EXPECT_TRUE(view("2025-01-01")["warnings"].empty());
  // Refused while a stage lives, even on a stale version; accepted again once none does.
  const char* refusal = "The template is for a new engineering bill; this one already has stages.";
  EXPECT_EQ(message_of(apply_template()), refusal);
  // The check for live stages comes before the version check: a stale call gets the same refusal,
  // not a conflict.
  EXPECT_EQ(message_of(apply_template(version() - 1)), refusal);
  EXPECT_EQ(version(), v + 1);
  // Marks the stages deleted straight in the database. With none live, the stale call below gets
  // as far as the version check and answers with a conflict.
  exec("UPDATE eng_stages SET deleted_at = '2026-01-01T00:00:00+00:00'");
  EXPECT_EQ(kind_of(apply_template(version() - 1)), "conflict");
  ASSERT_TRUE(is_ok(apply_template()));
  // The six stages marked deleted remain in the table, so the count has to leave them out.
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_stages WHERE deleted_at IS NULL"), 6);
}

TEST_F(EngStagesTest, StagesAreSavedWithTheirNameAndShareOnly) {
  // Without an id the save inserts a stage and answers with its new id. The name is trimmed and an
  // empty share is stored as 0.
  auto e = save_stage(stage_json(std::nullopt, "  Concept  ", ""));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const int32_t first = e.value.get<int32_t>();
  EXPECT_EQ(scalar("SELECT name || '|' || share_pct_s || '|' || sort FROM eng_stages WHERE id = ?1", first),
            "Concept|0|0");
  // The deliverables sent along are read but not stored; no audit is written.
  const int32_t v = version();
  // This deliverable is well formed, so the record is read without complaint; the count of 0 below
  // shows that it was left out of the save.
  const JsonIn changed = JsonIn::array({deliverable_json({.stage = first, .name = "Ignored"})});
  e = save_stage(stage_json(first, "Concept design", "12.34567", changed));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, first);
  EXPECT_EQ(version(), v + 1);
  // 12.34567 is rounded to four decimals, 12.3457, and stored times 10000.
  EXPECT_EQ(scalar("SELECT name || '|' || share_pct_s FROM eng_stages WHERE id = ?1", first), "Concept design|123457");
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_deliverables"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity LIKE 'eng%'"), 0);
  // Positions count deleted stages.
  for (int i = 1; i <= 4; ++i) save_stage(stage_json(std::nullopt, "S" + std::to_string(i), "100"));
  // The first stage has sort 0 and S1 to S4 have 1 to 4, so this deletes S4. S5 then gets 5;
  // counting live stages only would have given it 4.
  exec("UPDATE eng_stages SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE sort = 4");
  e = save_stage(stage_json(std::nullopt, "S5", "0"));
  EXPECT_EQ(scalar("SELECT sort FROM eng_stages WHERE id = ?1", e.value.get<int32_t>()), "5");
}

TEST_F(EngStagesTest, StageRefusalsComeInOrder) {
  const int32_t stage = add_stage({.name = "Kept", .share = "10"});
  const int32_t elsewhere = add_stage({.project = create_project("V-2")});
  const int32_t gone = add_stage({.deleted = true});
  // Read after the stages and the second project are set up, so it is one behind the version the
  // cases meet.
  const int32_t stale = version() - 1;
  struct Case {
    JsonIn stage;
    std::optional<int32_t> version;
    const char* answer;
  };
  // Each row breaks a later rule as well, which fixes the order: name, share, version, then the
  // stage itself. The deleted stage shows this, being a conflict on the stale version and "Record
  // not found." on the current one. A live stage of another project has its own answer, "Stage not
  // found."
  const std::vector<Case> cases = {
      {stage_json(std::nullopt, "   ", "abc"), stale, "Stage name is required."},
      {stage_json(std::nullopt, "A", "abc"), stale, "Share must be a number."},
      {stage_json(std::nullopt, "A", "-0.01"), stale, "Share must be between 0 and 100 %."},
      {stage_json(std::nullopt, "A", "100.0001"), stale, "Share must be between 0 and 100 %."},
      {stage_json(gone, "A", "100"), stale, "Someone saved a newer copy of this project."},
      {stage_json(gone, "A", "100"), std::nullopt, "Record not found."},
      {stage_json(elsewhere, "A", "100"), std::nullopt, "Stage not found."},
  };
  const int32_t v = version();
  for (const auto& c : cases) EXPECT_EQ(message_of(save_stage(c.stage, c.version)), c.answer) << c.stage.dump();
  // Neither the version nor the existing stage has changed after all seven refusals.
  EXPECT_EQ(version(), v);
  EXPECT_EQ(scalar("SELECT name FROM eng_stages WHERE id = ?1", stage), "Kept");
  // The empty name and the share "x" would both be refused, so this answer shows that the right to
  // write is checked before the input.
  sign_in_member("viewer", {"payment"}, "viewer");
  EXPECT_EQ(message_of(save_stage(stage_json(std::nullopt, "", "x"))), "This edition is read-only.");
}

// Each record has one flaw: a missing member, a text for a boolean, a number for an amount held as
// text, a flaw inside a nested deliverable, or the wrong kind of value altogether. None is
// converted or given a default.
TEST_F(EngStagesTest, StageRecordsAreReadStrictly) {
  JsonIn no_deliverables = stage_json(std::nullopt, "A", "1");
  no_deliverables.erase("deliverables");
  JsonIn text_bool = stage_json(std::nullopt, "A", "1");
  text_bool["claimedInIpc"] = "true";
  JsonIn numeric_amount = stage_json(std::nullopt, "A", "1");
  numeric_amount["amount"] = 0;
  JsonIn bad_deliverable = stage_json(std::nullopt, "A", "1");
  JsonIn d = deliverable_json({.stage = 1});
  d.erase("earnedPct");
  bad_deliverable["deliverables"] = JsonIn::array({d});
  for (const JsonIn& stage :
       {no_deliverables, text_bool, numeric_amount, bad_deliverable, JsonIn::array({1, 2}), JsonIn("stage")}) {
    const std::string m = message_of(save_stage(stage));
    EXPECT_EQ(m.rfind("rejected: ", 0), 0u) << stage.dump() << " " << m;
    // The reason has to name the argument at fault, even when the flaw is in a nested deliverable.
    EXPECT_NE(m.find("stage"), std::string::npos) << m;
  }
  // The array form: nine members in order, optional ones given as null.
  auto e = save_stage(JsonIn::array({nullptr, "Arrayed", "5", nullptr, "0", "0", "0", false, JsonIn::array()}));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_stages WHERE name = 'Arrayed'"), 1);
}

TEST_F(EngStagesTest, DeletingAStageTakesItsItemUnlessClaimed) {
  const int32_t bill = add_named_bill("ENG", "eng");
  const int32_t item = add_item({.bill = bill, .ref = "ENG.01", .qty = "1", .rate = "100"});
  const int32_t bare = add_stage({.name = "Bare"});
  const int32_t linked = add_stage({.name = "Linked", .item = item});
  const int32_t deliverable = add_deliverable({.stage = linked});
  const int32_t period = add_period({.no = 1});
  // The first quantity is 0, so the 0.5 in the second is enough on its own to make the stage
  // claimed.
  set_qty(period, item, "0", "0.5");
  const int32_t v = version();
  const char* claimed =
      "This stage has been claimed in a payment application. Set its share to 0 instead of deleting it.";
  // The version sent is stale too, so this answer shows that the claim is checked before the
  // version.
  EXPECT_EQ(message_of(call("delete_stage", {{"id", linked}, {"version", v - 1}})), claimed);
  EXPECT_EQ(version(), v);
  ASSERT_TRUE(is_ok(call("delete_stage", {{"id", bare}, {"version", version()}})));
  // Only live periods count as claims. With the period deleted, the same stage can go, although
  // its quantity row was not touched.
  exec("UPDATE periods SET deleted_at = '2026-01-01T00:00:00+00:00'");
  ASSERT_TRUE(is_ok(call("delete_stage", {{"id", linked}, {"version", version()}})));
  // Two deletions succeeded, one step each; the refused one added nothing.
  EXPECT_EQ(version(), v + 2);
  // The join finds a row only if the stage and its item carry the same deletion time, so a null on
  // either side gives 0.
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_stages s JOIN boq_items i ON i.id = s.boq_item_id "
                  "WHERE s.id = ?1 AND s.deleted_at = i.deleted_at",
                  linked),
            1);
  EXPECT_TRUE(view("2025-01-01")["stages"].empty());
  EXPECT_EQ(message_of(call("delete_stage", {{"id", linked}, {"version", version()}})), "Record not found.");
  // Its deliverables stay as rows, but can no longer be saved or deleted.
  EXPECT_EQ(message_of(save_deliverable(deliverable_json({.id = deliverable, .stage = linked}))), "Record not found.");
  // Both calls answer for the deleted stage, not for the deliverable, whose row is still live.
  EXPECT_EQ(message_of(call("delete_deliverable", {{"id", deliverable}, {"version", version()}})), "Record not found.");
}

TEST_F(EngStagesTest, DeliverablesAreSavedTrimmedScaledAndAuditedAsSent) {
  const int32_t stage = add_stage({.share = "100"});
  // The spaces are deliberate: texts and dates are trimmed before they are checked, and an
  // override of only a space means none and is stored as NULL. Approval on the day of submission
  // is allowed, and so is a planned date later than both.
  const JsonIn sent = deliverable_json({.stage = stage,
                                        .name = " Drawings ",
                                        .weight = "1.23456",
                                        .planned = "2025-05-01",
                                        .submitted = " 2025-02-01 ",
                                        .approved = "2025-02-01",
                                        .override_pct = " ",
                                        .transmittal = " T-1 "});
  auto e = save_deliverable(sent);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const int32_t id = e.value.get<int32_t>();
  // The weight 1.23456 rounds to 1.2346 and is stored as 12346. IFNULL keeps the null override
  // from turning the whole string into null.
  EXPECT_EQ(scalar("SELECT name || '|' || weight_s || '|' || planned || '|' || submitted || '|' || approved || '|' || "
                   "IFNULL(earned_override_pct_s, 'NULL') || '|' || transmittal_ref || '|' || sort "
                   "FROM eng_deliverables WHERE id = ?1",
                   id),
            "Drawings|12346|2025-05-01|2025-02-01|2025-02-01|NULL|T-1|0");
  EXPECT_EQ(scalar("SELECT entity_id || '|' || action FROM audit_events WHERE entity = 'eng_deliverable'"),
            std::to_string(id) + "|save");
  // The audit holds the record before trimming and rounding. It is read here, while the table has
  // only one such row; the saves below may add more.
  EXPECT_EQ(JsonIn::parse(scalar("SELECT after FROM audit_events WHERE entity = 'eng_deliverable'")), sent);
  // An edit changes the row in place; an empty weight is 0.
  JsonIn edit = deliverable_json({.id = id, .stage = stage, .name = "Drawings", .weight = "", .override_pct = "100"});
  ASSERT_TRUE(is_ok(save_deliverable(edit)));
  // An edit replaces the whole record: the submission date set earlier is not in this one, so it
  // is cleared to NULL.
  EXPECT_EQ(scalar("SELECT weight_s || '|' || IFNULL(submitted, 'NULL') || '|' || earned_override_pct_s FROM "
                   "eng_deliverables WHERE id = ?1",
                   id),
            "0|NULL|1000000");
  // Positions count deleted deliverables.
  save_deliverable(deliverable_json({.stage = stage}));
  // The first deliverable has sort 0 and the next 1, so this one has 2. It keeps that place once
  // deleted, and the fourth gets 3.
  const int32_t third = save_deliverable(deliverable_json({.stage = stage})).value.get<int32_t>();
  ASSERT_TRUE(is_ok(call("delete_deliverable", {{"id", third}, {"version", version()}})));
  // The stage is still live, so this time the deliverable itself is reported as not found.
  EXPECT_EQ(message_of(call("delete_deliverable", {{"id", third}, {"version", version()}})), "Deliverable not found.");
  const int32_t fourth = save_deliverable(deliverable_json({.stage = stage})).value.get<int32_t>();
  EXPECT_EQ(scalar("SELECT sort FROM eng_deliverables WHERE id = ?1", fourth), "3");
}

TEST_F(EngStagesTest, DeliverableChecksComeInOrder) {
  const int32_t stage = add_stage({});
  const int32_t gone = add_stage({.deleted = true});
  const int32_t stale = version() - 1;
  struct Case {
    DeliverableInput d;
    const char* answer;
  };
  // The order is the stage, the name, that weight and override are numbers, the dates and their
  // sequence, the ranges, and last the version. A weight of -1 shows it: with approval before
  // submission the dates are reported, and with an override of 100.5 the override is. 2025-02-30
  // has the right form but is no calendar date.
  const std::vector<Case> cases = {
      {{.stage = gone, .name = ""}, "Record not found."},
      {{.stage = 999999}, "Record not found."},
      {{.stage = stage, .name = " ", .weight = "x"}, "Deliverable name is required."},
      {{.stage = stage, .weight = "x", .planned = "soon"}, "Weight must be a number."},
      {{.stage = stage, .planned = "soon", .override_pct = "most"}, "Earned % must be a number."},
      {{.stage = stage, .planned = "2025-02-30"}, "Planned must be a date (YYYY-MM-DD)."},
      {{.stage = stage, .submitted = "2025-02-01 10:00"}, "Submitted must be a date (YYYY-MM-DD)."},
      {{.stage = stage, .approved = "never"}, "Approved must be a date (YYYY-MM-DD)."},
      {{.stage = stage, .weight = "-1", .submitted = "2025-02-02", .approved = "2025-02-01"},
       "The approval date cannot be before the submission date."},
      {{.stage = stage, .planned = "2025-01-01", .approved = "2025-02-01"},
       "Set the submission date before the approval date."},
      {{.stage = stage, .weight = "-1", .override_pct = "100.5"}, "Earned % must be between 0 and 100."},
      {{.stage = stage, .override_pct = "-1"}, "Earned % must be between 0 and 100."},
      {{.stage = stage, .weight = "-0.0001"}, "Weight cannot be negative."},
      {{.stage = stage, .planned = "2025-12-01", .submitted = "2025-02-01", .approved = "2025-02-01"},
       "Someone saved a newer copy of this project."},
  };
  const int32_t v = version();
  for (const auto& c : cases) {
    // Every case is sent with the stale version, so any other message proves that its check comes
    // first. Only the last record, which is valid, reaches the conflict.
    EXPECT_EQ(message_of(save_deliverable(deliverable_json(c.d), stale)), c.answer) << c.answer;
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_deliverables"), 0);
  JsonIn no_status = deliverable_json({.stage = stage});
  no_status.erase("status");
  EXPECT_EQ(message_of(save_deliverable(no_status)).rfind("rejected: ", 0), 0u);
  // The array form takes exactly eleven members; ten are refused.
  JsonIn arrayed = JsonIn::array({nullptr, stage, "Arrayed", "1", nullptr, nullptr, nullptr, nullptr, "", "open", "0"});
  EXPECT_TRUE(is_ok(save_deliverable(arrayed)));
  // Drops the last member, leaving a record that is otherwise the one just accepted.
  arrayed.erase(arrayed.size() - 1);
  EXPECT_EQ(message_of(save_deliverable(arrayed)).rfind("rejected: ", 0), 0u);
  // The name is empty as well, so the answer shows that membership is checked before the input.
  sign_in_member("outsider", {"payment"}, "full", false);
  EXPECT_EQ(message_of(save_deliverable(deliverable_json({.stage = stage, .name = ""}))),
            "You are not a member of this project.");
}

TEST_F(EngStagesTest, AnEditOfNoLiveDeliverableOfTheStageWritesNothing) {
  const int32_t stage = add_stage({});
  const int32_t other = add_stage({.sort = 1});
  const int32_t own = add_deliverable({.stage = stage, .name = "Own"});
  const int32_t deleted = add_deliverable({.stage = stage, .name = "Deleted"});
  exec("UPDATE eng_deliverables SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(deleted));
  const int32_t v = version();
  struct Case {
    int32_t id;
    int32_t stage;
  };
  // The three are a live deliverable sent under another stage, a deleted one under its own stage,
  // and an id that was never given out. All get the same answer, so an edit cannot move a
  // deliverable to another stage.
  for (const auto& c : std::vector<Case>{{own, other}, {deleted, stage}, {999999, stage}}) {
    auto e = save_deliverable(deliverable_json({.id = c.id, .stage = c.stage, .name = "Renamed"}));
    EXPECT_EQ(kind_of(e), "notFound");
    EXPECT_EQ(message_of(e), "Deliverable not found.");
  }
  // The version, the audit and the names are each checked, because a refusal must leave no trace
  // in any of them.
  EXPECT_EQ(version(), v);
  EXPECT_EQ(audits("eng_deliverable"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_deliverables WHERE name = 'Renamed'"), 0);
  // Input checks still come first.
  EXPECT_EQ(message_of(save_deliverable(deliverable_json({.id = own, .stage = other, .name = ""}))),
            "Deliverable name is required.");
}

}  // namespace
}  // namespace corvane::testing
