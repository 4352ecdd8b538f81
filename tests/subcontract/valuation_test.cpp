// The certificate figures a subcontract's detail shows: the worked example of
// two certificates, and the rules that most easily go wrong (rounding once on
// the total, the retention limit, advances up to the cut-off, recovery capped
// at the advance, deductions carried forward, materials on site not).
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

class ScValuationTest : public SubcontractFixture {
 protected:
  // gross|retention|recovery|netCum|net|vat|due of each certificate.
  std::vector<std::string> figures(int32_t sc) {
    std::vector<std::string> out;
    const Json d = detail(sc);
    for (const auto& c : d["certificates"]) {
      out.push_back(c["gross"].get<std::string>() + "|" + c["retention"].get<std::string>() + "|" +
                    c["recovery"].get<std::string>() + "|" + c["netCum"].get<std::string>() + "|" +
                    c["net"].get<std::string>() + "|" + c["vat"].get<std::string>() + "|" +
                    c["due"].get<std::string>());
    }
    return out;
  }
};

TEST_F(ScValuationTest, WorkedExampleOfTwoCertificates) {
  const int32_t sc = add_subcontract({.retention = "10", .limit = "5", .recovery = "10", .vat = "15"});
  const int32_t l1 = add_line(sc, {.qty = "100", .rate = "50.00", .sort = 1});
  const int32_t l2 = add_line(sc, {.qty = "200", .rate = "25.00", .sort = 2});
  add_payment(sc, "advance", "2025-01-10", "1000.00");
  const int32_t c1 = add_cert(sc, {.no = 1, .cutoff = "2025-01-31", .mos = "500.00", .ded = "100.00"});
  const int32_t c2 = add_cert(sc, {.no = 2, .cutoff = "2025-02-28", .ded = "50.00"});
  set_cert_qty(c1, l1, "40");
  set_cert_qty(c1, l2, "80");
  set_cert_qty(c2, l1, "100");
  set_cert_qty(c2, l2, "160");

  EXPECT_EQ(figures(sc), (std::vector<std::string>{"4500.00|450.00|450.00|3500.00|3500.00|525.00|4025.00",
                                                   "9000.00|500.00|900.00|7450.00|3950.00|592.50|4542.50"}));
  // A third certificate: the recovery candidate 1,200.00 stops at the 1,000.00 paid.
  const int32_t c3 = add_cert(sc, {.no = 3, .cutoff = "2025-03-31"});
  set_cert_qty(c3, l1, "140");
  set_cert_qty(c3, l2, "200");
  EXPECT_EQ(detail(sc)["certificates"][2]["recovery"], "1000.00");
}

TEST_F(ScValuationTest, WorkDoneIsRoundedOnceOnTheTotal) {
  const int32_t sc = add_subcontract({});
  const int32_t cert = add_cert(sc, {});
  for (int i = 0; i < 3; ++i) set_cert_qty(cert, add_line(sc, {.qty = "1", .rate = "0.005"}), "1");
  // A quantity held for a deleted line changes nothing.
  set_cert_qty(cert, add_line(sc, {.qty = "1", .rate = "7", .deleted = true}), "1");
  EXPECT_EQ(figures(sc), (std::vector<std::string>{"0.02|0.00|0.00|0.02|0.02|0.00|0.02"}));
}

TEST_F(ScValuationTest, RetentionLimit) {
  struct Case {
    const char* label;
    std::optional<std::string> value;
    std::string limit;
    const char* retention;
  };
  const Case cases[] = {
      {"limit of the lines' value", std::nullopt, "5", "50.00"},  // 5 % of 1,000.00
      {"no limit", std::nullopt, "0", "100.00"},
      {"agreed value of zero", "0", "5", "0.00"},
      {"agreed value above the lines", "10000", "5", "100.00"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const int32_t sc =
        add_subcontract({.ref = "R" + std::to_string(++n), .value = c.value, .retention = "10", .limit = c.limit});
    const int32_t line = add_line(sc, {.qty = "10", .rate = "100"});
    set_cert_qty(add_cert(sc, {}), line, "10");
    EXPECT_EQ(detail(sc)["certificates"][0]["retention"], c.retention) << c.label;
  }
}

TEST_F(ScValuationTest, AdvancesCountUpToTheCutOffWhateverTheirCertificate) {
  const int32_t sc = add_subcontract({.recovery = "50"});
  const int32_t line = add_line(sc, {.qty = "10", .rate = "100"});
  const int32_t c1 = add_cert(sc, {.no = 1, .cutoff = "2025-01-31"});
  const int32_t c2 = add_cert(sc, {.no = 2, .cutoff = "2025-02-28"});
  set_cert_qty(c1, line, "10");
  set_cert_qty(c2, line, "10");
  add_payment(sc, "advance", "2025-01-31", "100.00", c2);        // on the cut-off: counts
  add_payment(sc, "advance", "2025-02-01", "200.00");            // the day after: next certificate only
  add_payment(sc, "interim", "2025-01-15", "5000.00", c1);       // never an advance
  add_payment(sc, "retention", "2025-01-15", "5000.00");         // never an advance
  add_payment(sc, "advance", "2025-01-01", "999.00", {}, true);  // deleted
  const Json certs = detail(sc)["certificates"];
  EXPECT_EQ(certs[0]["recovery"], "100.00");
  EXPECT_EQ(certs[1]["recovery"], "300.00");
}

TEST_F(ScValuationTest, NoAdvanceNoRecovery) {
  const int32_t sc = add_subcontract({.recovery = "50"});
  set_cert_qty(add_cert(sc, {}), add_line(sc, {.qty = "10", .rate = "100"}), "10");
  EXPECT_EQ(detail(sc)["certificates"][0]["recovery"], "0.00");
}

TEST_F(ScValuationTest, DeductionsCarryForwardMaterialsDoNot) {
  const int32_t sc = add_subcontract({.vat = "10"});
  const int32_t line = add_line(sc, {.qty = "10", .rate = "100"});
  const int32_t c1 = add_cert(sc, {.no = 1, .mos = "500.00", .ded = "100.00"});
  add_cert(sc, {.no = 2, .ded = "999.00", .deleted = true});  // a deleted certificate's deductions drop out
  const int32_t c3 = add_cert(sc, {.no = 3, .ded = "50.00"});
  set_cert_qty(c1, line, "5");
  set_cert_qty(c3, line, "5");
  // c1: gross 1000, net 900. c3: gross 500 (no materials), ded 150, net to date 350, net -550.
  EXPECT_EQ(figures(sc), (std::vector<std::string>{"1000.00|0.00|0.00|900.00|900.00|90.00|990.00",
                                                   "500.00|0.00|0.00|350.00|-550.00|-55.00|-605.00"}));
}

TEST_F(ScValuationTest, UnreadableCutOffCountsAsNineteenSeventy) {
  const int32_t sc = add_subcontract({.recovery = "100"});
  set_cert_qty(add_cert(sc, {.cutoff = "someday"}), add_line(sc, {.qty = "1", .rate = "100"}), "1");
  add_payment(sc, "advance", "1970-01-01", "10.00");
  add_payment(sc, "advance", "1970-01-02", "20.00");
  EXPECT_EQ(detail(sc)["certificates"][0]["recovery"], "10.00");
}

}  // namespace
}  // namespace corvane::testing
