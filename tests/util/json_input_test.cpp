// Reading JSON text from outside: the nesting bound, and the key an object
// gives twice with where that object stands.
#include "util/json_input.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

std::string nested(size_t depth, const std::string& inner = "0") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonInput, BoundsNestingAtTheLimitWithoutRecursing) {
  struct Case {
    std::string text;
    JsonInput::Fault fault;
  } cases[] = {
      {nested(kMaxJsonDepth), JsonInput::Fault::None},
      {nested(kMaxJsonDepth + 1), JsonInput::Fault::TooDeep},
      {R"({"a":)" + nested(kMaxJsonDepth - 1) + "}", JsonInput::Fault::None},
      {R"({"a":)" + nested(kMaxJsonDepth) + "}", JsonInput::Fault::TooDeep},
      // Deep enough to exhaust any stack if it were ever built and copied.
      {std::string(100'000, '['), JsonInput::Fault::TooDeep},
      {std::string(100'000, '{'), JsonInput::Fault::Syntax},  // a key must follow
      {R"({"a":1,})", JsonInput::Fault::Syntax},
      {"", JsonInput::Fault::Syntax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const JsonInput in = parse_json_input(c.text);
    EXPECT_EQ(in.fault, c.fault);
    EXPECT_EQ(in.value.is_discarded(), c.fault != JsonInput::Fault::None);
  }
  EXPECT_EQ(parse_json_input(nested(3, R"({"k":[1,"x",null,true,2.5,-4]})")).value,
            JsonIn::parse(nested(3, R"({"k":[1,"x",null,true,2.5,-4]})")));
}

TEST(JsonInput, NamesTheFirstRepeatedKeyAndWhereItsObjectStands) {
  struct Case {
    const char* text;
    std::optional<RepeatedKey> repeated;
    const char* kept;  // the document as read
  } cases[] = {
      {R"({"a":1,"b":2})", std::nullopt, R"({"a":1,"b":2})"},
      {R"({"a":1,"a":2})", RepeatedKey{{}, "a"}, R"({"a":2})"},
      {R"({"line":{"kind":"labour","qty":"1","kind":"material"}})", RepeatedKey{{"line"}, "kind"},
       R"({"line":{"kind":"material","qty":"1"}})"},
      {R"({"rows":[{"x":1},{"y":{"z":1,"z":{}}}]})", RepeatedKey{{"rows", "1", "y"}, "z"},
       R"({"rows":[{"x":1},{"y":{"z":{}}}]})"},
      // The first found wins, in document order; equal keys in different objects are no repeat.
      {R"({"a":{"k":1},"b":{"k":1},"a":{"q":1,"q":2}})", RepeatedKey{{}, "a"}, R"({"a":{"q":2},"b":{"k":1}})"},
      {R"([[{"k":0}],{"k":1}])", std::nullopt, R"([[{"k":0}],{"k":1}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const JsonInput in = parse_json_input(c.text);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in.value, JsonIn::parse(c.kept));
    ASSERT_EQ(in.repeated.has_value(), c.repeated.has_value());
    if (c.repeated) {
      EXPECT_EQ(in.repeated->path, c.repeated->path);
      EXPECT_EQ(in.repeated->key, c.repeated->key);
    }
  }
  const JsonInput in = parse_json_input(R"({"args":{"entry":{"unit":"m","unit":"m2"}}})");
  ASSERT_TRUE(in.repeated_under("args"));
  EXPECT_EQ(in.repeated_under("args")->path, std::vector<std::string>{"entry"});
  EXPECT_FALSE(in.repeated_under("id"));
}

}  // namespace
}  // namespace corvane
