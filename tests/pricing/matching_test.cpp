// Item matching: words, units and scores as the suggestions and the bill
// mapping rely on them.
#include <gtest/gtest.h>

#include "domain/pricing/matching.h"

namespace corvane {
namespace {

// Checks how item text is compared: a description is cut to a set of words, a unit is brought to
// one spelling, and a score from 0 to 100 is built from the shared words and the units. The
// functions are called directly on plain strings, with no fixture or storage.
TEST(Matching, SignificantWordsDropShortPiecesStopWordsAndTrailingS) {
  EXPECT_EQ(significant_words("Concrete Columns"), (WordSet{"concrete", "column"}));
  // The whole run of final s is cut, not just one, so glass gives gla and ss in a later check
  // gives nothing.
  EXPECT_EQ(significant_words("25mm pipes of glass"), (WordSet{"25mm", "pipe", "gla"}));
  // Dash and point split a piece, so c, 2 and 5 fall out as single characters.
  EXPECT_EQ(significant_words("c-30 2.5 a b"), (WordSet{"30"}));
  EXPECT_EQ(significant_words("others"), (WordSet{"other"}));
  EXPECT_EQ(significant_words("ss s"), WordSet{});
  EXPECT_EQ(significant_words("é x"), (WordSet{"é"}));
  EXPECT_TRUE(significant_words("of the - / -").empty());
}

TEST(Matching, UnitsMapToTheirCanonicalSpelling) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Cu.m", "m3"},     {"M³", "m3"},         {"Sq. M", "m2"}, {"Lin. M", "m"}, {"Nr.", "no"},   {"L.S.", "ls"},
      {"Lump Sum", "ls"}, {"Tonnes", "tonnes"}, {"m.t.", "mt"},  {"Bag", "bag"},  {" kgs ", "kg"}, {"", ""},
  };
  for (const auto& [unit, canonical] : cases) EXPECT_EQ(normalise_unit(unit), canonical) << unit;
}

TEST(Matching, ScoresHalveForDifferentUnitsBeforeRounding) {
  struct Case {
    const char *a, *ua, *b, *ub;
    int score;
  };
  // The base is shared words over distinct words of both sides: 25mm, pipe against 25, mm, pipe
  // share 1 of 4. Rounding 200/3 to 67 before halving would give 34, not 33.
  const Case cases[] = {
      {"Concrete columns", "m3", "concrete column", "cum", 100},
      {"Concrete columns", "m3", "Concrete columns", "m2", 50},
      {"of the", "", "of the", "", 0},
      {"", "m", "Concrete", "m", 0},
      {"alpha beta", "m", "alpha beta gamma", "m2", 33},                         // 200/3 × 0.5
      {"alpha beta", "m", "alpha gamma delta", "m2", 13},                        // 25 × 0.5 = 12.5
      {"alpha beta gamma delta", "m", "alpha epsilon zeta eta theta", "m", 13},  // 1 of 8
      {"steel bars", "tonnes", "steel bars", "t", 50},
      {"steel bars", "tons", "steel bars", "tonne", 100},
      {"formwork", "", "formwork", "m2", 50},
      {"25mm pipe", "m", "25 mm pipe", "m", 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(score_item_match(c.a, c.ua, c.b, c.ub), c.score) << c.a << " / " << c.b;
    EXPECT_EQ(score_item_match(c.b, c.ub, c.a, c.ua), c.score) << "swapped: " << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace corvane
