// The audit's final-account and subcontract checks through the dispatcher:
// the statement against what is certified, the provisional sums' effect,
// open claims and disputed contra-charges, and each subcontract's latest
// certificate to the cut-off against its quantities, its share of the
// measurement and the main-contract rates, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/audit_fixture.h"

namespace corvane::testing {
namespace {

using Lines = std::vector<std::string>;

// Gives the stored figures of a past certificate as JSON text, each "0" except gross. The gross
// goes between the quotes as it stands, so pass a plain number such as "1000000.5".
std::string past_certificate(const std::string& gross) {
  return R"({"wd":"0","vo":"0","claims":"0","mos":"0","gross":")" + gross + R"(","ret":"0","adv":"0","ded":"0"})";
}

// Stored findings are compared as lines of audit|severity|item|cents|information flag|text, with
// "-" where a finding has no item. An amount at risk of 1,000.00 therefore reads 100000.
class AuditAccountsTest : public AuditFixture {
 protected:
  void SetUp() override {
    AuditFixture::SetUp();
    sign_in_admin();
  }
  std::string id(int32_t v) { return std::to_string(v); }
  // The final-account position finding's text.
  std::string position() {
    // Relies on the position being stored before the other final-account findings. With none
    // stored it gives an empty string, so a caller's comparison fails instead of front() being
    // read on an empty list.
    auto lines = stored_findings("final_account");
    return lines.empty() ? std::string() : lines.front();
  }
};

TEST_F(AuditAccountsTest, ThePositionSetsTheStatementAgainstTheLastCertificateToTheCutoff) {
  // The one agreed claim is the whole statement of 1,250,000.00. It is added once, outside the
  // loop, and stays for every case.
  add_register_row("claims", "CL-000", R"({"agreed":"1250000","claimed":"1250000"})", "Agreed");
  struct Case {
    const char* name;
    std::vector<Period> periods;
    const char* text;
  };
  // In the last case No. 4 gives the figure: No. 5 is only submitted and No. 6 falls after the
  // cut-off. That leaves 1,250,000.00 - 200.00 = 1,249,800.00. In the first case a submitted
  // certificate of 5 counts as nothing certified.
  const std::vector<Case> cases = {
      {"none certified",
       {{.no = 1, .cutoff = "2026-01-31", .status = "submitted", .hist = past_certificate("5")}},
       "Final account statement 1,250,000.00 against certified to date 0.00: 1,250,000.00 remains to be "
       "certified."},
      {"certified",
       {{.no = 1, .cutoff = "2026-01-31", .status = "certified", .hist = past_certificate("1000000.5")}},
       "Final account statement 1,250,000.00 against certified to date 1,000,000.50: 249,999.50 remains to be "
       "certified."},
      {"above the statement",
       {{.no = 1, .cutoff = "2026-01-31", .status = "paid", .hist = past_certificate("1300000")}},
       "Final account statement 1,250,000.00 against certified to date 1,300,000.00: -50,000.00 remains to be "
       "certified."},
      {"the last certified or paid to the cut-off",
       {{.no = 3, .cutoff = "2026-01-31", .status = "paid", .hist = past_certificate("100")},
        {.no = 4, .cutoff = "2026-02-28", .status = "certified", .hist = past_certificate("200")},
        {.no = 5, .cutoff = "2026-03-31", .status = "submitted", .hist = past_certificate("300")},
        {.no = 6, .cutoff = "2026-04-30", .status = "certified", .hist = past_certificate("400")}},
       "Final account statement 1,250,000.00 against certified to date 200.00: 1,249,800.00 remains to be "
       "certified."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must see only its own certificates; a later one left from the case before could be
    // taken as the last certified.
    exec("DELETE FROM periods");
    for (const auto& p : c.periods) add_period(p);
    run_ok();
    // The position puts no money at risk: zero cents and the information flag set, even when the
    // balance is negative.
    EXPECT_EQ(position(), std::string("final_account|info|-|0|1|") + c.text);
  }
}

// Claims are open unless their status is exactly "Agreed", so CL-005 with "agreed" is listed, and
// its missing event leaves the brackets empty. CL-001, claiming 0, gives no finding, while the
// disputed CC-2 is listed with no amount at all. Amounts may carry commas: "1,500.25" becomes
// 150025 cents.
TEST_F(AuditAccountsTest, OpenClaimsAndDisputedContraChargesAreListedInRegisterOrder) {
  add_register_row("claims", "CL-001", R"({"claimed":"0","event":"Rain"})", "Notified", 1);
  add_register_row("claims", "CL-004", R"({"claimed":"45,000","event":"Late access"})", "Under assessment", 2);
  add_register_row("claims", "CL-005", R"({"claimed":"700"})", "agreed", 3);
  add_register_row("claims", "CL-006", R"({"claimed":"900","event":"Agreed one"})", "Agreed", 4);
  add_register_row("contra", "CC-1", R"({"amount":"250"})", "Agreed", 1);
  add_register_row("contra", "CC-2", R"({})", "Disputed", 2);
  add_register_row("contra", "CC-3", R"({"amount":"1,500.25"})", "Disputed", 3);
  run_ok();
  auto lines = stored_findings("final_account");
  ASSERT_FALSE(lines.empty());
  // Erasing from an empty list is undefined, which is why the emptiness check above must stop the
  // test.
  lines.erase(lines.begin());  // the position
  EXPECT_EQ(lines, (Lines{"final_account|medium|-|4500000|0|Claim CL-004 (Late access) of 45,000.00 is not agreed yet.",
                          "final_account|medium|-|70000|0|Claim CL-005 () of 700.00 is not agreed yet.",
                          "final_account|medium|-|0|0|Contra-charge CC-2 is disputed.",
                          "final_account|medium|-|150025|0|Contra-charge CC-3 is disputed."}));
}

TEST_F(AuditAccountsTest, TheLatestCertificateToTheCutoffIsCheckedLineByLine) {
  const int32_t measured = add_item({.bill = bill, .ref = "M.1", .qty = "100", .rate = "10"});
  const int32_t cheap = add_item({.bill = bill, .ref = "M.2", .qty = "10", .rate = "10"});
  // Half of the item's 100 is measured. The share expected for SC-002 below rests on this figure.
  add_sheet(measured, "50");

  // SC-001: over its own quantity, on no item.
  const int32_t sc1 = add_subcontract("SC-001");
  // Certificate 4 takes this line to 120 of 100, and the 20 over at the rate of 50 put 1,000.00 at
  // risk.
  const int32_t over = add_sc_line(sc1, std::nullopt, "100", "50");
  add_sc_cert(sc1, 3, "2026-02-28", "certified");
  const int32_t cert4 = add_sc_cert(sc1, 4, "2026-03-31");  // a draft to the cut-off still counts
  add_sc_cert(sc1, 5, "2026-04-30", "certified");
  // Certificates 3 and 5 get no quantity, so the finding appears only if certificate 4 is the one
  // chosen.
  set_sc_qty(cert4, over, "120");

  // SC-002: beyond its share of the measurement, and above the main rate
  // with nothing certified yet.
  const int32_t sc2 = add_subcontract("SC-002");
  // The line covers 40 of the item's 100, so its share of the 50 measured is 20. Certifying 25 is
  // 5 too many, at 10 each: 50.00, or 5000 cents.
  const int32_t share = add_sc_line(sc2, measured, "40", "10");
  add_sc_line(sc2, cheap, "10", "12", 1);
  const int32_t cert = add_sc_cert(sc2, 1, "2026-03-15");
  set_sc_qty(cert, share, "25");

  // SC-003: every certificate after the cut-off.
  const int32_t sc3 = add_subcontract("SC-003");
  // 5 certified against a quantity of 1 would be a finding if this certificate counted. C++ does
  // not fix which of the two nested calls runs first; either order works, as each needs only sc3.
  set_sc_qty(add_sc_cert(sc3, 1, "2026-04-01"), add_sc_line(sc3, std::nullopt, "1", "1"), "5");

  run_ok();
  // The rate finding for M.2 carries zero cents because nothing is certified on that line yet; the
  // higher rate alone is enough to raise it.
  EXPECT_EQ(stored_findings("subcontract"),
            (Lines{"subcontract|high|-|100000|0|SC-001 certificate 4: 120 certified against a subcontract quantity "
                   "of 100.",
                   "subcontract|high|" + id(measured) +
                       "|5000|0|SC-002 certificate 1: 25 certified, more than its share 20 of the main-contract "
                       "measurement.",
                   "subcontract|medium|" + id(cheap) +
                       "|0|0|SC-002: the subcontract rate 12 is above the main-contract rate 10 for M.2."}));
}

TEST_F(AuditAccountsTest, OnlyANetReductionBySumsIsStated) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> sums;  // allowance, certified quantity at 10,000.00
    std::optional<std::string> text;
  };
  // The effect is the certified value less the allowances, over all sums together. The first case
  // allows 30,000 + 10,000 and certifies 2 x 10,000, a reduction of 20,000. The third certifies
  // 30,000 against 10,000, and an addition gives no finding.
  const std::vector<Case> cases = {
      {"net reduction",
       {{"30000", "0"}, {"10000", "2"}},
       "Provisional and prime cost sums reduce the final account by 20,000.00."},
      {"no change", {{"10000", "1"}}, std::nullopt},
      {"net addition", {{"10000", "3"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Quantities are removed before the periods they belong to. The items are only marked deleted,
    // which is enough to keep the sums of one case out of the next.
    exec("DELETE FROM period_quantities; DELETE FROM periods; UPDATE boq_items SET deleted_at = 'x'");
    const int32_t p = add_period({.no = 1, .cutoff = "2026-03-31", .status = "certified"});
    for (const auto& [allowance, certified] : c.sums) {
      // With a quantity of 1 the rate is the allowance itself.
      const int32_t sum = add_item({.bill = bill, .ref = "PS", .qty = "1", .rate = allowance, .basis = "ps"});
      set_qty(p, sum, certified, certified);
    }
    run_ok();
    Lines want;
    // Without a text the list stays empty, so the case demands that nothing follows the position.
    if (c.text) want.push_back(std::string("final_account|info|-|0|1|") + *c.text);
    auto lines = stored_findings("final_account");
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());
    EXPECT_EQ(lines, want);
  }
}

// A line deleted after it was certified must not lend its quantity to the
// line that now follows it.
TEST_F(AuditAccountsTest, ACertificateLineIsCheckedAgainstTheLineOfItsOwnId) {
  const int32_t first = add_item({.bill = bill, .ref = "A.1", .qty = "10", .rate = "10"});
  const int32_t last = add_item({.bill = bill, .ref = "A.3", .qty = "10", .rate = "100"});
  const int32_t sc = add_subcontract("SC-009");
  // The subcontract rate is 2 above the main rate of 10. With 2 certified below, that is 4.00 at
  // risk, the 400 cents expected.
  const int32_t l1 = add_sc_line(sc, first, "10", "12", 1);
  const int32_t l2 = add_sc_line(sc, std::nullopt, "5", "1000", 2);
  // Its rate of 50 is under the main rate of 100 and its own certified 1 is within 10, so this
  // line should raise nothing.
  const int32_t l3 = add_sc_line(sc, last, "10", "50", 3);
  const int32_t cert = add_sc_cert(sc, 2, "2026-03-31");
  set_sc_qty(cert, l1, "2");
  // 9 against a quantity of 5 would be over-certified if the line were still live.
  set_sc_qty(cert, l2, "9");
  set_sc_qty(cert, l3, "1");
  // The line is deleted only after its quantity is on the certificate, so the certificate keeps a
  // quantity whose line is no longer among the live ones.
  exec("UPDATE subcontract_lines SET deleted_at = 'x' WHERE id = " + id(l2));
  run_ok();
  EXPECT_EQ(stored_findings("subcontract"),
            Lines{"subcontract|medium|" + id(first) +
                  "|400|0|SC-009: the subcontract rate 12 is above the main-contract rate 10 for A.1."});
}

}  // namespace
}  // namespace corvane::testing
