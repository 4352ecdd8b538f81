// Names inside a project backup pack.
#include <gtest/gtest.h>

#include "domain/files/pack_names.h"

namespace corvane::testing {
namespace {

// Each replaced character gives its own underscore, so a//b becomes a__b. A name that is empty,
// blank, one dot or two dots becomes a single underscore, but dots inside a longer name stay.
TEST(PackNames, SafeFileNames) {
  const std::string hundred(100, 'a');
  const struct {
    std::string text, safe;
  } cases[] = {
      {"Cash flow (gross & net)", "Cash flow (gross _ net)"},
      {"  SC/01 Al Noor & Sons  ", "SC_01 Al Noor _ Sons"},
      {"Engineering services — stage progress", "Engineering services _ stage progress"},
      {"مشروع ١٢", "مشروع ١٢"},
      {"a//b", "a__b"},
      {hundred, std::string(80, 'a')},
      // Trimming comes before the cut, so a space at the cut stays.
      {std::string(79, 'a') + " b", std::string(79, 'a') + " "},
      {"..", "_"},
      {".", "_"},
      {"   ", "_"},
      {"", "_"},
      {"../x", ".._x"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.text), c.safe) << c.text;
}

TEST(PackNames, NumbersAndRepeatedNames) {
  EXPECT_EQ(two_digit_number(7), "07");
  EXPECT_EQ(two_digit_number(12), "12");
  // Two digits is a minimum width: 7 is padded, 105 keeps all three.
  EXPECT_EQ(two_digit_number(105), "105");
  // The fourth entry already holds (2), so the first repeat must skip to (3) and the last takes
  // (4). First uses and the order stay unchanged.
  std::vector<std::string> names = {"a/x.xlsx", "a/y.xlsx", "a/x.xlsx", "a/x (2).xlsx", "a/x.xlsx"};
  number_repeated_names(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a/x.xlsx", "a/y.xlsx", "a/x (3).xlsx", "a/x (2).xlsx", "a/x (4).xlsx"}));
}

}  // namespace
}  // namespace corvane::testing
