// The certificate summary lines of an application on both sides, read back
// through get_period and list_periods: retention within its limit, advance
// recovery, VAT rounding, previous certificates, carried deductions and
// past certificates entered with stored values.
#include <functional>
#include <tuple>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

using LineTexts = std::vector<std::string>;  // a b c d e f g hc h i j k

// Reads the twelve lines in the fixed order the expected lists use, so an index means the same
// line everywhere: 3 is d and 10 is j. at() throws when a key is missing, so a dropped line cannot
// pass as an empty text.
LineTexts texts_of(const Json& lines) {
  LineTexts out;
  for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "hc", "h", "i", "j", "k"}) {
    out.push_back(lines.at(key).get<std::string>());
  }
  return out;
}

class CertificateLinesTest : public ValuationFixture {};

TEST_F(CertificateLinesTest, LinesOnBothSides) {
  // The steps are stored as functions because they must run after the loop has made the case's own
  // project. In each expected row hc = d - e - f - k, h = hc - g and j = h + i, which helps when
  // working out a new case.
  struct Case {
    const char* name;
    std::function<int32_t()> arrange;  // answers the application to read
    LineTexts applied, certified;
  };
  const std::vector<Case> cases = {
      {"retention is capped at its limit of the contract sum",
       [&] {
         // The limit is 1 % of the contract sum of 5000.00, so 50.00. Applied, 10 % of 800.00 is
         // 80.00 and is cut to 50.00; certified, 10 % of 500.00 meets the limit exactly.
         set_rates({.retention = "10", .limit = "1"});
         const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "5000"});
         const int32_t p = add_period({});
         set_qty(p, item, "0.16", "0.1");  // 800.00 applied, 500.00 certified of 5000.00
         return p;
       },
       {"800.00", "0.00", "0.00", "800.00", "50.00", "0.00", "0.00", "750.00", "750.00", "0.00", "750.00", "0.00"},
       {"500.00", "0.00", "0.00", "500.00", "50.00", "0.00", "0.00", "450.00", "450.00", "0.00", "450.00", "0.00"}},
      {"advance is recovered from the gross and never beyond the advance",
       [&] {
         // The advance is 10 % of 1000.00, so 100.00. Applied, 10 % of the 2000.00 gross would
         // recover 200.00 and is held at 100.00; certified, 10 % of 500.00 recovers 50.00, below
         // that ceiling.
         set_rates({.advance = "10", .recovery = "10"});
         const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "1000"});
         const int32_t p = add_period({});
         set_qty(p, item, "2", "0.5");
         return p;
       },
       {"2000.00", "0.00", "0.00", "2000.00", "0.00", "100.00", "0.00", "1900.00", "1900.00", "0.00", "1900.00",
        "0.00"},
       {"500.00", "0.00", "0.00", "500.00", "0.00", "50.00", "0.00", "450.00", "450.00", "0.00", "450.00", "0.00"}},
      {"VAT is rounded on this certificate's net",
       [&] {
         // 15 % of 100.01 is 15.0015, which is rounded to 15.00 before it is added to give 115.01.
         set_rates({.vat = "15"});
         const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "100.01"});
         const int32_t p = add_period({});
         set_qty(p, item, "1", "1");
         return p;
       },
       {"100.01", "0.00", "0.00", "100.01", "0.00", "0.00", "0.00", "100.01", "100.01", "15.00", "115.01", "0.00"},
       {"100.01", "0.00", "0.00", "100.01", "0.00", "0.00", "0.00", "100.01", "100.01", "15.00", "115.01", "0.00"}},
      {"work done rounds the sum; variations apart; summaries count nothing",
       [&] {
         const int32_t bill = add_bill("1");
         const int32_t head = add_item({.bill = bill, .ref = "H", .qty = "1", .rate = "99", .summary = true});
         // A and B come to 0.005 each: their sum of 0.010 gives 0.01 in a, where rounding each one
         // first would give 0.02.
         const int32_t a = add_item({.bill = bill, .ref = "A", .qty = "1", .rate = "0.005", .parent = head});
         const int32_t b = add_item({.bill = bill, .ref = "B", .qty = "1", .rate = "0.005", .parent = head});
         const int32_t vo = add_item({.bill = bill, .ref = "V", .qty = "1", .rate = "10", .variation = 7});
         const int32_t p = add_period({});
         // The summary item gets quantities too, so its 99.00 is missing from the lines because of
         // its flag and not for want of a quantity.
         set_qty(p, head, "1", "1");
         set_qty(p, a, "1", "0");
         set_qty(p, b, "1", "0");
         set_qty(p, vo, "2", "0");
         return p;
       },
       {"0.01", "20.00", "0.00", "20.01", "0.00", "0.00", "0.00", "20.01", "20.01", "0.00", "20.01", "0.00"},
       {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}},
      {"previous certificates come from the nearest certified one, on the certified side",
       [&] {
         const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
         const int32_t p1 = add_period({.no = 1, .status = "certified"});
         const int32_t p2 = add_period({.no = 2, .cutoff = "2026-02-28", .status = "submitted"});
         const int32_t p3 = add_period({.no = 3, .cutoff = "2026-03-31"});
         // p2 is nearer to p3 but only submitted, so g reaches back to p1. It takes the certified
         // 2 x 100 = 200.00 on both sides, not the 300.00 p1 applied for.
         set_qty(p1, item, "3", "2");
         set_qty(p2, item, "5", "4");
         set_qty(p3, item, "7", "6");
         return p3;
       },
       {"700.00", "0.00", "0.00", "700.00", "0.00", "0.00", "200.00", "700.00", "500.00", "0.00", "500.00", "0.00"},
       {"600.00", "0.00", "0.00", "600.00", "0.00", "0.00", "200.00", "600.00", "400.00", "0.00", "400.00", "0.00"}},
      {"materials on site fall back to the applied figure; deductions carry forward",
       [&] {
         const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
         const int32_t p1 =
             add_period({.no = 1, .status = "paid", .mos = "100.00", .mos_appr = "80.00", .ded = "50.00"});
         // p2 has no approved materials figure, so its 300.00 stands on both sides, and p1's
         // deduction of 50.00 reappears as k. p1 does have an approved figure, so g = 100.00 +
         // 80.00 - 50.00 = 130.00.
         const int32_t p2 = add_period({.no = 2, .cutoff = "2026-02-28", .mos = "300.00"});
         set_qty(p1, item, "1", "1");
         set_qty(p2, item, "2", "2");
         return p2;
       },
       {"200.00", "0.00", "300.00", "500.00", "0.00", "0.00", "130.00", "450.00", "320.00", "0.00", "320.00", "50.00"},
       {"200.00", "0.00", "300.00", "500.00", "0.00", "0.00", "130.00", "450.00", "320.00", "0.00", "320.00", "50.00"}},
      {"a past certificate takes its stored lines, separators read as typed",
       [&] {
         set_rates({.retention = "10", .limit = "100", .vat = "15"});
         // b is 100 + 50.005, rounded to 150.01, yet d stays the stored 1150.00 and not the
         // 1150.01 the lines add up to. The stored VAT of 7.50 likewise stands in place of 15 % of
         // 1035.00, which is 155.25. The spaces around 115 are dropped and the empty ded reads as
         // zero.
         return add_period({.status = "certified",
                            .hist = R"({"wd":"1,000.00","vo":"100","claims":"50.005","mos":"0","gross":"1,150.00",)"
                                    R"("ret":" 115 ","adv":"0","ded":"","vat":"7.5"})"});
       },
       {"1000.00", "150.01", "0.00", "1150.00", "115.00", "0.00", "0.00", "1035.00", "1035.00", "7.50", "1042.50",
        "0.00"},
       {"1000.00", "150.01", "0.00", "1150.00", "115.00", "0.00", "0.00", "1035.00", "1035.00", "7.50", "1042.50",
        "0.00"}},
      {"the next application counts the past certificate's stored net as certified before",
       [&] {
         set_rates({.vat = "10"});
         const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
         // Here the stored values come as a list. Its ninth entry, 1,250.50, becomes g of the next
         // application, not the 900 of the earlier entries. VAT then falls on what is left:
         // 2000.00 - 1250.50 = 749.50 gives 74.95.
         add_period({.no = 1, .status = "paid", .hist = R"(["900","0","0","0","900","0","0","0","1,250.50",null])"});
         const int32_t p2 = add_period({.no = 2, .cutoff = "2026-02-28"});
         set_qty(p2, item, "20", "15");
         return p2;
       },
       {"2000.00", "0.00", "0.00", "2000.00", "0.00", "0.00", "1250.50", "2000.00", "749.50", "74.95", "824.45",
        "0.00"},
       {"1500.00", "0.00", "0.00", "1500.00", "0.00", "0.00", "1250.50", "1500.00", "249.50", "24.95", "274.45",
        "0.00"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a project of its own, each case can number its applications from 1 again, and no
    // certificate of an earlier case can enter g.
    project = create_project("C-" + std::to_string(++n));
    set_rates({});
    const int32_t period = c.arrange();
    const Json d = detail(period);
    EXPECT_EQ(texts_of(d["applied"]), c.applied);
    EXPECT_EQ(texts_of(d["certified"]), c.certified);
    // The list shows the same amount due and gross on each side.
    EXPECT_EQ(d["summary"]["applied"], c.applied[10]);
    EXPECT_EQ(d["summary"]["grossApplied"], c.applied[3]);
    // For a draft the certified figures of the summary are not compared; the detail lines above
    // are checked on both sides whatever the status.
    if (d["summary"]["status"] != "draft") {
      EXPECT_EQ(d["summary"]["certified"], c.certified[10]);
      EXPECT_EQ(d["summary"]["grossCertified"], c.certified[3]);
    }
  }
}

