// set_price_weights: the weights as typed, their checks in order, what is
// stored, and every Pn changing with them.
#include <gtest/gtest.h>

#include "support/registers_fixture.h"

namespace corvane::testing {
namespace {

// Sends weights to set_price_weights and reads back the project version, the stored settings and
// the audit line. The helper set() fills in the current version unless a test passes one, so a
// stale version is a deliberate choice. Good weights must raise the version by one, while refused
// ones must leave both version and settings untouched. The last test reads the priceadj view to
// show that Pn is worked out from the stored weights.
class PriceWeightsTest : public RegistersFixture {
 protected:
  Envelope set(const JsonIn& weights, std::optional<int32_t> at_version = std::nullopt) {
    return call("set_price_weights",
                {{"projectId", project}, {"version", at_version.value_or(version())}, {"weights", weights}});
  }
  std::string settings() {
    // The inner SELECT gives NULL when the project has no row, so IFNULL turns "never stored" into
    // the text 'none'.
    return scalar("SELECT IFNULL((SELECT settings FROM register_settings WHERE project_id = ?1), 'none')", project);
  }
};

TEST_F(PriceWeightsTest, AcceptedAndStoredAsTyped) {
  struct Case {
    std::vector<std::string> typed;
    const char* stored;
  };
  // Storage tidies the text but keeps its digits: " 0.40 " loses its spaces and keeps the last
  // zero, a blank becomes "0", and "5e-1" becomes "0.5". The row 0.3 + 0.3 + 0.3 + 0.1 needs a
  // decimal sum, as adding doubles in that order falls just short of 1.
  const Case cases[] = {
      {{"0.25", "0.25", "0.25", "0.25"}, R"({"a":"0.25","b":"0.25","c":"0.25","d":"0.25"})"},
      {{" 0.40 ", "0.35", "0.15", "0.10"}, R"({"a":"0.40","b":"0.35","c":"0.15","d":"0.10"})"},
      {{"1", "", "", ""}, R"({"a":"1","b":"0","c":"0","d":"0"})"},
      {{"0.3", "0.3", "0.3", "0.1"}, R"({"a":"0.3","b":"0.3","c":"0.3","d":"0.1"})"},
      {{"5e-1", "0.5", "0", "0"}, R"({"a":"0.5","b":"0.5","c":"0","d":"0"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const int32_t v = version();
    auto r = set(c.typed);
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(version(), v + 1);
    EXPECT_EQ(settings(), c.stored);
    EXPECT_EQ(last_audit(), std::string("register_settings|none|price_weights|") + c.stored);
  }
}

TEST_F(PriceWeightsTest, RefusedInOrder) {
  struct Case {
    std::vector<std::string> typed;
    const char* message;
  };
  const Case cases[] = {
      {{"0.1", "0.2", "0.3", "0.39"}, "The weights a + b + c + d must add up to 1."},
      {{"0.25", "0.25", "0.25", "0.2501"}, "The weights a + b + c + d must add up to 1."},
      {{"-0.1", "0.5", "0.3", "0.3"}, "Weights cannot be negative."},
      {{"x", "y", "0.5", "0.5"}, "a must be a number."},
      {{"0.5", "0.5", "0", "z"}, "d must be a number."},
      // A decimal comma is not read as 5.
      {{"0,5", "0", "0", "0"}, "a must be a number."},
  };
  const int32_t v = version();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = set(c.typed);
    EXPECT_EQ(kind_of(r), "invalid");
    EXPECT_EQ(message_of(r), c.message);
  }
  for (const JsonIn& bad : {JsonIn::array({"0.5", "0.5", "0"}), JsonIn::array({"0.5", "0.5", "0", "0", "0"}),
                            JsonIn::array({0.25, 0.25, 0.25, 0.25}), JsonIn("0.25")}) {
    // rfind with position 0 matches at the start alone, so the message must begin with
    // "rejected:".
    EXPECT_EQ(message_of(set(bad)).rfind("rejected:", 0), 0u) << bad.dump();
  }
  EXPECT_NE(message_of(set(JsonIn::array({"1", "0", "0"}))).find("an array of length 4"), std::string::npos);
  // These weights are valid, so the old version is the one reason to refuse them.
  EXPECT_EQ(kind_of(set({"0.25", "0.25", "0.25", "0.25"}, v - 1)), "conflict");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(settings(), "none");

  // "x" would fail as a number, so this answer shows that permission is checked first.
  sign_in_with_access("reader", "read");
  EXPECT_EQ(message_of(set({"x", "0", "0", "0"})), "You do not have permission to do this.");
}

TEST_F(PriceWeightsTest, EveryFactorFollowsTheWeights) {
  add_row({.reg = "priceadj",
           .data = R"({"value":"1000","lo":"100","ln":"110","eo":"100","en":"120","mo":"100","mn":"105"})"});
  add_row({.reg = "priceadj", .data = R"({"lo":"100","ln":"200","eo":"100","en":"100","mo":"100","mn":"100"})"});
  Json v = view_ok("priceadj");
  EXPECT_EQ(v["rows"][0]["values"]["pn"], "1.0825");
  // Only the labour ratio moves here, 200/100, so Pn is 1 + b and 1.35 means b starts at 0.35.
  EXPECT_EQ(v["rows"][1]["values"]["pn"], "1.35");
  ASSERT_TRUE(is_ok(set({"0.40", "0.20", "0.20", "0.20"})));
  ASSERT_TRUE(is_ok(set({"0.1", "0.6", "0.3", "0"})));
  v = view_ok("priceadj");
  EXPECT_EQ(v["weights"].dump(), R"(["0.1","0.6","0.3","0"])");
  // 0.1 + 0.6 × 1.10 + 0.3 × 1.20 + 0 × 1.05 = 1.12, and the adjustment is 1000 × 0.12 = 120.00.
  EXPECT_EQ(v["rows"][0]["values"]["pn"], "1.12");
  EXPECT_EQ(v["rows"][0]["values"]["adjustment"], "120.00");
  EXPECT_EQ(v["rows"][1]["values"]["pn"], "1.6");
}

}  // namespace
}  // namespace corvane::testing
