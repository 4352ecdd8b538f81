// Moving applications through draft, submitted and certified by hand:
// what each move writes, the order rules, who may reopen a certificate, the
// date of a move, the version lock and the audit trail.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// The tests put applications directly into the status they need, make one or more moves through
// transition, and compare the reply, the row, the project version and the audit. Columns ending in
// _c hold cents and those ending in _s hold values scaled by 10,000, so "50.00" appears as 5000
// and a quantity of 7 as 70000.
class TransitionTest : public LifecycleFixture {};

// A single application goes through all the steps, so each one starts from the state the step
// before it left, and their order cannot be changed.
TEST_F(TransitionTest, WalkForwardAndBackWritesEachMove) {
  set_today(2026, 4, 2);
  const int32_t id = add_period({.no = 1, .cutoff = "2026-01-31", .mos = "50.00"});
  // Applied 7 and certified 1 differ, so the copy made on submission can be seen: the certified
  // quantity must turn from 10000 to 70000.
  set_qty(id, item, "7", "1");
  const std::string sid = std::to_string(id);
  // Puts all the watched columns into one string. Each column that may be NULL is spelled out,
  // because one NULL operand would make the whole || result NULL.
  auto row = [&] {
    return scalar(
        "SELECT status || '|' || IFNULL(submitted_at, 'NULL') || '|' || IFNULL(certified_at, 'NULL') || '|' || "
        "IFNULL(mos_appr_c, 'NULL') || '|' || (SELECT appr_qty_s FROM period_quantities WHERE period_id = " +
        sid + ") FROM periods WHERE id = " + sid);
  };
  struct Step {
    const char* action;
    // An empty optional stands for no date given, while JsonIn(nullptr) sends an explicit null.
    // Both end in today's date.
    std::optional<JsonIn> on;
    std::string row;
    std::string audit;
  };
  // A reopen goes back one status and clears what that status had set: certified_at first, then
  // submitted_at and mos_appr_c. Its own date reaches the audit alone, so 2026-04-05 is in no
  // column of the row. The submission date is trimmed, and it may lie long before the cut-off.
  const std::vector<Step> steps = {
      // Submission copies the applied figures into the certified ones.
      {"submit", JsonIn(" 2024-03-31 "), "submitted|2024-03-31|NULL|5000|70000",
       "period|" + sid + "|submit|{\"status\":\"draft\"}|{\"date\":\"2024-03-31\"}"},
      {"certify", std::nullopt, "certified|2024-03-31|2026-04-02|5000|70000",
       "period|" + sid + "|certify|{\"status\":\"submitted\"}|{\"date\":\"2026-04-02\"}"},
      {"reopen", JsonIn("2026-04-05"), "submitted|2024-03-31|NULL|5000|70000",
       "period|" + sid + "|reopen|{\"status\":\"certified\"}|{\"date\":\"2026-04-05\"}"},
      // Back to draft keeps the certified quantities for the next submission to overwrite.
      {"reopen", JsonIn(nullptr), "draft|NULL|NULL|NULL|70000",
       "period|" + sid + "|reopen|{\"status\":\"submitted\"}|{\"date\":\"2026-04-02\"}"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.action) + " -> " + s.row);
    const int32_t v = version();
    auto e = transition(id, s.action, s.on);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    // The reply is the new project version, which the caller needs for its next move.
    EXPECT_EQ(e.value, Json(v + 1));
    EXPECT_EQ(version(), v + 1);
    EXPECT_EQ(row(), s.row);
    EXPECT_EQ(last_audit(), s.audit);
  }
}

TEST_F(TransitionTest, TodayIsTheDateWhenOnIsMissingOrBlank) {
  set_today(2026, 5, 20);
  for (const std::optional<JsonIn>& on : {std::optional<JsonIn>(), std::optional<JsonIn>(JsonIn(nullptr)),
                                          std::optional<JsonIn>(JsonIn("")), std::optional<JsonIn>(JsonIn("   "))}) {
    SCOPED_TRACE(on ? on->dump() : "missing");
    // Clears the application submitted in the previous round, so that number 1 is free and a draft
    // again.
    insert("DELETE FROM periods WHERE project_id = ?1", project);
    const int32_t id = add_period({.no = 1});
    auto e = transition(id, "submit", on);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(scalar("SELECT submitted_at FROM periods WHERE id = " + std::to_string(id)), "2026-05-20");
  }
}

