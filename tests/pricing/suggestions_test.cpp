// Rate suggestions and their acceptance through the dispatcher: scores, the
// tie order (library first), who sees which projects, and one-step undo.
#include <gtest/gtest.h>

#include "support/pricing_fixture.h"

namespace corvane::testing {
namespace {

// Sets up items in the current project, priced items in other projects and entries in the rate
// library, then checks which of them `suggest_rates` offers and in what order. Candidates are
// flattened to short strings, so one comparison covers source, code, rate and confidence together.
// The last test takes the other direction: it writes chosen rates through `accept_rates` and takes
// them back with `undo_boq`, reading the stored integers at four places after both.
class SuggestionsTest : public PricingFixture {
 protected:
  // Leaving out the ids asks for the unpriced items, while an empty list asks for no items. The
  // low default threshold lets weak matches through, so a missing candidate was cut for another
  // reason.
  Json suggest(std::optional<std::vector<int32_t>> ids = std::nullopt, int32_t min = 1) {
    JsonIn args = {{"projectId", project}, {"minConfidence", min}};
    if (ids) args["itemIds"] = *ids;
    auto e = call("suggest_rates", args);
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  // source|code|rate|confidence of each candidate.
  static std::vector<std::string> candidates(const Json& s) {
    std::vector<std::string> out;
    for (const auto& c : s["candidates"]) {
      out.push_back(c["source"].get<std::string>() + "|" + c["code"].get<std::string>() + "|" +
                    c["rate"].get<std::string>() + "|" + std::to_string(c["confidence"].get<int>()));
    }
    return out;
  }
  // A fresh bill is made per call, named after the item's ref, so callers need only the project.
  // The rate is what makes the item usable as a source.
  int32_t priced_elsewhere(int32_t other, const std::string& ref, const std::string& description,
                           const std::string& unit, const std::string& rate) {
    return add_item({.bill = add_bill(Bill{.no = ref, .project = other}),
                     .ref = ref,
                     .qty = "1",
                     .rate = rate,
                     .description = description,
                     .unit = unit});
  }
};

TEST_F(SuggestionsTest, CandidatesAreScoredCutAndTiesKeepTheLibraryFirst) {
  const int32_t bill = add_bill("1");
  const int32_t wall = add_item({.bill = bill, .ref = "1.1", .description = "Concrete wall", .unit = "m3"});
  // This item matches the wall exactly but belongs to the same project, and it does not appear
  // among the wall's candidates.
  const int32_t priced =
      add_item({.bill = bill, .ref = "1.2", .rate = "9", .description = "Concrete wall", .unit = "m3"});
  const int32_t nothing = add_item({.bill = bill, .ref = "1.3", .description = "of the", .unit = "m"});
  add_item({.bill = bill, .ref = "1.4", .summary = true, .description = "Concrete wall"});

  // "walls" still scores 100 against "wall", and "cum", "CUM" and "m.3" count as the same unit as
  // "m3".
  save_library(library_rate("Concrete walls", "125.5000", "cum", "", "L-1"));
  save_library(library_rate("Concrete wall footing", "80", "m3", "Supplier X", "L-2"));
  save_library(library_rate("Timber door", "300", "no"));
  const int32_t other = add_project("B-OTHER");
  priced_elsewhere(other, "R-9", "concrete wall", "m2", "100");
  priced_elsewhere(other, "R-1", "Concrete wall", "m.3", "110");
  // This project is created after B-OTHER but has the earlier code, so the expected order cannot
  // come from the order of insertion.
  const int32_t older = add_project("A-OLD");
  priced_elsewhere(older, "Q-1", "Concrete wall", "CUM", "95");

  // With a threshold of 1, the 67 and the 50 are dropped by the limit of three candidates per item
  // and not by their score.
  const Json all = suggest();
  ASSERT_EQ(all.size(), 2u);  // the unpriced, non-summary items in BoQ order
  EXPECT_EQ(all[0]["itemId"], wall);
  EXPECT_EQ(all[0]["ref"], "1.1");
  EXPECT_EQ(all[0]["rate"], "0");
  // 100 for the library entry, then projects by code; 67 and 50 are cut.
  EXPECT_EQ(candidates(all[0]), (std::vector<std::string>{"Rate library|L-1|125.5|100", "Project A-OLD|Q-1|95|100",
                                                          "Project B-OTHER|R-1|110|100"}));
  EXPECT_EQ(all[1]["itemId"], nothing);
  // An item without a match keeps its entry with an empty candidate list, so a caller can tell it
  // from an item that was not looked at.
  EXPECT_TRUE(all[1]["candidates"].empty());

  // Named items, priced or not, in BoQ order; a high threshold keeps fewer.
  const Json named = suggest(std::vector<int32_t>{priced, wall, 9999}, 60);
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0]["itemId"], wall);
  EXPECT_EQ(named[1]["itemId"], priced);
  // A threshold of 101 is above the full score of 100. The item's entry must survive, otherwise
  // the index 0 here would have nothing to read.
  EXPECT_EQ(candidates(suggest(std::vector<int32_t>{wall}, 101)[0]), std::vector<std::string>{});
  const Json low = suggest(std::vector<int32_t>{wall}, 60);
  EXPECT_EQ(low[0]["candidates"].size(), 3u);
  EXPECT_TRUE(suggest(std::vector<int32_t>{}).empty());

