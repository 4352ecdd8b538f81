// Tiles, alerts and commentary from one block of figures: the thresholds
// that raise each, the texts they write and the order of the alerts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/dashboard/figures.h"
#include "util/numbers.h"

namespace corvane::testing {
namespace {

// The parse result is dereferenced without a check, so a text passed here must be a valid decimal.
// Amounts are written as text to keep them exact: 949999.99 means that amount to the cent, with no
// binary rounding near a threshold.
Decimal d(const char* text) { return *parse_decimal(text); }

// Starting point for the figures tests: the amounts and counts keep their defaults, which the
// tiles show as zero, and the currency alone is set. Each test then changes just the members its
// rule reads, so other rules stay quiet.
Figures sar() {
  Figures f;
  f.currency = "SAR";
  return f;
}

// Returns a reference into the vector, not a copy. Calls that pass a temporary from build_tiles
// must use the result within the same full expression; binding it to a name would leave it
// dangling. A missing key throws, so the test fails with the key's name.
const Tile& tile(const std::vector<Tile>& tiles, const std::string& key) {
  for (const auto& t : tiles) {
    if (t.key == key) return t;
  }
  throw std::runtime_error("no tile " + key);
}

TEST(DashboardTexts, MoneyGroupedAndOneDecimal) {
  struct Case {
    const char* in;
    const char* grouped;
    const char* one;
  };
  // Both formatters round halves away from zero: 999.995 becomes 1,000.00 and 45.55 becomes 45.6.
  // Rounding comes before the sign is decided, so -0.004 prints 0.00 without a minus. The short
  // form also drops a zero decimal, which turns 99.96 into 100 rather than 100.0, and it never
  // groups thousands.
  const Case cases[] = {
      {"1234567.5", "1,234,567.50", "1234567.5"},
      {"999.995", "1,000.00", "1000"},
      {"-0.004", "0.00", "0"},
      {"-1250", "-1,250.00", "-1250"},
      {"45.55", "45.55", "45.6"},
      {"40.04", "40.04", "40"},
      {"99.96", "99.96", "100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_money_grouped(d(c.in)), c.grouped) << c.in;
    EXPECT_EQ(format_one_decimal(d(c.in)), c.one) << c.in;
  }
}

TEST(DashboardTiles, AllZeroFiguresGiveTheBareRow) {
  const auto tiles = build_tiles(sar(), true);
  // Asserts the count first, then compares the keys as one list, so a missing, extra or moved tile
  // shows up before any single tile is looked at.
  ASSERT_EQ(tiles.size(), 15u);
  std::vector<std::string> keys;
  for (const auto& t : tiles) keys.push_back(t.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"original", "approved", "revised", "submitted", "pending", "latest_ipa",
                                            "certified", "paid", "outstanding", "retention", "advance", "cpi", "time",
                                            "afc", "ew"}));
  EXPECT_EQ(tile(tiles, "original").value, "0.00");
  EXPECT_EQ(tile(tiles, "pending").note, "0 VO(s)");
  // Notes, levels and windows are optional: these checks are for an absent note, not an empty
  // text. Other tiles still write their note at zero, such as "0 VO(s)" for pending.
  EXPECT_FALSE(tile(tiles, "latest_ipa").note);
  EXPECT_EQ(tile(tiles, "certified").note, "0 % of revised");
  EXPECT_FALSE(tile(tiles, "outstanding").note);
  EXPECT_FALSE(tile(tiles, "outstanding").level);
  EXPECT_EQ(tile(tiles, "retention").note, "limit 0.00");
  EXPECT_EQ(tile(tiles, "advance").note, "of 0.00");
  // An unset ratio is shown as a dash and raises no level, so a project without a CPI is not
  // reported as one with CPI 0. In the time tile only the elapsed half is a dash, because the
  // value percentage is a plain zero.
  EXPECT_EQ(tile(tiles, "cpi").value, "\u2013");
  EXPECT_FALSE(tile(tiles, "cpi").level);
  EXPECT_EQ(tile(tiles, "time").value, "\u2013 / 0 %");
  EXPECT_EQ(tile(tiles, "ew").value, "0");
  EXPECT_FALSE(tile(tiles, "ew").note);
  EXPECT_FALSE(tile(tiles, "afc").window);
  EXPECT_FALSE(tile(tiles, "ew").window);
  // The flag passed to build_tiles decides the window of the afc tile: none with true, Variations
  // with false. The tile is read inside the expression that builds the vector, while that
  // temporary is still alive.
  EXPECT_EQ(tile(build_tiles(sar(), false), "afc").window, WindowKey::Variations);
}

TEST(DashboardTiles, NotesAndLevelsFollowTheFigures) {
  Figures f = sar();
  f.overdue_amount = d("1234.5");
  f.retention_limit = d("1500000");
  // The trailing zero matters here: 0.950 has to be shown as 0.95. It is also below 1, which is
  // enough for the tile to warn.
  f.cpi = d("0.950");
  // Set together with the value percentage so that the gap is 55.5 - 45.4 = 10.1 points, just over
  // the ten that are tolerated before the time tile warns.
  f.time_pct = d("55.5");
  f.value_pct = d("45.4");
  f.pending = d("-250");
  f.approved = d("100.00");
  f.pending_aged_count = 1;
  f.ew_count = 3;
  f.ew_high = 2;
  f.latest_ipa_no = 7;
  const auto t = build_tiles(f, true);
  EXPECT_EQ(tile(t, "outstanding").note, "1,234.50 overdue");
  EXPECT_EQ(tile(t, "outstanding").level, AlertLevel::Bad);
  EXPECT_EQ(tile(t, "retention").note, "limit 1,500,000.00");
  EXPECT_EQ(tile(t, "cpi").value, "0.95");
  EXPECT_EQ(tile(t, "cpi").level, AlertLevel::Warn);
  EXPECT_EQ(tile(t, "time").value, "55.5 / 45.4 %");
  EXPECT_EQ(tile(t, "time").level, AlertLevel::Warn);
  EXPECT_EQ(tile(t, "pending").value, "-250.00");
  EXPECT_EQ(tile(t, "pending").level, AlertLevel::Warn);
  // No submitted amount is set anywhere: the tile adds approved and pending, here 100.00 +
  // (-250.00) = -150.00. A negative pending amount therefore lowers the total and keeps its sign
  // in the text.
  EXPECT_EQ(tile(t, "submitted").value, "-150.00");
  EXPECT_EQ(tile(t, "latest_ipa").note, "No. 7");
  EXPECT_EQ(tile(t, "ew").note, "2 high");
  EXPECT_EQ(tile(t, "ew").level, AlertLevel::Bad);

  // Percentages past a thousand are grouped like the amounts beside them.
  Figures big = sar();
  // One figure feeds two tiles: the value half of the time tile and the share in the note of the
  // certified tile. Both have to group it in the same way.
  big.value_pct = d("3400");
  EXPECT_EQ(tile(build_tiles(big, true), "time").value, "\u2013 / 3,400 %");
  EXPECT_EQ(tile(build_tiles(big, true), "certified").note, "3,400 % of revised");

  struct Edge {
    const char* cpi;
    const char* value_pct;
    bool cpi_warn;
    bool time_warn;
  };
  // The values exactly on the edge. A CPI of 1 does not warn and 0.99 does; 55.5 - 45.5 is exactly
  // ten points, which is still tolerated. The elapsed time of 55.5 is left over from the figures
  // set above, so changing it there moves this edge too.
  const Edge edges[] = {{"1", "45.5", false, false}, {"0.99", "45.5", true, false}};
  for (const auto& e : edges) {
    f.cpi = d(e.cpi);
    f.value_pct = d(e.value_pct);
    const auto row = build_tiles(f, true);
    EXPECT_EQ(tile(row, "cpi").level.has_value(), e.cpi_warn) << e.cpi;
    EXPECT_EQ(tile(row, "time").level.has_value(), e.time_warn) << e.value_pct;
  }
}

TEST(DashboardTiles, TileAmountReadsTheFirstTileOfTheKey) {
  std::vector<Tile> tiles = {{"a", "", " 12.50 ", TileKind::Money, {}, {}, {}},
                             {"a", "", "99", TileKind::Money, {}, {}, {}},
                             {"b", "", "\u2013", TileKind::Ratio, {}, {}, {}}};
  // The amount is read back from the tile's text: surrounding blanks are ignored and the first of
  // two tiles with the same key wins, so 12.5 and not 99. A text that is no number, like the dash,
  // and an unknown key both give zero instead of an error.
  EXPECT_EQ(tile_amount(tiles, "a"), d("12.5"));
  EXPECT_EQ(tile_amount(tiles, "b"), Decimal());
  EXPECT_EQ(tile_amount(tiles, "c"), Decimal());
}

// Flattens each alert to "level: text" so that a whole list can be compared in one step, order
// included. The window is left out and needs its own check.
std::vector<std::string> texts(const std::vector<Alert>& alerts) {
  std::vector<std::string> out;
  for (const auto& a : alerts) out.push_back(std::string(enum_text(a.level)) + ": " + a.text);
  return out;
}

TEST(DashboardAlerts, EachRuleAtItsEdge) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one receives fresh figures and sets the members of its own rule.
    void (*set)(Figures&);
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"none", [](Figures&) {}, {}},
      {"certified below 95 %",
       [](Figures& f) {
         f.latest_ipa = d("1000000.00");
         // One cent under the edge: 95 % of 1,000,000.00 is 950,000.00. The next case certifies
         // exactly that amount and raises nothing, so the rule compares with strictly below.
         f.latest_ipa_certified = d("949999.99");
         f.latest_ipa_no = 7;
       },
       {"warn: Certified 949,999.99 is below 95 % of the 1,000,000.00 applied in IPA 7"}},
      {"certified at 95 %",
       [](Figures& f) {
         f.latest_ipa = d("1000000.00");
         f.latest_ipa_certified = d("950000.00");
       },
       {}},
      {"no application", [](Figures& f) { f.latest_ipa_certified = d("5"); }, {}},
      {"cpi under threshold",
       [](Figures& f) { f.cpi = d("0.94"); },
       {"bad: CPI 0.94 \u2014 cost is running ahead of value"}},
      {"cpi at threshold",
       [](Figures& f) { f.cpi = d("0.95"); },
       {"warn: CPI 0.95 \u2014 cost is running ahead of value"}},
      {"cpi one", [](Figures& f) { f.cpi = d("1"); }, {}},
      {"time ten points",
       [](Figures& f) {
         // A gap of exactly ten points, 55.5 - 45.5, raises nothing. The case after it widens the
         // gap by a tenth and gets the warning, in step with the level of the time tile.
         f.time_pct = d("55.5");
         f.value_pct = d("45.5");
       },
       {}},
      {"time behind",
       [](Figures& f) {
         f.time_pct = d("55.5");
         f.value_pct = d("45.4");
       },
       {"warn: Value 45.4 % is behind time elapsed 55.5 %"}},
      {"completion at 99.5",
       [](Figures& f) {
         // A passed completion date counts only while the value is under 99.5 %: this case is
         // quiet and 99.4 raises the alert. Elapsed time stays unset in both, so the rule on value
         // behind time cannot add a second one.
         f.past_completion = true;
         f.value_pct = d("99.5");
       },
       {}},
      {"completion passed",
       [](Figures& f) {
         f.past_completion = true;
         f.value_pct = d("99.4");
       },
       {"bad: Completion date passed with value at 99.4 %"}},
      {"retention at limit",
       [](Figures& f) {
         // Reaching the limit is enough, it need not be passed. A limit of zero means there is
         // none: the following case holds 1 against it and gets no alert.
         f.retention_held = d("50000.00");
         f.retention_limit = d("50000");
       },
       {"info: Retention has reached its limit of 50,000.00"}},
      {"retention no limit", [](Figures& f) { f.retention_held = d("1"); }, {}},
      {"aged variations",
       [](Figures& f) { f.pending_aged_count = 3; },
       {"warn: 3 VO(s) pending for more than 60 days"}},
      {"inputs",
       [](Figures& f) {
         // Four rules fire at once and their alerts come out as bad, bad, warn, info. Of the two
         // early warning alerts the count of high ones is bad, while the overdue actions only
         // warn.
         f.ew_high = 1;
         f.ew_actions_overdue = 2;
         f.concerns_high = 3;
         f.av_count = 2;
         f.av_total = d("1500");
       },
       {"bad: 1 open high-likelihood early warning(s)", "bad: 3 high-severity area(s) of concern",
        "warn: 2 early warning action(s) past due", "info: 2 anticipated variation(s) worth 1,500.00 weighted"}},
  };
  for (const auto& c : cases) {
    Figures f = sar();
    c.set(f);
    // The second argument is the CPI edge between bad and warn: 0.94 is bad, 0.95 up to just under
    // 1 warns. The third is the age in days that the text on pending variations quotes.
    EXPECT_EQ(texts(build_alerts(f, d("0.95"), 60)), c.want) << c.name;
  }
}

