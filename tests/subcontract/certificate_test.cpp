// Certificates of a subcontract through the commands: the two-certificate
// valuation built from scratch, opening the next one, quantities entered
// either way, entered values, and the life cycle with its order of checks.
#include <gtest/gtest.h>

#include "support/sc_cert_fixture.h"

namespace corvane::testing {
namespace {

// Drives a subcontract's certificates through opening, quantities, entered values and status
// moves, then checks the figures, stored rows and audit events that result. Quantities are
// cumulative: each certificate starts from the one before it, and its own share is the difference.
// The order matters, since a certificate can be edited only until it is certified, and the next
// one can be opened only after that. Tests that need a particular state insert rows directly
// instead of going through the commands.
class CertificateTest : public ScCertFixture {
 protected:
  // No stored value; lines 100 @ 50 and 200 @ 25; retention 10 % up to 5 %
  // of the value, recovery 10 %, VAT 15 %.
  void SetUp() override {
    ScCertFixture::SetUp();
    sc = add_subcontract({.retention = "10", .limit = "5", .recovery = "10", .vat = "15"});
    // The value is the lines' total, 5000 + 5000 = 10000, which puts the retention ceiling at
    // 500.00. The sort values fix the indexes used on d["lines"].
    l1 = add_line(sc, {.qty = "100", .rate = "50", .sort = 1});
    l2 = add_line(sc, {.qty = "200", .rate = "25", .sort = 2});
  }
  int32_t sc = 0, l1 = 0, l2 = 0;
};

TEST_F(CertificateTest, TwoCertificatesBuiltByTheCommands) {
  ASSERT_TRUE(is_ok(pay(sc, payment("advance", "1000", std::nullopt, "2025-01-10"))));
  const int32_t c1 = started(sc, "2025-01-31");
  // One line is entered as this certificate's share and the other as a total to date; with nothing
  // certified before, the two mean the same.
  ASSERT_TRUE(
      is_ok(quantities(c1, JsonIn::array({{{"lineId", l1}, {"thisQty", "40"}}, {{"lineId", l2}, {"qtyCum", "80"}}}))));
  ASSERT_TRUE(is_ok(values(c1, "500", "100", " damaged ", " IPC-1 ")));
  ASSERT_TRUE(is_ok(move(c1, "certify", "2025-02-05")));
  Json d = cert(c1);
  // Work 2000 + 2000 plus 500 materials is 4500. Less 450 retention, 450 recovery and 100
  // deductions that leaves 3500 net, and 15 % VAT of 525 makes 4025.
  EXPECT_EQ(d["summary"]["due"], "4025.00");
  // The reference is trimmed, while the deduction note keeps its spaces.
  EXPECT_EQ(d["summary"]["reference"], "IPC-1");
  EXPECT_EQ(d["dedNote"], " damaged ");
  EXPECT_EQ(d["prevNet"], "0.00");
  EXPECT_FALSE(d["editable"]);

  const int32_t c2 = started(sc, "2025-02-28");
  d = cert(c2);
  // Opening copies the quantities to date, so nothing has been done on the new certificate until
  // someone edits it.
  EXPECT_EQ(d["lines"][0]["prevQty"], "40");
  EXPECT_EQ(d["lines"][0]["thisQty"], "0");
  EXPECT_EQ(d["lines"][1]["qtyCum"], "80");
  ASSERT_TRUE(
      is_ok(quantities(c2, JsonIn::array({{{"lineId", l1}, {"thisQty", "60"}}, {{"lineId", l2}, {"qtyCum", "160"}}}))));
  // Materials are the figure for this certificate alone, so an empty entry brings b to 0.00
  // despite the earlier 500. Deductions add up: 100 + 50 gives the dedCum of 150.
  ASSERT_TRUE(is_ok(values(c2, "", "50")));
  ASSERT_TRUE(is_ok(move(c2, "certify")));
  d = cert(c2);
  const std::vector<std::pair<std::string, std::string>> figures = {
      {"a", "9000.00"},   {"b", "0.00"},     {"c", "9000.00"},     {"ret", "500.00"},
      {"adv", "1000.00"}, {"rec", "900.00"}, {"dedCum", "150.00"}, {"prevNet", "3500.00"}};
  // Retention stops at the 500 ceiling, as 10 % of 9000 would be 900. Recovery takes the full 900
  // because it is still below the 1000 advance.
  for (const auto& [key, value] : figures) EXPECT_EQ(d[key], value) << key;
  // Net is the position to date less what was certified before: 9000 - 500 - 900 - 150 = 7450,
  // minus 3500.
  EXPECT_EQ(d["summary"]["net"], "3950.00");
  EXPECT_EQ(d["summary"]["vat"], "592.50");
  EXPECT_EQ(d["summary"]["due"], "4542.50");
  EXPECT_EQ(d["lines"][0].dump(),
            R"({"lineId":)" + std::to_string(l1) +
                R"(,"reference":"","description":"Work","unit":"","lineQty":"100","rate":"50",)"
                R"("prevQty":"40","qtyCum":"100","thisQty":"60","amountCum":"5000.00","over":false,"deleted":false})");
  EXPECT_EQ(d["version"], version());
  EXPECT_EQ(audits("sc_certificate"), 4);  // two openings, two certifications; quantities and values write none
}

TEST_F(CertificateTest, OpeningTheNext) {
  const int32_t c1 = add_cert(sc, {.no = 1, .cutoff = "2025-01-31", .status = "paid"});
  const int32_t c2 = add_cert(sc, {.no = 2, .cutoff = "2025-02-28", .status = "certified"});
  set_cert_qty(c2, l1, "100");
  set_cert_qty(c2, l2, "160");
  (void)c1;
  const int32_t v = version();
  const int32_t c3 = started(sc, " 2025-03-31 ");
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(scalar("SELECT no || '|' || status || '|' || cutoff FROM sc_certificates WHERE id = ?1", c3),
            "3|draft|2025-03-31");
  EXPECT_EQ(last_audit("sc_certificate"),
            "create|" + std::to_string(c3) + "|" + std::to_string(project) + R"(|{"cutoff":"2025-03-31","no":3})");
  const Json d = cert(c3);
  EXPECT_EQ(d["lines"][1]["prevQty"], "160");
  EXPECT_EQ(d["lines"][1]["thisQty"], "0");

  EXPECT_EQ(message_of(start(sc, "2025-04-30")), "Certify the open certificate before starting the next one.");
  ASSERT_TRUE(is_ok(move(c3, "delete")));
  // The same day as certificate 2's cut-off is refused, so the date must be strictly later.
  EXPECT_EQ(message_of(start(sc, "2025-02-28")), "The cut-off must be after the previous certificate's cut-off.");
  EXPECT_EQ(message_of(start(sc, "31/03/2025")), "Cut-off must be a date (YYYY-MM-DD).");
  const Envelope stale = start(sc, "2025-03-01", version() - 1);
  EXPECT_EQ(kind_of(stale), "conflict");
  // The deleted draft's number is given again, with the quantities before it.
  const int32_t again = started(sc, "2025-3-1");
  EXPECT_EQ(scalar("SELECT no || '|' || cutoff FROM sc_certificates WHERE id = ?1", again), "3|2025-03-01");
  EXPECT_EQ(cert(again)["lines"][0]["qtyCum"], "100");

  const int32_t other = add_subcontract({.ref = "SC-002"});
  const int32_t first = started(other, "2025-01-01");
  EXPECT_EQ(scalar("SELECT no FROM sc_certificates WHERE id = ?1", first), "1");
  // A subcontract without lines can still open a certificate; its view then has an empty list.
  EXPECT_EQ(cert(first)["lines"], Json::array());
}

TEST_F(CertificateTest, QuantitiesEitherWay) {
  const int32_t c1 = add_cert(sc, {.no = 1, .status = "certified"});
  // A deleted certificate sits between the two, so the previous quantity must come from number 1,
  // which holds 10.
  add_cert(sc, {.no = 2, .deleted = true});
  set_cert_qty(c1, l1, "10");
  const int32_t c3 = add_cert(sc, {.no = 3, .cutoff = "2025-03-31"});
  struct Case {
    const char* name;
    JsonIn edit;
    std::string stored;  // line 1's cumulative quantity after
  };
  const std::vector<Case> cases = {
      {"this certificate adds to the previous", {{"thisQty", "0.00005"}}, "10.0001"},
      {"to date wins over this certificate", {{"qtyCum", "1,234.56789"}, {"thisQty", "5"}}, "1234.5679"},
      {"neither given stores zero", {{"qtyCum", "  "}, {"thisQty", nullptr}}, "0"},
      {"a negative quantity as entered", {{"qtyCum", "-2.5"}}, "-2.5"},
  };
  for (const auto& c : cases) {
    JsonIn edit = c.edit;
    edit["lineId"] = l1;
    ASSERT_TRUE(is_ok(quantities(c3, JsonIn::array({edit})))) << c.name;
    EXPECT_EQ(cert(c3)["lines"][0]["qtyCum"], c.stored) << c.name;
  }
  // Two edits of one line: the later wins, each on the previous certificate.
  ASSERT_TRUE(is_ok(quantities(
      c3, JsonIn::array({{{"lineId", l1}, {"thisQty", "1"}}, {{"lineId", l1}, {"thisQty", "2"}}, {{"lineId", l2}}}))));
  const Json d = cert(c3);
  EXPECT_EQ(d["lines"][0]["qtyCum"], "12");
  EXPECT_EQ(d["lines"][0]["thisQty"], "2");
  EXPECT_EQ(scalar("SELECT qty_cum_s FROM sc_certificate_quantities WHERE cert_id = ?1 AND line_id = ?2", c3, l2), "0");

  const int32_t foreign = add_line(add_subcontract({.ref = "SC-009"}), {.qty = "1"});
  const int32_t gone = add_line(sc, {.qty = "1", .deleted = true});
  const int32_t v = version();
  struct Refusal {
    JsonIn edits;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {JsonIn::array({{{"lineId", l1}, {"qtyCum", "7"}}, {{"lineId", foreign}}}), "Line not found."},
      {JsonIn::array({{{"lineId", l1}, {"qtyCum", "7"}}, {{"lineId", gone}}}), "Line not found."},
      {JsonIn::array({{{"lineId", l1}, {"qtyCum", "7"}, {"thisQty", "x"}}}), "This certificate must be a number."},
      {JsonIn::array({{{"lineId", l1}, {"qtyCum", "abc"}}}), "Quantity must be a number."},
  };
  for (const auto& r : refusals) EXPECT_EQ(message_of(quantities(c3, r.edits)), r.message);
  EXPECT_EQ(version(), v);
  EXPECT_EQ(cert(c3)["lines"][0]["qtyCum"], "12");

  // An empty list changes nothing and leaves the version.
  ASSERT_TRUE(is_ok(quantities(c3, JsonIn::array())));
  EXPECT_EQ(version(), v);
  // The lock is checked even when there is nothing to change.
  EXPECT_EQ(message_of(quantities(c1, JsonIn::array())), "A certified certificate is locked.");
}

TEST_F(CertificateTest, ViewLinesAndOver) {
  const std::string item = std::to_string(add_item({.bill = bill, .ref = "B.2.1"}));
  exec("UPDATE subcontract_lines SET boq_item_id = " + item + ", sub_item_code = '' WHERE id = " + std::to_string(l1));
  // Quantities and rates are stored times 10000, so this line becomes 80 at 12.345.
  exec("UPDATE subcontract_lines SET sub_item_code = 'S-02', qty_s = 800000, rate_s = 123450 WHERE id = " +
       std::to_string(l2));
  const int32_t c1 = add_cert(sc, {.no = 1, .status = "certified"});
  set_cert_qty(c1, l1, "40");
  const int32_t c2 = add_cert(sc, {.no = 2, .cutoff = "2025-02-28"});
  // Half a unit above the line's 100 is enough to set the over flag; l2 gets no quantity row and
  // reads as zero.
  set_cert_qty(c2, l1, "100.5");
  Json d = cert(c2);
  EXPECT_EQ(d["lines"][0]["reference"], "B.2.1");
  EXPECT_EQ(d["lines"][0]["thisQty"], "60.5");
  EXPECT_EQ(d["lines"][0]["amountCum"], "5025.00");
  EXPECT_TRUE(d["lines"][0]["over"]);
  EXPECT_EQ(d["lines"][1]["reference"], "S-02");
  EXPECT_EQ(d["lines"][1]["amountCum"], "0.00");
  EXPECT_FALSE(d["lines"][1]["over"]);
  EXPECT_TRUE(d["editable"]);
  exec("UPDATE subcontract_lines SET sub_item_code = 'S-04' WHERE id = " + std::to_string(l1));
  EXPECT_EQ(cert(c2)["lines"][0]["reference"], "B.2.1 / S-04");

  const int32_t gone = add_cert(sc, {.no = 3, .deleted = true});
  EXPECT_EQ(message_of(call("get_sc_cert", {{"id", gone}})), "Certificate not found.");
  // The certificate itself is still live here, but a deleted subcontract hides it.
  exec("UPDATE subcontracts SET deleted_at = 'x' WHERE id = " + std::to_string(sc));
  EXPECT_EQ(message_of(call("get_sc_cert", {{"id", c2}})), "Subcontract not found.");
}

TEST_F(CertificateTest, ValuesAreParsedAndLocked) {
  const int32_t c1 = add_cert(sc, {.no = 1});
  ASSERT_TRUE(is_ok(values(c1, "", "12.345")));
  // Money is stored in cents, with halves rounded away from zero: 12.345 becomes 1235, and -0.005
  // further down becomes -1.
  EXPECT_EQ(scalar("SELECT mos_c || '|' || ded_c FROM sc_certificates WHERE id = ?1", c1), "0|1235");
  ASSERT_TRUE(is_ok(values(c1, "1,000", "-0.005")));
  EXPECT_EQ(scalar("SELECT mos_c || '|' || ded_c FROM sc_certificates WHERE id = ?1", c1), "100000|-1");
  // Both entries are bad, and materials are reported first.
  EXPECT_EQ(message_of(values(c1, "x", "y")), "Materials on site must be a number.");
  EXPECT_EQ(message_of(values(c1, "1", "y")), "Deductions must be a number.");
  exec("UPDATE sc_certificates SET status = 'paid'");
  EXPECT_EQ(message_of(values(c1, "1", "1")), "A certified certificate is locked.");
}

TEST_F(CertificateTest, Transitions) {
  // A fixed today makes the default date predictable: the blank date on submit below is stored as
  // 2025-06-15.
  set_today(2025, 6, 15);
  const int32_t c1 = add_cert(sc, {.no = 1, .status = "certified", .certified = "2025-02-01"});
  const int32_t c2 = add_cert(sc, {.no = 2, .cutoff = "2025-02-28"});
  struct Step {
    int32_t cert;
    std::string action;
    std::optional<std::string> on;
    std::string expect;  // "" for success, else the message
    std::string row;     // status|submitted|certified after, when it succeeds
  };
  // The steps run in sequence on the same rows, so each depends on the status left by the one
  // before. Action names are case-sensitive, and an unknown one is refused like a move the status
  // does not allow. Reopening returns to submitted, clears the certified date and keeps the
  // submitted one.
  const std::vector<Step> steps = {
      {c2, "reopen", std::nullopt, "Cannot reopen a certificate that is draft.", ""},
      {c2, "approve", std::nullopt, "Cannot approve a certificate that is draft.", ""},
      {c2, "Submit", std::nullopt, "Cannot Submit a certificate that is draft.", ""},
      {c2, "submit", " ", "", "submitted|2025-06-15|-"},
      {c2, "delete", std::nullopt, "Cannot delete a certificate that is submitted.", ""},
      {c2, "certify", "2025-03-05", "", "certified|2025-06-15|2025-03-05"},
      {c1, "reopen", std::nullopt, "Only the latest certificate can be reopened.", ""},
      {c2, "reopen", std::nullopt, "", "submitted|2025-06-15|-"},
  };
  for (const auto& s : steps) {
    const Envelope e = move(s.cert, s.action, s.on);
    if (s.expect.empty()) {
      ASSERT_TRUE(is_ok(e)) << s.action << ": " << message_of(e);
      EXPECT_EQ(scalar("SELECT status || '|' || IFNULL(submitted_date, '-') || '|' || IFNULL(certified_date, '-') "
                       "FROM sc_certificates WHERE id = ?1",
                       s.cert),
                s.row)
          << s.action;
    } else {
      EXPECT_EQ(message_of(e), s.expect) << s.action;
    }
  }
  // The date is checked before the version, the version before the status.
  EXPECT_EQ(message_of(move(c2, "delete", "soon", version() - 1)), "Date must be a date (YYYY-MM-DD).");
  // The certificate is submitted, so deleting would be refused anyway; the conflict shows that the
  // version is looked at first.
  EXPECT_EQ(kind_of(move(c2, "delete", std::nullopt, version() - 1)), "conflict");

  ASSERT_TRUE(is_ok(move(c2, "certify")));
  // The row is a retention payment linked to the certificate, so the block on reopening is not
  // limited to interim payments. Once marked deleted, it no longer counts.
  const int32_t p = add_payment(sc, "retention", "2025-03-01", "1.00", c2);
  EXPECT_EQ(message_of(move(c2, "reopen")), "This certificate has payments. Delete them before reopening it.");
  exec("UPDATE sc_payments SET deleted_at = 'x' WHERE id = " + std::to_string(p));
  ASSERT_TRUE(is_ok(move(c2, "reopen")));
  // Certified again because the next certificate cannot be started while this one is open.
  ASSERT_TRUE(is_ok(move(c2, "certify")));

  // Deleting the latest draft makes the one before it the latest again.
  const int32_t c3 = started(sc, "2025-04-30");
  ASSERT_TRUE(is_ok(move(c3, "delete", "2025-05-01")));
  EXPECT_EQ(last_audit("sc_certificate"),
            "delete|" + std::to_string(c3) + "|" + std::to_string(project) + R"(|{"date":"2025-05-01"})");
  EXPECT_EQ(scalar("SELECT before FROM audit_events WHERE entity = 'sc_certificate' ORDER BY id DESC LIMIT 1"),
            R"({"status":"draft"})");
  EXPECT_EQ(message_of(call("get_sc_cert", {{"id", c3}})), "Certificate not found.");
  // This would have been refused while c3 existed, since only the latest certificate can be
  // reopened.
  ASSERT_TRUE(is_ok(move(c2, "reopen")));
}

TEST_F(CertificateTest, AccessComesAfterTheLookUp) {
  const int32_t c1 = add_cert(sc, {.no = 1, .status = "paid"});
  add_reader_role();
  sign_in_as("reader", {"screader"});
  EXPECT_TRUE(is_ok(call("get_sc_cert", {{"id", c1}})));
  // A locked certificate is reported before the missing write access.
  EXPECT_EQ(message_of(quantities(c1, JsonIn::array())), "A certified certificate is locked.");
  // The reader can view but not write, and the missing permission is reported for a paid
  // certificate without any word on its status.
  EXPECT_EQ(message_of(move(c1, "reopen")), "You do not have permission to do this.");
  sign_in_as("outsider", {"screader"}, "full", false);
  EXPECT_EQ(message_of(call("get_sc_cert", {{"id", c1}})), "You are not a member of this project.");
}

}  // namespace
}  // namespace corvane::testing