  // With the top three gone, the supplier's entry shows its source.
  exec("DELETE FROM boq_items WHERE project_id <> " + std::to_string(project));
  exec("UPDATE rate_library SET deleted_at = 'x' WHERE code = 'L-1'");
  EXPECT_EQ(candidates(suggest(std::vector<int32_t>{wall})[0]),
            std::vector<std::string>{"Rate library · Supplier X|L-2|80|67"});
}

TEST_F(SuggestionsTest, OtherProjectsCountOnlyWhereTheUserIsAMember) {
  const int32_t wall = add_item({.bill = add_bill("1"), .ref = "1.1", .description = "Brick wall", .unit = "m2"});
  const int32_t mine = add_project("MINE");
  const int32_t theirs = add_project("THEIRS");
  const int32_t gone = add_project("GONE");
  priced_elsewhere(mine, "M-1", "Brick wall", "m2", "40");
  priced_elsewhere(theirs, "T-1", "Brick wall", "m2", "50");
  priced_elsewhere(gone, "G-1", "Brick wall", "m2", "60");
  exec("UPDATE projects SET deleted_at = 'x' WHERE id = " + std::to_string(gone));
  // The first user gets both live projects, and the deleted one is skipped although its item row
  // is still there.
  EXPECT_EQ(candidates(suggest()[0]),
            (std::vector<std::string>{"Project MINE|M-1|40|100", "Project THEIRS|T-1|50|100"}));

  sign_in_member("estimator", {"estimator"});
  // The new user joins MINE but not THEIRS, so the same request now loses one candidate of equal
  // score.
  add_member(mine, std::stoi(scalar("SELECT id FROM users WHERE username = 'estimator'")));
  EXPECT_EQ(candidates(suggest(std::vector<int32_t>{wall})[0]), std::vector<std::string>{"Project MINE|M-1|40|100"});
}

TEST_F(SuggestionsTest, AcceptedRatesAreOneUndoableEdit) {
  const int32_t bill = add_bill("1");
  const int32_t a = add_item({.bill = bill, .ref = "1", .qty = "2", .description = "Wall"});
  const int32_t b = add_item({.bill = bill, .ref = "2", .qty = "1", .rate = "4", .description = "Roof"});
  const int32_t v = version();
  // Two rates in one call move the version by one and form one step to undo. 12.34565 rounds to
  // 12.3457, and a blank clears the rate to 0.
  auto r = call("accept_rates", {{"projectId", project}, {"version", v}, {"rates", {{a, "12.34565"}, {b, ""}}}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(
      scalar("SELECT group_concat(rate_s) FROM (SELECT rate_s FROM boq_items WHERE id IN (?1, ?2) ORDER BY id)", a, b),
      "123457,0");
  EXPECT_EQ(scalar("SELECT label FROM edit_log ORDER BY id DESC LIMIT 1"), "edit_many");

  auto undo = call("undo_boq", {{"projectId", project}, {"version", version()}, {"redo", false}});
  ASSERT_TRUE(is_ok(undo)) << message_of(undo);
  // Undo brings back the values from before the call, including the 4 that the blank had replaced.
  EXPECT_EQ(
      scalar("SELECT group_concat(rate_s) FROM (SELECT rate_s FROM boq_items WHERE id IN (?1, ?2) ORDER BY id)", a, b),
      "0,40000");

  // Refusals leave everything as it was.
  const int32_t now = version();
  EXPECT_EQ(message_of(call("accept_rates", {{"projectId", project}, {"version", now}, {"rates", {{a, "x"}}}})),
            "Rate must be a number.");
  EXPECT_EQ(message_of(call("accept_rates", {{"projectId", project}, {"version", now}, {"rates", {{9999, "1"}}}})),
            "BOQ item not found.");
  // An empty list succeeds even with an out-of-date version and leaves the version alone, so it
  // returns before the version is compared.
  EXPECT_TRUE(is_ok(call("accept_rates", {{"projectId", project}, {"version", now - 5}, {"rates", Json::array()}})));
  EXPECT_EQ(version(), now);
  // A pair with a third element fails while the arguments are decoded, which gives a `Rejected`
  // envelope in place of an error from the command itself.
  auto wrong = call("accept_rates", {{"projectId", project}, {"version", now}, {"rates", {{a, "1", "extra"}}}});
  EXPECT_EQ(wrong.kind, Envelope::Kind::Rejected);
}

}  // namespace
}  // namespace corvane::testing