TEST_F(CertificateLinesTest, OriginalContractSumPrefersTheContractBaseline) {
  const int32_t bill = add_bill("1");
  add_item({.bill = bill, .ref = "A", .qty = "3", .rate = "0.335"});  // 1.005 -> 1.01
  add_item({.bill = bill, .ref = "B", .qty = "3", .rate = "0.335"});
  add_item({.bill = bill, .ref = "V", .qty = "1", .rate = "99", .variation = 3});
  add_item({.bill = bill, .ref = "S", .qty = "1", .rate = "99", .summary = true});
  // Each item is rounded before the sum, 1.01 + 1.01 = 2.02, where adding first would give 2.01. V
  // and S would each add 99.00 if they counted.
  EXPECT_EQ(periods_view()["originalSum"], "2.02");

  const std::string now = now_timestamp();
  const int32_t baseline = insert(
      "INSERT INTO baselines (uuid, project_id, name, is_contract, created_at, updated_at) "
      "VALUES (?1, ?2, 'Contract', 1, ?3, ?3)",
      new_ulid(), project, now);
  // Only the two plain rows count, 1230.00 + 4.56 = 1234.56; the summary and the variation row
  // carry amounts that would show in the sum.
  for (auto [amount, summary, vo] : std::initializer_list<std::tuple<const char*, int, int>>{
           {"1230.00", 0, 0}, {"4.56", 0, 0}, {"999.99", 1, 0}, {"888.88", 0, 1}}) {
    // Quantity and rate are stored as 0, so the expected sum can only come from amount_c.
    insert(
        "INSERT INTO baseline_items (baseline_id, item_uuid, bill_no, ref, description, unit, qty_s, rate_s, "
        "amount_c, is_summary, is_vo) VALUES (?1, ?2, '1', 'x', 'x', 'm', 0, 0, ?3, ?4, ?5)",
        baseline, new_ulid(), cents(amount), summary, vo);
  }
  // The BOQ items still sum to 2.02, so the baseline replaces their figure and does not add to it.
  EXPECT_EQ(periods_view()["originalSum"], "1234.56");
}

}  // namespace
}  // namespace corvane::testing