// The status, the action and the date are each refused with their own message. Unknown actions and
// known ones in the wrong status share one wording, which quotes the action as received, so
// "Submit" keeps its capital.
TEST_F(TransitionTest, RefusedMovesWriteNothing) {
  struct Case {
    const char* name;
    Period period;
    std::string action;
    std::optional<JsonIn> on;
    std::string kind, message;
  };
  // Any period given this hist counts as an imported certificate. An ordinary submitted
  // application may be reopened as a draft, so it is this value that causes the refusal.
  const std::string hist = R"({"wd":"0"})";
  const std::vector<Case> cases = {
      {"action is case-sensitive",
       {.status = "draft"},
       "Submit",
       std::nullopt,
       "invalid",
       "Cannot Submit an application that is draft."},
      {"unknown action",
       {.status = "submitted"},
       "approve",
       std::nullopt,
       "invalid",
       "Cannot approve an application that is submitted."},
      {"certify a draft",
       {.status = "draft"},
       "certify",
       std::nullopt,
       "invalid",
       "Cannot certify an application that is draft."},
      {"submit twice",
       {.status = "submitted"},
       "submit",
       std::nullopt,
       "invalid",
       "Cannot submit an application that is submitted."},
      {"reopen a draft",
       {.status = "draft"},
       "reopen",
       std::nullopt,
       "invalid",
       "Cannot reopen an application that is draft."},
      {"certify a paid application",
       {.status = "paid"},
       "certify",
       std::nullopt,
       "invalid",
       "Cannot certify an application that is paid."},
      {"reopen a submitted past certificate",
       {.status = "submitted", .hist = hist},
       "reopen",
       std::nullopt,
       "invalid",
       "Imported certificates cannot be reopened as drafts."},
      {"a date written day first, even for reopen",
       {.status = "submitted"},
       "reopen",
       JsonIn("31/03/2024"),
       "invalid",
       "Date must be a date (YYYY-MM-DD)."},
      {"a date that does not exist",
       {.status = "draft"},
       "submit",
       JsonIn("2024-02-30"),
       "invalid",
       "Date must be a date (YYYY-MM-DD)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    insert("DELETE FROM periods WHERE project_id = ?1", project);
    // Applied 3 and certified 2 differ on purpose of the check below: a submission that copied
    // before being refused would leave 30000 in place of 20000.
    const int32_t id = period_with(c.period, "3", "2");
    const int32_t v = version();
    // Compared with a count taken just before the move, so the result does not depend on what
    // earlier steps wrote to the audit.
    const int64_t audits = audit_rows();
    auto e = transition(id, c.action, c.on);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(audit_rows(), audits);
    EXPECT_EQ(scalar("SELECT status FROM periods WHERE id = " + std::to_string(id)), c.period.status);
    EXPECT_EQ(scalar("SELECT appr_qty_s FROM period_quantities WHERE period_id = " + std::to_string(id)), "20000");
  }
}

// An application can be submitted once no earlier one is still a draft. Number 3 is refused while
// 2 is a draft, but 2 goes through with 3 still waiting.
TEST_F(TransitionTest, SubmissionFollowsTheNumbers) {
  add_period({.no = 1, .status = "certified"});
  const int32_t second = add_period({.no = 2, .cutoff = "2026-02-28"});
  const int32_t third = add_period({.no = 3, .cutoff = "2026-03-31"});
  auto e = transition(third, "submit");
  EXPECT_EQ(kind_of(e), "invalid");
  EXPECT_EQ(message_of(e), "Submit the earlier applications first.");
  EXPECT_EQ(scalar("SELECT status FROM periods WHERE id = " + std::to_string(third)), "draft");
  // A later draft does not hold an earlier one back.
  e = transition(second, "submit");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // A deleted draft no longer counts.
  insert("UPDATE periods SET status = 'draft', deleted_at = '2026-04-01T00:00:00+00:00' WHERE id = ?1", second);
  e = transition(third, "submit");
  EXPECT_TRUE(is_ok(e)) << message_of(e);
}

// Certified before an earlier application, a certificate would count the
// earlier one's work again: certificates follow the numbers, and a refusal
// leaves the application, its rates and its figures untouched.
TEST_F(TransitionTest, CertificatesFollowTheNumbers) {
  add_period({.no = 1, .status = "certified"});
  // Both carry quantities, because certifying also writes to the quantity rows, and the refusal
  // has to be checked there as well.
  const int32_t second = period_with({.no = 2, .cutoff = "2026-02-28", .status = "submitted"}, "3", "2");
  const int32_t third = period_with({.no = 3, .cutoff = "2026-03-31", .status = "submitted"}, "5", "4");
  // Joins the four values that show whether certifying has begun: status, date, issued figures and
  // certified rate. The last three stay NULL until it succeeds.
  const std::string state_of_third =
      "SELECT p.status || '|' || IFNULL(p.certified_at, 'NULL') || '|' || IFNULL(p.issued, 'NULL') || '|' || "
      "IFNULL(q.cert_rate_s, 'NULL') FROM periods p JOIN period_quantities q ON q.period_id = p.id WHERE p.id = " +
      std::to_string(third);
  // Still submitted, or reopened as a draft after the later one was submitted.
  for (const char* earlier : {"submitted", "draft"}) {
    SCOPED_TRACE(earlier);
    // The earlier application blocks in either status. What counts is that it has no certificate
    // yet, not how far it has got.
    insert("UPDATE periods SET status = ?2 WHERE id = ?1", second, std::string(earlier));
    const int32_t v = version();
    const int64_t audits = audit_rows();
    auto e = transition(third, "certify");
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), "Certify application 2 first.");
    EXPECT_EQ(version(), v);
    EXPECT_EQ(audit_rows(), audits);
    EXPECT_EQ(scalar(state_of_third), "submitted|NULL|NULL|NULL");
  }
  // The loop ends with number 2 as a draft, which cannot be certified, so it is put back to
  // submitted first.
  insert("UPDATE periods SET status = 'submitted' WHERE id = ?1", second);
  ASSERT_TRUE(is_ok(transition(second, "certify")));
  ASSERT_TRUE(is_ok(transition(third, "certify")));
  // Certifying has now filled issued, which both refusals had left NULL.
  EXPECT_EQ(scalar("SELECT json_extract(issued, '$.certified_c.g') FROM periods WHERE id = ?1", third), "20000")
      << "the second certificate's net";
}

