// A subcontract's lines: the writer's checks in order, what a linked line
// takes from its item and its split, the reader's texts, sort order and the
// delete's certificate check.
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// These tests save and delete subcontract lines through the commands and read them back through
// the detail, so writer and reader are checked together. Each write carries a version, and the
// helpers send the current one so that a refusal comes from the rule under test and not from the
// lock. A linked line copies what is left blank from its BOQ item when it is saved; after that,
// changes to the item no longer reach it. Certificate quantities are placed directly to try the
// delete check.
class LinesTest : public SubcontractFixture {
 protected:
  // The base set-up must run first, as it provides the bill that the item is added to.
  void SetUp() override {
    SubcontractFixture::SetUp();
    sc = add_subcontract({});
    item = add_item({.bill = bill, .ref = "A1", .qty = "3", .rate = "8.4", .description = "Blockwork", .unit = "m2"});
  }
  // Sends the three text fields empty unless overridden, and leaves any other field out unless it
  // is given. An explicit null can be passed too, which differs from leaving the key out.
  static JsonIn line(std::initializer_list<std::pair<const char*, JsonIn>> fields = {}) {
    JsonIn l = {{"subItemCode", ""}, {"description", ""}, {"unit", ""}};
    for (const auto& [k, v] : fields) l[k] = v;
    return l;
  }
  // Reads the version afresh at each call, so several saves in a row do not conflict. Passing
  // another subcontract's id tries the line from outside its own subcontract.
  Envelope save(const JsonIn& l, std::optional<int32_t> in = std::nullopt) {
    return call("save_sc_line", {{"subcontractId", in.value_or(sc)}, {"version", version()}, {"line", l}});
  }
  // The saved line as the detail shows it.
  Json saved(const JsonIn& l) {
    auto r = save(l);
    // EXPECT and an early return stand in for ASSERT, which cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    if (!is_ok(r)) return nullptr;
    // The command replies with the line's id only, so the line is looked up in a fresh detail.
    const Json d = detail(sc);
    for (const auto& x : d["lines"]) {
      if (x["id"] == r.value) return x;
    }
    return nullptr;
  }
  int32_t sc = 0, item = 0;
};

TEST_F(LinesTest, WriterRefusalsInOrder) {
  // This item is live but sits in another project's bill, and it is refused with the same message
  // as a deleted or unknown one.
  const int32_t other = add_item({.bill = add_bill(Bill{.no = "9", .project = create_project("P2")}), .ref = "Z"});
  const int32_t gone = add_item({.bill = bill, .ref = "G"});
  exec("UPDATE boq_items SET deleted_at = 'x' WHERE id = " + std::to_string(gone));
  struct Case {
    JsonIn input;
    const char* message;
  };
  // Where an input has two faults, the message shows which check runs first: split %, split
  // quantity, item, description, quantity, then rate. A split quantity of "0" still counts as
  // given next to a split %. The upper limit is tried at 100.0001, one ten-thousandth above what
  // is allowed.
  const Case cases[] = {
      {line({{"splitPct", "x"}, {"splitQty", "y"}}), "Split % must be a number."},
      {line({{"splitQty", "y"}, {"qty", "z"}}), "Split quantity must be a number."},
      {line({{"splitPct", "50"}, {"splitQty", "0"}}), "Split by % or by quantity, not both."},
      {line({{"splitPct", "0"}}), "Split % must be above 0 and at most 100."},
      {line({{"splitPct", "-5"}}), "Split % must be above 0 and at most 100."},
      {line({{"splitPct", "100.0001"}}), "Split % must be above 0 and at most 100."},
      {line({{"boqItemId", other}, {"qty", "x"}}), "BOQ item not found."},
      {line({{"boqItemId", gone}}), "BOQ item not found."},
      {line({{"boqItemId", 999}}), "BOQ item not found."},
      {line({{"unit", "m"}, {"qty", "x"}}), "Describe the line or link it to a BOQ item."},
      {line({{"boqItemId", item}, {"qty", "x"}, {"rate", "y"}}), "Quantity must be a number."},
      {line({{"description", "Free"}, {"rate", "y"}}), "Rate must be a number."},
      {line({{"description", "Free"}, {"qty", "1e20"}}), "Quantity is too large."},
      {line({{"id", 999}, {"description", "Free"}}), "Line not found."},
  };
  const int32_t v = version();
  for (const auto& c : cases) EXPECT_EQ(message_of(save(c.input)), c.message) << c.input.dump();
  // A refused save must leave the version alone, or other users would meet conflicts over nothing.
  EXPECT_EQ(version(), v);
  EXPECT_EQ(message_of(save(line({{"description", "Free"}}), 999)), "Subcontract not found.");
}

