// Decimal arithmetic: exact results, scale reduction with one rounding step,
// overflow as an orderly failure, and no negative zero from arithmetic.
#include "util/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "util/numbers.h"

namespace corvane {
namespace {

// This is 2 to the power 96, less one: the largest mantissa a Decimal holds. It is kept as text so
// that a minus sign can be put before it.
const std::string kMax = "79228162514264337593543950335";

// A text that does not parse fails the test but does not stop it; the work goes on with a default
// Decimal.
Decimal D(const std::string& text) {
  auto d = parse_decimal(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}

// An empty result reads as "overflow" whatever its cause, including division by zero and a scale
// out of range.
std::string str(const std::optional<Decimal>& d) { return d ? d->to_string() : "overflow"; }

// Results are compared as text because equality ignores scale: as values, "3.00" and "3" would
// pass for each other.
struct ArithCase {
  char op;
  std::string a;
  std::string b;
  std::string expected;  // to_string of the result, or "overflow"
};
// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// ArithCase.
void PrintTo(const ArithCase& c, std::ostream* os) { *os << c.a << ' ' << c.op << ' ' << c.b; }

class DecimalArithmetic : public ::testing::TestWithParam<ArithCase> {};

// The checked forms return an empty optional on failure instead of throwing. An operator character
// outside these four would leave the result empty and read as "overflow".
TEST_P(DecimalArithmetic, GivesExpectedValueAndScale) {
  const ArithCase& c = GetParam();
  Decimal a = D(c.a);
  Decimal b = D(c.b);
  std::optional<Decimal> r;
  switch (c.op) {
    case '+': r = a.checked_add(b); break;
    case '-': r = a.checked_sub(b); break;
    case '*': r = a.checked_mul(b); break;
    case '/': r = a.checked_div(b); break;
  }
  EXPECT_EQ(str(r), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
  if (r && r->is_zero()) {
    EXPECT_FALSE(r->negative()) << "negative zero from arithmetic";
  }
}

// A sum takes the larger scale of the two, so 1.50 + 1.5 is 3.00. Where that does not fit, places
// are dropped: 7922816251426433759354395033.55 at one place would round to a mantissa one above
// the limit, so it goes to scale 0 and becomes ...034. The dropped digits must come from the exact
// sum, not from an already rounded one.
INSTANTIATE_TEST_SUITE_P(
    Add, DecimalArithmetic,
    ::testing::Values(ArithCase{'+', "1.50", "1.5", "3.00"}, ArithCase{'+', "-1", "1", "0"},
                      ArithCase{'+', "0.1", "-0.10", "0.00"}, ArithCase{'+', "-2.5", "1.25", "-1.25"},
                      ArithCase{'+', kMax, "1", "overflow"}, ArithCase{'+', "-" + kMax, "-1", "overflow"},
                      ArithCase{'+', kMax, "0.4", kMax},        // exact result does not fit: back to scale 0
                      ArithCase{'+', kMax, "0.5", "overflow"},  // rounds up past the mantissa limit
                      ArithCase{'+', kMax, "-" + kMax, "0"},
                      // Scale is reduced only as far as needed, in one rounding step.
                      ArithCase{'+', "1000000000000000000000000000", "0.123", "1000000000000000000000000000.1"},
                      ArithCase{'+', "1000000000000000000000000000", "0.15", "1000000000000000000000000000.2"},
                      ArithCase{'+', "1000000000000000000000000000", "0.149", "1000000000000000000000000000.1"},
                      ArithCase{'+', "-1000000000000000000000000000", "-0.15", "-1000000000000000000000000000.2"},
                      ArithCase{'+', "7922816251426433759354395033.5", "0.05", "7922816251426433759354395034"},
                      // Both fit 64 bits, but aligned to 10 places the first does not fit the mantissa.
                      ArithCase{'+', "18446744073709551615", "0.0000000001", "18446744073709551615.000000000"},
                      ArithCase{'+', "-18446744073709551615", "0.0000000004", "-18446744073709551615.000000000"}));

// Equal values give a zero that keeps the larger scale and has no minus sign, even when both are
// negative.
INSTANTIATE_TEST_SUITE_P(Subtract, DecimalArithmetic,
                         ::testing::Values(ArithCase{'-', "5", "5.00", "0.00"}, ArithCase{'-', "1", "3.5", "-2.5"},
                                           ArithCase{'-', "-1", "-1", "0"}, ArithCase{'-', "-" + kMax, "1", "overflow"},
                                           ArithCase{'-', "0.0000000000000000000000000001",
                                                     "0.0000000000000000000000000001",
                                                     "0.0000000000000000000000000000"}));

// Scales add up, so -1.25 times -0.2 has three places: 0.250. The product of 9 keeps 26 places
// because 90 with 27 would need a mantissa of 9e28, above the limit of about 7.9e28. The last case
// is 2^96 - 2^32, which fits with little to spare, so the high part of the product must not be
// lost.
INSTANTIATE_TEST_SUITE_P(
    Multiply, DecimalArithmetic,
    ::testing::Values(ArithCase{'*', "1.5", "2", "3.0"}, ArithCase{'*', "-0.5", "0", "0.0"},
                      ArithCase{'*', "-1.25", "-0.2", "0.250"}, ArithCase{'*', "-3", "0.5", "-1.5"},
                      ArithCase{'*', kMax, "2", "overflow"}, ArithCase{'*', kMax, "-1", "-" + kMax},
                      ArithCase{'*', kMax, "0.1", "7922816251426433759354395033.5"},
                      // Scale above 28 is cut back: 5e-29 rounds up, 4e-29 rounds to a plain zero.
                      ArithCase{'*', "0.0000000000000000000000000001", "0.5", "0.0000000000000000000000000001"},
                      ArithCase{'*', "-0.0000000000000000000000000001", "0.4", "0.0000000000000000000000000000"},
                      ArithCase{'*', "1.0000000000000000000000000001", "1.0000000000000000000000000001",
                                "1.0000000000000000000000000002"},
                      // 89.9999999999999999999999999991 exactly: rounding it in one step gives 90,
                      // never the 89.999... a digit-by-digit rounding would keep.
                      ArithCase{'*', "9.9999999999999999999999999999", "9", "90.00000000000000000000000000"},
                      ArithCase{'*', "100000000000000", "1000000000000000", "overflow"},
                      ArithCase{'*', "10000000000000", "1000000000000000", "10000000000000000000000000000"},
                      ArithCase{'*', "18446744073709551615", "18446744073709551615", "overflow"},
                      ArithCase{'*', "-4294967296", "18446744073709551615", "-79228162514264337589248983040"}));

// Unlike the other operations, a quotient drops trailing zeros: 1.00 / 1 is 1 and 10 / 4 is 2.5.
// One that does not end is rounded to at most 28 places, or fewer if the mantissa would not fit.
// The smallest value divided by 3 is a third of the last place and rounds to 0; twice that value
// gives two thirds and rounds up. The largest mantissa divides exactly by both 3 and 7.
INSTANTIATE_TEST_SUITE_P(
    Divide, DecimalArithmetic,
    ::testing::Values(ArithCase{'/', "1", "3", "0.3333333333333333333333333333"},
                      ArithCase{'/', "2", "3", "0.6666666666666666666666666667"},
                      ArithCase{'/', "-2", "3", "-0.6666666666666666666666666667"},
                      ArithCase{'/', "10", "3", "3.3333333333333333333333333333"},
                      ArithCase{'/', "100", "3", "33.333333333333333333333333333"},  // 28 places would not fit
                      ArithCase{'/', "10", "4", "2.5"}, ArithCase{'/', "1.00", "1", "1"},
                      ArithCase{'/', "100", "1", "100"}, ArithCase{'/', "0.125", "0.5", "0.25"},
                      ArithCase{'/', "0", "-5", "0"}, ArithCase{'/', "1", "0", "overflow"},
                      ArithCase{'/', "1", "0.0000000000000000000000000001", "10000000000000000000000000000"},
                      ArithCase{'/', kMax, "1", kMax}, ArithCase{'/', kMax, "0.5", "overflow"},
                      ArithCase{'/', kMax, "0.1", "overflow"},
                      ArithCase{'/', "0.0000000000000000000000000001", "3", "0"},
                      ArithCase{'/', "0.0000000000000000000000000002", "3", "0.0000000000000000000000000001"},
                      ArithCase{'/', kMax, "3", "26409387504754779197847983445"},
                      ArithCase{'/', kMax, "7", "11318308930609191084791992905"}));

// The plain operators throw DecimalError where the checked forms return an empty optional, so
// callers of these must be ready to catch it.
TEST(DecimalOperators, OverflowAndDivisionByZeroThrowInvalid) {
  Decimal max = D(kMax);
  // The leading plus turns each lambda into a plain function pointer. Without it the four would
  // have different types and could not share one list.
  for (auto f : {+[](const Decimal& a) { return a + Decimal(1); }, +[](const Decimal& a) { return -a - Decimal(1); },
                 +[](const Decimal& a) { return a * Decimal(2); }, +[](const Decimal& a) { return a / Decimal(0); }}) {
    try {
      f(max);
      // This is reached only when the operation returned normally.
      ADD_FAILURE() << "no failure thrown";
    } catch (const DecimalError& failure) {
      EXPECT_FALSE(failure.message().empty());
    }
  }
}

// Negation flips the sign except on zero, where the scale is kept and the sign stays positive.
TEST(DecimalOperators, NegatingZeroStaysPositive) {
  Decimal zero = D("0.00");
  EXPECT_FALSE((-zero).negative());
  EXPECT_EQ((-zero).to_string(), "0.00");
  EXPECT_EQ((-D("1.5")).to_string(), "-1.5");
  EXPECT_EQ(D("-1.5").abs().to_string(), "1.5");
}

// One value and a number of places, with the text expected from each of the three modes.
struct RoundCase {
  std::string value;
  int places;
  std::string half_away;
  std::string half_even;
  std::string truncated;
};
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value << " to " << c.places; }

class DecimalRounding : public ::testing::TestWithParam<RoundCase> {};

// Rounding only takes places away. A value that already has fewer is returned as it is, so 1.5 to
// four places stays 1.5; rescale is the call that pads.
TEST_P(DecimalRounding, EachModeRoundsAsNamed) {
  const RoundCase& c = GetParam();
  Decimal d = D(c.value);
  EXPECT_EQ(d.round_half_away(c.places).to_string(), c.half_away) << c.value;
  EXPECT_EQ(d.round_half_even(c.places).to_string(), c.half_even) << c.value;
  EXPECT_EQ(d.truncate(c.places).to_string(), c.truncated) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalRounding,
    ::testing::Values(RoundCase{"1.005", 2, "1.01", "1.00", "1.00"}, RoundCase{"-1.005", 2, "-1.01", "-1.00", "-1.00"},
                      RoundCase{"2.5", 0, "3", "2", "2"}, RoundCase{"3.5", 0, "4", "4", "3"},
                      RoundCase{"-2.5", 0, "-3", "-2", "-2"}, RoundCase{"2.51", 0, "3", "3", "2"},
                      RoundCase{"2.45", 1, "2.5", "2.4", "2.4"}, RoundCase{"1.999", 2, "2.00", "2.00", "1.99"},
                      // A negative value rounding to zero keeps its sign here.
                      RoundCase{"-0.004", 2, "-0.00", "-0.00", "-0.00"}, RoundCase{"1.5", 4, "1.5", "1.5", "1.5"},
                      // Rounding up from the largest mantissa must not wrap.
                      RoundCase{"7.9228162514264337593543950335", 27, "7.922816251426433759354395034",
                                "7.922816251426433759354395034", "7.922816251426433759354395033"},
                      RoundCase{"7922816251426433759354395033.5", 0, "7922816251426433759354395034",
                                "7922816251426433759354395034", "7922816251426433759354395033"}));

// Rescale sets the exact number of places, padding or rounding as needed. It can fail: one more
// place on the largest mantissa needs ten times the room, and 29 places exceed the limit of 28.
// Normalize removes zeros only after the point, so 100 keeps its own.
TEST(DecimalScale, RescaleNormalizeAndNegativeZero) {
  EXPECT_EQ(str(D("1.5").rescale(4)), "1.5000");
  EXPECT_EQ(str(D("1.23456").rescale(2)), "1.23");
  EXPECT_EQ(str(D("1.235").rescale(2)), "1.24");
  EXPECT_EQ(str(D(kMax).rescale(1)), "overflow");
  EXPECT_EQ(str(D("1").rescale(29)), "overflow");
  EXPECT_EQ(D("1.2500").normalize().to_string(), "1.25");
  EXPECT_EQ(D("100").normalize().to_string(), "100");
  EXPECT_EQ(D("0.000").normalize().to_string(), "0");
  // Arithmetic never yields a negative zero in these tests, so this one is built from its parts.
  // Rounding can leave one too, which is why a separate step clears the sign; it must not touch
  // -1.00.
  auto negative_zero = Decimal::from_parts(true, 0, 2);
  ASSERT_TRUE(negative_zero);
  EXPECT_EQ(negative_zero->to_string(), "-0.00");
  EXPECT_EQ(negative_zero->without_negative_zero().to_string(), "0.00");
  EXPECT_EQ(D("-1.00").without_negative_zero().to_string(), "-1.00");
}

// The largest value and 7.92... share the same digits and differ only in scale, so comparing
// mantissas alone would call them equal. For negative values the order of the magnitudes is
// reversed.
TEST(DecimalCompare, ByValueIgnoringScaleAndZeroSign) {
  EXPECT_EQ(D("1.50"), D("1.5"));
  EXPECT_EQ(*Decimal::from_parts(true, 0, 3), Decimal(0));
  EXPECT_LT(D("-1"), D("0.5"));
  EXPECT_LT(D("-2"), D("-1.99"));
  EXPECT_LT(D("0.1"), D("0.10001"));
  EXPECT_GT(D(kMax), D("7.9228162514264337593543950335"));
  EXPECT_LT(D("-" + kMax), D("-7.9228162514264337593543950335"));
  EXPECT_EQ(D("0.0000000000000000000000000001") <=> D("0"), std::strong_ordering::greater);
}

TEST(DecimalConstruct, FromScaledAndParts) {
  EXPECT_EQ(Decimal::from_scaled(1234, 2).to_string(), "12.34");
  EXPECT_EQ(Decimal::from_scaled(-5, 4).to_string(), "-0.0005");
  // The lowest int64_t has no positive counterpart in its type, so its magnitude cannot be taken
  // by plain negation.
  EXPECT_EQ(Decimal::from_scaled(std::numeric_limits<int64_t>::min(), 2).to_string(), "-92233720368547758.08");
  EXPECT_EQ(Decimal(std::numeric_limits<int64_t>::max()).to_string(), "9223372036854775807");
  // The limits are inclusive: the largest mantissa and scale 28 are accepted, and one step beyond
  // either gives an empty result.
  EXPECT_TRUE(Decimal::from_parts(false, Decimal::kMaxMantissa, 28));
  EXPECT_FALSE(Decimal::from_parts(false, Decimal::kMaxMantissa + 1, 0));
  EXPECT_FALSE(Decimal::from_parts(false, 1, 29));
  EXPECT_FALSE(Decimal::from_parts(false, 1, -1));
}

// As a double, 0.1 + 0.2 is 0.30000000000000004, yet 0.3 is expected, so the last noisy digits
// must be dropped. Values below the 28th place are rounded there: 1.5e-28 becomes 2e-28, and 1e-30
// becomes a zero that still shows 28 places.
TEST(DecimalConvert, FromDoubleGivesShortestText) {
  struct Case {
    double v;
    std::string expected;
  };
  for (const Case& c :
       {Case{0.1, "0.1"}, Case{0.1 + 0.2, "0.3"}, Case{-2.5, "-2.5"}, Case{123456.789, "123456.789"},
        Case{1e20, "100000000000000000000"}, Case{-0.0, "0"}, Case{1e-30, "0.0000000000000000000000000000"},
        Case{1.5e-28, "0.0000000000000000000000000002"}}) {
    EXPECT_EQ(str(Decimal::from_double(c.v)), c.expected) << c.v;
  }
  // 1e30 is above the largest mantissa of about 7.9e28, and the other two are not finite numbers,
  // so each gives an empty result.
  EXPECT_FALSE(Decimal::from_double(1e30));
  EXPECT_FALSE(Decimal::from_double(std::nan("")));
  EXPECT_FALSE(Decimal::from_double(std::numeric_limits<double>::infinity()));
}

// The fraction is cut toward zero, so -12.9 gives -12. This happens before the range check:
// 9223372036854775807.99 still fits, while the next whole number gives an empty result.
TEST(DecimalConvert, ToDoubleAndInt64) {
  EXPECT_EQ(D("0.1").to_double(), 0.1);
  EXPECT_EQ(D("-1234.5").to_double(), -1234.5);
  EXPECT_EQ(D("-12.9").to_int64(), -12);
  EXPECT_EQ(D("12.9").to_int64(), 12);
  EXPECT_EQ(D("9223372036854775807.99").to_int64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(D("-9223372036854775808").to_int64(), std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(D("9223372036854775808").to_int64());
  EXPECT_FALSE(D("-9223372036854775809").to_int64());
}

}  // namespace
}  // namespace corvane
