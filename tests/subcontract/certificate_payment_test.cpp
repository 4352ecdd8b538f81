// Payments of a subcontract: the checks in their order, certified and paid
// re-derived on every change (payments, and the terms and lines that move an
// amount due), and the retention that a release may take.
#include <gtest/gtest.h>

#include "support/sc_cert_fixture.h"

namespace corvane::testing {
namespace {

class CertificatePaymentTest : public ScCertFixture {
 protected:
  // One certified certificate worth exactly 1000.00 due (no retention, no VAT).
  void SetUp() override {
    ScCertFixture::SetUp();
    sc = add_subcontract({});
    line = add_line(sc, {.qty = "10", .rate = "100"});
    c1 = add_cert(sc, {.no = 1, .status = "certified"});
    set_cert_qty(c1, line, "10");
  }
  int32_t paid_id(const Envelope& e) {
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return is_ok(e) ? e.value.get<int32_t>() : 0;
  }
  int32_t sc = 0, line = 0, c1 = 0;
};

TEST_F(CertificatePaymentTest, RefusalsInTheirOrder) {
  const int32_t draft = add_cert(sc, {.no = 2, .cutoff = "2025-02-28", .status = "submitted"});
  const int32_t foreign = add_cert(add_subcontract({.ref = "SC-002"}), {.no = 1, .status = "certified"});
  struct Case {
    JsonIn payment;
    std::string message;
  };
  const std::vector<Case> cases = {
      {payment("Advance", "x", std::nullopt, "bad"),
       "A payment is an advance, an interim payment or a retention release."},
      {payment(" advance", "1"), "A payment is an advance, an interim payment or a retention release."},
      {payment("advance", "x", std::nullopt, "bad"), "Amount must be a number."},
      {payment("advance", "", std::nullopt, "bad"), "The amount must be above zero."},
      {payment("advance", "-1"), "The amount must be above zero."},
      {payment("advance", "1", std::nullopt, "2025-13-01"), "Payment date must be a date (YYYY-MM-DD)."},
      {payment("interim", "1"), "Choose the certificate this payment is for."},
      {payment("interim", "1", foreign), "Certificate not found."},
      {payment("interim", "1", draft), "Payments are made against certified certificates."},
      {payment("retention", "0.01"), "Only 0.00 of retention is held."},
  };
  const int32_t v = version();
  for (const auto& c : cases) EXPECT_EQ(message_of(pay(sc, c.payment)), c.message) << c.payment.dump();
  EXPECT_EQ(
      message_of(call("save_sc_payment", {{"subcontractId", 999}, {"version", v}, {"payment", payment("x", "")}})),
      "Subcontract not found.");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sc_payments"), 0);
}

TEST_F(CertificatePaymentTest, CertifiedAndPaidFollowThePayments) {
  const int32_t first = paid_id(pay(sc, payment("interim", "400", c1)));
  EXPECT_EQ(status(c1), "certified");
  const int32_t second = paid_id(pay(sc, payment("interim", "600.00", c1)));
  EXPECT_EQ(status(c1), "paid");
  EXPECT_EQ(cert(c1)["summary"]["paid"], "1000.00");
  // A paid certificate still takes interim payments.
  const int32_t third = paid_id(pay(sc, payment("interim", "1", c1)));
  ASSERT_TRUE(is_ok(unpay(third)));
  ASSERT_TRUE(is_ok(unpay(second)));
  EXPECT_EQ(status(c1), "certified");
  EXPECT_EQ(message_of(unpay(second)), "Payment not found.");

  // Moving a payment by edit re-derives both certificates.
  const int32_t c2 = add_cert(sc, {.no = 2, .cutoff = "2025-02-28", .status = "certified"});
  set_cert_qty(c2, line, "11");  // due 100.00
  JsonIn moved = payment("interim", "1000", c2);
  moved["id"] = first;
  EXPECT_EQ(paid_id(pay(sc, moved)), first);
  EXPECT_EQ(status(c1), "certified");
  EXPECT_EQ(status(c2), "paid");
  EXPECT_EQ(last_audit("sc_payment"), "save|" + std::to_string(first) + "|" + std::to_string(project) +
                                          R"(|{"amount":"1000","certId":)" + std::to_string(c2) +
                                          R"(,"date":"2025-03-10","id":)" + std::to_string(first) +
                                          R"(,"ref":"","type":"interim"})");

  // A due of zero or below is never paid.
  exec("UPDATE sc_certificate_quantities SET qty_cum_s = 100000 WHERE cert_id = " + std::to_string(c2));
  ASSERT_TRUE(is_ok(pay(sc, payment("advance", "1"))));
  EXPECT_EQ(status(c2), "certified");
}

TEST_F(CertificatePaymentTest, AmountDueMovedByTermsAndLines) {
  ASSERT_TRUE(is_ok(pay(sc, payment("interim", "1000", c1))));
  EXPECT_EQ(status(c1), "paid");
  // A higher rate raises the amount due above what was paid.
  JsonIn l = {{"id", line}, {"description", "Work"}, {"unit", ""}, {"subItemCode", ""}, {"qty", "10"}, {"rate", "101"}};
  ASSERT_TRUE(is_ok(call("save_sc_line", {{"subcontractId", sc}, {"version", version()}, {"line", l}})));
  EXPECT_EQ(status(c1), "certified");
  l["rate"] = "100";
  ASSERT_TRUE(is_ok(call("save_sc_line", {{"subcontractId", sc}, {"version", version()}, {"line", l}})));
  EXPECT_EQ(status(c1), "paid");
  // VAT on the terms does the same.
  JsonIn terms = detail(sc)["terms"];
  terms["vatPct"] = "15";
  ASSERT_TRUE(
      is_ok(call("save_subcontract", {{"projectId", project}, {"version", version()}, {"subcontract", terms}})));
  EXPECT_EQ(status(c1), "certified");
}

TEST_F(CertificatePaymentTest, AmountDueMovedByTheSubcontractValue) {
  // Retention 10 % up to 5 % of the value, which is the lines' total.
  exec("UPDATE subcontracts SET retention_pct_s = 100000, retention_limit_pct_s = 50000");
  const int32_t extra = add_line(sc, {.qty = "1", .rate = "1000"});
  ASSERT_TRUE(is_ok(pay(sc, payment("interim", "900", c1))));  // due 1000.00 - 100.00
  EXPECT_EQ(status(c1), "paid");
  // Half the value: the limit halves and the amount due rises to 950.00.
  ASSERT_TRUE(is_ok(call("delete_sc_line", {{"id", extra}, {"version", version()}})));
  EXPECT_EQ(status(c1), "certified");
  const int32_t item = add_item({.bill = bill, .ref = "1", .qty = "1", .rate = "1000"});
  ASSERT_TRUE(is_ok(call("assign_sc_items", {{"subcontractId", sc}, {"version", version()}, {"itemIds", {item}}})));
  EXPECT_EQ(status(c1), "paid");
}

TEST_F(CertificatePaymentTest, RetentionReleases) {
  exec("UPDATE subcontracts SET retention_pct_s = 150000");  // 15 %: 150.00 held on 1000.00
  const Envelope over = pay(sc, payment("retention", "150.01", c1));
  EXPECT_EQ(message_of(over), "Only 150.00 of retention is held.");
  const int32_t release = paid_id(pay(sc, payment("retention", "150", c1)));
  EXPECT_EQ(scalar("SELECT IFNULL(cert_id, 'none') FROM sc_payments WHERE id = ?1", release), "none");
  EXPECT_EQ(message_of(pay(sc, payment("retention", "0.01"))), "Only 0.00 of retention is held.");
  // Editing the release adds its own amount back.
  JsonIn edit = payment("retention", "150");
  edit["id"] = release;
  EXPECT_TRUE(is_ok(pay(sc, edit)));
  edit["amount"] = "150.01";
  EXPECT_EQ(message_of(pay(sc, edit)), "Only 150.00 of retention is held.");

  // An id that names no live payment of this subcontract is refused before
  // anything is written, and a deleted release is not added back.
  const int32_t other = add_subcontract({.ref = "SC-002"});
  const int32_t elsewhere = add_payment(other, "advance", "2025-01-01", "5.00");
  const int32_t deleted = add_payment(sc, "retention", "2025-01-01", "100.00", std::nullopt, true);
  const int32_t v = version();
  for (const int32_t id : {elsewhere, deleted, 9999}) {
    JsonIn p = payment("retention", "100");
    p["id"] = id;
    EXPECT_EQ(message_of(pay(sc, p)), "Payment not found.") << id;
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(audits("sc_payment"), 2);
}

TEST_F(CertificatePaymentTest, AdvanceStoredWithoutCertificate) {
  const int32_t id = paid_id(pay(sc, payment("advance", "1,250.5", c1)));
  EXPECT_EQ(scalar("SELECT amount_c || '|' || IFNULL(cert_id, 'none') FROM sc_payments WHERE id = ?1", id),
            "125050|none");
  EXPECT_EQ(last_audit("sc_payment"), "save|" + std::to_string(id) + "|" + std::to_string(project) +
                                          R"(|{"amount":"1,250.5","certId":)" + std::to_string(c1) +
                                          R"(,"date":"2025-03-10","id":null,"ref":"","type":"advance"})");
  // No payment points at the certificate, so it can be reopened.
  EXPECT_TRUE(is_ok(move(c1, "reopen")));
}

}  // namespace
}  // namespace corvane::testing
