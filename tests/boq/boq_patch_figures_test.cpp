// The patch of an edit, undo or redo against the whole view read afterwards:
// random runs of changes over a few bills with summaries on several levels,
// variation items, shared BOQ IDs, amounts that round to a negative zero and
// structure changes in between. Every figure the patch carries must be the
// one a full valuation gives, whichever way the patch was valued.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <unordered_set>

#include "repo/boq/view.h"
#include "support/boq_fixture.h"

namespace corvane::testing {
namespace {

class BoqPatchFigures : public BoqFixture {
 protected:
  void SetUp() override {
    BoqFixture::SetUp();
    a = add_bill("A");
    b = add_bill("B", 1);
    c = add_bill("C", 2);
    int32_t sort = 0;
    auto item = [&](int32_t bill, std::string ref, const char* qty, const char* rate, std::optional<int32_t> parent,
                    bool summary = false, std::optional<int32_t> variation = std::nullopt) {
      const int32_t id = add_item({.bill = bill,
                                   .ref = std::move(ref),
                                   .qty = qty,
                                   .rate = rate,
                                   .parent = parent,
                                   .summary = summary,
                                   .variation = variation,
                                   .sort = sort += 10});
      items.push_back(id);
      return id;
    };
    const int32_t s1 = item(a, "1", "0", "0", std::nullopt, true);
    const int32_t s11 = item(a, "1.1", "0", "0", s1, true);
    item(a, "1.1.1", "2", "3.335", s11);
    item(a, "1.1.2", "-0.001", "1", s11);  // worth a negative zero
    const int32_t s111 = item(a, "1.1.3", "0", "0", s11, true);
    item(a, "1.1.3.1", "7", "0.125", s111);
    const int32_t s12 = item(a, "1.2", "0", "0", s1, true);
    item(a, "x", "1.5", "10", s12);
    item(a, "1.2.2", "4", "0.005", s12, false, 1);
    item(a, "2", "3", "1", std::nullopt);
    const int32_t s2 = item(b, "1", "0", "0", std::nullopt, true);
    item(b, "X ", "1", "99.99", s2);
    item(b, "2.2", "2", "-5", s2, false, 2);
    item(b, "2.3", "0", "1", s2);
    item(c, "", "1", "1", std::nullopt, false, 3);
    colleague = add_user({"colleague", {"estimator"}});
    add_member(project, colleague);
  }

  // Every figure of the patch against the view read now by the same user.
  void expect_matches_view(const Json& patch, const std::string& step, int32_t user) {
    const Json view = as_user(user, [&] { return load(); });
    EXPECT_EQ(patch["version"], view["version"]) << step;
    EXPECT_EQ(patch["bills"], view["bills"]) << step;
    EXPECT_EQ(patch["totals"], view["totals"]) << step;
    EXPECT_EQ(patch["duplicates"], view["duplicates"]) << step;
    EXPECT_EQ(patch["canUndo"], view["canUndo"]) << step;
    EXPECT_EQ(patch["canRedo"], view["canRedo"]) << step;
    std::unordered_set<int32_t> sent;
    for (const auto& row : patch["items"]) sent.insert(row["id"].get<int32_t>());
    for (const auto& row : patch["items"]) {
      EXPECT_EQ(row, item_of(view, row["id"].get<int32_t>())) << step;
      // The window redraws a changed item's summaries from the patch alone.
      if (row["parentId"].is_number() && !item_of(view, row["parentId"].get<int32_t>()).is_null()) {
        EXPECT_TRUE(sent.contains(row["parentId"].get<int32_t>())) << step << " parent of " << row["id"];
      }
    }
    for (const auto& id : patch["removed"]) EXPECT_TRUE(item_of(view, id.get<int32_t>()).is_null()) << step;
  }

