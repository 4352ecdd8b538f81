// The payment log: recording and withdrawing payments, the paid status that
// follows them (also when an application is certified again after a
// reopen), the validation of what the user typed, the version lock and the
// audit trail.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Payments go through the pay and unpay helpers, and the tests then check the envelope they
// return, the project version, the last audit row and paid_state. That last text reads status,
// paid date and sum paid in cents, joined by bars. Where a case needs a state the commands would
// not produce, the rows are changed by direct SQL, which runs no status refresh.
class PaymentsTest : public LifecycleFixture {
 protected:
  // Certified with 1,000.00 due.
  int32_t certified(int32_t no = 1, const std::string& cutoff = "2026-01-31") {
    // Both quantities are 10. The amounts expected below work out at 100.00 a unit, so 10 gives
    // 1,000.00 due and an approved quantity of 12 gives 1,200.00.
    return period_with({.no = no, .cutoff = cutoff, .status = "certified", .certified_at = "2026-02-10"}, "10", "10");
  }
};

TEST_F(PaymentsTest, PaymentsCoveringTheAmountDueMakeItPaidAndDeletionsUndoIt) {
  const int32_t id = certified();
  const std::string sid = std::to_string(id);
  // The sums below only mean something against exactly 1,000.00 due, so the test stops here if the
  // fixture yields another amount.
  ASSERT_EQ(periods_view()["periods"][0]["certified"], "1000.00");

  // 600.00 of 1,000.00 falls short, so the status stays certified with no paid date, while the sum
  // paid is already kept as 60000 cents.
  ASSERT_TRUE(is_ok(pay(id, "600.00", "2026-03-20", " CHQ-1 ")));
  const int32_t first = last_payment_id();
  EXPECT_EQ(paid_state(id), "certified|NULL|60000");
  // The second payment is dated before the first: the latest date is the paid date.
  const int32_t v = version();
  auto e = pay(id, "400", "2026-03-05");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // Success returns null and not the new version, so the test reads the version from the database
  // again.
  EXPECT_TRUE(e.value.is_null());
  EXPECT_EQ(version(), v + 1);
  const int32_t second = last_payment_id();
  EXPECT_EQ(paid_state(id), "paid|2026-03-20|100000");
  // The audit row is filed under the application's id, not the payment's. The typed "400" is
  // logged as "400.00", and an addition has no before part.
  EXPECT_EQ(last_audit(), "payment|" + sid + "|add|NULL|{\"amount\":\"400.00\",\"date\":\"2026-03-05\"}");

  // Each pass withdraws a different payment from the same paid state. Without the 600.00 there
  // remain 40000 cents, without the 400.00 there remain 60000; neither covers 100000, so the
  // status falls back to certified and the paid date is cleared.
  for (const int32_t payment : {first, second}) {
    SCOPED_TRACE(payment);
    // This brings both payments back, including the one withdrawn in the previous pass.
    insert("UPDATE period_payments SET deleted_at = NULL");
    // Restoring the payments by SQL does not recompute the application, so its status, date and
    // sum have to be set by hand to match them. The parameters are bound by number, which is why
    // ?2 may stand before ?1.
    insert("UPDATE periods SET status = 'paid', paid_at = '2026-03-20', paid_amount_c = ?2 WHERE id = ?1", id,
           cents("1000.00"));
    const int32_t before = version();
    e = unpay(payment);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_TRUE(e.value.is_null());
    EXPECT_EQ(version(), before + 1);
    EXPECT_EQ(paid_state(id), payment == first ? "certified|NULL|40000" : "certified|NULL|60000");
    // A deletion is logged the other way round from an addition: the payment's id is in the before
    // part and the after part is NULL.
    EXPECT_EQ(last_audit(), "payment|" + sid + "|delete|{\"payment\":" + std::to_string(payment) + "}|NULL");
  }
}

// The paid date is fixed when the application becomes paid. The 1,000 of 1 March covers the amount
// due, so later payments raise the sum and leave that date alone.
TEST_F(PaymentsTest, PaidStaysWhileTheRestStillCovers) {
  const int32_t id = certified();
  ASSERT_TRUE(is_ok(pay(id, "1000", "2026-03-01")));
  ASSERT_TRUE(is_ok(pay(id, "250.50", "2026-03-09")));
  // This id has to be read before the next payment is recorded, because the helper returns the
  // latest one.
  const int32_t extra = last_payment_id();
  EXPECT_EQ(paid_state(id), "paid|2026-03-01|125050");
  // A further payment on a paid application is taken; its paid date stays.
  ASSERT_TRUE(is_ok(pay(id, "1", "2026-04-01")));
  EXPECT_EQ(paid_state(id), "paid|2026-03-01|125150");
  ASSERT_TRUE(is_ok(unpay(extra)));
  // 1,251.50 less the withdrawn 250.50 leaves 1,001.00, which still covers the 1,000.00 due, so
  // neither the status nor the date changes.
  EXPECT_EQ(paid_state(id), "paid|2026-03-01|100100");
}

