// The audit's revenue and dayworks checks through the dispatcher: measured
// work not applied for, certified below applied, approved variations not in
// the BoQ, and daywork sheets signed but unclaimed, unsigned, repeated or
// certified without an IPC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/audit_fixture.h"

namespace corvane::testing {
namespace {

using Lines = std::vector<std::string>;

// A stored certificate whose figures are all zero. Passed as a period's hist, it stands for a
// certificate that carries its own totals, and the last case of the certified-below-applied test
// expects no shortfall from it.
constexpr const char* kPastCertificate =
    R"({"wd":"0","vo":"0","claims":"0","mos":"0","gross":"0","ret":"0","adv":"0","ded":"0"})";

// Expected findings are written as one line each: audit, severity, item id or "-", amount at risk
// in cents, information-only flag, text. The tests compare the whole list, so an extra finding
// fails them as surely as a missing one.
class AuditRevenueTest : public AuditFixture {
 protected:
  // The base set-up has to come first, as the sign-in works on what it prepares. Every test here
  // then runs as the administrator, so no access rule hides a finding.
  void SetUp() override {
    AuditFixture::SetUp();
    sign_in_admin();
  }
  std::string id(int32_t v) { return std::to_string(v); }
};

// Compares approved sheets up to the cut-off of 2026-03-31 with the quantity applied in the last
// application up to that date. For item A that is 120.5 - 100 = 20.5, at 12.345 a unit 253.0725,
// stored as 25307 cents.
TEST_F(AuditRevenueTest, MeasuredBeyondAppliedIsValuedAtTheBoqRate) {
  const int32_t rated = add_item({.bill = bill, .ref = "A", .qty = "200", .rate = "12.345"});
  // Without a rate the excess of 4 is still reported, but at 0 cents. The item has no quantity in
  // IPA 3 either, which counts as 0 applied.
  const int32_t unrated = add_item({.bill = bill, .ref = "B", .qty = "10"});
  const int32_t unmeasured = add_item({.bill = bill, .ref = "C", .qty = "10", .rate = "5"});
  // Measured 8 against 8 applied: equal quantities give no finding, only an excess does.
  const int32_t covered = add_item({.bill = bill, .ref = "D", .qty = "10", .rate = "5"});
  add_period({.no = 2, .cutoff = "2026-02-28", .status = "certified"});
  const int32_t latest = add_period({.no = 3, .cutoff = "2026-03-15"});
  // If this period were taken as the latest, the texts would name IPA 4 and item A would show 0
  // applied.
  add_period({.no = 4, .cutoff = "2026-04-30"});  // after the cut-off
  set_qty(latest, rated, "100", "0");
  set_qty(latest, covered, "8", "0");
  add_sheet(rated, "120.5");
  add_sheet(unrated, "4");
  add_sheet(covered, "8");
  // Counting this sheet would raise the measured quantity of item A to 170.5.
  add_sheet(rated, "50", "2026-04-10");  // measured after the cut-off
  (void)unmeasured;
  run_ok();
  EXPECT_EQ(
      stored_findings("revenue"),
      (Lines{"revenue|high|" + id(rated) + "|25307|0|Approved measurement 120.5 exceeds the 100 applied in IPA 3.",
             "revenue|high|" + id(unrated) + "|0|0|Approved measurement 4 exceeds the 0 applied in IPA 3."}));
}

TEST_F(AuditRevenueTest, WithoutAnApplicationToTheCutoffNeitherMeasuredNorCertifiedIsChecked) {
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "50"});
  // The only period lies after the cut-off. It holds 10 applied and 0 certified, so it would give
  // a shortfall if it were read, and the sheet of 10 would exceed an applied quantity of 0 if a
  // missing application counted as zero.
  const int32_t later = add_period({.no = 1, .cutoff = "2026-04-30", .status = "certified"});
  set_qty(later, item, "10", "0");
  add_sheet(item, "10");
  run_ok();
  EXPECT_EQ(stored_findings("revenue"), Lines{});
}

// The short item is applied at 10 and certified at 0, so 10 x 50.00 = 50000 cents are at risk. A
// submitted period is checked like a certified one, a draft is not, and the item certified in full
// stays out of every list.
TEST_F(AuditRevenueTest, CertifiedBelowAppliedCountsOnlyWhereTheValueIsShort) {
  const int32_t short_item = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "50"});
  const int32_t full = add_item({.bill = bill, .ref = "B", .qty = "10", .rate = "50"});
  struct Case {
    const char* name;
    std::string status;
    // Empty means the period has no stored certificate of its own.
    std::optional<std::string> hist;
    Lines want;
  };
  const std::vector<Case> cases = {
      {"certified",
       "certified",
       std::nullopt,
       {"revenue|medium|" + id(short_item) + "|50000|0|Certified below applied in IPC 1 (0 of 10)."}},
      {"submitted",
       "submitted",
       std::nullopt,
       {"revenue|medium|" + id(short_item) + "|50000|0|Certified below applied in IPC 1 (0 of 10)."}},
      {"draft", "draft", std::nullopt, {}},
      {"past certificate", "certified", std::string(kPastCertificate), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Quantities go before the periods they belong to, and clearing both lets each case add period
    // 1 again. The runs of earlier cases stay in the database, so the empty lists expected later
    // hold only for the findings of the newest run.
    exec("DELETE FROM period_quantities; DELETE FROM periods");
    const int32_t p = add_period({.no = 1, .cutoff = "2026-03-31", .status = c.status, .hist = c.hist});
    set_qty(p, short_item, "10", "0");
    set_qty(p, full, "10", "10");
    run_ok();
    EXPECT_EQ(stored_findings("revenue"), c.want);
  }
}