  // A random cell edit of a random item; values chosen to round, to cancel
  // out, to make and break shared BOQ IDs and to turn items into summaries.
  Cell random_cell(std::mt19937& rng) {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kFields = {
        {"qty", {"0", "1.5", "-0.001", "3", "12.3456", "100000", "-2"}},
        {"rate", {"0.335", "2", "-1", "0.0049", "0.005", "1234.5678"}},
        {"ref", {"A", "a", " a ", "B", "", "1.1", "x"}},
        {"isSummary", {"1", "0"}},
        {"description", {"concrete", "steel"}},
    };
    const auto& [field, values] = kFields[rng() % kFields.size()];
    return {items[rng() % items.size()], field, values[rng() % values.size()]};
  }

  // A change made on another connection, as another program would make it:
  // an item repriced and another's BOQ ID changed, with the version and last
  // write time raised as every write raises them.
  void write_elsewhere() {
    ++elsewhere;
    const std::string n = std::to_string(elsewhere);
    exec("UPDATE boq_items SET rate_s = " + std::to_string(elsewhere * 12345) +
         " WHERE id = " + std::to_string(items[elsewhere % items.size()]));
    exec("UPDATE boq_items SET ref = 'E" + std::to_string(elsewhere % 2) +
         "' WHERE id = " + std::to_string(items[(elsewhere * 5) % items.size()]));
    exec("UPDATE projects SET version = version + 1, updated_at = '2031-01-01T00:00:" + n +
         "' WHERE id = " + std::to_string(project));
  }

