// One subcontract in full: terms as stored, certificate rows with their
// dates and paid amounts, payments by date, and the look-up before access.
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// These tests read one subcontract through the detail command and compare whole JSON objects as
// text, which fixes key order and number format as well as the values. Rows are placed by the
// fixture or by direct SQL, so that states such as negative pay days or chosen payment ids can be
// set up without passing the save checks. The last test covers who may read, and in which order
// the refusals come.
class DetailTest : public SubcontractFixture {};

TEST_F(DetailTest, EmptySubcontract) {
  const int32_t sc =
      add_subcontract({.ref = "SC-001", .retention = "12.5", .limit = "10", .vat = "15", .pay_days = -5});
  // Percentages are stored in ten-thousandths, so 600000 reads back as "60" and 0 as "0".
  exec("UPDATE subcontracts SET mos_pct_s = 600000, advance_pct_s = 0");
  const Json d = detail(sc);
  // The terms give the value as stored, null here, while the row further down shows "0.00", the
  // total of no lines.
  EXPECT_EQ(d["terms"].dump(),
            R"({"id":)" + std::to_string(sc) + R"(,"subcontractorId":)" + d["row"]["subcontractorId"].dump() +
                R"(,"ref":"SC-001","package":"","value":null,"retentionPct":"12.5","retentionLimitPct":"10",)"
                R"("advancePct":"0","recoveryPct":"0","vatPct":"15","payDays":-5,"mosPct":"60","status":"active"})");
  EXPECT_EQ(d["lines"], Json::array());
  EXPECT_EQ(d["certificates"], Json::array());
  EXPECT_EQ(d["payments"], Json::array());
  EXPECT_EQ(d["row"]["value"], "0.00");
  EXPECT_EQ(d["row"]["latestCert"], nullptr);
}

TEST_F(DetailTest, CertificatesAndPayments) {
  const int32_t sc = add_subcontract({.value = "1250"});
  const int32_t line = add_line(sc, {.qty = "10", .rate = "100"});
  // Number 2 is added before number 1, so a list in id order would come out wrong.
  const int32_t c2 = add_cert(sc, {.no = 2, .cutoff = "2025-02-28"});
  const int32_t c1 = add_cert(sc, {.no = 1, .cutoff = "2025-01-31", .status = "certified", .certified = "2025-02-03"});
  add_cert(sc, {.no = 3, .deleted = true});
  set_cert_qty(c1, line, "5");
  set_cert_qty(c2, line, "8");
  exec("UPDATE sc_certificates SET ref = 'IPC-1', submitted_date = '2025-02-01' WHERE id = " + std::to_string(c1));
  // Only the two live interim payments count as paid on certificate 1: 300.00 + 200.00 = 500.00.
  // The advance and the deleted 50.00 are left out although they name the same certificate.
  const int32_t p7 = add_payment(sc, "interim", "2025-03-01", "300.00", c1);
  const int32_t p9 = add_payment(sc, "interim", "2025-02-15", "200.00", c1);
  const int32_t p4 = add_payment(sc, "advance", "2025-03-01", "1000.00", c1);
  add_payment(sc, "interim", "2025-02-15", "50.00", c1, true);
  // Ids that do not follow the dates: 9 before 4 and 7, then 4 before 7.
  exec("UPDATE sc_payments SET id = id + 100");
  exec("UPDATE sc_payments SET id = 7 WHERE id = " + std::to_string(p7 + 100));
  exec("UPDATE sc_payments SET id = 9 WHERE id = " + std::to_string(p9 + 100));
  exec("UPDATE sc_payments SET id = 4 WHERE id = " + std::to_string(p4 + 100));

  const Json d = detail(sc);
  ASSERT_EQ(d["certificates"].size(), 2u);
  EXPECT_EQ(
      d["certificates"][0].dump(),
      R"({"id":)" + std::to_string(c1) +
          R"(,"no":1,"cutoff":"2025-01-31","status":"certified","reference":"IPC-1","submittedDate":"2025-02-01",)"
          R"("certifiedDate":"2025-02-03","gross":"500.00","retention":"0.00","recovery":"0.00","netCum":"500.00",)"
          R"("net":"500.00","vat":"0.00","due":"500.00","paid":"500.00"})");
  EXPECT_EQ(d["certificates"][1]["certifiedDate"], nullptr);
  EXPECT_EQ(d["certificates"][1]["paid"], "0.00");
  // Quantities are cumulative: 8 x 100 less the 500.00 of certificate 1 leaves 300.00.
  EXPECT_EQ(d["certificates"][1]["net"], "300.00");
  std::vector<int> ids;
  for (const auto& p : d["payments"]) ids.push_back(p["id"]);
  EXPECT_EQ(ids, (std::vector<int>{9, 4, 7}));
  EXPECT_EQ(d["payments"][1].dump(), R"({"id":4,"type":"advance","date":"2025-03-01","amount":"1000.00","certId":)" +
                                         std::to_string(c1) + R"(,"ref":""})");
  EXPECT_EQ(d["row"]["value"], "1250.00");
  // Certificate 2 is a draft, so it sets the label but adds nothing to the certified amount.
  EXPECT_EQ(d["row"]["certified"], "500.00");
  EXPECT_EQ(d["row"]["latestCert"], "No. 2 \xC2\xB7 Draft");
}

TEST_F(DetailTest, LookUpComesBeforeAccess) {
  const int32_t sc = add_subcontract({});
  const int32_t gone = add_subcontract({.ref = "X", .deleted = true});
  sign_in_as("outsider", {"subcon"}, "full", false);
  EXPECT_EQ(message_of(call("get_subcontract", {{"id", sc}})), "You are not a member of this project.");
  // The same outsider is told that a deleted subcontract does not exist, so the look-up must run
  // before the membership check.
  EXPECT_EQ(message_of(call("get_subcontract", {{"id", gone}})), "Subcontract not found.");
  EXPECT_EQ(message_of(call("subcontract_defaults", {{"projectId", project}})),
            "You are not a member of this project.");
}

}  // namespace
}  // namespace corvane::testing
