/*
 * Builds two small enums from lists of names and texts, then checks that those lists drive JSON
 * reading and writing, the error messages and the published TypeScript. The texts are the contract
 * with clients, so a C++ name may differ from its text, as PaidInFull and "paid" do.
 */
#include "util/enum_codec.h"

#include <gtest/gtest.h>

namespace corvane {

#define TEST_SIDE_VALUES(V) \
  V(Applied, "sub")         \
  V(Certified, "appr")
CVZ_ENUM(TestSide, TEST_SIDE_VALUES)

#define TEST_STATUS_VALUES(V) \
  V(Draft, "draft")           \
  V(Submitted, "submitted")   \
  V(PaidInFull, "paid")
CVZ_ENUM(TestStatus, TEST_STATUS_VALUES)

namespace {

// Texts match by exact case. A read returns an error message or nothing, and puts the value in its
// second argument.
TEST(EnumCodec, WritesAndReadsTheWireTexts) {
  EXPECT_EQ(to_json_value(TestSide::Certified), "appr");
  EXPECT_EQ(enum_text(TestStatus::PaidInFull), "paid");
  EXPECT_EQ(enum_from_text<TestStatus>("submitted"), TestStatus::Submitted);
  EXPECT_EQ(enum_from_text<TestStatus>("Submitted"), std::nullopt);
  TestStatus s{};
  EXPECT_EQ(read_json_value(JsonIn("paid"), s), std::nullopt);
  EXPECT_EQ(s, TestStatus::PaidInFull);
}

// Two choices are joined by "or", while three are listed after "one of".
TEST(EnumCodec, RefusesOtherTextsAndTypesNamingTheChoices) {
  struct Case {
    JsonIn in;
    bool two;  // TestSide, else TestStatus
    const char* error;
  } cases[] = {
      {JsonIn("Sub"), true, "unknown variant `Sub`, expected `sub` or `appr`"},
      {JsonIn(1), true, "invalid type: integer `1`, expected `sub` or `appr`"},
      {JsonIn(""), false, "unknown variant ``, expected one of `draft`, `submitted`, `paid`"},
      {JsonIn(nullptr), false, "invalid type: null, expected one of `draft`, `submitted`, `paid`"},
  };
  for (const auto& c : cases) {
    TestSide side{};
    TestStatus status{};
    auto e = c.two ? read_json_value(c.in, side) : read_json_value(c.in, status);
    EXPECT_EQ(e.value_or("accepted"), c.error) << c.in.dump();
  }
}

// The list type refers to the enum by name, and the emitter keeps one declaration however often it
// is asked.
TEST(EnumCodec, PublishesTheUnionAndTheListOnce) {
  TsEmitter e;
  EXPECT_EQ(Codec<TestStatus>::ts(e), "TestStatus");
  EXPECT_EQ(Codec<std::vector<TestStatus>>::ts(e), "TestStatus[]");
  ASSERT_EQ(e.declarations().size(), 1u);
  EXPECT_EQ(e.declarations()[0],
            "export type TestStatus = \"draft\" | \"submitted\" | \"paid\";\n"
            "export const TEST_STATUS_VALUES: readonly TestStatus[] = [\"draft\", \"submitted\", \"paid\"];\n");
}

}  // namespace
}  // namespace corvane