  std::vector<int32_t> items;
  int32_t a = 0, b = 0, c = 0, colleague = 0;
  int elsewhere = 0;
};

TEST_F(BoqPatchFigures, EveryPatchOfARandomRunMatchesTheWholeView) {
  enum Step { Edit, Undo, Redo, TheirEdit, Indent, Delete };
  // Edits and their undo and redo most of the time, now and then a
  // colleague's edit or a change of structure, which the patch must follow.
  const std::vector<Step> kSteps = {Edit, Edit, Edit, Edit, Undo, Undo, Redo, Redo, TheirEdit, Indent, Delete};
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::mt19937 rng(seed);
    for (int n = 0; n < 40; ++n) {
      const Step step = kSteps[rng() % kSteps.size()];
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(n);
      Envelope e;
      int32_t user = admin;
      switch (step) {
        case Edit: {
          std::vector<Cell> cells;
          for (unsigned k = 0, count = 1 + rng() % 3; k < count; ++k) cells.push_back(random_cell(rng));
          e = edit(cells);
          break;
        }
        case Undo: e = undo(); break;
        case Redo: e = undo(true); break;
        case TheirEdit:
          user = colleague;
          e = as_user(colleague, [&] { return edit({random_cell(rng)}); });
          break;
        case Indent:
          call("indent_boq_item", {{"projectId", project},
                                   {"version", version()},
                                   {"itemId", items[rng() % items.size()]},
                                   {"indent", rng() % 2 == 0}});
          continue;
        case Delete:
          call("delete_boq_items",
               {{"projectId", project}, {"version", version()}, {"ids", {items[rng() % items.size()]}}});
          continue;
      }
      // Refusals (a summary with sub-items, nothing to undo, a deleted item) are part of the run.
      if (e.kind == Envelope::Kind::Ok) expect_matches_view(e.value, where, user);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST_F(BoqPatchFigures, APatchAfterAnotherKindOfWriteIsValuedAfresh) {
  // The figures kept after this edit are of a state the next write leaves behind.
  auto first = edit({{items[2], "qty", "5"}});
  ASSERT_EQ(first.kind, Envelope::Kind::Ok) << message_of(first);
  struct Case {
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"bill moved", [&] { exec("UPDATE bills SET sort = 5 WHERE no = 'A'"); }},
      {"item added", [&] { add_item({.bill = b, .ref = "new", .qty = "1", .rate = "1000", .sort = 999}); }},
      {"item priced behind the edit log", [&] { exec("UPDATE boq_items SET rate_s = 70000 WHERE ref = 'x'"); }},
  };
  for (const auto& c : cases) {
    c.write();
    // Writes of other kinds raise the version, as every write does.
    exec("UPDATE projects SET version = version + 1, updated_at = '2030-01-01T00:00:00' WHERE id = " +
         std::to_string(project));
    auto e = edit({{items[3], "rate", "2"}});
    ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
    expect_matches_view(e.value, c.name, admin);
    auto u = undo();
    ASSERT_EQ(u.kind, Envelope::Kind::Ok) << message_of(u);
    expect_matches_view(u.value, std::string(c.name) + ", undone", admin);
  }
}

TEST_F(BoqPatchFigures, TheFirstChangeAfterALoadMatchesTheWholeView) {
  // Something to undo and to redo for both users.
  for (int32_t user : {admin, colleague}) {
    ASSERT_TRUE(is_ok(as_user(user, [&] { return edit({{items[2], "qty", "4"}, {items[7], "rate", "1.25"}}); })));
    ASSERT_TRUE(is_ok(as_user(user, [&] { return edit({{items[11], "ref", "x"}}); })));
    ASSERT_TRUE(is_ok(as_user(user, [&] { return undo(); })));
  }
  // Each case starts with a write made elsewhere, so whatever an earlier
  // change kept is of another state and the load's figures are the ones met.
  enum Step { Load, TheirLoad, WriteElsewhere, Edit, TheirEdit, Undo, Redo, TheirUndo, TheirRedo };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"load, edit", {Load, Edit}},
      {"load, two edits", {Load, Edit, Edit}},
      {"load, undo, redo", {Load, Undo, Redo}},
      {"their load, my edit", {TheirLoad, Edit}},
      {"my load, their edit", {Load, TheirEdit}},
      {"their load, their undo and redo", {TheirLoad, TheirUndo, TheirRedo}},
      {"load, written elsewhere, edit", {Load, WriteElsewhere, Edit}},
      {"load, written elsewhere, undo", {Load, WriteElsewhere, Undo}},
      {"two loads, written elsewhere between, edit", {Load, WriteElsewhere, Load, Edit}},
  };
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    write_elsewhere();
    for (size_t k = 0; k < c.steps.size(); ++k) {
      const std::string where = std::string(c.name) + ", step " + std::to_string(k);
      const bool theirs =
          c.steps[k] == TheirLoad || c.steps[k] == TheirEdit || c.steps[k] == TheirUndo || c.steps[k] == TheirRedo;
      const int32_t user = theirs ? colleague : admin;
      Envelope e;
      switch (c.steps[k]) {
        case Load:
        case TheirLoad: as_user(user, [&] { return load(); }); continue;
        case WriteElsewhere: write_elsewhere(); continue;
        case Edit:
        case TheirEdit: {
          std::vector<Cell> cells;
          for (unsigned n = 0, count = 1 + rng() % 3; n < count; ++n) cells.push_back(random_cell(rng));
          e = as_user(user, [&] { return edit(cells); });
          break;
        }
        case Undo:
        case TheirUndo: e = as_user(user, [&] { return undo(); }); break;
        case Redo:
        case TheirRedo: e = as_user(user, [&] { return undo(true); }); break;
      }
      // A random edit may be refused (a summary with sub-items); the run goes on.
      if (is_ok(e)) expect_matches_view(e.value, where, user);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST_F(BoqPatchFigures, AViewReadInsideAnotherTransactionKeepsNothing) {
  // Whatever an earlier change kept is now of another state.
  write_elsewhere();
  {
    // A view read inside a write that is then rolled back sees a price the
    // project never had, under the stamp the project keeps.
    auto conn = db();
    ASSERT_TRUE(conn->exec("BEGIN IMMEDIATE").ok());
    ASSERT_TRUE(conn->exec("UPDATE boq_items SET rate_s = 99990000 WHERE id = " + std::to_string(items[2])).ok());
    ASSERT_TRUE(build_boq_view(*conn, admin, project).ok());
    ASSERT_TRUE(conn->exec("ROLLBACK").ok());
  }
  auto e = edit({{items[3], "rate", "2"}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  expect_matches_view(e.value, "edit after the rolled back view", admin);
}

}  // namespace
}  // namespace corvane::testing
