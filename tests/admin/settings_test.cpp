// Each user's own settings: names and values kept exactly as given.
#include <gtest/gtest.h>

#include "support/auth_fixture.h"

namespace corvane::testing {
namespace {

class SettingsTest : public AuthFixture {
 protected:
  // The value travels as a string that contains JSON text, not as nested JSON, which is what
  // allows it to be kept character for character.
  Envelope set(const std::string& key, const std::string& value) {
    return call("set_user_setting", {{"key", key}, {"valueJson", value}});
  }
};

// Builds the smallest JSON array of a given depth: nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(SettingsTest, NamesAndValuesFollowTheirLimits) {
  sign_in_as(add_user({"sam", {}}));
  // Sixty letters of two bytes make 120 bytes. The name is refused although it has fewer than 100
  // characters, so the limit of 100 counts bytes.
  std::string two_byte_60;
  for (int i = 0; i < 60; ++i) two_byte_60 += "é";
  const std::string big_string = "\"" + std::string(99'998, 'x') + "\"";  // 100,000 bytes
  struct Case {
    std::string key;
    std::string value;
    const char* expected;  // "" = stored
  } cases[] = {
      {"", "1", "Invalid setting name."},
      {std::string(100, 'k'), "1", ""},
      {std::string(101, 'k'), "1", "Invalid setting name."},
      {two_byte_60, "1", "Invalid setting name."},
      {"dashboard.sections", R"({"a": [1, 2]})", ""},
      {"with spaces & dots.", "null", ""},
      {"bool", " true ", ""},
      {"number", "-12.5e3", ""},
      {"text", "\"quoted\"", ""},
      {"word", "hello", "Invalid setting value."},
      {"comma", "[1,]", "Invalid setting value."},
      {"two", "1 2", "Invalid setting value."},
      {"empty", "", "Invalid setting value."},
      {"bom",
       "\xEF\xBB\xBF"
       "1",
       "Invalid setting value."},
      {"big", big_string, ""},
      {"bigger", big_string + " ", "Invalid setting value."},
      {"deep", nested(127), ""},
      {"deeper", nested(128), "Invalid setting value."},
  };
  for (const auto& c : cases) {
    auto e = set(c.key, c.value);
    if (*c.expected == '\0') {
      EXPECT_TRUE(is_ok(e)) << c.key << ": " << message_of(e);
    } else {
      EXPECT_EQ(kind_of(e), "invalid") << c.key;
      EXPECT_EQ(message_of(e), c.expected) << c.key;
    }
  }
  auto all = call("get_user_settings");
  ASSERT_TRUE(is_ok(all));
  // Eight of the cases above expect to be stored, each under its own key, so a refused value that
  // slipped in would raise this number.
  EXPECT_EQ(all.value.size(), 8u);
  EXPECT_EQ(all.value["bool"], " true ");  // exactly as received
  // The blanks after the colon and the comma survive, which parsing and writing the value out
  // again could lose.
  EXPECT_EQ(all.value["dashboard.sections"], R"({"a": [1, 2]})");
  EXPECT_EQ(all.value["deep"], nested(127));
}

TEST_F(SettingsTest, EachUserSeesOnlyTheirOwnAndASecondWriteReplaces) {
  const int32_t a = add_user({"ann", {}});
  const int32_t b = add_user({"bob", {}});
  sign_in_as(a);
  ASSERT_TRUE(is_ok(set("theme", "\"dark\"")));
  ASSERT_TRUE(is_ok(set("theme", "\"light\"")));
  EXPECT_EQ(call("get_user_settings").value, Json({{"theme", "\"light\""}}));
  // The second write to "theme" replaced the first row instead of adding another.
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings"), 1);
  sign_in_as(b);
  EXPECT_EQ(call("get_user_settings").value, Json::object());
  // Saving a setting leaves no audit row, unlike the role and account changes.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
  sign_in_as(0);
  EXPECT_EQ(message_of(call("get_user_settings")), "Please log in.");
}

}  // namespace
}  // namespace corvane::testing
