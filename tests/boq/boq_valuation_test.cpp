// The valuation rules on their own, and the text writers held to the bytes
// of the records' JSON writers.
#include <gtest/gtest.h>

#include "domain/boq/records.h"
#include "domain/boq/totals.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Builds small bills of quantities in memory from decimal text and checks the money text that
// compute_item_amounts and contract_totals lead to. The later checks hold pairs of writers to the
// same bytes: the short text formatters against the general ones, and the moving JSON writers
// against the record writers, both fed from one sample view. Nothing is shared between tests, and
// d dereferences the parse result unchecked, so its text must be a valid decimal.
Decimal d(const char* text) { return *parse_decimal(text); }

AmountLine line(int32_t id, const char* qty, const char* rate, std::optional<int32_t> parent = std::nullopt,
                bool summary = false, std::optional<int32_t> variation = std::nullopt) {
  // The aggregate takes the variation third, before the figures, while the parameters put it last;
  // keep the two orders apart when adding a field.
  return {id, parent, variation, d(qty), d(rate), summary};
}

std::string amount(const ItemAmounts& a, int32_t id) { return format_money(amount_of(a, id)); }

TEST(BoqValuation, SummaryDepthIsBoundedSoDeepChainsAndCyclesEnd) {
  // A chain of 40 summaries over one priced item: the walk from the top stops
  // at depth 32 and values that summary by its own quantity x rate.
  std::vector<AmountLine> lines;
  for (int32_t id = 1; id <= 40; ++id) {
    // Item 1 has no parent and each later summary hangs under the one before it, so item n sits n
    // - 1 levels below the top.
    lines.push_back(line(id, "1", "7", id == 1 ? std::nullopt : std::optional<int32_t>(id - 1), true));
  }
  lines.push_back(line(41, "1", "2", 40));
  auto amounts = compute_item_amounts(lines);
  ASSERT_TRUE(amounts.ok());
  EXPECT_EQ(amount(*amounts, 1), "7.00");   // reached summary 33 at depth 32
  // Item 40 is one step above the priced item 41, so it gets 1 x 2 = 2.00 and not the 7.00 that
  // the cut-off gives at the top.
  EXPECT_EQ(amount(*amounts, 40), "2.00");  // valued first from the top, then remembered
  EXPECT_EQ(amount(*amounts, 41), "2.00");

  // Two summaries that name each other.
  auto cycle = compute_item_amounts({line(1, "1", "3", 2, true), line(2, "1", "5", 1, true)});
  ASSERT_TRUE(cycle.ok());
  // Only the presence of both entries is checked; no figure is fixed for a cycle.
  EXPECT_EQ(cycle->size(), 2u);
}

TEST(BoqValuation, TotalsSplitOriginalAndVariationsAndTakeTheBaselineForTheOriginal) {
  const std::vector<AmountLine> lines = {
      line(1, "3", "0.335"),                          // 1.01
      line(2, "1", "0.005", std::nullopt, false, 9),  // 0.01, a variation
      line(3, "1", "1000", std::nullopt, true),       // summaries never count
      line(4, "-1", "0.005"),                         // -0.01
  };
  auto items = contract_totals(lines, std::nullopt);
  ASSERT_TRUE(items.ok());
  // Original is 1.01 - 0.01 = 1.00 and the variation adds 0.01, so revised is 1.01.
  EXPECT_EQ(to_json_value(*items).dump(),
            R"({"original":"1.00","variations":"0.01","revised":"1.01","fromBaseline":false})");
  auto baseline = contract_totals(lines, d("250.5"));
  ASSERT_TRUE(baseline.ok());
  // The baseline replaces only the original figure: the lines' 1.00 drops out, the variation
  // stays, and 250.50 + 0.01 = 250.51.
  EXPECT_EQ(to_json_value(*baseline).dump(),
            R"({"original":"250.50","variations":"0.01","revised":"250.51","fromBaseline":true})");
}

TEST(BoqValuation, AFigureBeyondTheDecimalRangeFailsInsteadOfWrapping) {
  // The quantity is 2^96 - 1, which still parses; it is the product with 10 that cannot be held.
  auto amounts = compute_item_amounts({line(1, "79228162514264337593543950335", "10")});
  EXPECT_FALSE(amounts.ok());
}

TEST(BoqValuation, ComparedBoqIds) {
  struct Case {
    const char* ref;
    const char* key;
  } cases[] = {{" b-12\t", "B-12"}, {"straße", "STRASSE"}, {"\u00a0ﬁ-1\u2003", "FI-1"}, {"   ", ""}, {"", ""}};
  // Trimming covers the no-break space and the em space as well as ASCII blanks, and upper-casing
  // may lengthen the text, as ß becomes SS.
  for (const auto& c : cases) EXPECT_EQ(compared_ref(c.ref), c.key) << c.ref;
}