TEST(DashboardAlerts, OrderedByLevelKeepingRuleOrder) {
  Figures f = sar();
  f.submitted_periods = 1;     // rule 2, info
  f.overdue_periods = 1;       // rule 3, bad
  f.overdue_amount = d("10");  //
  f.pending_aged_count = 1;    // rule 4, warn
  f.sums_flagged = 2;          // rule 5, bad
  f.av_count = 1;              // rule 14, info
  const auto alerts = build_alerts(f, d("0.95"), 60);
  // The rules fire as info, bad, warn, bad, info. Sorting by level must be stable: rules 3 and 5
  // lead in that order, then 4, then 2 before 14. An unstable sort could swap alerts of equal
  // level.
  EXPECT_EQ(texts(alerts),
            (std::vector<std::string>{
                "bad: 10.00 overdue on 1 certificate(s)", "bad: 2 provisional / prime cost sum(s) over allowance",
                "warn: 1 VO(s) pending for more than 60 days", "info: 1 application(s) awaiting certification",
                "info: 1 anticipated variation(s) worth 0.00 weighted"}));
  EXPECT_EQ(alerts[0].window, WindowKey::PaymentLog);
  EXPECT_EQ(alerts[1].window, WindowKey::PsSums);
}

TEST(DashboardNarrative, ZeroProjectGivesTheFiveFixedSentences) {
  // With no alerts and nothing optional set, only the sentences that are always written remain.
  // The elapsed-time clause, the latest application, the CPI, claims, early warnings and the
  // attention line must all stay out.
  EXPECT_EQ(build_narrative(sar(), {}),
            (std::vector<std::string>{
                "The original contract of SAR 0.00 stands at SAR 0.00 after SAR 0.00 of approved variations.",
                "0% of the contract value has been certified.", "SAR 0.00 has been paid; SAR 0.00 is outstanding.",
                "Retention held is SAR 0.00 (limit SAR 0.00) and SAR 0.00 of the SAR 0.00 advance has been "
                "recovered.",
                "The anticipated final contract is SAR 0.00."}));
}

