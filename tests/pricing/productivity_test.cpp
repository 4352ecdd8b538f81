// The productivity library through the dispatcher: what is stored and listed,
// the library convention (no version, no error for an unknown id), and access.
#include <gtest/gtest.h>

#include "support/pricing_fixture.h"

namespace corvane::testing {
namespace {

// Drives the productivity library through its commands and checks the answers, the listing and the
// stored rows. The helpers build an entry, save it and list the library, all as the user signed in
// at that moment, so a test that changes user changes what the next call may do. Entries pile up
// in the fixture's database during a test, which is why later counts and orders depend on the
// saves before them.
class ProductivityTest : public PricingFixture {
 protected:
  // Unit and notes carry blanks on purpose: they must come back untouched, while the activity is
  // trimmed.
  static JsonIn entry(const std::string& activity, const std::string& output, const std::string& per = "day") {
    return {{"activity", activity}, {"unit", " m2 "}, {"resource", "Gang"},
            {"output", output},     {"per", per},     {"notes", " n "}};
  }
  Envelope save(const JsonIn& e) { return call("save_productivity", {{"entry", e}}); }
  Json list() {
    auto e = call("list_productivity");
    // An ASSERT returns without a value and would not compile in a function that returns Json, so
    // a failure is recorded here and the test runs on.
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
};

TEST_F(ProductivityTest, EntriesAreTrimmedScaledAndListedInByteOrder) {
  EXPECT_TRUE(list().empty());
  auto first = save(entry("  Blockwork 200 mm ", "1,250.50", ""));
  ASSERT_TRUE(is_ok(first)) << message_of(first);
  EXPECT_EQ(list()[0].dump(), Json({{"id", first.value},
                                    {"activity", "Blockwork 200 mm"},
                                    {"unit", " m2 "},
                                    {"resource", "Gang"},
                                    {"output", "1250.5"},
                                    {"per", ""},
                                    {"notes", " n "}})
                                  .dump());
  const int32_t id = first.value.get<int32_t>();
  const int32_t project_version = version();

  struct Case {
    std::string output, stored;
  };
  // Outputs are stored as whole ten-thousandths, ties rounded away from zero: 12.34565 is 123456.5
  // and becomes 123457, -0.00005 is -0.5 and becomes -1. The largest accepted value fills a signed
  // 64-bit integer, and 0.0001 more is refused.
  for (const Case& c : std::vector<Case>{{"12.50", "125000"},
                                         {"12.34565", "123457"},
                                         {"-0.00005", "-1"},
                                         {"1e3", "10000000"},
                                         {"  ", "0"},
                                         {"922,337,203,685,477.5807", "9223372036854775807"},
                                         {"922,337,203,685,477.5808", "Output is too large."},
                                         {"abc", "Output must be a number."}}) {
    SCOPED_TRACE(c.output);
    JsonIn update = entry("Blockwork", c.output);
    // With an id the save rewrites that row instead of adding one, so the library still holds a
    // single entry after the loop.
    update["id"] = id;
    auto e = save(update);
    if (is_ok(e)) {
      EXPECT_EQ(e.value, id);
      EXPECT_EQ(scalar("SELECT output_s FROM productivity_library WHERE id = ?1", id), c.stored);
    } else {
      EXPECT_EQ(message_of(e), c.stored);
    }
  }
  exec("UPDATE productivity_library SET output_s = -1");
  EXPECT_EQ(list()[0]["output"], "-0.0001");

  // The activity is tested before the output; nothing is written on a refusal.
  EXPECT_EQ(message_of(save(entry(" \t ", "abc"))), "Describe the activity.");
  // An array holds the seven values in order.
  ASSERT_TRUE(is_ok(save(Json::array({nullptr, "a second", "", "", "", "day", ""}))));
  ASSERT_TRUE(is_ok(save(entry("Zinc", "1"))));
  ASSERT_TRUE(is_ok(save(entry("Zinc", "2"))));
  // Byte order puts capitals before small letters, so "a second" comes last although it was saved
  // before both Zinc entries. Equal activities are kept as separate entries.
  std::vector<std::string> order;
  for (const auto& r : list()) order.push_back(r["activity"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"Blockwork", "Zinc", "Zinc", "a second"}));

  // An id no live entry has is said so, on a save as on a delete, and a
  // deleted entry is not saved again.
  JsonIn unknown = entry("Ghost", "1");
  unknown["id"] = 9999;
  EXPECT_EQ(message_of(save(unknown)), "Productivity entry not found.");
  ASSERT_TRUE(is_ok(call("delete_productivity", {{"id", id}})));
  EXPECT_EQ(message_of(call("delete_productivity", {{"id", id}})), "Productivity entry not found.");
  EXPECT_EQ(message_of(call("delete_productivity", {{"id", 9999}})), "Productivity entry not found.");
  JsonIn revived = entry("Revived", "1");
  revived["id"] = id;
  EXPECT_EQ(message_of(save(revived)), "Productivity entry not found.");
  // Four entries were made and one deleted; the refused saves added none.
  EXPECT_EQ(list().size(), 3u);
  EXPECT_EQ(version(), project_version);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity LIKE 'productivity%'"), 0);

  JsonIn missing = entry("x", "1");
  missing.erase("output");
  EXPECT_EQ(message_of(save(missing)),
            "rejected: invalid args `entry` for command `save_productivity`: missing field `output`");
}

TEST_F(ProductivityTest, AKeyGivenTwiceIsRefusedNamingItAndNothingIsWritten) {
  // The fields already hold an output, so adding another one below makes the duplicate.
  const std::string fields = R"("activity":"A","unit":"m2","resource":"","output":"1","per":"day","notes":"")";
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {R"({"entry":{)" + fields + R"(,"output":"10"}})",
       "rejected: invalid args `entry` for command `save_productivity`: duplicate field `output`"},
      {R"({"entry":{)" + fields + R"(},"entry":{)" + fields + "}}",
       "rejected: invalid args `entry` for command `save_productivity`: duplicate field `entry`"},
      {R"({"entry":{)" + fields + "}}", "ok"},
  };
  // The arguments are passed as text, so both copies of a key reach the parser. The last case has
  // each key once and is accepted, which shows that the duplicate alone caused the refusals.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(message_of(call_command_from_text(state, "save_productivity", c.args)), c.message);
  }
  EXPECT_EQ(list().size(), 1u);
  EXPECT_EQ(list()[0]["output"], "1");
}

TEST_F(ProductivityTest, ReadAccessListsButCannotChange) {
  ASSERT_TRUE(is_ok(save(entry("Kept", "1"))));
  // The library is guarded by the rate_analysis module, so read access to it is enough to list.
  exec(
      "INSERT INTO role_modules (role_id, module, access) SELECT id, 'rate_analysis', 'read' FROM roles "
      "WHERE key = 'payment'");
  sign_in_member("reader", {"payment"});
  EXPECT_EQ(list().size(), 1u);
  // Both the activity and the output are bad here, yet the answer is about permission: access is
  // tested before the fields.
  EXPECT_EQ(message_of(save(entry("  ", "x"))), "You do not have permission to do this.");
  EXPECT_EQ(message_of(call("delete_productivity", {{"id", 1}})), "You do not have permission to do this.");
  // The role may write, as an estimator, but the viewer edition refuses with its own message.
  sign_in_member("viewer", {"estimator"}, "viewer");
  EXPECT_EQ(list().size(), 1u);
  EXPECT_EQ(message_of(save(entry("New", "1"))), "This edition is read-only.");
  sign_in_member("site", {"site"});
  EXPECT_EQ(message_of(call("list_productivity")), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
