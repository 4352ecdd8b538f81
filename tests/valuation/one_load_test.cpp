// The views answered from one load of a project's valuation, on small
// projects that exercise each way an application is valued: the list and
// several applications asked of one load read as each asked alone through
// the commands, at the figures the loaders gave when each view re-read and
// re-valued the whole project.
#include <functional>
#include <string>
#include <vector>

#include "repo/valuation/reads.h"
#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Builds a small project per case, loads the list and all live applications in one call, and
// compares the result with what the separate view commands return. The amounts are also checked
// against fixed figures, so an error shared by both paths still shows. Ids, loaded details and
// expected figures are matched by position, in order of application number. Each case starts from
// emptied tables and reset rates.
class OneLoadTest : public ValuationFixture {
 protected:
  // The order by number matters: the caller pairs these ids by index with the loaded details and
  // the expected figures. Deleted applications are left out, so they need no figures in a case.
  std::vector<int32_t> live_periods() {
    std::vector<int32_t> ids;
    auto conn = db();
    auto st = conn->query("SELECT id FROM periods WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY no", project);
    EXPECT_TRUE(st.ok());
    while (st.ok()) {
      auto row = st->step();
      if (!row.ok() || !row.value()) break;
      ids.push_back(st->int32(0));
    }
    return ids;
  }
  void mark_deleted(const char* table, int32_t id) {
    // A table name cannot be bound as an SQL parameter, so it is joined into the text; the id and
    // the timestamp are bound.
    insert(std::string("UPDATE ") + table + " SET deleted_at = ?2 WHERE id = ?1", id, now_timestamp());
  }
};

