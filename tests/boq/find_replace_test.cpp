// Find and replace: the four modes, counting, the fields it accepts, and a
// case-insensitive replacement in text whose lower-case form is longer.
#include <gtest/gtest.h>

#include <functional>

#include "repo/boq/find_replace.h"
#include "support/boq_structure_fixture.h"

namespace corvane::testing {
namespace {

TEST(ReplaceInCell, Modes) {
  struct Case {
    std::string cell, find, replace;
    bool match_case, whole_cell;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {"aaa", "aa", "b", true, false, "ba"},
      {"Wall WALL wall", "wall", "Panel", false, false, "Panel Panel Panel"},
      {"Wall WALL wall", "wall", "Panel", true, false, "Wall WALL Panel"},
      {"Concrete", "concrete", "Slab", false, true, "Slab"},
      {"Concrete works", "concrete", "Slab", false, true, std::nullopt},
      {"Concrete", "concrete", "", true, true, std::nullopt},
      {"anything", "", "x", false, false, std::nullopt},
      // İ lower-cases to two code points: positions after it shift in the
      // lowered text, yet the right bytes of the cell are replaced.
      {"İSTANBUL wall, İzmir WALL", "wall", "Panel", false, false, "İSTANBUL Panel, İzmir Panel"},
      {"İİ ab", "AB", "x", false, false, "İİ x"},
      // A match that covers part of a character's lowered form takes it whole.
      {"İx", "i", "j", false, false, "jx"},
      // Final sigma: the whole text is lowered with its context rule.
      {"ΟΔΟΣ ΟΔΟΣ", "οδος", "X", false, false, "X X"},
      {"Straße STRASSE", "strasse", "Road", false, false, "Straße Road"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_in_cell(c.cell, c.find, c.replace, c.match_case, c.whole_cell), c.out)
        << c.cell << " / " << c.find;
  }
}

class FindReplaceBoq : public StructureFixture {
 protected:
  void SetUp() override {
    StructureFixture::SetUp();
    bill = add_bill("1");
    wall = add_item({.bill = bill, .ref = "W-1", .summary = true, .description = "Wall WALL wall"});
    exec("UPDATE boq_items SET remarks = 'see wall detail' WHERE id = " + std::to_string(wall));
    slab = add_item({.bill = bill, .ref = "S-1", .sort = 10, .description = "Slab"});
  }
  Envelope run(const std::string& find, const std::string& replace, const std::vector<std::string>& fields,
               bool match_case = false, std::vector<int32_t> ids = {}, std::optional<int32_t> at = std::nullopt) {
    JsonIn request = {{"find", find},       {"replace", replace}, {"fields", fields}, {"matchCase", match_case},
                      {"wholeCell", false}, {"itemIds", ids}};
    return call("find_replace_boq",
                {{"projectId", project}, {"version", at.value_or(version())}, {"request", request}});
  }
  int32_t bill = 0, wall = 0, slab = 0;
};

TEST_F(FindReplaceBoq, CountsChangedCellsAndIsOneUndoableEdit) {
  const int32_t before = version();
  auto e = run("WALL", "Panel", {"description", "remarks", "unit"});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(e.value["changed"], 2);
  EXPECT_EQ(e.value["view"]["version"], before + 1);
  EXPECT_EQ(scalar("SELECT description || '|' || remarks FROM boq_items WHERE id = ?1", wall),
            "Panel Panel Panel|see Panel detail");
  EXPECT_EQ(scalar("SELECT label FROM edit_log LIMIT 1"), "edit_many");
  ASSERT_EQ(undo().kind, Envelope::Kind::Ok);
  EXPECT_EQ(scalar("SELECT description FROM boq_items WHERE id = ?1", wall), "Wall WALL wall");
}

TEST_F(FindReplaceBoq, NothingToChangeTouchesNeitherVersionNorLog) {
  const int32_t before = version();
  struct Case {
    Envelope e;
    int changed;
  };
  const std::vector<Case> cases = {
      {run("", "x", {"description"}, false, {}, before - 5), 0},  // empty find: no version check
      {run("wall", "x", {}), 0},
      {run("wall", "x", {"Description"}, false, {9999}), 0},  // no item searched: key never resolved
      {run("Slab", "Slab", {"description"}, true), 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.e.kind, Envelope::Kind::Ok) << message_of(c.e);
    EXPECT_EQ(c.e.value["changed"], c.changed);
  }
  EXPECT_EQ(version(), before);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_log"), "0");
}

TEST_F(FindReplaceBoq, RefusalsChangeNothing) {
  EXPECT_EQ(message_of(run("", "x", {"activity_code"})), "Unknown field.");
  EXPECT_EQ(message_of(run("S-1", std::string(61, 'R'), {"ref"}, true)), "BOQ ID is too long (60 characters at most).");
  EXPECT_EQ(kind_of(run("Slab", "Deck", {"description"}, true, {}, version() - 1)), "conflict");
  EXPECT_EQ(scalar("SELECT description || ref FROM boq_items WHERE id = ?1", slab), "SlabS-1");
}

// The log of a replace is stored many rows to a statement: at sizes on and
// across a statement's edge every row is stored against its own item, with
// the batch's shared values, and undo puts every item back.
TEST_F(FindReplaceBoq, LogsEveryRowOfALargeReplace) {
  for (const int n : {1, 64, 130}) {
    const std::string word = "Beam" + std::to_string(n);
    std::vector<int32_t> items;
    for (int k = 0; k < n; ++k) {
      items.push_back(add_item({.bill = bill,
                                .ref = word + "-" + std::to_string(k),
                                .sort = 100 + k,
                                .description = word + " no " + std::to_string(k)}));
    }
    exec("DELETE FROM edit_log");
    auto e = run(word, "Joist", {"description"}, true);
    ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
    EXPECT_EQ(e.value["changed"], n);
    EXPECT_EQ(scalar("SELECT COUNT(*) || '|' || COUNT(DISTINCT batch_id || at || label || user_id) || '|' || "
                     "MIN(project_id = ?1) FROM edit_log",
                     project),
              std::to_string(n) + "|1|1");
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(scalar("SELECT \"table\" || '|' || json_extract(before, '$.description') || '|' || "
                       "json_extract(after, '$.description') FROM edit_log WHERE row_id = ?1",
                       items[k]),
                "boq_items|" + word + " no " + std::to_string(k) + "|Joist no " + std::to_string(k))
          << n << " rows, row " << k;
    }
    ASSERT_EQ(undo().kind, Envelope::Kind::Ok);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM boq_items WHERE description LIKE 'Joist%'"), "0") << n;
  }
}

// The items' text search follows replace all, its undo and its redo, and
// its index stays that of the stored texts.
TEST_F(FindReplaceBoq, TextSearchFollowsReplaceUndoAndRedo) {
  auto matches = [&](const std::string& word) {
    return scalar("SELECT COALESCE(group_concat(rowid), '') FROM boq_items_fts WHERE boq_items_fts MATCH ?1", word);
  };
  struct Step {
    std::string name;
    std::function<Envelope()> run;
    std::string panel, wall;
  };
  const std::string w = std::to_string(wall);
  const std::vector<Step> steps = {
      {"replace",
       [&] {
         return run("wall", "Panel", {"description", "remarks"});
       },
       w, ""},
      {"undo", [&] { return undo(); }, "", w},
      {"redo", [&] { return undo(true); }, w, ""},
  };
  for (const auto& step : steps) {
    auto e = step.run();
    ASSERT_EQ(e.kind, Envelope::Kind::Ok) << step.name << ": " << message_of(e);
    EXPECT_EQ(matches("panel"), step.panel) << step.name;
    EXPECT_EQ(matches("wall"), step.wall) << step.name;
    exec("INSERT INTO boq_items_fts (boq_items_fts) VALUES ('integrity-check')");
  }
}

}  // namespace
}  // namespace corvane::testing
