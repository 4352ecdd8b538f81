// Number and date input, scaling to stored integers and amount formatting.
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace corvane {
namespace {

// Runs tables of texts through the parsing, scaling and formatting functions and compares exact
// results. Parsed decimals are compared through to_string, so a wrong scale fails a case even when
// the numeric value is right. The scaling and formatting tests build most of their inputs with
// Dec, so they rely on the strict parser, and a fault there shows up in them too. The two limits
// are the ends of the stored integer range, which the scaling cases approach from both sides.
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

// Goes through the strict parser, so the text may hold no thousands commas or outer spaces. A
// refused text records a failure but does not stop the test; the caller carries on with a default
// Decimal.
Decimal Dec(const std::string& text) {
  auto d = parse_decimal(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}

// to_string of a parse, "fail" when refused; shows scale and sign as well.
std::string show(const std::optional<Decimal>& d) { return d ? d->to_string() : "fail"; }
// The error is reduced to "fail" here, so a test that cares about kind or message has to check
// r.error() itself.
std::string show(const Result<Decimal>& r) { return r ? r->to_string() : "fail"; }

struct TextCase {
  std::string text;
  std::string expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. The quotes make blank and space-padded parameters visible in test output.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NumberInput : public ::testing::TestWithParam<TextCase> {};

// One expected text serves two functions: parse_amount_or_zero must agree with parse_number_input
// on accepted text, scale included, and give zero where the other reports an error. Through
// parse_amount_or_zero alone, "abc" and "" therefore look the same.
TEST_P(NumberInput, ParsesTypedNumbers) {
  const TextCase& c = GetParam();
  auto r = parse_number_input(c.text, "Quantity");
  EXPECT_EQ(show(r), c.expected) << '"' << c.text << '"';
  if (!r) {
    EXPECT_EQ(r.error(), CommandError::invalid("Quantity must be a number."));
    EXPECT_TRUE(parse_amount_or_zero(c.text).is_zero());
  } else {
    EXPECT_EQ(parse_amount_or_zero(c.text).to_string(), c.expected);
  }
}

// Blank input counts as 0 here, although the strict parser refuses it. The first comma group has
// one to three digits and no leading zero, so "0,500" and "1234,567" fail. Commas are allowed
// before an exponent but not inside it: "1,000e2" is 100000, "1e3,000" fails. Trailing zeros
// survive, as in "1,250.50" giving "1250.50".
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberInput,
    ::testing::Values(TextCase{"1,234.5", "1234.5"}, TextCase{" 12 ", "12"}, TextCase{"", "0"}, TextCase{"   ", "0"},
                      TextCase{"1e3", "1000"}, TextCase{"-0", "0"}, TextCase{"+5", "5"}, TextCase{".5", "0.5"},
                      TextCase{"5.", "5"}, TextCase{"1_000", "fail"}, TextCase{"-1,000.25", "-1000.25"},
                      // A comma is only a thousands separator: groups of three.
                      TextCase{"1,250.50", "1250.50"}, TextCase{"12,500", "12500"}, TextCase{"+1,000,000", "1000000"},
                      TextCase{"1,000e2", "100000"}, TextCase{"0,5", "fail"}, TextCase{"1,5", "fail"},
                      TextCase{"1,2,3", "fail"}, TextCase{",,,", "fail"}, TextCase{",500", "fail"},
                      TextCase{"1,", "fail"}, TextCase{"0,500", "fail"}, TextCase{"1234,567", "fail"},
                      TextCase{"1,00", "fail"}, TextCase{"1,0000", "fail"}, TextCase{"1.5,0", "fail"},
                      TextCase{"1e3,000", "fail"}, TextCase{"1,_000", "fail"}, TextCase{"1_0,000", "fail"},
                      // No-break, ideographic and line-separator spaces trim like blanks.
                      TextCase{"\u00A012.50\u3000", "12.50"}, TextCase{"\u2028\t7\n", "7"}, TextCase{"1 234", "fail"},
                      TextCase{"1.2.3", "fail"}, TextCase{"$5", "fail"}, TextCase{"1e-29", "fail"},
                      TextCase{"abc", "fail"}, TextCase{"1\u00A0234", "fail"}));

TEST(NumberInputError, NamesTheLabel) {
  auto r = parse_number_input("abc", "Rate");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
  EXPECT_EQ(r.error().message, "Rate must be a number.");
}

class DecimalSyntax : public ::testing::TestWithParam<TextCase> {};

// The or-zero variant must return the same digits and scale on success, and a plain "0" without
// decimals on refusal.
TEST_P(DecimalSyntax, ParsesStrictly) {
  const TextCase& c = GetParam();
  auto d = parse_decimal(c.text);
  EXPECT_EQ(show(d), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(parse_decimal_or_zero(c.text).to_string(), d ? c.expected : "0");
}

// The largest mantissa is 2^96 - 1, or 79228162514264337593543950335. Rounding
// "7922816251426433759354395033.59" to one place would need a mantissa ending in 0336, one past
// that limit, so it rounds to a whole number ending in 5034. "79228162514264337593543950335.5" has
// no further place to give up and is refused, while the same number with .4 rounds down and fits.
// Characters after the dropped digits are still checked, hence the failure for a trailing "x".
INSTANTIATE_TEST_SUITE_P(
    Plain, DecimalSyntax,
    ::testing::Values(TextCase{"1,234.5", "fail"}, TextCase{" 12", "fail"}, TextCase{"", "fail"}, TextCase{"+", "fail"},
                      TextCase{"-", "fail"}, TextCase{".", "fail"}, TextCase{"+-1", "fail"}, TextCase{"1-", "fail"},
                      TextCase{"_1", "fail"}, TextCase{"._5", "fail"}, TextCase{"1__0", "fail"},
                      TextCase{"1._5", "fail"}, TextCase{"1.5_", "fail"}, TextCase{"1.", "1"},
                      TextCase{"-.25", "-0.25"}, TextCase{"007.10", "7.10"},
                      // A minus on an all-zero value is dropped; the scale stays.
                      TextCase{"-0", "0"}, TextCase{"-0.00", "0.00"},
                      // Either side of 18 digits, which a 64-bit mantissa always holds.
                      TextCase{"+12.5", "12.5"}, TextCase{"999999999999999999", "999999999999999999"},
                      TextCase{"-99999999.9999999999", "-99999999.9999999999"},
                      TextCase{"9999999999999999999", "9999999999999999999"},
                      TextCase{"18446744073709551616", "18446744073709551616"},
                      TextCase{"0.00000000000000001", "0.00000000000000001"},
                      TextCase{"-0.000000000000000000", "0.000000000000000000"},
                      TextCase{"79228162514264337593543950335", "79228162514264337593543950335"},
                      TextCase{"79228162514264337593543950336", "fail"},
                      TextCase{"-79228162514264337593543950335", "-79228162514264337593543950335"},
                      // Fraction digits past the 28th place or the mantissa are dropped with rounding.
                      TextCase{"0.12345678901234567890123456789", "0.1234567890123456789012345679"},
                      TextCase{"0.00000000000000000000000000005", "0.0000000000000000000000000001"},
                      TextCase{"0.00000000000000000000000000004", "0.0000000000000000000000000000"},
                      TextCase{"1.99999999999999999999999999999", "2.0000000000000000000000000000"},
                      TextCase{"923.45678901234567890123456789", "923.4567890123456789012345679"},
                      TextCase{"1.00000000000000000000000000001_9", "fail"},
                      TextCase{"0.1234567890123456789012345678x", "fail"},
                      // Rounding up at the mantissa limit gives up one more place instead of wrapping.
                      TextCase{"7922816251426433759354395033.59", "7922816251426433759354395034"},
                      TextCase{"79228162514264337593543950335.5", "fail"},
                      TextCase{"79228162514264337593543950335.4", "79228162514264337593543950335"}));

// The exponent is taken off the scale: "1.250e2" has scale 3 - 2 = 1 and reads "125.0", while
// "1.5e3" would reach -2 and gets zeros appended instead. A resulting scale above 28 is refused,
// not rounded as in plain notation, so "0.1e-28" fails. A huge exponent is refused even on a zero
// mantissa.
INSTANTIATE_TEST_SUITE_P(
    Scientific, DecimalSyntax,
    ::testing::Values(TextCase{"1.5e-3", "0.0015"}, TextCase{"1.25e2", "125"}, TextCase{"1.250e2", "125.0"},
                      TextCase{"1e3", "1000"}, TextCase{"1E3", "1000"}, TextCase{"1e+3", "1000"},
                      TextCase{"1e-+3", "0.001"}, TextCase{"-2.5e1", "-25"}, TextCase{"1.5e3", "1500"},
                      TextCase{"1e28", "10000000000000000000000000000"}, TextCase{"1e29", "fail"},
                      TextCase{"9e28", "fail"}, TextCase{"1e-28", "0.0000000000000000000000000001"},
                      TextCase{"1e-29", "fail"}, TextCase{"0.1e-28", "fail"}, TextCase{"1e", "fail"},
                      TextCase{"e3", "fail"}, TextCase{"1e3.5", "fail"}, TextCase{"1e++3", "fail"},
                      TextCase{"1e--3", "fail"}, TextCase{"1e 3", "fail"}, TextCase{"1e3e1", "fail"},
                      TextCase{"1e4294967296", "fail"}, TextCase{"0e4294967295", "fail"}, TextCase{"1_0e1", "fail"}));

// The expected value is the percentage times 10,000, so 12.5 becomes 125,000. The message is read
// only for refused cases.
struct PercentCase {
  std::string text;
  std::optional<int64_t> expected;  // nullopt: refused
  std::string message;
};

// 100.00004 scales to 1,000,000.4 and would round to exactly 100 %, and -0.00001 would round to 0;
// both must be refused because the typed value itself is out of range. 99.99995 is in range and
// may round up to 1,000,000.
TEST(ParsePercent, RangeCheckedBeforeRounding) {
  const PercentCase cases[] = {
      {"100", 1'000'000, ""},
      {"12.5", 125'000, ""},
      {"33.33335", 333'334, ""},
      {"0", 0, ""},
      {"-0", 0, ""},
      {" 99.99995 ", 1'000'000, ""},
      {"", 0, ""},
      {"120", std::nullopt, "Retention must be between 0 and 100 %."},
      {"-0.00001", std::nullopt, "Retention must be between 0 and 100 %."},
      {"100.00004", std::nullopt, "Retention must be between 0 and 100 %."},
      {"abc", std::nullopt, "Retention must be a number."},
  };
  for (const PercentCase& c : cases) {
    auto r = parse_percent(c.text, "Retention");
    if (c.expected) {
      // An ASSERT is needed because the next line dereferences the result; a failure here ends the
      // test and leaves the later rows unrun.
      ASSERT_TRUE(r) << c.text;
      EXPECT_EQ(*r, *c.expected) << c.text;
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), CommandError::invalid(c.message)) << c.text;
    }
  }
}

// Month and day take one or two characters, and a space may pad the digit, as in "- 3"; a space
// before the dash is refused. A short year is taken literally, so "24-3-5" is year 24. 2000 is a
// leap year and 1900 is not, which covers the century rule.
TEST(ParseRequiredDate, AcceptsLooseDigitsRefusesImpossibleDates) {
  struct Case {
    std::string text;
    std::string expected;  // YYYY-MM-DD or "fail"
  };
  const Case cases[] = {
      {"2024-03-05", "2024-03-05"},
      {"2024-3-5", "2024-03-05"},
      {" 2024-03-05\u00A0", "2024-03-05"},
      {"2024- 3- 5", "2024-03-05"},
      {"2024-02-29", "2024-02-29"},
      {"2000-02-29", "2000-02-29"},
      {"24-3-5", "0024-03-05"},
      {"+2024-03-05", "2024-03-05"},
      {"9999-12-31", "9999-12-31"},
      {"0001-01-01", "0001-01-01"},
      {"2024-02-30", "fail"},
      {"2023-02-29", "fail"},
      {"1900-02-29", "fail"},
      {"2024-13-01", "fail"},
      {"2024-00-10", "fail"},
      {"2024-01-00", "fail"},
      {"2024-003-05", "fail"},
      {"2024-03-005", "fail"},
      {"2024-03-05x", "fail"},
      {"2024/03/05", "fail"},
      {"2024 -03-05", "fail"},
      {"2024-03", "fail"},
      {"", "fail"},
      {"   ", "fail"},
      // Years outside 1..9999 are refused so stored dates always read YYYY-MM-DD.
      {"0000-01-01", "fail"},
      {"-0001-01-01", "fail"},
      {"+10000-01-01", "fail"},
      {"10000-01-01", "fail"},
      {"+99999999999999999999-01-01", "fail"},
  };
  for (const Case& c : cases) {
    auto r = parse_required_date(c.text, "Start date");
    EXPECT_EQ(r ? r->to_string() : "fail", c.expected) << '"' << c.text << '"';
    if (!r) {
      // Bad syntax and impossible dates share one message, so callers cannot tell them apart.
      EXPECT_EQ(r.error(), CommandError::invalid("Start date must be a date (YYYY-MM-DD)."));
    }
  }
}

struct ScaleCase {
  std::string value;
  std::optional<int64_t> expected;  // nullopt: overflow
};

// Here the range applies after rounding, unlike in parse_percent. 92233720368547758.075 becomes
// 9223372036854775807.5 in cents, which rounds to one past the maximum and gives nullopt. The
// negative side reaches one cent further, to .08.
TEST(ScaleMoney, RoundsHalfAwayAndChecksRange) {
  const ScaleCase cases[] = {
      {"12.345", 1235},
      {"-12.345", -1235},
      {"12.344999", 1234},
      {"0.005", 1},
      {"-0.005", -1},
      {"-0.004", 0},
      {"1.5", 150},
      {"7", 700},
      {"92233720368547758.07", kI64Max},
      {"-92233720368547758.08", kI64Min},
      {"92233720368547758.075", std::nullopt},
      {"92233720368547758.08", std::nullopt},
      {"-92233720368547758.085", std::nullopt},
      {"79228162514264337593543950335", std::nullopt},
  };
  for (const ScaleCase& c : cases) EXPECT_EQ(scale_money(Dec(c.value)), c.expected) << c.value;
}

TEST(ScaleQuantity, RoundsHalfAwayAndChecksRange) {
  const ScaleCase cases[] = {
      {"1.23455", 12346},
      {"2.5", 25000},
      {"-1.23455", -12346},
      {"0.00004", 0},
      {"922337203685477.5807", kI64Max},
      {"-922337203685477.5808", kI64Min},
      {"922337203685477.58075", std::nullopt},
  };
  for (const ScaleCase& c : cases) EXPECT_EQ(scale_quantity(Dec(c.value)), c.expected) << c.value;
}

// A value below the minimum also reads "is too large", so the wording covers both directions.
TEST(ScaleOrError, OverflowNamesTheField) {
  auto money = scale_money_or_error(Dec("92233720368547758.075"), "Amount");
  ASSERT_FALSE(money);
  EXPECT_EQ(money.error(), CommandError::invalid("Amount is too large."));
  auto qty = scale_quantity_or_error(Dec("-922337203685477.58085"), "Quantity");
  ASSERT_FALSE(qty);
  EXPECT_EQ(qty.error().message, "Quantity is too large.");
  auto ok = scale_money_or_error(Dec("12.345"), "Amount");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 1235);
}

// The two formatters differ only for a negative value that rounds to zero: -0.004 prints "-0.00"
// from format_money and "0.00" from format_money_rounded. -0.005 rounds to a real cent and keeps
// its minus in both.
TEST(FormatMoney, TwoDecimalsEitherSignRule) {
  struct Case {
    std::string value;
    std::string money;
    std::string rounded;
  };
  const Case cases[] = {
      {"1234.5", "1234.50", "1234.50"},
      {"1.005", "1.01", "1.01"},
      {"-1.005", "-1.01", "-1.01"},
      {"1.0049", "1.00", "1.00"},
      {"2", "2.00", "2.00"},
      {"-0.004", "-0.00", "0.00"},
      {"-0.005", "-0.01", "-0.01"},
      {"0", "0.00", "0.00"},
      {"1234567.891", "1234567.89", "1234567.89"},
      // Appending zeros works textually, so the largest mantissa still prints.
      {"79228162514264337593543950335", "79228162514264337593543950335.00", "79228162514264337593543950335.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_money(Dec(c.value)), c.money) << c.value;
    EXPECT_EQ(format_money_rounded(Dec(c.value)), c.rounded) << c.value;
  }
  EXPECT_EQ(format_cents(-5), "-0.05");
  // The minimum has no positive counterpart in 64 bits, so formatting by plain negation would
  // overflow.
  EXPECT_EQ(format_cents(kI64Min), "-92233720368547758.08");
}

// Only zeros after the decimal point are dropped, together with a point left bare; the zeros of
// "100" stay.
TEST(FormatDecimal, ShortestPlainText) {
  const TextCase cases[] = {{"1.2500", "1.25"}, {"100", "100"},         {"-3.10", "-3.1"},
                            {"0.000", "0"},     {"-0.0001", "-0.0001"}, {"12.0", "12"}};
  for (const TextCase& c : cases) EXPECT_EQ(format_decimal(Dec(c.text)), c.expected) << c.text;
  // Built from parts because parse_decimal drops the minus of an all-zero value and so cannot
  // supply this input.
  EXPECT_EQ(format_decimal(*Decimal::from_parts(true, 0, 2)), "0");
  EXPECT_EQ(format_scaled(12500), "1.25");
  EXPECT_EQ(format_scaled(-10000), "-1");
}

// Works on text and cuts extra decimals, so 1.999 gives "1.99" where format_money would round. The
// minus goes only if the digits shown are all zero: -0.001 is "0.00" as money but "-0.001"
// otherwise. Accepted text is trimmed, while refused text keeps its spaces. "+5" and "1e5" are
// left alone although parse_decimal accepts such forms.
TEST(FormatAmountText, GroupsPlainDecimalsLeavesOtherTextAlone) {
  struct Case {
    std::string text;
    bool money;
    std::string expected;
  };
  const Case cases[] = {
      {"1234567.891", false, "1,234,567.891"},
      {"1234567.891", true, "1,234,567.89"},
      {"-0.001", true, "0.00"},
      {"-0.001", false, "-0.001"},
      {"0012", false, "12"},
      {"12.", true, "12.00"},
      {"12.", false, "12"},
      {".5", true, "0.50"},
      {"-1234.5", true, "-1,234.50"},
      {"123", false, "123"},
      {"1000", false, "1,000"},
      {"000", false, "0"},
      {"-0", false, "0"},
      {"  42.1 ", true, "42.10"},
      {"1.999", true, "1.99"},  // cut, not rounded
      // Anything that is not a plain decimal comes back exactly as given.
      {"1,234", false, "1,234"},
      {"abc", true, "abc"},
      {"+5", false, "+5"},
      {"1e5", true, "1e5"},
      {"1.2.3", false, "1.2.3"},
      {" -", true, " -"},
      {"   ", true, "   "},
      {"", false, ""},
      {" 1 2 ", true, " 1 2 "},
  };
  for (const Case& c : cases) {
    // The flag is printed because some texts appear twice, once with each setting.
    EXPECT_EQ(format_amount_text(c.text, c.money), c.expected) << '"' << c.text << "\" money=" << c.money;
  }
}

}  // namespace
}  // namespace corvane