TEST(BoqValuation, ShortcutTextsMatchTheGeneralFormatters) {
  // INT64_MIN has no positive counterpart in 64 bits, so a formatter that simply negates its input
  // would overflow on it.
  for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{5}, int64_t{10}, int64_t{15000}, int64_t{20000},
                    int64_t{-25000}, int64_t{123456789}, int64_t{100000000}, INT64_MAX, INT64_MIN}) {
    EXPECT_EQ(scaled_decimal_text(v), format_decimal(quantity_from_scaled(v))) << v;
    EXPECT_EQ(cents_text(v), format_money(money_from_cents(v))) << v;
  }
  // The halves sit on both sides of zero, -0.004 rounds to zero from below, and the last value
  // uses the full 96-bit range with three decimals.
  for (const char* text : {"0", "-0.004", "0.005", "-0.005", "1234.5", "12.3511725", "-7", "72057594037927936",
                           "79228162514264337593543950.335"}) {
    EXPECT_EQ(amount_text(d(text)), format_money(d(text))) << text;
  }
}

BoqView sample_view() {
  BoqView v;
  v.project_id = 3;
  v.version = -7;
  v.currency = "SAR";
  BillRow bill{
      5, "1", "Bill \"one\"", BillKind::Measured, std::nullopt, "SMM7", "", 0, "10.00", 2, IdRuleDto{"", ".", 3, 1, 1}};
  v.bills = {bill, BillRow{6, "2", "مرحبا", BillKind::Variations, "sor", "", "n\r\n", 10, "0.00", 0, std::nullopt}};
  ItemRow item;
  item.id = 9;
  item.bill_id = 5;
  item.parent_id = 8;
  // The space after \x7f is needed: without it the hex escape would run on into the letters of
  // "back".
  item.description = std::string("Tab\there \x01\x1f\x7f back\\slash \b\f /");
  item.qty = "12.5";
  item.rate = "0";
  item.amount = "0.00";
  item.fee_pct = "2.5";
  // As text "10" sorts before "9", by number after it, so a writer that orders keys differently
  // shows up here.
  item.codes = {{"10", 1}, {"9", 2}};
  item.udf = {{"4", "x\"y"}};
  ItemRow plain;
  plain.id = 10;
  plain.bill_id = 6;
  plain.reference = " B-12 ";
  plain.is_summary = true;
  v.items = {item, plain};
  v.totals = {"10.00", "0.00", "10.00", true};
  v.duplicates = {{"B-12", {9, 10}}};
  v.can_undo = true;
  return v;
}

// What the drivers send: the document dumped with bad bytes replaced.
std::string sent_text(const Json& doc) { return doc.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(BoqAnswers, MovedDocumentsEqualTheRecordWriters) {
  const BoqView view = sample_view();
  // The moving writer consumes its argument, so it gets a copy and the view stays whole for the
  // comparison.
  EXPECT_EQ(sent_text(to_json_moved(BoqView(view))), sent_text(to_json_value(view)));

  BoqPatch patch{4, view.items, {1, 2, 2}, view.bills, view.totals, view.duplicates, false, true, true};
  const std::string text = sent_text(to_json_moved(BoqPatch(patch)));
  EXPECT_EQ(text, sent_text(to_json_value(patch)));
  EXPECT_EQ(text.substr(0, 20), R"({"version":4,"items")");

  EXPECT_EQ(sent_text(to_json_moved(BoqPatch{})),
            R"({"version":0,"items":[],"removed":[],"bills":[],)"
            R"("totals":{"original":"","variations":"","revised":"","fromBaseline":false},)"
            R"("duplicates":{},"canUndo":false,"canRedo":false,"reload":false})");
}

TEST(BoqAnswers, ReplaceBytesThatAreNotUtf8InsteadOfFailing) {
  BoqView view = sample_view();
  // 0xFF and 0xFE occur nowhere in UTF-8, and 0xC3 opens a two-byte character that the end of the
  // string cuts off.
  view.items[0].description = std::string("Pipe \xff\xfe ends \xc3");
  view.items[1].reference = std::string("\xe2\x82");
  std::string text;
  EXPECT_NO_THROW(text = sent_text(to_json_moved(BoqView(view))));
  EXPECT_EQ(text, sent_text(to_json_value(view)));
  EXPECT_NE(text.find("Pipe \xef\xbf\xbd"), std::string::npos);
  EXPECT_TRUE(JsonIn::accept(text));
}

}  // namespace
}  // namespace corvane
