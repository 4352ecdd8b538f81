// Claiming a milestone in the draft application and certifying it in the
// submitted one, through the applications' own quantity writer.
#include <string>
#include <vector>

#include "support/sums_fixture.h"

namespace corvane::testing {
namespace {

// Claims milestones through claim_milestone and checks which application receives the quantity,
// when confirmation is asked for and which refusal comes first. SetUp provides one BOQ item of
// 12.5 units, and a claim writes that whole quantity as submitted ("sub") or approved ("appr").
// The tests read the stored row back, so they also see when a refusal wrote nothing. Every
// successful claim raises the version, which the next claim must send.
class MilestoneClaimsTest : public SumsFixture {
 protected:
  void SetUp() override {
    SumsFixture::SetUp();
    item = add_item({.bill = add_named_bill("Milestones", "milestone"), .ref = "A", .qty = "12.5", .rate = "100"});
  }
  // Without v the current version is read just before the call, so claims in a row do not
  // conflict. Passing v is the way to send a stale one.
  Envelope claim(int32_t id, const JsonIn& which, bool confirm = false, std::optional<int32_t> v = std::nullopt) {
    return call("claim_milestone",
                {{"id", id}, {"version", v.value_or(version())}, {"which", which}, {"confirm", confirm}});
  }
  // "applied/certified" of the item in an application, "none" without a row.
  std::string stored(int32_t period) {
    // Quantities are stored as integers times 10,000, so 125000 reads as 12.5; dividing by 10000.0
    // keeps the fraction. IFNULL stands around the whole subquery because a missing row gives null
    // there.
    return scalar(
        "SELECT IFNULL((SELECT (sub_qty_s / 10000.0) || '/' || (appr_qty_s / 10000.0) FROM period_quantities "
        "WHERE period_id = ?1 AND boq_item_id = ?2), 'none')",
        period, item);
  }
  // Has an achieved date and evidence text, so claiming it asks for no confirmation.
  int32_t evidenced() {
    return add_milestone(
        {.no = "M1", .item = item, .achieved = "2025-01-01", .evidence = "Photos", .evidence_ref = ""});
  }