// The quantity is the one given, else the split quantity, else the split % of the item's quantity,
// else the whole item. A split % of spaces counts as none.
TEST_F(LinesTest, LinkedLineTakesWhatIsLeftBlankFromItsItem) {
  struct Case {
    const char* label;
    JsonIn input;
    const char* qty;
    const char* split_pct;
    const char* split_qty;
  };
  // Half of 0.0003 is 0.00015, which rounds to 0.0002 at four decimals. The negative item gives
  // -0.0002, so halves round away from zero.
  const int32_t tiny = add_item({.bill = bill, .ref = "T", .qty = "0.0003"});
  const int32_t negative = add_item({.bill = bill, .ref = "N", .qty = "-0.0003"});
  const int32_t seven = add_item({.bill = bill, .ref = "S", .qty = "7"});
  // 33.3333% of 7 is 2.333331, kept as 2.3333. A split quantity of 12 is accepted although the
  // item holds only 3.
  const Case cases[] = {
      {"whole item", line({{"boqItemId", item}, {"splitPct", "  "}}), "3", nullptr, nullptr},
      {"half", line({{"boqItemId", item}, {"splitPct", "50"}}), "1.5", "50", nullptr},
      {"all of it", line({{"boqItemId", item}, {"splitPct", "100"}}), "3", "100", nullptr},
      {"half of a tiny item", line({{"boqItemId", tiny}, {"splitPct", "50"}}), "0.0002", "50", nullptr},
      {"half of a negative one", line({{"boqItemId", negative}, {"splitPct", "50"}}), "-0.0002", "50", nullptr},
      {"a third", line({{"boqItemId", seven}, {"splitPct", "33.3333"}}), "2.3333", "33.3333", nullptr},
      {"split quantity", line({{"boqItemId", item}, {"splitQty", "12"}}), "12", nullptr, "12"},
      {"quantity given", line({{"boqItemId", item}, {"splitQty", "12"}, {"qty", "5"}}), "5", nullptr, "12"},
  };
  for (const auto& c : cases) {
    const Json l = saved(c.input);
    EXPECT_EQ(l["qty"], c.qty) << c.label;
    // A null pointer in the table stands for JSON null: a split that was not given reads back as
    // null, not as "0".
    EXPECT_EQ(l["splitPct"], c.split_pct ? Json(c.split_pct) : Json(nullptr)) << c.label;
    EXPECT_EQ(l["splitQty"], c.split_qty ? Json(c.split_qty) : Json(nullptr)) << c.label;
  }
}

TEST_F(LinesTest, ReaderTexts) {
  // The amount is 3 x 8.4 = 25.20, with both figures taken from the item; the sub-item code loses
  // its spaces.
  const Json linked = saved(line({{"boqItemId", item}, {"subItemCode", " a "}}));
  EXPECT_EQ(linked.dump(), R"({"id":)" + linked["id"].dump() + R"(,"boqItemId":)" + std::to_string(item) +
                               R"(,"itemRef":"A1","subItemCode":"a","description":"Blockwork","unit":"m2","qty":"3",)"
                               R"("rate":"8.4","amount":"25.20","splitPct":null,"splitQty":null,"boqRate":"8.4"})");
  // The item's later rate, and its deletion, leave the line alone; boqRate shows the difference.
  exec("UPDATE boq_items SET rate_s = 90000, deleted_at = 'x' WHERE id = " + std::to_string(item));
  const Json again = detail(sc)["lines"][0];
  EXPECT_EQ(again["rate"], "8.4");
  // The stored 90000 is in ten-thousandths and reads "9", while the line keeps the 8.4 copied when
  // it was saved.
  EXPECT_EQ(again["boqRate"], "9");
  EXPECT_EQ(again["itemRef"], "A1");

  // 0.5 x 0.01 = 0.005, which rounds up to 0.01.
  const Json free = saved(line({{"description", " Free "}, {"qty", "0.5"}, {"rate", "0.01"}}));
  EXPECT_EQ(free["description"], "Free");
  EXPECT_EQ(free["amount"], "0.01");
  EXPECT_EQ(free["boqItemId"], nullptr);
  EXPECT_EQ(free["itemRef"], nullptr);
  EXPECT_EQ(free["boqRate"], nullptr);
  // Without an item to copy from, blank quantity and rate become zero.
  const Json blank = saved(line({{"description", "Blank"}}));
  EXPECT_EQ(blank["qty"], "0");
  EXPECT_EQ(blank["amount"], "0.00");
}

