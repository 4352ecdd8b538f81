// The summary rows of a project's subcontracts: order, value and lines
// value, certified and retention held from the latest settled certificate,
// payments, the latest certificate's label and the overdue flag.
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// These tests check the summary row that the project list and the single detail both show. Its
// figures come from three places: the lines give the value when none is set, the latest certified
// or paid certificate gives the certified and retention amounts, and the live payments give what
// was paid. The latest certificate's label follows a different rule, as a draft can supply it. The
// overdue flag also depends on today's date, so that test sets the clock itself.
class ScRowsTest : public SubcontractFixture {};

TEST_F(ScRowsTest, ListsLiveSubcontractsByRefInByteOrder) {
  EXPECT_EQ(rows(), Json::array());
  const int32_t acme = add_subcontractor("Acme", true);  // deleted: its name still shows
  add_subcontract({.ref = "SC-2", .subcontractor = acme});
  add_subcontract({.ref = "SC-10", .subcontractor = acme});
  add_subcontract({.ref = "sc-1", .subcontractor = acme});
  add_subcontract({.ref = "SC-0", .subcontractor = acme, .deleted = true});
  add_subcontract({.ref = "SC-9", .subcontractor = acme, .project = create_project("OTHER")});
  const Json list = rows();
  ASSERT_EQ(list.size(), 3u);
  // Refs compare byte by byte, not as numbers: "1" sorts before "2", so SC-10 precedes SC-2, and
  // capitals sort before small letters, so sc-1 is last.
  EXPECT_EQ(list[0]["ref"], "SC-10");
  EXPECT_EQ(list[1]["ref"], "SC-2");
  EXPECT_EQ(list[2]["ref"], "sc-1");
  EXPECT_EQ(list[0]["subcontractor"], "Acme");
}

TEST_F(ScRowsTest, RowWithoutCertificates) {
  const int32_t sc = add_subcontract({.ref = "SC-001", .value = "1000"});
  // Each line rounds before the sum: 0.005 becomes 0.01 twice, giving 0.02, where rounding the
  // total would give 0.01.
  add_line(sc, {.qty = "1", .rate = "0.005"});
  add_line(sc, {.qty = "1", .rate = "0.005"});
  add_line(sc, {.qty = "1", .rate = "500", .deleted = true});
  // The release counts as paid, but with no certificate there is nothing held to take it from, so
  // retention held stays at 0.00.
  add_payment(sc, "retention", "2025-01-01", "50.00");
  EXPECT_EQ(rows()[0].dump(),
            R"({"id":)" + std::to_string(sc) + R"(,"ref":"SC-001","package":"","subcontractorId":)" +
                scalar("SELECT subcontractor_id FROM subcontracts WHERE id = ?1", sc) +
                R"(,"subcontractor":"Acme","status":"active","value":"1000.00","linesValue":"0.02","certified":"0.00",)"
                R"("paid":"50.00","retentionHeld":"0.00","advancePaid":"0.00","latestCert":null,"overdue":false})");
}

TEST_F(ScRowsTest, BlankValueIsTheLinesTotal) {
  // No value is set here, so the row falls back on the lines' total and both figures agree.
  const int32_t sc = add_subcontract({});
  add_line(sc, {.qty = "2.5", .rate = "10.005"});  // 25.0125 -> 25.01
  add_line(sc, {.qty = "1", .rate = "0.005"});     // 0.01
  const Json row = rows()[0];
  EXPECT_EQ(row["value"], "25.02");
  EXPECT_EQ(row["linesValue"], "25.02");
}

TEST_F(ScRowsTest, SettledCertificateGivesCertifiedAndRetentionHeld) {
  const int32_t sc = add_subcontract({.retention = "10"});
  const int32_t line = add_line(sc, {.qty = "100", .rate = "100"});
  // Quantities are cumulative, so certificate 2 alone gives 50 x 100 = 5000.00; adding the 20 of
  // certificate 1 would count that work twice.
  set_cert_qty(add_cert(sc, {.no = 1, .status = "certified", .certified = "2025-01-01"}), line, "20");
  set_cert_qty(add_cert(sc, {.no = 2, .status = "paid", .certified = "2025-02-01"}), line, "50");
  set_cert_qty(add_cert(sc, {.no = 3, .status = "draft"}), line, "90");
  add_payment(sc, "interim", "2025-03-01", "1000.00");
  add_payment(sc, "advance", "2025-01-01", "200.00");
  add_payment(sc, "retention", "2025-03-01", "50.00");
  add_payment(sc, "interim", "2025-03-01", "7777.00", {}, true);
  const Json row = rows()[0];
  EXPECT_EQ(row["certified"], "5000.00");     // certificate 2, not the draft
  EXPECT_EQ(row["retentionHeld"], "450.00");  // 500.00 less 50.00 released
  // Payments of all three kinds add up: 1000 + 200 + 50 = 1250.00. The deleted 7777.00 is left
  // out.
  EXPECT_EQ(row["paid"], "1250.00");
  EXPECT_EQ(row["advancePaid"], "200.00");
  EXPECT_EQ(row["latestCert"], "No. 3 \xC2\xB7 Draft");
}