// Being covered is not enough to become paid: the amount due must also be above zero. Otherwise
// any sum would settle a certificate of 0.00 or less.
TEST_F(PaymentsTest, NothingDueNeverBecomesPaid) {
  period_with({.no = 1, .status = "certified"}, "5", "5");
  // Certified below the previous certificate, then level with it.
  const int32_t negative = period_with({.no = 2, .cutoff = "2026-02-28", .status = "certified"}, "2", "2");
  // Quantities are cumulative and a certificate is the difference from the one before. Going from
  // 5 to 2 units gives 200 - 500 = -300.00, and staying at 2 gives 0.00.
  const int32_t zero = period_with({.no = 3, .cutoff = "2026-03-31", .status = "certified"}, "2", "2");
  const Json view = periods_view();
  ASSERT_EQ(view["periods"][1]["certified"], "-300.00");
  ASSERT_EQ(view["periods"][2]["certified"], "0.00");
  for (const int32_t id : {negative, zero}) {
    SCOPED_TRACE(id);
    // The 5,000 exceeds both amounts, yet it is only added to the sum paid.
    ASSERT_TRUE(is_ok(pay(id, "5000")));
    EXPECT_EQ(paid_state(id), "certified|NULL|500000");
  }
}

// Reopening clears the paid status and date but keeps the payments and their sum. Certifying again
// weighs that sum against the new amount due, and so decides between certified and paid.
TEST_F(PaymentsTest, CertifyingAgainAfterAReopenSettlesThePaidStatus) {
  const int32_t id = certified();
  ASSERT_TRUE(is_ok(pay(id, "700", "2026-03-01")));
  ASSERT_TRUE(is_ok(pay(id, "300", "2026-03-15")));
  ASSERT_EQ(paid_state(id), "paid|2026-03-15|100000");

  // Reopened and certified unchanged: the payments still cover it.
  ASSERT_TRUE(is_ok(transition(id, "reopen")));
  EXPECT_EQ(paid_state(id), "submitted|NULL|100000");
  ASSERT_TRUE(is_ok(transition(id, "certify", JsonIn("2026-04-01"))));
  // The paid date comes from the payments, here the latest one of 15 March, and not from the new
  // certification date of 1 April.
  EXPECT_EQ(paid_state(id), "paid|2026-03-15|100000");
  EXPECT_EQ(scalar("SELECT certified_at FROM periods WHERE id = " + std::to_string(id)), "2026-04-01");

  // Reopened and certified higher: the same payments no longer cover it.
  ASSERT_TRUE(is_ok(transition(id, "reopen")));
  // An approved quantity of 12 raises the amount due to 1,200.00, so the 1,000.00 already paid
  // falls 200.00 short.
  insert("UPDATE period_quantities SET appr_qty_s = ?2 WHERE period_id = ?1", id, scaled("12"));
  const int32_t v = version();
  // No date is passed this time, so the certificate takes today's date, as the audit text below
  // shows.
  auto e = transition(id, "certify");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // A transition returns the new version, unlike a payment, which returns null. It is one step up
  // although the paid status was settled too, so both belong to the same write.
  EXPECT_EQ(e.value, Json(v + 1));
  EXPECT_EQ(paid_state(id), "certified|NULL|100000");
  EXPECT_EQ(last_audit(), "period|" + std::to_string(id) + "|certify|{\"status\":\"submitted\"}|{\"date\":\"" +
                              local_today().to_string() + "\"}");
  // Paying the difference completes it.
  ASSERT_TRUE(is_ok(pay(id, "200", "2026-04-20")));
  EXPECT_EQ(paid_state(id), "paid|2026-04-20|120000");
}