TEST_F(LinesTest, UpdateMovesTheLineAndKeepsItsPlace) {
  const int32_t other = add_item({.bill = bill, .ref = "B2", .qty = "4", .rate = "2", .description = "Plaster"});
  const int32_t id = saved(line({{"boqItemId", item}}))["id"];
  const int32_t second = saved(line({{"description", "Second"}}))["id"];
  // The blank fields are filled from the new item, not kept from the old one: Plaster and 4
  // replace Blockwork and 3.
  const Json moved = saved(line({{"id", id}, {"boqItemId", other}}));
  EXPECT_EQ(moved["description"], "Plaster");
  EXPECT_EQ(moved["qty"], "4");
  // The line is still first, ahead of the second one, so an update does not send it to the end.
  EXPECT_EQ(detail(sc)["lines"][0]["id"], id);
  // Removing the link with a blank description is refused; the text stored earlier does not fill
  // the gap.
  EXPECT_EQ(message_of(save(line({{"id", id}, {"boqItemId", nullptr}}))),
            "Describe the line or link it to a BOQ item.");
  // Through another subcontract's id, or once deleted, the line is not found.
  const int32_t sc2 = add_subcontract({.ref = "SC-2"});
  EXPECT_EQ(message_of(save(line({{"id", id}, {"description", "x"}}), sc2)), "Line not found.");
  ASSERT_TRUE(is_ok(call("delete_sc_line", {{"id", second}, {"version", version()}})));
  EXPECT_EQ(message_of(save(line({{"id", second}, {"description", "x"}}))), "Line not found.");
}

TEST_F(LinesTest, NewLinesFollowEveryLineEverGiven) {
  const int32_t first = saved(line({{"description", "One"}}))["id"];
  EXPECT_EQ(scalar("SELECT sort FROM subcontract_lines WHERE id = ?1", first), "1");
  const int32_t second = saved(line({{"description", "Two"}}))["id"];
  ASSERT_TRUE(is_ok(call("delete_sc_line", {{"id", second}, {"version", version()}})));
  const int32_t third = saved(line({{"description", "Three"}}))["id"];
  // The deleted second line still holds place 2, so the third gets 3; counting live lines alone
  // would give 2 again.
  EXPECT_EQ(scalar("SELECT sort FROM subcontract_lines WHERE id = ?1", third), "3");
  EXPECT_EQ(audits("subcontract"), 0);  // line commands keep no audit trail
}

// Only a quantity other than zero on a live certificate blocks the delete, and a draft is enough.
// The zero on certificate 3 and the 5 on the deleted certificate do not count.
TEST_F(LinesTest, DeleteRefusedWhileALiveCertificateHoldsAQuantity) {
  const int32_t id = add_line(sc, {.qty = "1", .rate = "1"});
  const int32_t draft = add_cert(sc, {.no = 2});
  const int32_t zero = add_cert(sc, {.no = 3});
  const int32_t gone = add_cert(sc, {.no = 1, .deleted = true});
  set_cert_qty(zero, id, "0");
  set_cert_qty(gone, id, "5");
  set_cert_qty(draft, id, "1");
  const auto del = [&](int32_t line_id, int32_t v) {
    return call("delete_sc_line", {{"id", line_id}, {"version", v}});
  };
  // The certificate check comes before the version lock.
  EXPECT_EQ(message_of(del(id, version() - 1)),
            "This line has been certified. Set its quantity instead of deleting it.");
  exec("DELETE FROM sc_certificate_quantities WHERE cert_id = " + std::to_string(draft));
  // With the draft's quantity gone, the same stale version now reaches the lock and is refused
  // there.
  EXPECT_EQ(kind_of(del(id, version() - 1)), "conflict");
  const int32_t v = version();
  ASSERT_TRUE(is_ok(del(id, v)));
  EXPECT_EQ(version(), v + 1);
  // The two quantities that did not block stay in the table; deleting the line does not remove
  // them.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sc_certificate_quantities WHERE line_id = ?1", id), 2);
  EXPECT_EQ(message_of(del(id, version())), "Line not found.");
}

TEST_F(LinesTest, ClosedSubcontractsTakeLinesButReadersDoNot) {
  // Closing the subcontract does not lock its lines, so the save after it still succeeds.
  exec("UPDATE subcontracts SET status = 'closed'");
  EXPECT_TRUE(is_ok(save(line({{"description", "Late"}}))));
  add_reader_role();
  sign_in_as("reader", {"screader"});
  EXPECT_EQ(message_of(save(line({{"description", "x"}}))), "You do not have permission to do this.");
  // The reader may still open the detail, and the single line shows that the refused save added
  // nothing.
  EXPECT_EQ(detail(sc)["lines"].size(), 1u);
}

}  // namespace
}  // namespace corvane::testing