// The role is judged before the order: a non-administrator asking for number 2 hears about the
// role, although the later certificate would stop an administrator too. A paid application counts
// as a later certificate, since number 3 is paid and blocks 2.
TEST_F(TransitionTest, ReopeningACertificateIsForAdministratorsFromTheNewestBack) {
  const int32_t second = add_period({.no = 2, .cutoff = "2026-02-28", .status = "certified"});
  const int32_t third = add_period({.no = 3, .cutoff = "2026-03-31", .status = "paid"});
  struct Case {
    const char* name;
    bool admin;
    int32_t period;
    std::string kind, message;
  };
  const std::vector<Case> cases = {
      {"administrator, later certificate exists", true, second, "invalid",
       "A later certificate exists. Reopen that one first."},
      {"non-administrator, later certificate exists", false, second, "forbidden",
       "Only an Administrator can reopen a certified application."},
      {"non-administrator, newest certificate", false, third, "forbidden",
       "Only an Administrator can reopen a certified application."},
  };
  sign_in_payment_qs();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.admin)
      sign_in_admin();
    else
      sign_in("payqs");
    const int32_t v = version();
    auto e = transition(c.period, "reopen");
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
  }
  // The non-administrator may still submit and certify.
  const int32_t fourth = add_period({.no = 4, .cutoff = "2026-04-30", .status = "submitted"});
  // Number 4 may be certified because 2 and 3 already are, 3 being paid. Still signed in as payqs,
  // whom the last case left active.
  EXPECT_TRUE(is_ok(transition(fourth, "certify")));

  sign_in_admin();
  // Makes sure the reopen starts from a certificate even if the expectation above failed, since
  // EXPECT lets the test go on.
  insert("UPDATE periods SET status = 'certified' WHERE id = ?1", fourth);
  // A reopened certificate drops to submitted and stops blocking the one before it. So 4, 3 and 2
  // succeed in this order, and starting with 2 would be refused.
  ASSERT_TRUE(is_ok(transition(fourth, "reopen")));
  ASSERT_TRUE(is_ok(transition(third, "reopen")));
  EXPECT_TRUE(is_ok(transition(second, "reopen")));
}