TEST_F(PaymentsTest, InputIsCheckedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::string status, date, amount;
    std::string kind, message;
  };
  // The status is set directly, so a case can start from any state. A blank amount counts as zero
  // and gets the message for zero, not the one for text that is no number. The last amount, 10 to
  // the power 20, is beyond a 64-bit integer even before it is turned into cents.
  const std::vector<Case> cases = {
      {"a draft", "draft", "2026-03-01", "10", "invalid", "Payments are recorded against certified applications."},
      {"a submitted application", "submitted", "2026-03-01", "10", "invalid",
       "Payments are recorded against certified applications."},
      {"a date day first", "certified", "01/03/2026", "10", "invalid", "Payment date must be a date (YYYY-MM-DD)."},
      {"an empty date", "certified", "", "10", "invalid", "Payment date must be a date (YYYY-MM-DD)."},
      {"not a number", "certified", "2026-03-01", "abc", "invalid", "Amount must be a number."},
      {"zero", "certified", "2026-03-01", "0", "invalid", "The amount must be more than zero."},
      {"negative", "paid", "2026-03-01", "-5", "invalid", "The amount must be more than zero."},
      {"empty", "certified", "2026-03-01", "  ", "invalid", "The amount must be more than zero."},
      {"too large for the money column", "certified", "2026-03-01", "100000000000000000000", "invalid",
       "Amount is too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Number 1 is used again in each case, so the previous case's application has to go first.
    insert("DELETE FROM periods WHERE project_id = ?1", project);
    const int32_t id = period_with({.no = 1, .status = c.status}, "10", "10");
    const int32_t v = version();
    auto e = pay(id, c.amount, c.date);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    // A refusal must leave no trace at all: the version, the payments, the audit trail and the
    // application's own status and sum are each compared.
    EXPECT_EQ(version(), v);
    EXPECT_EQ(count("SELECT COUNT(*) FROM period_payments"), 0);
    EXPECT_EQ(audit_rows(), 0);
    EXPECT_EQ(scalar("SELECT status || '|' || paid_amount_c FROM periods WHERE id = " + std::to_string(id)),
              c.status + "|0");
  }
}