TEST(DashboardNarrative, OptionalSentencesAndClauses) {
  struct Case {
    const char* name;
    void (*set)(Figures&);
    size_t index;  // of the sentence looked at
    const char* want;
  };
  // The index depends on which optional sentences are present. An application pushes the payment
  // sentence from 2 to 3; the CPI sentence comes right after payment; claims and early warnings
  // come after retention and before the final contract.
  const Case cases[] = {
      {"behind",
       [](Figures& f) {
         // The clause follows the gap between time and value: 55 - 40 = 15 points is behind. The
         // next two cases give a gap of exactly ten, which adds no clause, and of zero, which
         // reads as on or ahead of time.
         f.value_pct = d("40");
         f.time_pct = d("55");
       },
       1, "40% of the contract value has been certified against 55% of the time elapsed, so progress is behind time."},
      {"within ten",
       [](Figures& f) {
         f.value_pct = d("45");
         f.time_pct = d("55");
       },
       1, "45% of the contract value has been certified against 55% of the time elapsed."},
      {"ahead",
       [](Figures& f) {
         f.value_pct = d("55");
         f.time_pct = d("55");
       },
       1,
       "55% of the contract value has been certified against 55% of the time elapsed, so progress is on or ahead "
       "of time."},
      {"certified share",
       [](Figures& f) {
         f.latest_ipa_no = 7;
         f.latest_ipa = d("1000000");
         // The share is worked out from the two amounts: 333,333.33 of 1,000,000 is 33.333333 %,
         // shown with one decimal as 33.3%.
         f.latest_ipa_certified = d("333333.33");
       },
       2, "The latest application (No. 7) claimed SAR 1,000,000.00 and SAR 333,333.33 was certified (33.3%)."},
      {"awaiting",
       [](Figures& f) {
         f.latest_ipa_no = 2;
         // The certified amount stays zero, which is read as not yet certified. The draft case has
         // the same amounts and differs only by its flag, so the flag has to be tested before the
         // certified amount.
         f.latest_ipa = d("10");
       },
       2, "The latest application (No. 2) claims SAR 10.00 and awaits certification."},
      {"draft",
       [](Figures& f) {
         f.latest_ipa_no = 2;
         f.latest_ipa = d("10");
         f.latest_ipa_draft = true;
       },
       2, "The latest application (No. 2) is a draft of SAR 10.00, not yet submitted."},
      {"overdue",
       [](Figures& f) {
         f.paid = d("250000");
         f.outstanding = d("40000");
         f.overdue_amount = d("12500");
       },
       2, "SAR 250,000.00 has been paid; SAR 40,000.00 is outstanding, of which SAR 12,500.00 is overdue."},
      // A percentage past a thousand is grouped like every other figure.
      {"value past a thousand", [](Figures& f) { f.value_pct = d("3400"); }, 1,
       "3,400% of the contract value has been certified."},
      {"cpi low", [](Figures& f) { f.cpi = d("0.92"); }, 3,
       "The cost performance index is 0.92, meaning cost is running ahead of value."},
      {"cpi high", [](Figures& f) { f.cpi = d("1.05"); }, 3, "The cost performance index is 1.05."},
      {"eot only", [](Figures& f) { f.eot_claimed_days = 30; }, 4,
       "Claims of SAR 0.00 have been made (SAR 0.00 agreed); 30 day(s) of extension claimed and 0 granted."},
      {"warnings",
       [](Figures& f) {
         f.ew_count = 4;
         f.ew_high = 1;
       },
       4, "4 early warning(s) are open, 1 of high likelihood."},
  };
  for (const auto& c : cases) {
    Figures f = sar();
    c.set(f);
    const auto n = build_narrative(f, {});
    // Guards the indexing below: a narrative that is too short ends the test with the case's name
    // instead of reading past the end of the vector.
    ASSERT_GT(n.size(), c.index) << c.name;
    EXPECT_EQ(n[c.index], c.want) << c.name;
  }
}

TEST(DashboardNarrative, AttentionQuotesOnlyTheBadAlerts) {
  const std::vector<Alert> alerts = {
      {"2 provisional / prime cost sum(s) over allowance", AlertLevel::Bad, WindowKey::PsSums},
      {"CPI 0.8 \u2014 cost is running ahead of value", AlertLevel::Bad, WindowKey::Curves},
      {"late", AlertLevel::Warn, WindowKey::Curves},
      {"note", AlertLevel::Info, WindowKey::Curves}};
  // The attention sentence comes last. It joins the bad alerts with "; " in the order given and
  // adds the full stop itself, so alert texts must not end in one.
  EXPECT_EQ(build_narrative(sar(), alerts).back(),
            "Attention: 2 provisional / prime cost sum(s) over allowance; CPI 0.8 \u2014 cost is running ahead of "
            "value.");
}

}  // namespace
}  // namespace corvane::testing