TEST_F(OneLoadTest, OneLoadAnswersAsEachViewAlone) {
  struct Case {
    const char* name;
    // Run inside the loop, after the tables are cleared. The whole case list is built first, so
    // rows inserted while building it would be wiped by the first pass.
    std::function<void()> arrange;
    // "applied J / certified J / outstanding" of each live application.
    std::vector<std::string> figures;
  };
  const std::vector<Case> cases = {
      {"certified and paid, then a draft, with retention, advance and VAT",
       [&] {
         // The caps come from the contract sum of 4234.50: retention stops at 5%, 211.73, and
         // recovery stops at the 10% advance, 423.45. The first application stays below both, the
         // second exceeds both.
         set_rates({.retention = "10", .limit = "5", .advance = "10", .recovery = "20", .vat = "15"});
         const int32_t bill = add_bill("1");
         const int32_t head = add_item({.bill = bill, .ref = "H", .summary = true});
         const int32_t a = add_item({.bill = bill, .ref = "A", .qty = "100", .rate = "12.345", .parent = head});
         const int32_t b = add_item({.bill = add_bill("2"), .ref = "B", .qty = "3", .rate = "1000"});
         const int32_t p1 = add_period({.status = "paid", .certified_at = "2026-02-10", .paid_at = "2026-03-01"});
         // Applied: 40 x 12.345 + 1000 = 1493.80, less 149.38 retention and 298.76 recovery,
         // leaves 1045.66; with 15% VAT that is 1202.51. Certified: 35.5 x 12.345 rounds to
         // 438.25, the net is 1006.77 and the amount due 1157.79.
         set_qty(p1, a, "40", "35.5");
         set_qty(p1, b, "1", "1");
         add_payment(p1, "1000");
         const int32_t p2 = add_period({.no = 2, .cutoff = "2026-02-28", .ded = "250"});
         // Quantities are cumulative. Applied gross is 3240.70, less the capped 211.73 and 423.45,
         // less 1006.77 certified before and the 250 deduction: 1348.75, or 1551.06 with VAT. The
         // certified quantities have not moved, so only the deduction remains: -250 with VAT is
         // -287.50.
         set_qty(p2, a, "60", "35.5");
         set_qty(p2, b, "2.5", "1");
       },
       {"1202.51 / 1157.79 / 157.79", "1551.06 / -287.50 / 0.00"}},
      {"a past certificate before a submitted application",
       [&] {
         const int32_t a = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
         // The net is null and has to be worked out: 520 - 26 = 494, and the stored VAT of 10.5
         // brings it to 504.50.
         add_period({.status = "certified",
                     .hist = R"({"wd":"500","vo":"20","claims":"0","mos":"0","gross":"520","ret":"26","adv":"0",)"
                             R"("ded":"0","net":null,"vat":"10.5"})",
                     .certified_at = "2026-01-20"});
         const int32_t p2 = add_period({.no = 2,
                                        .cutoff = "2026-02-28",
                                        .status = "submitted",
                                        .mos = "75",
                                        .mos_appr = "50",
                                        .submitted_at = "2026-03-01"});
         // Applied: 700 of work + 75 on site - 494 certified before = 281. Certified uses the
         // approved 50 instead: 650 + 50 - 494 = 206.
         set_qty(p2, a, "7", "6.5");
       },
       {"504.50 / 504.50 / 504.50", "281.00 / 206.00 / 0.00"}},
      {"a lump sum beyond its BoQ quantity beside a variation item",
       [&] {
         const int32_t bill = add_bill("1");
         const int32_t ls = add_item({.bill = bill, .ref = "L", .qty = "1", .rate = "95000", .basis = "lumpsum"});
         const int32_t vo = add_item({.bill = bill, .ref = "V", .qty = "2", .rate = "500", .variation = 7});
         const int32_t p = add_period({});
         // The claim of 1.2 is held at the BoQ quantity of 1, giving 95000. The negative variation
         // quantity is not held at zero and takes off 500, hence 94500.
         set_qty(p, ls, "1.2", "0");
         set_qty(p, vo, "-1", "0");
       },
       {"94500.00 / 0.00 / 0.00"}},
      {"a time-related item and materials on site",
       [&] {
         const int32_t t = add_item({.bill = add_bill("1"), .ref = "P", .qty = "12", .rate = "100", .basis = "time"});
         // No approved amount is given, so the certified side takes the claimed materials in full:
         // 1234.56 although no work is certified.
         const int32_t p = add_period({.mos = "1234.56"});
         set_qty(p, t, "3", "0");
       },
       {"1534.56 / 1234.56 / 0.00"}},
      {"an item and a bill deleted after they were claimed",
       [&] {
         const int32_t bill = add_bill("1");
         const int32_t kept = add_item({.bill = bill, .ref = "A", .qty = "5", .rate = "10"});
         const int32_t gone = add_item({.bill = bill, .ref = "B", .qty = "5", .rate = "20"});
         const int32_t other = add_bill("2");
         const int32_t in_gone_bill = add_item({.bill = other, .ref = "C", .qty = "1", .rate = "7"});
         const int32_t p = add_period({.status = "certified", .certified_at = "2026-02-10"});
         for (int32_t i : {kept, gone, in_gone_bill}) set_qty(p, i, "1", "1");
         mark_deleted("boq_items", gone);
         // Deleting the bill alone is enough to drop its item C, which is not marked itself. Of
         // the claimed 10 + 20 + 7 only 10 remains.
         mark_deleted("bills", other);
       },
       {"10.00 / 10.00 / 10.00"}},
      {"a reopened certificate with its payment kept, and a deleted application",
       [&] {
         set_rates({.vat = "15"});
         const int32_t a = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
         const int32_t p1 = add_period({.status = "submitted", .submitted_at = "2026-02-02"});
         // 400 applied and 300 certified become 460 and 345 with VAT. Outstanding reads 0.00
         // because the application is only submitted, as it does for the drafts in the other
         // cases.
         set_qty(p1, a, "4", "3");
         add_payment(p1, "345");
         add_payment(p1, "1", true);
         const int32_t p2 = add_period({.no = 2, .cutoff = "2026-02-28"});
         set_qty(p2, a, "5", "5");
         mark_deleted("periods", p2);
       },
       {"460.00 / 345.00 / 0.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Payments and quantities refer to applications, and items to bills, so the referring rows go
    // first.
    exec("DELETE FROM period_payments; DELETE FROM period_quantities; DELETE FROM periods;");
    exec("DELETE FROM boq_items; DELETE FROM bills;");
    // Clears the rates an earlier case set; the cases that set none expect figures without
    // retention or VAT.
    set_rates({});
    set_today(2026, 4, 15);
    c.arrange();
    auto conn = db();
    std::string error;
    auto session = load_session(conn.get(), admin_id, &error);
    ASSERT_TRUE(session) << error;
    const std::vector<int32_t> ids = live_periods();
    auto one = load_valuation_answers(conn.get(), *session, project, ids);
    ASSERT_TRUE(one.ok()) << one.error().message;
    const ValuationAnswers& answers = one.value();
    // Comparing the full JSON text covers each field of the view as well as key order, and the
    // indent keeps a mismatch readable.
    EXPECT_EQ(to_json_value(answers.view).dump(1), periods_view().dump(1));
    // Must stop the test on a mismatch, since the loop below indexes the details by the position
    // of the id.
    ASSERT_EQ(answers.details.size(), ids.size());
    std::vector<std::string> figures;
    for (size_t k = 0; k < ids.size(); ++k) {
      const PeriodDetail& d = answers.details[k];
      EXPECT_EQ(to_json_value(d).dump(1), detail(ids[k]).dump(1)) << ids[k];
      figures.push_back(d.applied.amount_due + " / " + d.certified.amount_due + " / " + d.summary.outstanding);
    }
    EXPECT_EQ(figures, c.figures);
  }
}

}  // namespace
}  // namespace corvane::testing
