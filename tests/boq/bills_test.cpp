// Bills: validation and its order of messages, what is stored, the order of
// bills and the rule that only empty bills go.
#include <gtest/gtest.h>

#include "support/boq_structure_fixture.h"

namespace corvane::testing {
namespace {

// Drives the bill commands and compares their answers with the rows they leave. The create, update
// and move helpers read the project's version just before each call, so a refusal seen through
// them is about the bill and not about a stale copy; tests of the version lock build their own
// call.
class Bills : public StructureFixture {
 protected:
  // Leaves out pay and rule, which the commands accept as absent; tests add these keys when they
  // need them.
  static JsonIn input(const std::string& no, const std::string& name, const std::string& kind = "measured") {
    return {{"no", no}, {"name", name}, {"kind", kind}, {"methodOfMeasurement", "SMM7"}, {"notes", ""}};
  }
  static JsonIn rule(const std::string& prefix, const std::string& sep, int digits, int start, int step) {
    return {{"prefix", prefix}, {"separator", sep}, {"digits", digits}, {"start", start}, {"step", step}};
  }
  Envelope create(const JsonIn& bill) {
    return call("create_bill", {{"projectId", project}, {"version", version()}, {"bill", bill}});
  }
  Envelope update(int32_t id, const JsonIn& bill) {
    return call("update_bill", {{"billId", id}, {"version", version()}, {"bill", bill}});
  }
  Envelope move_b(int32_t id, int32_t direction) {
    return call("move_bill", {{"billId", id}, {"version", version()}, {"direction", direction}});
  }
  // Gives entries such as C@5, number and stored sort, in the order the loaded view lists them, so
  // one comparison covers both the order and the sort values.
  std::vector<std::string> bill_order() {
    std::vector<std::string> out;
    const Json view = load();
    for (const auto& b : view["bills"])
      out.push_back(b["no"].get<std::string>() + "@" + std::to_string(b["sort"].get<int>()));
    return out;
  }
};

TEST_F(Bills, ValidationMessagesInTheirOrder) {
  struct Case {
    JsonIn bill;
    std::string message;
  };
  // Works on a copy of a valid bill and changes one key, so only that key can be the cause of a
  // refusal.
  auto with = [](JsonIn b, const std::string& key, JsonIn v) {
    b[key] = std::move(v);
    return b;
  };
  const JsonIn ok = input("B1", "Substructure");
  // The first case has both a blank number and a wrongly cased kind and gets the message for the
  // number, so blanks are checked first. Digits 0 and 7 lie just outside the range 1 to 6. The en
  // dash is three bytes in UTF-8 but passes as a separator, while four hyphens do not. The last
  // two cases both use number B1 and both pass: a repeated number is not refused.
  const std::vector<Case> cases = {
      {input("   ", "Name", "Measured"), "Bill number and name are required."},
      {input("B1", "\t"), "Bill number and name are required."},
      {input("B1", "N", "Measured"), "Unknown bill kind."},
      {with(ok, "pay", ""), "Unknown valuation basis."},
      {with(ok, "pay", "Remeasure"), "Unknown valuation basis."},
      {with(ok, "rule", rule("", ".", 0, 1, 1)), "Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0."},
      {with(ok, "rule", rule("", ".", 7, 1, 1)), "Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0."},
      {with(ok, "rule", rule("", ".", 3, 1, 0)), "Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0."},
      {with(ok, "rule", rule("", ".", 3, -1, 1)), "Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0."},
      {with(ok, "rule", rule("", "----", 3, 1, 1)), "Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0."},
      {with(ok, "rule", rule(" " + std::string(20, 'P'), ".", 3, 1, 1)),
       "Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0."},
      {with(ok, "rule", rule(" " + std::string(19, 'P'), "–", 3, 1, 1)), "ok"},
      {with(ok, "pay", "remeasure"), "ok"},
  };
  for (const auto& c : cases) {
    const int32_t before = version();
    auto e = create(c.bill);
    EXPECT_EQ(message_of(e), c.message) << c.bill.dump();
    // A refused create must not raise the version; an accepted one raises it by exactly one.
    EXPECT_EQ(version(), before + (c.message == "ok" ? 1 : 0)) << c.bill.dump();
  }
  // The accepted rule's prefix lost its leading space; the en dash stays.
  EXPECT_EQ(scalar("SELECT prefix || '|' || separator FROM boq_id_rules"), std::string(19, 'P') + "|–");
}

TEST_F(Bills, StoresTrimmedTextsAndAuditsThemAsSent) {
  JsonIn b = input("  B2 ", " Frame\t");
  b["pay"] = nullptr;
  auto e = create(b);
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(e.value["version"], version());
  EXPECT_EQ(scalar("SELECT no || '|' || name || '|' || COALESCE(pay, 'NULL') || '|' || sort FROM bills"),
            "B2|Frame|NULL|0");
  // The audit text keeps the blanks that the stored row has lost, and a create logs just the name
  // and the number.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'bill' AND action = 'create'"),
            R"({"name":" Frame\t","no":"  B2 "})");
}

TEST_F(Bills, NewBillsAppendAfterTheLargestSortAndMovesCloseTheGaps) {
  add_bill("A", 0);
  add_bill("B", 1);
  // Sort 5 leaves a gap after B, so the new bill D gets 5 + 1 = 6 and not the count of bills.
  const int32_t c = add_bill("C", 5);
  ASSERT_EQ(create(input("D", "Drains")).kind, Envelope::Kind::Ok);
  EXPECT_EQ(bill_order(), (std::vector<std::string>{"A@0", "B@1", "C@5", "D@6"}));

  struct Step {
    int32_t direction;
    std::vector<std::string> order;
  };
  // Each step starts from the order the one before it left. Direction -7 takes C up a single
  // place, from 2 to 1.
  const std::vector<Step> steps = {
      {0, {"A@0", "B@1", "C@2", "D@3"}},   // no move, but sorts rewritten
      {-7, {"A@0", "C@1", "B@2", "D@3"}},  // only the sign counts
      {-1, {"C@0", "A@1", "B@2", "D@3"}},
      {-1, {"C@0", "A@1", "B@2", "D@3"}},  // past the top: nothing swaps
  };
  for (const auto& s : steps) {
    const int32_t before = version();
    auto e = move_b(c, s.direction);
    ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
    EXPECT_EQ(bill_order(), s.order) << s.direction;
    // The version rises even when no bill changes place, so a caller has to take up the new one
    // after every move.
    EXPECT_EQ(version(), before + 1);
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_events WHERE entity = 'bill'"), "1");  // the create only
}

TEST_F(Bills, UpdateReplacesFieldsAndRemovesTheRuleWhenNoneIsSent) {
  JsonIn b = input("B1", "Old");
  b["rule"] = rule("X", "-", 2, 1, 1);
  ASSERT_EQ(create(b).kind, Envelope::Kind::Ok);
  const int32_t id = std::stoi(scalar("SELECT id FROM bills"));
  // This input has no rule key. An update replaces the whole bill, so a caller who wants to keep
  // the numbering rule must send it again.
  JsonIn changed = input(" B1a ", "New", "prelims");
  changed["pay"] = "lumpsum";
  auto e = update(id, changed);
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(scalar("SELECT no || '|' || name || '|' || kind || '|' || pay FROM bills"), "B1a|New|prelims|lumpsum");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM boq_id_rules"), "0");
  // The before part comes from the stored row, the after part from the request, which is why only
  // the latter still has blanks around B1a.
  EXPECT_EQ(
      scalar("SELECT before || ' ' || after FROM audit_events WHERE action = 'update'"),
      R"({"kind":"measured","name":"Old","no":"B1","pay":null} {"kind":"prelims","name":"New","no":" B1a ","pay":"lumpsum"})");
  EXPECT_EQ(message_of(update(9999, changed)), "Bill not found.");
}

TEST_F(Bills, OnlyBillsWithoutLiveItemsAreDeleted) {
  const int32_t full = add_bill("F");
  const int32_t emptied = add_bill("E", 1);
  const int32_t top = add_item({.bill = full, .ref = "1", .summary = true});
  add_item({.bill = full, .ref = "1.1", .parent = top, .sort = 10});
  add_item({.bill = emptied, .ref = "gone"});
  // The row stays in the table with deleted_at set; such an item no longer keeps its bill from
  // being deleted.
  exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE ref = 'gone'");

  const int32_t before = version();
  // The version sent is stale too, yet the answer is about the items: the check for an empty bill
  // comes before the version check.
  auto refused = call("delete_bill", {{"billId", full}, {"version", before - 1}});
  EXPECT_EQ(message_of(refused), "Only an empty bill can be deleted. Delete or move its items first.");
  EXPECT_EQ(version(), before);

  auto e = call("delete_bill", {{"billId", emptied}, {"version", before}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(e.value["bills"].size(), 1u);
  EXPECT_EQ(message_of(call("delete_bill", {{"billId", emptied}, {"version", version()}})), "Bill not found.");
}

TEST_F(Bills, StaleVersionAndStrangerAreRefusedBeforeWriting) {
  // This version is ahead of the project's, not behind it: any mismatch is a conflict, and the
  // answer carries the current number.
  auto stale = call("create_bill", {{"projectId", project}, {"version", version() + 3}, {"bill", input("B", "N")}});
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(stale.value["currentVersion"], version());

  // This user is never added to the project, which is enough for a refusal even with the current
  // version.
  const int32_t viewer = add_user({"someone", {"estimator"}});
  auto refused = as_user(viewer, [&] { return create(input("B", "N")); });
  EXPECT_EQ(kind_of(refused), "forbidden");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM bills"), "0");
}

}  // namespace
}  // namespace corvane::testing
