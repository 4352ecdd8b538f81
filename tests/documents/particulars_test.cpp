// Contract particulars recognised in page texts: each rule's value as its
// kind reads it, the page and match taken, snippets, and pages too big or
// too odd to search.
#include "domain/documents/particulars.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Gives the value of the first entry with that key, or none when no rule produced it. An absent
// entry thus stays distinct from one whose value is the empty string, which the case "commas
// alone" relies on.
std::optional<std::string> value_of(const std::vector<RecognisedParticular>& found, std::string_view key) {
  for (const auto& p : found)
    if (p.key == key) return p.value;
  return std::nullopt;
}

// One page text and the value expected for one key. Three outcomes have to stay apart: none when
// the rule does not match, an empty string when it matches but nothing is left after cleaning, and
// the captured text itself when a date cannot be read.
struct ValueCase {
  const char* name;
  std::string text;
  std::string key;
  std::optional<std::string> value;  // none: the rule finds nothing
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ParticularValues : public ::testing::TestWithParam<ValueCase> {};

// Each text is searched as a document of one page, and only the case's own key is compared. Other
// rules may match the same text, as the first two cases show by sharing one sentence.
TEST_P(ParticularValues, AreReadByTheirKind) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(value_of(recognise_particulars({c.text}), c.key), c.value) << c.text;
}

// A signed 64-bit count holds at most 19 digits, so these 25 cannot fit and the count is read as
// 0.
const std::string k25Digits = "1234567890123456789012345";

// A month counts as 30 days, a week as 7 and a year as 365: 18 months give 540, while 12 months
// give 360, not 365. A count that overflows, by itself or once multiplied, becomes "0";
// 9223372036854775807 days still fits because its factor is 1. Dates become year-month-day, but a
// matched date that is not real, such as 31.02.2024, stays as written, whereas 2024/03/01 is no
// match at all. Money loses its commas and keeps its decimals.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticularValues,
    ::testing::Values(
        // percentages, kept exactly as captured
        ValueCase{"limit", "Limit of retention money: 10% of the Contract Price", "retention_limit_pct", "10"},
        ValueCase{"retention inside the limit's sentence", "Limit of retention money: 10% of the Contract Price",
                  "retention_pct", "10"},
        ValueCase{"retention shall be", "Retention money shall be 5 % of each interim payment", "retention_pct", "5"},
        ValueCase{"trailing zero kept", "Retention 2.50%", "retention_pct", "2.50"},
        ValueCase{"letters inside a word", "private works 10%", "vat_pct", "10"},
        ValueCase{"advance", "Advance payment: 15% of the contract", "advance_pct", "15"},
        ValueCase{"recovery", "Amortization at 25 %", "recovery_pct", "25"},
        // days by unit
        ValueCase{"months", "Time for Completion: 18 months", "time_for_completion", "540"},
        ValueCase{"weeks", "Time for completion 52 weeks", "time_for_completion", "364"},
        ValueCase{"twenty weeks", "Time for completion 20 weeks", "time_for_completion", "140"},
        ValueCase{"units in capitals", "TIME FOR COMPLETION 18 MONTHS", "time_for_completion", "540"},
        ValueCase{"a year", "Defects liability period of 1 year", "dlp", "365"},
        ValueCase{"twelve months are not a year", "Defects Liability Period 12 months", "dlp", "360"},
        ValueCase{"days", "Defects Notification Period: 365 days", "dlp", "365"},
        ValueCase{"payment within", "payment within 30 days of the certificate", "payment_days", "30"},
        ValueCase{"a count past 64 bits", "Time for completion " + k25Digits + " days", "time_for_completion", "0"},
        ValueCase{"a count whose months leave 64 bits", "Time for completion 922337203685477581 months",
                  "time_for_completion", "0"},
        ValueCase{"the largest count of days", "Time for completion 9223372036854775807 days", "time_for_completion",
                  "9223372036854775807"},
        ValueCase{"digits that are not ASCII", "Time for completion \xd9\xa1\xd9\xa2 days", "time_for_completion", "0"},
        // dates, day first, real calendar dates only
        ValueCase{"slashes", "Commencement Date: 05/03/2024", "commencement", "2024-03-05"},
        ValueCase{"dots", "Commencement date 05.03.2024", "commencement", "2024-03-05"},
        ValueCase{"day first", "Commencement Date: 01/03/2024", "commencement", "2024-03-01"},
        ValueCase{"year first", "Commencement Date 2024-03-01", "commencement", "2024-03-01"},
        ValueCase{"short month", "Commencement date 5 Mar 2024", "commencement", "2024-03-05"},
        ValueCase{"month in capitals", "Commencement date 5 MARCH 2024", "commencement", "2024-03-05"},
        ValueCase{"full month", "Commencement date 15 March 2024", "commencement", "2024-03-15"},
        ValueCase{"no such day", "Commencement date 31.02.2024", "commencement", "31.02.2024"},
        ValueCase{"four-letter month", "Commencement date 5 Sept 2024", "commencement", "5 Sept 2024"},
        ValueCase{"month thirteen", "Commencement date 05/13/2024", "commencement", "05/13/2024"},
        ValueCase{"year first with slashes", "Commencement date 2024/03/01", "commencement", std::nullopt},
        // money without commas
        ValueCase{"contract price", "Contract Price: SAR 12,500,000.00", "contract_sum", "12500000.00"},
        ValueCase{"accepted amount", "Accepted Contract Amount 1,250,000.50", "contract_sum", "1250000.50"},
        ValueCase{"too few digits", "contract sum 500", "contract_sum", std::nullopt},
        ValueCase{"commas alone", "contract sum ,,,,", "contract_sum", ""},
        ValueCase{"delay damages", "Delay damages: SAR 5,000 per day", "delay_damages", "5000"},
        ValueCase{"per day slash", "Liquidated damages 5,000.50 sar/day", "delay_damages", "5000.50"}));