// A quantity certified short whose value still stands in full (an amount
// carried with its quantity) has nothing at risk.
TEST_F(AuditRevenueTest, CertifiedBelowAppliedLooksAtTheValueNotTheQuantity) {
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100"});
  const int32_t p = add_period({.no = 1, .cutoff = "2026-03-31", .status = "certified"});
  set_qty(p, item, "10", "9");
  // Puts the full 10 x 100.00 = 100000 cents beside the certified quantity of 9. Worked from the
  // quantity alone the certificate would be worth 900.00 and leave 100.00 at risk.
  exec("UPDATE period_quantities SET amount_qty_s = 90000, amount_c = 100000");
  run_ok();
  EXPECT_EQ(stored_findings("revenue"), Lines{});
}

// The flags say for each line of the variation whether it is in the BoQ; one line outside is
// enough, as VO-2 shows. VO-2 is added before VO-1 but reported after it, so the order comes from
// the reference. Pending, rejected and deleted variations are left out.
TEST_F(AuditRevenueTest, ApprovedVariationsWithALineOutsideTheBoqAreReportedByReference) {
  add_variation("VO-2", "Extra drainage", "approved", {true, false});
  add_variation("VO-1", "Canopy", "approved", {false});
  add_variation("VO-3", "All in", "approved", {true});
  add_variation("VO-4", "Pending", "pending", {false});
  add_variation("VO-5", "Rejected", "rejected", {false});
  add_variation("VO-6", "Gone", "approved", {false}, true);
  run_ok();
  EXPECT_EQ(stored_findings("revenue"),
            (Lines{"revenue|high|-|0|0|Approved variation VO-1 (Canopy) is not in the BOQ, so it cannot be claimed.",
                   "revenue|high|-|0|0|Approved variation VO-2 (Extra drainage) is not in the BOQ, so it cannot be "
                   "claimed."}));
}

// DW-1 gives a finding in both areas: its value under revenue, and an information-only one at 0
// under dayworks. "yes" in DW-2 does not count as signed, and the blank in_ipc of DW-1 counts as
// no IPC. DW-3 totals 1000 + 200.5 = 1200.50 like DW-1 and repeats it, since case and outer spaces
// in the work are ignored; DW-2 and DW-7 differ in total.
TEST_F(AuditRevenueTest, DayworkSheetsByTheirSignatureIpcAndStatus) {
  struct Row {
    const char* ref;
    const char* data;
    const char* status;
  };
  // The total is the register's own: labour, plant and materials with the add-on.
  const std::vector<Row> rows = {
      {"DW-1", R"({"signed":"Yes","labour":"1200.50","in_ipc":" ","date":"2026-03-01","work":"Excavation "})",
       "Certified"},
      {"DW-2", R"({"signed":"yes","labour":"300","date":"2026-03-01","work":"excavation"})", "Submitted"},
      {"DW-3", R"({"signed":"No","labour":"1000","materials":"200.5","date":"2026-03-01","work":"EXCAVATION"})",
       "Signed"},
      {"DW-4", R"({"signed":"Yes","labour":"80","in_ipc":"IPC 2","work":""})", "Certified"},
      {"DW-5", R"({"signed":"Yes","labour":"80","work":""})", "Rejected"},
      {"DW-6", R"({})", "Certified"},
      {"DW-7", R"({"labour":"1000","date":"2026-03-01","work":"excavation"})", "Draft"},
  };
  int32_t sort = 0;
  for (const auto& r : rows) add_register_row("dayworks", r.ref, r.data, r.status, sort++);
  run_ok();
  EXPECT_EQ(stored_findings("revenue"),
            Lines{"revenue|high|-|120050|0|Daywork sheet DW-1 is signed but not included in an IPC."});
  EXPECT_EQ(stored_findings("dayworks"),
            (Lines{"dayworks|low|-|0|1|Certified daywork sheet DW-1 has no IPC recorded.",
                   "dayworks|high|-|30000|0|Daywork sheet DW-2 is submitted without the engineer's signature.",
                   "dayworks|medium|-|120050|0|Daywork sheet DW-3 repeats another sheet (same date, work and total).",
                   "dayworks|high|-|0|0|Daywork sheet DW-6 is certified without the engineer's signature.",
                   "dayworks|low|-|0|1|Certified daywork sheet DW-6 has no IPC recorded."}));
}

// Each repeat is reported at its own full value, 500.00, while the first sheet of the group is
// not. The last two sheets agree in everything but have no work described, so they are not matched
// with each other.
TEST_F(AuditRevenueTest, RepeatedSheetsAfterTheFirstAreReportedEach) {
  const std::vector<std::string> works = {"Excavation ", "excavation", "EXCAVATION", "", ""};
  int32_t sort = 0;
  for (const auto& work : works) {
    add_register_row("dayworks", "DW-" + std::to_string(sort + 1),
                     R"({"date":"2026-03-01","labour":"500","work":")" + work + R"("})", "Draft", sort);
    // Raised after the call because the sheet's number and its sort order both use the old value.
    ++sort;
  }
  run_ok();
  EXPECT_EQ(stored_findings("dayworks"),
            (Lines{"dayworks|medium|-|50000|0|Daywork sheet DW-2 repeats another sheet (same date, work and total).",
                   "dayworks|medium|-|50000|0|Daywork sheet DW-3 repeats another sheet (same date, work and total)."}));
}

}  // namespace
}  // namespace corvane::testing