// Amounts may carry spaces, thousands commas or an exponent, and are rounded to whole cents with
// half a cent going up: 2.505 is stored as 251. The second payment takes the total to 1,237.01 and
// covers the application, so the third also shows that a paid one still accepts payments.
TEST_F(PaymentsTest, AmountsAreRoundedToCentsAndReferencesTrimmed) {
  const int32_t id = certified();
  struct Case {
    std::string amount, reference;
    std::string stored, audited, listed;
  };
  const std::vector<Case> cases = {
      {"2.505", "", "251|", "2.51", "2.51"},
      {" 1,234.5 ", "  TT 77  ", "123450|TT 77", "1234.50", "1234.50"},
      {"1e2", "x", "10000|x", "100.00", "100.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    ASSERT_TRUE(is_ok(pay(id, c.amount, " 2026-03-01 ", c.reference)));
    const std::string pay_id = std::to_string(last_payment_id());
    // In SQL, joining a NULL gives NULL, so the expected "251|" also proves that a missing
    // reference is stored as empty text and not as NULL.
    EXPECT_EQ(scalar("SELECT amount_c || '|' || reference FROM period_payments WHERE id = " + pay_id), c.stored);
    EXPECT_EQ(scalar("SELECT date FROM period_payments WHERE id = " + pay_id), "2026-03-01");
    EXPECT_EQ(scalar("SELECT after FROM audit_events ORDER BY id DESC LIMIT 1"),
              "{\"amount\":\"" + c.audited + "\",\"date\":\"2026-03-01\"}");
  }
  auto list = call("list_payments", {{"projectId", project}});
  ASSERT_TRUE(is_ok(list)) << message_of(list);
  ASSERT_EQ(list.value.size(), 3u);
  // The three payments share one date, so they are listed by id and index 1 is the second case.
  // Comparing the dumped texts pins the order of the fields as well as their values; the id is
  // copied from the result because it is not known beforehand.
  EXPECT_EQ(list.value[1].dump(), Json({{"id", list.value[1]["id"]},
                                        {"periodId", id},
                                        {"date", "2026-03-01"},
                                        {"amount", "1234.50"},
                                        {"reference", "TT 77"},
                                        {"currency", "SAR"}})
                                      .dump());
}

TEST_F(PaymentsTest, ListShowsLivePaymentsOfLiveApplicationsByDateThenId) {
  const int32_t first = certified(1, "2026-01-31");
  const int32_t second = certified(2, "2026-02-28");
  const int32_t gone = certified(3, "2026-03-31");
  // Writes the row directly, past the checks of the command. That allows a negative amount and a
  // payment that is already deleted, and leaves the application's status and sum untouched.
  auto add = [&](int32_t period, const std::string& date, const std::string& amount, bool deleted = false) {
    return insert(
        "INSERT INTO period_payments (uuid, period_id, date, amount_c, reference, created_at, deleted_at) "
        "VALUES (?1, ?2, ?3, ?4, 'r', '2026-01-01T00:00:00+00:00', ?5)",
        new_ulid(), period, date, cents(amount), deleted ? std::optional<std::string>("2026-01-02") : std::nullopt);
  };
  // Recorded first but dated later than the next one, so listing by id alone would put it in the
  // wrong place. It shares its date with the third, and there the lower id wins.
  const int32_t a = add(second, "2026-03-05", "1.00");
  const int32_t b = add(first, "2026-03-01", "-2.50");
  const int32_t c = add(first, "2026-03-05", "0.07");
  // This payment and the next are dated before the live ones, so either would show up at the head
  // of the list if it were let through.
  add(first, "2026-02-01", "0.05", true);
  add(gone, "2026-01-01", "0.09");
  insert("UPDATE periods SET deleted_at = '2026-04-01' WHERE id = ?1", gone);
  // Another project's payments stay out.
  const int32_t own = project;
  // The fixture creates applications in whatever project this field names, so it is switched for
  // one insert and must be switched back before the list is requested.
  project = create_project("V-2");
  add(period_with({.no = 1, .status = "certified"}, "0", "0"), "2026-01-01", "0.01");
  project = own;

  auto e = call("list_payments", {{"projectId", project}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  std::vector<std::string> got;
  for (const auto& p : e.value)
    got.push_back(std::to_string(p["id"].get<int32_t>()) + ":" + p["amount"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{std::to_string(b) + ":-2.50", std::to_string(a) + ":1.00",
                                           std::to_string(c) + ":0.07"}));
}

// The version sent must equal the stored one exactly: one behind and three ahead are both
// conflicts. The answer carries the current version.
TEST_F(PaymentsTest, DeletingTwiceOrAStaleVersionWritesNothing) {
  const int32_t id = certified();
  ASSERT_TRUE(is_ok(pay(id, "1000")));
  const int32_t payment = last_payment_id();
  const int32_t v = version();
  const int64_t audits = audit_rows();

  auto e = pay(id, "5", "2026-03-10", "", v - 1);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(message_of(e), "Someone saved a newer copy of this project.");
  EXPECT_EQ(e.value["currentVersion"], v);
  e = unpay(payment, v + 3);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(audit_rows(), audits);
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_payments WHERE deleted_at IS NULL"), 1);
  // The 5 was not added, and the date is the one the pay helper uses when none is given.
  EXPECT_EQ(paid_state(id), "paid|2026-03-10|100000");

  ASSERT_TRUE(is_ok(unpay(payment)));
  // Deletion only marks the row, so it still exists, but a marked payment is treated like one that
  // never existed and gives the same message.
  e = unpay(payment);
  EXPECT_EQ(kind_of(e), "notFound");
  EXPECT_EQ(message_of(e), "Payment not found.");
  EXPECT_EQ(message_of(unpay(999999)), "Payment not found.");
  EXPECT_EQ(message_of(pay(999999, "5")), "Payment application not found.");
}

// The payment itself is still live here. The error names the application, which shows that it too
// must be live before a payment can be withdrawn.
TEST_F(PaymentsTest, PaymentOfADeletedApplicationCannotBeDeleted) {
  const int32_t id = certified();
  ASSERT_TRUE(is_ok(pay(id, "10")));
  const int32_t payment = last_payment_id();
  insert("UPDATE periods SET deleted_at = '2026-04-01' WHERE id = ?1", id);
  const int32_t v = version();
  auto e = unpay(payment);
  EXPECT_EQ(kind_of(e), "notFound");
  EXPECT_EQ(message_of(e), "Payment application not found.");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_payments WHERE deleted_at IS NULL"), 1);
}

TEST_F(PaymentsTest, AccessToThePaymentLogAndToTheProjectIsNeeded) {
  const int32_t id = certified();
  ASSERT_TRUE(is_ok(pay(id, "10")));
  const int32_t payment = last_payment_id();
  sign_in_payment_qs();
  // This succeeds while the role still has its modules, so the refusals below come from the one
  // that is taken away next.
  ASSERT_TRUE(is_ok(pay(id, "20")));

  // Without reading projects the status refresh is refused and everything rolls back.
  insert(
      "DELETE FROM role_modules WHERE module = 'projects' AND role_id = (SELECT id FROM roles WHERE key = 'payment')");
  const int32_t v = version();
  // Both calls are made before the first check runs, as the braced list is built in full
  // beforehand. The checks after the loop therefore cover the two of them together.
  for (auto e : {pay(id, "30"), unpay(payment)}) {
    EXPECT_EQ(kind_of(e), "forbidden");
    EXPECT_EQ(message_of(e), "You do not have permission to do this.");
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_payments WHERE deleted_at IS NULL"), 2);
  // 10 and 20 make 3000 cents: the 30 was not added and the withdrawn 10 is back in the sum.
  EXPECT_EQ(paid_state(id), "certified|NULL|3000");

  // A site engineer may neither write the log nor list the payments.
  create_user("site", {"site"});
  // The user is made a member of the project, so the refusals cannot be put down to missing
  // membership.
  insert("INSERT INTO project_members (project_id, user_id) SELECT ?1, id FROM users WHERE username = 'site'", project);
  sign_in("site");
  EXPECT_EQ(kind_of(pay(id, "30")), "forbidden");
  EXPECT_EQ(kind_of(unpay(payment)), "forbidden");
  EXPECT_EQ(kind_of(call("list_payments", {{"projectId", project}})), "forbidden");
}

}  // namespace
}  // namespace corvane::testing
