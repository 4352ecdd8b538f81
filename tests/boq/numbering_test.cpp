// Renumbering: the three worked rules over one tree, the numbering of odd
// trees, and the command's batch.
#include <gtest/gtest.h>

#include "repo/boq/numbering.h"
#include "support/boq_structure_fixture.h"

namespace corvane::testing {
namespace {

// A (A1, A2 (A2a)), B, C (C1), as walk rows with ids 1..7.
const std::vector<WalkRow> kTree = {{1, {}}, {2, 1}, {3, 1}, {4, 3}, {5, {}}, {6, {}}, {7, 6}};

// Drops the ids and keeps the refs in the order compute_item_refs returns them, so an expected
// list reads in row order.
std::vector<std::string> refs_of(const IdRule& rule, const std::vector<WalkRow>& rows) {
  std::vector<std::string> out;
  for (auto& [id, ref] : compute_item_refs(rule, rows)) out.push_back(ref);
  return out;
}

TEST(ComputeItemRefs, WorkedRules) {
  struct Case {
    IdRule rule;
    std::vector<std::string> refs;
  };
  // A rule is prefix, separator, digits, start and step. Digits, start and step shape just the top
  // level: with {"B2", "-", 2, 10, 10} A, B and C become 10, 20 and 30, while sub-items count 01,
  // 02 under each parent, so A2a is B2-10-02-01. With one digit and start 8 the top level runs 8,
  // 9, 10 without padding, yet sub-items keep two digits. An empty prefix adds no leading
  // separator.
  const std::vector<Case> cases = {
      {default_id_rule(), {"001", "001.01", "001.02", "001.02.01", "002", "003", "003.01"}},
      {{"B2", "-", 2, 10, 10}, {"B2-10", "B2-10-01", "B2-10-02", "B2-10-02-01", "B2-20", "B2-30", "B2-30-01"}},
      {{"", "/", 1, 8, 1}, {"8", "8/01", "8/02", "8/02/01", "9", "10", "10/01"}},
  };
  for (const auto& c : cases) EXPECT_EQ(refs_of(c.rule, kTree), c.refs) << c.rule.prefix << c.rule.separator;
}

TEST(ComputeItemRefs, WidthsGrowAndUnnumberedParentsCountAsNone) {
  std::vector<WalkRow> rows = {{1, {}}};
  // Item 1 gets a hundred sub-items, ids 100 to 199, so the last one needs three digits. The width
  // is a minimum and nothing is cut: refs[1] is 01.01 and refs[100] is 01.100.
  for (int32_t k = 0; k < 100; ++k) rows.push_back({100 + k, 1});
  rows.push_back({500, 999});  // a parent the walk never numbered
  const auto refs = refs_of({"", ".", 2, 1, 1}, rows);
  EXPECT_EQ(refs[1], "01.01");
  EXPECT_EQ(refs[100], "01.100");
  // Item 1 took 01, so the row with the unknown parent 999 takes the next top-level number, 02.
  EXPECT_EQ(refs.back(), "02");
}

class Renumber : public StructureFixture {};

TEST_F(Renumber, WorkedRulesThroughTheBillsRule) {
  const int32_t bill = add_bill("1");
  const int32_t a = add_item({.bill = bill, .ref = "A", .summary = true, .sort = 0});
  add_item({.bill = bill, .ref = "A1", .parent = a, .sort = 10});
  const int32_t a2 = add_item({.bill = bill, .ref = "A2", .parent = a, .summary = true, .sort = 20});
  add_item({.bill = bill, .ref = "A2a", .parent = a2, .sort = 30});
  add_item({.bill = bill, .ref = "B", .sort = 40});
  const int32_t c = add_item({.bill = bill, .ref = "C", .summary = true, .sort = 50});
  add_item({.bill = bill, .ref = "C1", .parent = c, .sort = 60});

  struct Case {
    JsonIn rule;
    Refs refs;
  };
  auto rule = [](const std::string& prefix, const std::string& sep, int digits, int start, int step) {
    return JsonIn{{"prefix", prefix}, {"separator", sep}, {"digits", digits}, {"start", start}, {"step", step}};
  };
  // The cases run in turn on one bill, so each renumbering starts from the refs the one before
  // wrote. The null rule comes last, when a stored rule is there to be removed.
  const std::vector<Case> cases = {
      {rule("B2", "-", 2, 10, 10), {"B2-10", "B2-10-01", "B2-10-02", "B2-10-02-01", "B2-20", "B2-30", "B2-30-01"}},
      {rule("", "/", 1, 8, 1), {"8", "8/01", "8/02", "8/02/01", "9", "10", "10/01"}},
      {nullptr, {"001", "001.01", "001.02", "001.02.01", "002", "003", "003.01"}},  // rule removed: built-in
  };
  for (const auto& c : cases) {
    JsonIn input = {{"no", "1"},   {"name", "Bill 1"}, {"kind", "measured"}, {"methodOfMeasurement", ""},
                    {"notes", ""}, {"rule", c.rule}};
    ASSERT_EQ(call("update_bill", {{"billId", bill}, {"version", version()}, {"bill", input}}).kind,
              Envelope::Kind::Ok);
    // Read after update_bill has saved the rule, so the + 1 below measures renumber_bill alone.
    const int32_t before = version();
    auto e = call("renumber_bill", {{"projectId", project}, {"version", before}, {"billId", bill}});
    ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
    EXPECT_EQ(e.value["version"], before + 1);
    EXPECT_EQ(refs(bill), c.refs) << c.rule.dump();
  }
}

TEST_F(Renumber, RewritesEveryLiveItemAlongTheTreeAsOneUndoableBatch) {
  const int32_t bill = add_bill("1");
  // Sorts out of tree order: the walk puts each parent before its sub-items.
  const int32_t a = add_item({.bill = bill, .ref = "a", .summary = true, .sort = 20});
  add_item({.bill = bill, .ref = "a1", .parent = a, .sort = 0});
  add_item({.bill = bill, .ref = "b", .sort = 30});
  add_item({.bill = bill, .ref = "gone", .sort = 25});
  exec("UPDATE boq_items SET deleted_at = 'x' WHERE ref = 'gone'");
  // Top-level numbers start at 5 and go up by 5 in two digits: a is E.05 and b is E.10. The
  // deleted item sorts between them at 25 but uses up no number, or b would be E.15.
  exec("INSERT INTO boq_id_rules (bill_id, prefix, separator, digits, start, step) VALUES (" + std::to_string(bill) +
       ", 'E', '.', 2, 5, 5)");

  auto e = call("renumber_bill", {{"projectId", project}, {"version", version()}, {"billId", bill}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  // The sorts are rewritten too, in steps of 10 along the walk: a1, which stood at 0 before its
  // parent at 20, now follows it at 10.
  EXPECT_EQ(order(bill), (Order{{"E.05", 0}, {"E.05.01", 10}, {"E.10", 20}}));
  EXPECT_EQ(scalar("SELECT ref FROM boq_items WHERE deleted_at IS NOT NULL"), "gone");
  // One batch entry for each live item; the deleted one is not in the batch and keeps its ref.
  EXPECT_EQ(batch_items("renumber").size(), 3u);

  ASSERT_EQ(undo().kind, Envelope::Kind::Ok);
  EXPECT_EQ(refs(bill), (Refs{"a", "a1", "b"}));

  // The bill exists but belongs to another project, so under this project's id it is answered as
  // not found and the version stays put.
  const int32_t foreign = add_bill({.no = "X", .project = add_project("P-2")});
  const int32_t before = version();
  EXPECT_EQ(message_of(call("renumber_bill", {{"projectId", project}, {"version", before}, {"billId", foreign}})),
            "Bill not found.");
  EXPECT_EQ(version(), before);
}

}  // namespace
}  // namespace corvane::testing