// Retention is 10% of 5000.00 = 500.00; with 600.00 released the difference would be -100.00, and
// the row shows 0.00.
TEST_F(ScRowsTest, RetentionHeldNeverGoesBelowZero) {
  const int32_t sc = add_subcontract({.retention = "10"});
  set_cert_qty(add_cert(sc, {.status = "certified"}), add_line(sc, {.qty = "50", .rate = "100"}), "50");
  add_payment(sc, "retention", "2025-03-01", "600.00");
  EXPECT_EQ(rows()[0]["retentionHeld"], "0.00");
}

TEST_F(ScRowsTest, OverdueAfterThePaymentDays) {
  struct Case {
    const char* label;
    std::optional<std::string> certified;
    std::string cutoff;
    std::string status;
    int32_t pay_days;
    std::string interim;  // paid against the certificate
    int day_in_february;  // today is 2024-02-<day>; 0 means 2024-01-31
    bool overdue;
  };
  // 30 days from 2024-01-01 end on 2024-01-31, which is not yet overdue; 1 February is. The amount
  // due is 10 x 100 = 1000.00, so 999.99 still leaves the certificate overdue. With -5 taken as it
  // stands, the last case would have fallen due on 26 January and be overdue.
  const Case cases[] = {
      {"on the last day", "2024-01-01", "2023-12-31", "certified", 30, "0", 0, false},
      {"the day after", "2024-01-01", "2023-12-31", "certified", 30, "0", 1, true},
      {"paid in part", "2024-01-01", "2023-12-31", "certified", 30, "999.99", 1, true},
      {"paid in full", "2024-01-01", "2023-12-31", "certified", 30, "1000.00", 1, false},
      {"no certified date: the cut-off", std::nullopt, "2024-01-01", "certified", 30, "0", 1, true},
      {"both dates unreadable", "soon", "later", "certified", 30, "0", 1, false},
      {"a paid certificate never", "2024-01-01", "2023-12-31", "paid", 30, "0", 1, false},
      {"negative pay days count as 0", "2024-01-31", "2024-01-31", "certified", -5, "0", 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own subcontract, so certificates and payments from earlier cases cannot
    // affect its row.
    const int32_t sc = add_subcontract({.ref = "R" + std::to_string(++n), .pay_days = c.pay_days});
    const int32_t cert = add_cert(sc, {.cutoff = c.cutoff, .status = c.status, .certified = c.certified});
    set_cert_qty(cert, add_line(sc, {.qty = "10", .rate = "100"}), "10");
    // A "0" in the table means that no payment row is added at all.
    if (c.interim != "0") add_payment(sc, "interim", "2024-01-15", c.interim, cert);
    add_payment(sc, "advance", "2024-01-15", "5000.00", cert);  // never counts as paid against it
    if (c.day_in_february == 0)
      set_today(2024, 1, 31);
    else
      set_today(2024, 2, c.day_in_february);
    // Asks for this subcontract alone, as the project's list would also hold the rows of earlier
    // cases.
    auto e = call("get_subcontract", {{"id", sc}});
    ASSERT_TRUE(is_ok(e)) << c.label;
    EXPECT_EQ(e.value["row"]["overdue"], c.overdue) << c.label;
  }
}

TEST_F(ScRowsTest, ListNeedsReadAccessAndMembership) {
  add_subcontract({});
  struct Case {
    const char* user;
    std::vector<std::string> roles;
    bool member;
    const char* message;
  };
  // Each user lacks just one thing: the first is a member without the right role, the second has
  // the role without being a member.
  const Case cases[] = {
      {"costs", {"cost"}, true, "You do not have permission to do this."},
      {"outsider", {"subcon"}, false, "You are not a member of this project."},
  };
  for (const auto& c : cases) {
    sign_in_as(c.user, c.roles, "full", c.member);
    EXPECT_EQ(message_of(call("list_subcontracts", {{"projectId", project}})), c.message) << c.user;
  }
  // The viewer edition blocks writing only, so listing still works for a member with the role.
  sign_in_as("viewer", {"subcon"}, "viewer");
  EXPECT_TRUE(is_ok(call("list_subcontracts", {{"projectId", project}})));
}

}  // namespace
}  // namespace corvane::testing
