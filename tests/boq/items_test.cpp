// Adding, deleting, moving, indenting and outdenting items, and moving them to
// another bill: the orders the BoQ window relies on and the batches undo
// replays.
#include <gtest/gtest.h>

#include "support/boq_structure_fixture.h"

namespace corvane::testing {
namespace {

// Gives every test one empty bill to build its own small tree in. Sorts are mostly set in steps of
// ten, the step that the commands renumber with, so an unchanged sort can be told from a new one.
class Items : public StructureFixture {
 protected:
  void SetUp() override {
    StructureFixture::SetUp();
    bill = add_bill("1");
  }
  int32_t bill = 0;
};

TEST_F(Items, AddingAfterAnItemAndUnderAParent) {
  const int32_t a = add_item({.bill = bill, .ref = "A", .summary = true, .sort = 0});
  add_item({.bill = bill, .ref = "A1", .parent = a, .sort = 10});
  const int32_t b = add_item({.bill = bill, .ref = "B", .sort = 20});

  // The new item goes directly behind A and so before A's sub-item: A1 moves from 10 to 20 and B
  // from 20 to 30. The reference is stored without its outer white space, and 1,250.5 is stored
  // times 10,000, as 12505000.
  auto e = add(bill, a, std::nullopt, "  N\t", "1,250.5");
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(order(bill), (Order{{"A", 0}, {"N", 10}, {"A1", 20}, {"B", 30}}));
  EXPECT_EQ(scalar("SELECT qty_s FROM boq_items WHERE ref = 'N'"), "12505000");
  EXPECT_TRUE(e.value["canUndo"].get<bool>());

  // With a parent and no item to follow, the new one is put behind the parent. B was last at 30,
  // so NB gets 40, and B becomes a summary by gaining it.
  ASSERT_EQ(add(bill, std::nullopt, b, "NB").kind, Envelope::Kind::Ok);
  EXPECT_EQ(order(bill).back(), (std::pair<std::string, int32_t>{"NB", 40}));
  EXPECT_EQ(parent_ref(id_of("NB")), "B");
  EXPECT_EQ(scalar("SELECT is_summary FROM boq_items WHERE id = ?1", b), "1");
  // The parent's row first, flagged before and after; then the new row.
  EXPECT_EQ(batch_items("add_item"), (Refs{"N", "B", "NB"}));
  // The two flags are joined into one text: 0 before and 1 after give "01".
  EXPECT_EQ(scalar("SELECT json_extract(before, '$.is_summary') || json_extract(after, '$.is_summary') "
                   "FROM edit_log WHERE row_id = ?1",
                   b),
            "01");
}

TEST_F(Items, AddingRenumbersEqualSortsByIdAndChecksBeforeWriting) {
  // Two items share sort 3 and are inserted with the higher id first, so neither the sort nor the
  // order of insertion can decide between them. Sort first and then id gives i5, i8, i2, and the
  // new item follows at 30.
  exec(
      "INSERT INTO boq_items (id, uuid, project_id, bill_id, ref, sort, created_at, updated_at) VALUES "
      "(8, 'u8', " +
      std::to_string(project) + ", " + std::to_string(bill) +
      ", 'i8', 3, 'x', 'x'), "
      "(5, 'u5', " +
      std::to_string(project) + ", " + std::to_string(bill) +
      ", 'i5', 3, 'x', 'x'), "
      "(2, 'u2', " +
      std::to_string(project) + ", " + std::to_string(bill) + ", 'i2', 50, 'x', 'x')");
  ASSERT_EQ(add(bill, std::nullopt, std::nullopt, "new").kind, Envelope::Kind::Ok);
  EXPECT_EQ(order(bill), (Order{{"i5", 0}, {"i8", 10}, {"i2", 20}, {"new", 30}}));

  const int32_t before = version();
  struct Case {
    Envelope e;
    std::string message;
  };
  // A bill that exists but belongs to another project has to be answered like one that is not
  // there.
  const int32_t foreign = add_bill({.no = "X", .project = add_project("P-2")});
  JsonIn bad_qty = {{"billId", bill}, {"ref", ""},   {"description", ""}, {"unit", ""},
                    {"qty", "ten"},   {"rate", "0"}, {"isSummary", false}};
  // The envelopes are made while this list is built, so every refused call has run before the
  // version is compared. The last one sends an old version as well as a bad quantity, and the
  // message shows that the quantity is checked first.
  const std::vector<Case> cases = {
      {add(foreign, std::nullopt, std::nullopt, "x"), "Bill not found."},
      {add(bill, std::nullopt, 9999, "x"), "BOQ item not found."},
      {add(bill, 9999, std::nullopt, "x"), "Not found."},
      {call("add_boq_item", {{"projectId", project}, {"version", before - 1}, {"item", bad_qty}}),
       "Quantity must be a number."},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.e), c.message);
  EXPECT_EQ(version(), before);
  // The three inserted items and the one added: no refused call left a row behind.
  EXPECT_EQ(order(bill).size(), 4u);
}

TEST_F(Items, MovingASummaryTakesItsSubTreeAlong) {
  const int32_t a = add_item({.bill = bill, .ref = "A", .summary = true, .sort = 0});
  add_item({.bill = bill, .ref = "A1", .parent = a, .sort = 10});
  add_item({.bill = bill, .ref = "A2", .parent = a, .sort = 20});
  const int32_t b = add_item({.bill = bill, .ref = "B", .summary = true, .sort = 30});
  add_item({.bill = bill, .ref = "B1", .parent = b, .sort = 40});

  // Only B stands below A at its level, so a move by 5 stops there and equals a move by 1.
  ASSERT_EQ(move(a, 5).kind, Envelope::Kind::Ok);
  EXPECT_EQ(order(bill), (Order{{"B", 0}, {"B1", 10}, {"A", 20}, {"A1", 30}, {"A2", 40}}));
  // Only the two items that change places are in the batch; the sub-items follow them without
  // being listed.
  EXPECT_EQ(batch_items("move_item"), (Refs{"A", "B"}));

  // Past the end, sideways, and the first sub-item upwards: no order
  // changes. Sideways is a swap with itself, a step of its own that raises
  // the version; the other two change nothing and leave it.
  for (auto [item, dir, raised] : {std::tuple{a, 1, 0}, std::tuple{a, 0, 1}, std::tuple{id_of("A1"), -3, 0}}) {
    // Taken anew for each move, since the sideways one raises the version for those after it.
    const int32_t before = version();
    ASSERT_EQ(move(item, dir).kind, Envelope::Kind::Ok);
    EXPECT_EQ(refs(bill), (Refs{"B", "B1", "A", "A1", "A2"}));
    EXPECT_EQ(version(), before + raised);
  }
  EXPECT_EQ(parent_ref(id_of("A1")), "A");
}

TEST_F(Items, IndentMakesTheItemAboveASummaryAndOutdentLandsBehindTheFormerParent) {
  const int32_t a = add_item({.bill = bill, .ref = "A", .summary = true, .sort = 0});
  add_item({.bill = bill, .ref = "A1", .parent = a, .sort = 10});
  add_item({.bill = bill, .ref = "A2", .parent = a, .sort = 20});
  const int32_t b = add_item({.bill = bill, .ref = "B", .sort = 30});
  add_item({.bill = bill, .ref = "B1", .parent = b, .sort = 40});
  const int32_t c = add_item({.bill = bill, .ref = "C", .sort = 50});

  // The nearest item above B at its own level is A, not A2, so B becomes A's last sub-item. It was
  // already standing there with B1 behind it, and the order stays the same.
  ASSERT_EQ(indent(b, true).kind, Envelope::Kind::Ok);
  EXPECT_EQ(refs(bill), (Refs{"A", "A1", "A2", "B", "B1", "C"}));
  EXPECT_EQ(parent_ref(b), "A");
  // A is in the batch although it was a summary before, so the new parent is listed whether or not
  // its flag changes.
  EXPECT_EQ(batch_items("indent"), (Refs{"B", "A"}));

  // Outdenting A1 puts it behind A's whole remaining sub-tree.
  ASSERT_EQ(indent(id_of("A1"), false).kind, Envelope::Kind::Ok);
  // B and B1 belong to A by now, so A1 passes them as well as A2 and comes to stand just before C.
  EXPECT_EQ(order(bill), (Order{{"A", 0}, {"A2", 10}, {"B", 20}, {"B1", 30}, {"A1", 40}, {"C", 50}}));
  EXPECT_EQ(parent_ref(id_of("A1")), "NULL");
  EXPECT_EQ(batch_items("outdent"), (Refs{"A1"}));

  const int32_t before = version();
  EXPECT_EQ(message_of(indent(a, true)), "There is no item above to become the summary item.");
  EXPECT_EQ(message_of(indent(c, false)), "This item is already at the top level.");
  EXPECT_EQ(version(), before);
}

TEST_F(Items, OutdentAfterAnAppendedSubItemFollowsTheSortRule) {
  const int32_t a = add_item({.bill = bill, .ref = "A", .summary = true, .sort = 0});
  const int32_t a1 = add_item({.bill = bill, .ref = "A1", .parent = a, .sort = 10});
  // S is a top-level item sorted between A's two sub-items, as happens when a sub-item is appended
  // later.
  add_item({.bill = bill, .ref = "S", .sort = 20});
  add_item({.bill = bill, .ref = "A2", .parent = a, .sort = 30});
  ASSERT_EQ(indent(a1, false).kind, Envelope::Kind::Ok);
  // A2 comes before S although it was sorted after it, and A1 lands behind S, not directly behind
  // A's sub-tree as in the test above.
  EXPECT_EQ(refs(bill), (Refs{"A", "A2", "S", "A1"}));
}

TEST_F(Items, DeletingTakesEverySubItemOnceAndKeepsSorts) {
  const int32_t a = add_item({.bill = bill, .ref = "A", .summary = true, .sort = 0});
  const int32_t a1 = add_item({.bill = bill, .ref = "A1", .parent = a, .summary = true, .sort = 10});
  add_item({.bill = bill, .ref = "A11", .parent = a1, .sort = 20});
  add_item({.bill = bill, .ref = "B", .sort = 30});

  // A1 is named twice and is also a sub-item of the selected A, yet it is deleted once. The batch
  // keeps the order of first mention, A1 and A, and then adds A11, which only its parent brought
  // in.
  auto e = call("delete_boq_items", {{"projectId", project}, {"version", version()}, {"ids", {a1, a, a1}}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  // B keeps 30: a deletion leaves gaps and renumbers nothing.
  EXPECT_EQ(order(bill), (Order{{"B", 30}}));
  EXPECT_EQ(batch_items("delete_items"), (Refs{"A1", "A", "A11"}));
  // All three rows carry the same time of deletion.
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT deleted_at) FROM boq_items WHERE deleted_at IS NOT NULL"), "1");
  EXPECT_EQ(
      scalar("SELECT after FROM audit_events WHERE action = 'delete_items'").find("\"rows\":3") != std::string::npos,
      true);

  const int32_t before = version();
  // One live and one deleted id: the whole call is refused, and the unchanged version shows that B
  // was not deleted on the way.
  auto refused = call("delete_boq_items", {{"projectId", project}, {"version", before}, {"ids", {id_of("B"), a}}});
  EXPECT_EQ(message_of(refused), "BOQ item not found.");
  EXPECT_EQ(version(), before);
}

TEST_F(Items, MovingToAnotherBillAppendsEachSelectionWithItsSubTree) {
  const int32_t target = add_bill("T", 1);
  add_item({.bill = target, .ref = "X", .sort = 0});
  add_item({.bill = target, .ref = "Y", .sort = 10});
  const int32_t a = add_item({.bill = bill, .ref = "A", .summary = true, .sort = 0});
  add_item({.bill = bill, .ref = "A1", .parent = a, .sort = 10});
  const int32_t a2 = add_item({.bill = bill, .ref = "A2", .parent = a, .summary = true, .sort = 20});
  add_item({.bill = bill, .ref = "A2a", .parent = a2, .sort = 25});
  const int32_t b = add_item({.bill = bill, .ref = "B", .sort = 30});

  // B is named before A, and the target follows that order and not the old one: after Y at 10 come
  // B at 20 and then A with its sub-tree from 30 to 60.
  auto e = call("move_boq_items_to_bill",
                {{"projectId", project}, {"version", version()}, {"ids", {b, a}}, {"billId", target}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(order(target), (Order{{"X", 0}, {"Y", 10}, {"B", 20}, {"A", 30}, {"A1", 40}, {"A2", 50}, {"A2a", 60}}));
  EXPECT_TRUE(order(bill).empty());
  // Links inside a moved sub-tree are kept; only the link to a parent that does not move along is
  // cut, as the next move shows.
  EXPECT_EQ(parent_ref(id_of("A2a")), "A2");

  // A sub-item moved on its own leaves its parent.
  ASSERT_EQ(
      call("move_boq_items_to_bill", {{"projectId", project}, {"version", version()}, {"ids", {a2}}, {"billId", bill}})
          .kind,
      Envelope::Kind::Ok);
  // The bill was emptied by the first move, so the sorts begin at 0 again.
  EXPECT_EQ(order(bill), (Order{{"A2", 0}, {"A2a", 10}}));
  EXPECT_EQ(parent_ref(a2), "NULL");
  // A still has A1 below it and so stays a summary after losing A2.
  EXPECT_EQ(scalar("SELECT is_summary FROM boq_items WHERE id = ?1", a), "1");
}

}  // namespace
}  // namespace corvane::testing
