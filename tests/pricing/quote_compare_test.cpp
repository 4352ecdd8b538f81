// The comparison arithmetic and the demo price rule, without storage.
#include <gtest/gtest.h>

#include "domain/pricing/quote_compare.h"
#include "repo/pricing/quotes.h"
#include "util/numbers.h"

namespace corvane::testing {
namespace {

using Rates = std::vector<std::vector<std::optional<Decimal>>>;

Decimal d(const char* s) { return parse_decimal_or_zero(s); }

TEST(QuoteCompareTest, RoundsEachProductAndBreaksTiesToTheEarlierSupplier) {
  // Per-product rounding: 3 × 0.335 twice is 1.01 + 1.01, not round(2.01).
  auto cmp = compare_quotes({d("3"), d("3")}, Rates{{d("0.335")}, {d("0.335")}}, {d("0")});
  EXPECT_EQ(format_money(cmp.suppliers[0].quoted), "2.02");
  EXPECT_EQ(format_money((d("-1.005")).round_half_away(2)), "-1.01");

  // Equal rates and equal totals keep the earlier supplier; a short rates
  // list counts as unpriced and a zero rate is a price.
  cmp =
      compare_quotes({d("1"), d("1"), d("2")}, Rates{{d("4"), d("4")}, {d("0"), d("0")}, {}}, {d("0"), d("0"), d("0")});
  EXPECT_EQ(cmp.lines, (std::vector<std::optional<size_t>>{0, 0, std::nullopt}));
  EXPECT_EQ(cmp.lowest, 0u);
  EXPECT_EQ(format_money(cmp.suppliers[2].plugged), "4.00");
  EXPECT_EQ(cmp.suppliers[2].plugs, 2);

  // No lines: nobody quoted above zero, nobody is lowest.
  cmp = compare_quotes({}, {}, {d("0"), d("5")});
  EXPECT_FALSE(cmp.lowest);
  // A discount above 100 makes the total negative and may still win.
  cmp = compare_quotes({d("1")}, Rates{{d("10"), d("1")}}, {d("200"), d("0")});
  EXPECT_EQ(format_money(cmp.suppliers[0].normalised), "-10.00");
  EXPECT_EQ(cmp.lowest, 0u);
}

TEST(QuoteCompareTest, DemoPricesFollowTheFixedRule) {
  std::vector<QuoteLine> lines(2);
  lines[0].id = 1;
  lines[1].id = 40;
  const auto edits = demo_quote_prices(lines, {1, 7});
  ASSERT_EQ(edits.size(), 4u);
  EXPECT_EQ(edits[0], (PriceEdit{1, 1, "98"}));
  EXPECT_EQ(edits[3], (PriceEdit{40, 7, "509"}));
  EXPECT_TRUE(demo_quote_prices({}, {1}).empty());
  EXPECT_TRUE(demo_quote_prices(lines, {}).empty());
}

TEST(QuoteCompareTest, AdoptionEditsSkipUnlinkedAndUnpricedLines) {
  std::vector<QuoteLine> lines(3);
  lines[0].item_id = 41;
  lines[0].rates = {"8.5"};
  lines[1].item_id = 42;
  lines[1].rates = {std::nullopt};
  lines[2].rates = {"1.2345"};
  const auto edits = build_adoption_edits(lines, 0, d("1.1"));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0], (CellEdit{41, "rate", "9.35"}));
  lines[2].item_id = 43;
  EXPECT_EQ(build_adoption_edits(lines, 0, d("1.1"))[1].value, "1.358");
  EXPECT_EQ(build_adoption_edits({lines[2]}, 0, d("0"))[0].value, "0");
}

}  // namespace
}  // namespace corvane::testing