// Certifying needs the project's terms just when there are payments to settle. The first
// application has none and passes without access to projects; the second has one and is refused.
TEST_F(TransitionTest, MovesWithoutPaymentsNeedOnlyWriteOnApplications) {
  sign_in_payment_qs();
  // Takes the projects module from the payment role, which applies at once to the user already
  // signed in.
  insert(
      "DELETE FROM role_modules WHERE module = 'projects' AND role_id = (SELECT id FROM roles WHERE key = 'payment')");
  const int32_t id = add_period({.no = 1});
  ASSERT_TRUE(is_ok(transition(id, "submit", JsonIn("2026-02-03"))));
  auto e = transition(id, "certify", JsonIn("2026-02-10"));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(paid_state(id), "certified|NULL|0");

  // Payments kept through a reopen are settled again on certifying, which
  // reads the project's terms like every payment refresh.
  const int32_t paid = period_with({.no = 2, .cutoff = "2026-02-28", .status = "submitted"}, "10", "10");
  add_payment(paid, "1000.00");
  const int32_t v = version();
  e = transition(paid, "certify");
  EXPECT_EQ(kind_of(e), "forbidden");
  EXPECT_EQ(version(), v);
  // The refusal comes while payments are being settled, yet the status is still submitted: the
  // whole move is undone, not just the payment part.
  EXPECT_EQ(paid_state(paid), "submitted|NULL|0");
}

// From paid the application goes straight to submitted, without a stop at certified. Both dates
// are cleared, while the payment record and the paid amount stay for the next certification.
TEST_F(TransitionTest, ReopeningAPaidApplicationKeepsItsPayments) {
  const int32_t id =
      period_with({.no = 1, .status = "paid", .certified_at = "2026-02-10", .paid_at = "2026-03-01"}, "10", "10");
  add_payment(id, "1000.00");
  // add_payment does not update the total on the application, which still reads 0 after it in the
  // test above, so the amount is set by hand: 1000.00 is 100000 cents.
  insert("UPDATE periods SET paid_amount_c = ?2 WHERE id = ?1", id, cents("1000.00"));
  auto e = transition(id, "reopen");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(scalar("SELECT status || '|' || IFNULL(certified_at, 'NULL') || '|' || IFNULL(paid_at, 'NULL') || '|' || "
                   "paid_amount_c FROM periods WHERE id = " +
                   std::to_string(id)),
            "submitted|NULL|NULL|100000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_payments WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(last_audit(), "period|" + std::to_string(id) + "|reopen|{\"status\":\"paid\"}|{\"date\":\"" +
                              local_today().to_string() + "\"}");
}

// Three stages can be seen here: the date is checked first, then the version, then whether the
// move is allowed. A stale certify of a draft therefore gives a conflict and not the message about
// the status.
TEST_F(TransitionTest, StaleVersionLosesToNothingButTheChecksBeforeTheLock) {
  const int32_t id = add_period({.no = 1, .status = "draft"});
  const int32_t v = version();
  struct Case {
    const char* name;
    std::string action;
    std::optional<JsonIn> on;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"a move that would succeed", "submit", std::nullopt, "conflict"},
      {"a move that would be refused", "certify", std::nullopt, "conflict"},
      // The date is settled before the transaction, so it wins.
      {"a bad date", "submit", JsonIn("tomorrow"), "invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = transition(id, c.action, c.on, v - 1);
    EXPECT_EQ(kind_of(e), c.kind);
    if (c.kind == "conflict") {
      EXPECT_EQ(message_of(e), "Someone saved a newer copy of this project.");
      // A conflict carries the version now in force, so the caller learns how far behind it is.
      EXPECT_EQ(e.value["currentVersion"], v);
    }
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(audit_rows(), 0);
  EXPECT_EQ(scalar("SELECT status FROM periods WHERE id = " + std::to_string(id)), "draft");

  // The same v is used twice. The submission raises the version, so the certify that follows is
  // stale, although the move from submitted would be allowed.
  ASSERT_TRUE(is_ok(transition(id, "submit", std::nullopt, v)));
  EXPECT_EQ(kind_of(transition(id, "certify", std::nullopt, v)), "conflict");
}

// A user without access learns that a deleted or unknown application is not found, and is told
// about the missing permission just for one that exists. The two ids give the same answer, so
// deletion looks like absence.
TEST_F(TransitionTest, MissingOrDeletedApplicationIsReportedBeforeAccess) {
  const int32_t live = add_period({.no = 1});
  const int32_t gone = add_period({.no = 2, .cutoff = "2026-02-28"});
  insert("UPDATE periods SET deleted_at = '2026-03-01T00:00:00+00:00' WHERE id = ?1", gone);
  // An estimator has no access to payment applications.
  create_user("estimator", {"estimator"});
  sign_in("estimator");
  for (const int32_t id : {gone, 999999}) {
    auto e = transition(id, "submit");
    EXPECT_EQ(kind_of(e), "notFound");
    EXPECT_EQ(message_of(e), "Payment application not found.");
  }
  auto e = transition(live, "submit");
  EXPECT_EQ(kind_of(e), "forbidden");
  EXPECT_EQ(message_of(e), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
