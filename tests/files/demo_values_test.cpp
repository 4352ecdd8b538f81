// The demo's pure values: its generator, dates, S-curve and the quantity
// edits it hands to the writers.
#include <gtest/gtest.h>

#include "domain/files/demo.h"
#include "util/numbers.h"

namespace corvane::testing {
namespace {

// Gives the demo's calculating functions fixed inputs and compares exact results, with no
// workspace or database. dec turns a literal into a Decimal for the expected values and factors,
// and its literals must be valid numbers because the result is unwrapped unchecked. The later
// tests build on the earlier ones: period and certificate edits multiply a quantity by factors and
// show it in the rounded form that the quantity test fixes.
Decimal dec(const char* text) { return parse_number_input(text, "x").value(); }

TEST(DemoValues, GeneratorGivesTheSameDrawsForASeed) {
  // The first BoQ row of each demo project: q = draw mod 2481 + 20, f = draw mod 100.
  const struct {
    uint64_t seed;
    const char* first_qty;
  } cases[] = {{11, "1767.51"}, {22, "1005.30"}, {33, "243.57"}};
  for (const auto& c : cases) {
    DemoRng rng(c.seed);
    // The whole part has to be drawn before the decimals, as each draw moves the generator on.
    // Seed 11 gives 1747 + 20 = 1767 and then 51, so "1767.51"; a single digit is padded, 7
    // becoming "07".
    const uint32_t q = rng.below(2481) + 20;
    const uint32_t f = rng.below(100);
    EXPECT_EQ(std::to_string(q) + "." + (f < 10 ? "0" : "") + std::to_string(f), c.first_qty) << c.seed;
  }
}

TEST(DemoValues, MonthEndsAndProgress) {
  const struct {
    Date from;
    // Months to move on from the month of the start date, whose day plays no part: 18 from January
    // 2026 is July 2027.
    int k;
    Date end;
  } ends[] = {{{2026, 1, 15}, 0, {2026, 1, 31}},
              {{2026, 1, 15}, 1, {2026, 2, 28}},
              {{2028, 1, 15}, 1, {2028, 2, 29}},
              {{2026, 12, 20}, 1, {2027, 1, 31}},
              {{2026, 1, 1}, 18, {2027, 7, 31}}};
  for (const auto& c : ends) EXPECT_EQ(demo_month_end(c.from, c.k), c.end) << c.from.to_string() << " " << c.k;
  // The texts fit 3x² - 2x³ at x = (p + 1) / 18, to three places: p = 1 gives x = 1/9 and 0.0343,
  // so "0.034". Periods count from 0, so 17 of 18 is the last and must give exactly 1.
  const char* fractions[] = {"0.009", "0.034", "0.074", "0.126"};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(demo_progress_fraction(p, 18).to_string(), fractions[p]) << p;
  EXPECT_EQ(demo_progress_fraction(17, 18), Decimal(1));
}

TEST(DemoValues, QuantityTextsRoundHalfToEven) {
  // Ties go to the even digit: 2.345 becomes 2.34, but 0.135 becomes 0.14. Trailing zeros are
  // dropped.
  const struct {
    const char* value;
    const char* text;
  } cases[] = {{"12.50", "12.5"}, {"3.00", "3"},      {"2.345", "2.34"}, {"0.125", "0.12"},
               {"0.135", "0.14"}, {"1.2125", "1.21"}, {"0", "0"}};
  for (const auto& c : cases) EXPECT_EQ(demo_qty_text(dec(c.value)), c.text) << c.value;
}

TEST(DemoValues, MeasurableItemsLeaveOutSummariesAndSums) {
  auto item = [](int32_t id, const char* ref, const char* qty, bool summary = false) {
    ItemRow r{};
    r.id = id;
    r.reference = ref;
    r.qty = qty;
    r.is_summary = summary;
    return r;
  };
  // The two references containing ".PS" and the summary row are left out, while "PS1" stays. An
  // empty or unreadable quantity keeps its item with 0, and "1,250.5" loses its comma.
  const auto got = demo_measurable_items({item(1, "B2.PS.01", "5"), item(2, "1.PS", "5"), item(3, "PS1", "7"),
                                          item(4, "1.001", "9", true), item(5, "1.002", ""), item(6, "1.003", "abc"),
                                          item(7, "1.004", "1,250.5")});
  const std::vector<std::pair<int32_t, std::string>> expected = {{3, "7"}, {5, "0"}, {6, "0"}, {7, "1250.5"}};
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, expected[i].first);
    EXPECT_EQ(got[i].second, dec(expected[i].second.c_str()));
  }
}

TEST(DemoValues, PeriodEditsSkipEveryFourthItemEarlyOn) {
  std::vector<DemoItem> items;
  for (int32_t id = 0; id < 9; ++id) items.emplace_back(id, Decimal(10));
  // The cases fit one rule: an item is skipped when id + period divides by 4, as long as period +
  // 1 is below half of periods. In period 1 of 12 that skips 3 and 7; in period 5, 6 is not below
  // 6, so none.
  const struct {
    int period, periods;
    std::vector<int32_t> skipped;
  } cases[] = {
      {0, 12, {0, 4, 8}}, {1, 12, {3, 7}}, {4, 12, {0, 4, 8}}, {5, 12, {}},
      {0, 2, {}},         {0, 1, {}},      {0, 4, {0, 4, 8}},  {1, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.period) + " of " + std::to_string(c.periods));
    const auto edits = demo_period_qty_edits(items, c.period, c.periods, Which::Certified, dec("0.125"), dec("0.97"));
    std::vector<int32_t> skipped;
    size_t e = 0;
    for (const auto& [id, qty] : items) {
      // Walks items and edits side by side, so it relies on the edits keeping the order of the
      // items.
      if (e < edits.size() && edits[e].item_id == id)
        ++e;
      else
        skipped.push_back(id);
    }
    EXPECT_EQ(skipped, c.skipped);
    for (const QtyEdit& q : edits) {
      EXPECT_EQ(q.which, Which::Certified);
      // 10 × 0.125 × 0.97 = 1.2125, shown as 1.21.
      EXPECT_EQ(q.qty, "1.21");
      EXPECT_FALSE(q.pct || q.this_period);
    }
  }
  EXPECT_TRUE(demo_period_qty_edits({}, 0, 4, Which::Applied, Decimal(1), Decimal(1)).empty());
}

TEST(DemoValues, CertificateLinesScaleTheirQuantities) {
  ScCertLine a{}, b{};
  a.line_id = 4;
  a.line_qty = "10";
  b.line_id = 9;
  b.line_qty = "";
  const auto edits = demo_scaled_qty_edits({a, b}, dec("0.33"));
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].line_id, 4);
  // 10 × 0.33 = 3.3; the line with an empty quantity still gets an edit, of "0".
  EXPECT_EQ(edits[0].qty_cum, "3.3");
  EXPECT_EQ(edits[1].qty_cum, "0");
  EXPECT_FALSE(edits[0].this_qty);
  EXPECT_TRUE(demo_scaled_qty_edits({}, dec("0.5")).empty());
}

}  // namespace
}  // namespace corvane::testing
