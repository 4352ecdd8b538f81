// Item values of one application: quantity to date times rate, rounded to
// cents, and summaries as the sum of their children's rounded values, on
// each side independently; odd trees (orphans, loops, very deep chains)
// still give an answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "domain/valuation/issued.h"
#include "domain/valuation/item_values.h"
#include "util/numbers.h"

namespace corvane {
namespace {

Decimal dec(const char* text) { return *parse_decimal(text); }

struct Item {
  int32_t id;
  std::optional<int32_t> parent;
  bool summary;
  const char* rate;
  const char* applied;  // quantities to date; nullptr: none stored
  const char* certified;
};

// Each item's "applied/certified" values as money texts.
std::vector<std::string> values_of(const std::vector<Item>& spec) {
  std::vector<ValuationItem> items;
  ValuationPeriod period;
  for (const auto& s : spec) {
    items.push_back({.id = s.id, .parent_id = s.parent, .rate = dec(s.rate), .is_summary = s.summary});
    if (s.applied) period.quantities[s.id] = {*scale_quantity(dec(s.applied)), *scale_quantity(dec(s.certified))};
  }
  std::vector<std::string> out;
  for (const auto& v : item_values(items, period))
    out.push_back(format_money_rounded(v.applied) + "/" + format_money_rounded(v.certified));
  return out;
}

TEST(ItemValues, SummariesAddTheirChildrensRoundedValues) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {"quantity times rate, rounded half away from zero; no quantity is nothing",
       {{1, {}, false, "3.333", "1.5", "1"},
        {2, {}, false, "0.005", "1", "-1"},
        {3, {}, false, "10", nullptr, nullptr}},
       {"5.00/3.33", "0.01/-0.01", "0.00/0.00"}},
      {"a summary is the sum of its children's rounded values, not of their products",
       {{1, {}, true, "99", "10", "10"}, {2, 1, false, "0.005", "1", "0"}, {3, 1, false, "0.005", "1", "1"}},
       {"0.02/0.01", "0.01/0.00", "0.01/0.01"}},
      {"summaries nest, and a sub-summary counts once",
       {{1, {}, true, "1", "1", "1"},
        {2, 1, true, "1", "1", "1"},
        {3, 2, false, "2", "3", "1"},
        {4, 1, false, "1", "0.5", "0.25"}},
       {"6.50/2.25", "6.00/2.00", "6.00/2.00", "0.50/0.25"}},
      {"a summary without children is worth nothing, whatever its own quantity",
       {{1, {}, true, "100", "1", "1"}},
       {"0.00/0.00"}},
      {"an item whose parent is missing counts under no summary",
       {{1, {}, true, "1", "1", "1"}, {2, 99, false, "4", "1", "2"}, {3, 1, false, "1", "1", "1"}},
       {"1.00/1.00", "4.00/8.00", "1.00/1.00"}},
      {"a loop of summaries ends, each valued on its own quantity",
       {{1, 2, true, "10", "2", "1"}, {2, 1, true, "10", "3", "2"}},
       {"20.00/10.00", "30.00/20.00"}},
      {"a summary parented on itself ends too", {{1, 1, true, "7", "1", "2"}}, {"7.00/14.00"}},
      {"a plain item under a plain item counts only once, as itself",
       {{1, {}, false, "1", "1", "1"}, {2, 1, false, "2", "1", "1"}},
       {"1.00/1.00", "2.00/2.00"}},
  };
  for (const auto& c : cases) EXPECT_EQ(values_of(c.items), c.values) << c.name;
}

TEST(ItemValues, SummariesTooDeepBelowTheItemValuedAreValuedOnTheirOwnQuantity) {
  // A chain of summaries 0 > 1 > ... > 32 with one plain item under the last.
  std::vector<Item> chain;
  for (int32_t id = 0; id <= kMaxSummaryDepth + 1; ++id)
    chain.push_back({id, id == 0 ? std::nullopt : std::optional<int32_t>(id - 1), true, "1", "5", "6"});
  const int32_t leaf = kMaxSummaryDepth + 2;
  chain.push_back({leaf, leaf - 1, false, "1", "2", "3"});
  const std::vector<std::string> values = values_of(chain);
  ASSERT_EQ(values.size(), chain.size());
  // From the top, the last summary lies one level too deep and counts its own 5 and 6.
  EXPECT_EQ(values[0], "5.00/6.00");
  // From anywhere below, it is within reach and counts the plain item.
  for (size_t n = 1; n < values.size(); ++n) EXPECT_EQ(values[n], "2.00/3.00") << n;
}

// An issued certificate's rows read back exactly as they were shown: every
// quantity, rate, amount and percentage text, whatever its sign and places,
// and each bill's totals summed from its rows, summaries left out.
TEST(IssuedRows, ReadBackAsTheyWereShown) {
  const auto row = [](int32_t id, int32_t bill, bool summary, const char* qty, const char* value,
                      std::optional<std::string> pct) {
    PeriodItem i;
    i.item_id = id;
    i.bill_id = bill;
    i.reference = "R" + std::to_string(id);
    i.description = "A description longer than a short string keeps in place";
    i.unit = "m3";
    i.basis = "lumpsum";
    i.is_summary = summary;
    i.boq_qty = qty;
    i.rate = "0.0001";
    i.boq_amount = value;
    i.previous_applied = "-12.5";
    i.applied = qty;
    i.applied_value = value;
    i.previous_certified = "0";
    i.certified = "922337203685477.5807";
    i.certified_value = "-0.05";
    i.applied_percent = pct;
    i.flag = summary ? std::nullopt : std::optional<std::string>("Over 100 % \xE2\x80\x94 not payable");
    return i;
  };
  PeriodBreakdown shown;
  shown.items = {row(1, 7, false, "1", "12.30", "33.3333"), row(2, 7, true, "0.0001", "1000.00", std::nullopt),
                 row(3, 7, false, "-3.25", "-0.10", "0"), row(4, 8, false, "100000", "92233720368547758.07", "120")};
  shown.bills = {{7, "1", "General", "12.20", "12.20", "-0.10"},
                 {8, "2", "Works", "92233720368547758.07", "92233720368547758.07", "-0.05"},
                 {9, "3", "Empty", "0.00", "0.00", "0.00"}};
  const Result<IssuedBreakdown> stored = issued_breakdown(shown);
  ASSERT_TRUE(stored.ok()) << stored.error().message;
  const PeriodBreakdown read = breakdown_as_issued(stored.value());
  ASSERT_EQ(read.items.size(), shown.items.size());
  for (size_t n = 0; n < shown.items.size(); ++n)
    EXPECT_EQ(to_json_value(read.items[n]).dump(), to_json_value(shown.items[n]).dump()) << n;
  ASSERT_EQ(read.bills.size(), shown.bills.size());
  for (size_t n = 0; n < shown.bills.size(); ++n)
    EXPECT_EQ(to_json_value(read.bills[n]).dump(), to_json_value(shown.bills[n]).dump()) << n;

  // A figure the stored form cannot hold is refused rather than cut.
  shown.items[0].applied_value = "92233720368547758.08";
  EXPECT_FALSE(issued_breakdown(shown).ok());
}

}  // namespace
}  // namespace corvane