  int32_t item = 0;
  static constexpr const char* kConfirm =
      "CONFIRM: This milestone is not recorded as achieved with evidence. Claim it anyway?";
};

// Drafts 2 and 4 lie on both sides of submitted 3: a claim must pick 4, the later draft, and a
// certification must pick 3 although a later application exists.
TEST_F(MilestoneClaimsTest, ClaimsGoToTheLatestDraftAndCertificationsToTheLatestSubmitted) {
  const int32_t p2 = add_period({.no = 2, .cutoff = "2026-01-31", .status = "draft"});
  const int32_t p3 = add_period({.no = 3, .cutoff = "2026-02-28", .status = "submitted"});
  const int32_t p4 = add_period({.no = 4, .cutoff = "2026-03-31", .status = "draft"});
  // The claim replaces this quantity: the result is 12.5, not 16.5.
  set_qty(p4, item, "4", "0");
  const int32_t m = evidenced();
  const int32_t v = version();
  auto e = claim(m, "sub");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, nullptr);
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(stored(p4), "12.5/0.0");
  EXPECT_EQ(stored(p2), "none");
  auto listed = call("list_milestones", {{"projectId", project}});
  // The list reads application 4, the latest, where the claim has just been stored.
  EXPECT_EQ(listed.value[0]["claimed"], "12.5");
  EXPECT_EQ(listed.value[0]["certified"], "0");
  // The object form of which is read as well; certification needs no evidence.
  exec("UPDATE milestones SET achieved_date = NULL, evidence = '' WHERE id = " + std::to_string(m));
  // Application 3 had no row for the item; the certification creates one with nothing claimed in
  // it.
  ASSERT_TRUE(is_ok(claim(m, {{"appr", nullptr}})));
  EXPECT_EQ(stored(p3), "0.0/12.5");
  // Claiming again writes the same quantity again.
  ASSERT_TRUE(is_ok(claim(m, "sub", true)));
  // Three successful claims make three steps, although the last one changed no quantity. It needed
  // its confirm flag because the evidence was removed above.
  EXPECT_EQ(version(), v + 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'period_quantities'"), 3);
}

// A claim goes through unasked only with an achieved date and at least one of evidence and
// reference that is not blank. Text without the date still asks.
TEST_F(MilestoneClaimsTest, UnevidencedClaimsAskFirst) {
  const int32_t draft = add_period({.no = 1, .cutoff = "2026-01-31", .status = "draft"});
  struct Case {
    std::optional<std::string> achieved;
    const char* evidence;
    const char* evidence_ref;
    bool asks;
  };
  const std::vector<Case> cases = {
      {"2025-01-01", "Photos", "", false},
      {"2025-01-01", "", "EV-1", false},
      {"2025-01-01", "  ", " \t", true},
      {std::nullopt, "Photos", "EV-1", true},
  };
  for (const auto& c : cases) {
    const int32_t m = add_milestone(
        {.no = "M", .item = item, .achieved = c.achieved, .evidence = c.evidence, .evidence_ref = c.evidence_ref});
    const int32_t v = version();
    auto e = claim(m, "sub");
    // The question comes as a refusal that leaves the version alone; the same call with confirm
    // set then succeeds.
    if (c.asks) {
      EXPECT_EQ(kind_of(e), "invalid");
      EXPECT_EQ(message_of(e), kConfirm);
      EXPECT_EQ(version(), v);
      e = claim(m, "sub", true);
    }
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(stored(draft), "12.5/0.0");
    // The next case must not find this case's quantity and pass on it.
    exec("DELETE FROM period_quantities");
  }
}

// The checks run in the order link, evidence, application, and then the writer's own. Each step
// below removes one obstacle so that the next one shows.
TEST_F(MilestoneClaimsTest, RefusalsComeInOrder) {
  const int32_t unlinked = add_milestone({.no = "M0"});
  const int32_t bare = add_milestone({.no = "M1", .item = item});
  const int32_t m = evidenced();
  // Nothing to claim in at all: the link is asked for first, then the evidence.
  EXPECT_EQ(message_of(claim(unlinked, "sub")), "Link the milestone to its BOQ item first.");
  EXPECT_EQ(message_of(claim(unlinked, "appr")), "Link the milestone to its BOQ item first.");
  EXPECT_EQ(message_of(claim(bare, "sub")), kConfirm);
  // A certified application is neither draft nor submitted, so both kinds of claim still find
  // nowhere to write.
  add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"});
  struct Case {
    int32_t milestone;
    const char* which;
    const char* message;
  };
  // The unevidenced milestone gets as far as the missing application here because certifying does
  // not ask for evidence.
  const std::vector<Case> cases = {
      {m, "sub", "There is no draft application to claim in. Start one in Payment applications."},
      {bare, "appr", "There is no submitted application to certify in."},
      {999999, "sub", "Record not found."},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(claim(c.milestone, c.which)), c.message) << c.which;
  // From here a draft exists, and the refusals come from the writing itself.
  const int32_t draft = add_period({.no = 2, .cutoff = "2026-02-28", .status = "draft"});
  // The writer's own refusals come back as they are.
  EXPECT_EQ(kind_of(claim(m, "sub", false, version() - 1)), "conflict");
  exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00Z' WHERE id = " + std::to_string(item));
  // A claim on a deleted item says so, naming it.
  EXPECT_EQ(message_of(claim(m, "sub")), "BOQ item A was deleted.");
  EXPECT_EQ(kind_of(claim(m, "sub")), "notFound");
  // The item is restored with a stored quantity of -1, which the claim would write as it stands.
  exec("UPDATE boq_items SET deleted_at = NULL, qty_s = -10000 WHERE id = " + std::to_string(item));
  EXPECT_EQ(message_of(claim(m, "sub")), "A cumulative quantity cannot be negative.");
  // None of the refused claims left a row behind.
  EXPECT_EQ(stored(draft), "none");
  exec("DELETE FROM milestones WHERE id = " + std::to_string(m));
  EXPECT_EQ(message_of(claim(m, "sub")), "Record not found.");
}

// The unlinked milestone works as a probe: its message about the link would tell that the
// milestone exists and what it lacks, so the outsider and the subcontractor role must be stopped
// before it.
TEST_F(MilestoneClaimsTest, OnlyThoseWhoSeeMilestonesLearnAboutThem) {
  const int32_t unlinked = add_milestone({.no = "M0"});
  const int32_t m = evidenced();
  add_period({.no = 1, .cutoff = "2026-01-31", .status = "draft"});
  struct Case {
    const char* username;
    std::vector<std::string> roles;
    const char* edition;
    bool member;
    int32_t milestone;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"outsider", {"payment"}, "full", false, unlinked, "You are not a member of this project."},
      {"subcon", {"subcon"}, "full", true, unlinked, "You do not have permission to do this."},
      // Seeing milestones is enough to be told about them; writing needs the applications' write access.
      {"viewer", {"payment"}, "viewer", true, unlinked, "Link the milestone to its BOQ item first."},
      {"viewer2", {"payment"}, "viewer", true, m, "This edition is read-only."},
  };
  // The last case uses an evidenced milestone with a draft waiting, so nothing but the read-only
  // edition can stop it.
  for (const auto& c : cases) {
    sign_in_member(c.username, c.roles, c.edition, c.member);
    EXPECT_EQ(message_of(claim(c.milestone, "sub")), c.message) << c.username;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_quantities"), 0);
}

// No application exists here, so a call that got past reading its arguments would answer about the
// missing draft instead.
TEST_F(MilestoneClaimsTest, WhichIsReadBeforeTheBody) {
  const int32_t m = evidenced();
  // An unknown name, a number, a value other than null and two keys at once are all refused.
  for (const JsonIn& which :
       {JsonIn("both"), JsonIn(1), JsonIn{{"sub", 1}}, JsonIn{{"sub", nullptr}, {"appr", nullptr}}}) {
    const std::string message = message_of(claim(m, which));
    // A result of 0 from rfind at position 0 means that the message starts with the prefix.
    EXPECT_EQ(message.rfind("rejected: ", 0), 0u) << which.dump() << " " << message;
  }
}

}  // namespace
}  // namespace corvane::testing