TEST(Particulars, TakeTheFirstMatchOfTheFirstMatchingPageInRuleOrder) {
  // Pages are numbered from 1 and empty ones count, so the third text is page 3 and the last is
  // page 5. The 7% on page 4 is ignored because page 3 already gave a retention.
  const auto found = recognise_particulars(
      {"", "Nothing here.", "VAT 5% and later VAT 15%\nRetention 10%", "Retention 7%", "Limit of retention 5%"});
  // This asserts rather than expects, since the indexing below would read past the end of a
  // shorter result.
  ASSERT_EQ(found.size(), 3u);
  // The limit's page is the last, yet it comes first: the rules' order holds.
  EXPECT_EQ(found[0].key, "retention_limit_pct");
  EXPECT_EQ(found[0].label, "Limit of retention");
  EXPECT_EQ(found[0].page, 5u);
  EXPECT_EQ(found[1].key, "retention_pct");
  EXPECT_EQ(found[1].value, "10");
  EXPECT_EQ(found[1].page, 3u);
  EXPECT_EQ(found[2].key, "vat_pct");
  EXPECT_EQ(found[2].value, "5");
  // The snippet holds the match alone, not the rest of its line, and stops at the first of the two
  // VAT rates.
  EXPECT_EQ(found[2].snippet, "VAT 5%");
  EXPECT_TRUE(recognise_particulars({}).empty());
}

TEST(Particulars, SnippetsAreOneLineOfAtMost160CodePoints) {
  // The label is broken by a line feed, a tab, a no-break space and a carriage return. The rule
  // must match across them, and each run of them becomes a single space in the snippet.
  const auto found = recognise_particulars({"Contract\n\tPrice\u00a0 :\r\n 1,000,000"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].snippet, "Contract Price : 1,000,000");

  // A gap of 60 characters, the most a rule allows, each of two bytes: the
  // snippet counts code points, not bytes.
  std::string gap;
  // With the space on either side, 58 letters make the gap of 60 between the label and the digits.
  for (int i = 0; i < 58; ++i) gap += "\u00e9";
  const std::string digits(120, '1');
  const auto long_match = recognise_particulars({"contract sum " + gap + " " + digits});
  ASSERT_EQ(long_match.size(), 1u);
  const std::string whole = "contract sum " + gap + " " + digits;
  // substr counts bytes, so the 160 code points are converted: 13 for the label and its space, 58
  // letters of two bytes, 1 space, then 88 digits, 218 bytes in all.
  EXPECT_EQ(long_match[0].snippet, whole.substr(0, 13 + 58 * 2 + 1 + (160 - 13 - 58 - 1)));
  // Only the snippet is shortened; the value keeps all 120 digits.
  EXPECT_EQ(long_match[0].value, digits);
}

TEST(Particulars, AHugePageIsSearchedAndBrokenTextIsNoMatch) {
  // Megabytes of near-misses before the value: searched in full, not given up.
  std::string page;
  while (page.size() < 4'000'000) page += "retention money shall be ";
  // The repeated phrase is 25 bytes long, so 160,000 copies precede the only percentage on the
  // page.
  page += "Retention 5%";
  EXPECT_EQ(value_of(recognise_particulars({page}), "retention_pct"), "5");
  // Bytes that are no UTF-8 around a value still let it be found.
  EXPECT_EQ(value_of(recognise_particulars({"\xff\xfe VAT 15% \xc3"}), "vat_pct"), "15");
}

}  // namespace
}  // namespace corvane
