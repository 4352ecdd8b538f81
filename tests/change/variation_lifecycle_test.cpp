// The life cycle of a variation and the approved lines written into the BoQ:
// every move with its audit row, the refusals, approval into the VO bill and
// beside the changed work, and reopening while nothing is claimed.
#include <vector>

#include "support/variation_fixture.h"

namespace corvane::testing {
namespace {

// Moves variations between draft, pending, approved and rejected and checks what each move leaves
// in the variation, the audit and the BoQ. must_move is used for steps that have to work, and move
// where the reply itself is examined. Approval turns the lines into BoQ items, read back with
// vo_items, and reopening takes them out again. Expected quantities and rates are whole
// ten-thousandths, while submitted amounts are in cents.
class VariationLifecycleTest : public VariationFixture {
 protected:
  // Null columns are replaced by words, because a single NULL would make the whole joined text
  // NULL.
  std::string state(int32_t id) {
    return scalar(
        "SELECT status || '|' || IFNULL(approved_date, 'NULL') || '|' || IFNULL(submitted_amount_c, 'NULL') || '|' "
        "|| IFNULL(deleted_at, 'live') FROM variations WHERE id = ?1",
        id);
  }
};

TEST_F(VariationLifecycleTest, EveryMoveWritesItsStatusAndOneAuditRow) {
  set_today(2026, 5, 20);
  const int32_t id = create_variation();
  // Twice 10.005 is 20.01, stored as 2001 cents when the variation is submitted.
  const int32_t line = add_line(id, {.qty = "2", .rate = "10.005"});
  const std::string sid = std::to_string(id);
  struct Step {
    const char* action;
    std::optional<JsonIn> on;
    std::string state;
    std::string audit;
  };
  // The steps form one chain, each starting from the status the last one left. A missing, null or
  // blank date means today; "2026-5-9" is accepted and stored as 2026-05-09. Reopening leads back
  // to pending from both rejected and approved, and it clears the approval date. The submitted
  // amount stays through withdrawal and rejection until the next submission replaces it.
  const std::vector<Step> steps = {
      {"submit", JsonIn(" 2026-05-01 "), "pending|NULL|2001|live",
       "submit|" + sid + R"(|{"status":"draft"}|{"date":"2026-05-01"})"},
      {"withdraw", std::nullopt, "draft|NULL|2001|live",
       "withdraw|" + sid + R"(|{"status":"pending"}|{"date":"2026-05-20"})"},
      {"submit", JsonIn("   "), "pending|NULL|2001|live",
       "submit|" + sid + R"(|{"status":"draft"}|{"date":"2026-05-20"})"},
      {"reject", JsonIn(nullptr), "rejected|NULL|2001|live",
       "reject|" + sid + R"(|{"status":"pending"}|{"date":"2026-05-20"})"},
      {"reopen", std::nullopt, "pending|NULL|2001|live",
       "reopen|" + sid + R"(|{"status":"rejected"}|{"date":"2026-05-20"})"},
      {"approve", JsonIn("2026-5-9"), "approved|2026-05-09|2001|live",
       "approve|" + sid + R"(|{"status":"pending"}|{"date":"2026-05-09"})"},
      {"reopen", std::nullopt, "pending|NULL|2001|live",
       "reopen|" + sid + R"(|{"status":"approved"}|{"date":"2026-05-20"})"},
      {"withdraw", std::nullopt, "draft|NULL|2001|live",
       "withdraw|" + sid + R"(|{"status":"pending"}|{"date":"2026-05-20"})"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.action) + " -> " + s.state);
    const int32_t v = version();
    auto e = move(id, s.action, s.on);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(e.value, Json(nullptr));
    EXPECT_EQ(version(), v + 1);
    EXPECT_EQ(state(id), s.state);
    EXPECT_EQ(last_variation_audit(), s.audit);
  }
  // A resubmission stores the amount of that moment.
  ASSERT_TRUE(is_ok(save_line(id, {.qty = "3", .rate = "10", .id = line})));
  must_move(id, "submit");
  // Three at 10 is 30.00, so the 2001 of the earlier submissions is gone.
  EXPECT_EQ(state(id), "pending|NULL|3000|live");
  must_move(id, "withdraw");
  must_move(id, "delete");
  // Deletion puts a time in place of "live". The exact time is not known here, so the test checks
  // only that the state differs.
  EXPECT_NE(state(id), "draft|NULL|3000|live");
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_items WHERE variation_id = ?1", id), 1) << "lines stay";
  EXPECT_EQ(message_of(move(id, "submit")), "Record not found.");
}

TEST_F(VariationLifecycleTest, RefusedMovesLeaveNothing) {
  const int32_t empty = create_variation({.ref = "VO-E"});
  const int32_t draft = create_variation({.ref = "VO-D"});
  add_line(draft, {.qty = "1", .rate = "1"});
  const int32_t pending = create_variation({.ref = "VO-P"});
  add_line(pending, {.qty = "1", .rate = "1"});
  must_move(pending, "submit");
  // The rate change has an item whose bill it can use, but the added line names no item and the
  // variation names no bill. That one line is enough to refuse the approval.
  const int32_t same = create_variation({.ref = "VO-S", .integration = "same"});
  add_line(same, {.mode = "rate", .qty = "1", .rate = "1", .item = item_a});
  add_line(same, {.qty = "1", .rate = "1"});
  must_move(same, "submit");
  struct Case {
    const char* name;
    int32_t id;
    std::string action;
    std::optional<JsonIn> on;
    std::string kind, message;
    bool stale = false;
  };
  // The checks run in the order date, version, status, content. The date is checked even for a
  // deletion of a draft that would otherwise be allowed. An unknown action gets the same message
  // as a forbidden one, with the action repeated as it was sent.
  const std::vector<Case> cases = {
      {"impossible date, even for delete", draft, "delete", JsonIn("2025-02-30"), "invalid",
       "Date must be a date (YYYY-MM-DD)."},
      {"stale version before the status refusal", draft, "approve", std::nullopt, "conflict",
       "Someone saved a newer copy of this project.", true},
      {"approve a draft", draft, "approve", std::nullopt, "invalid", "Cannot approve a variation that is draft."},
      {"actions are case-sensitive", pending, "Approve", std::nullopt, "invalid",
       "Cannot Approve a variation that is pending."},
      {"reopen a draft", draft, "reopen", std::nullopt, "invalid", "Cannot reopen a variation that is draft."},
      {"reopen a pending one", pending, "reopen", std::nullopt, "invalid",
       "Cannot reopen a variation that is pending."},
      {"delete a pending one", pending, "delete", std::nullopt, "invalid",
       "Cannot delete a variation that is pending."},
      {"unknown action", pending, "archive", std::nullopt, "invalid", "Cannot archive a variation that is pending."},
      {"submit without lines", empty, "submit", std::nullopt, "invalid", "Add at least one line before submitting."},
      {"same bill without a bill for added work", same, "approve", std::nullopt, "invalid",
       "Choose the bill for added work (integration in the same bill)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t v = version();
    const std::string before = state(c.id);
    const int64_t audits = variation_audits();
    // Counted around each move so that an approval refused partway cannot leave items or a new
    // bill behind. In the last case one of the two lines could have been placed.
    const int64_t items = count("SELECT COUNT(*) FROM boq_items");
    const int64_t bills = count("SELECT COUNT(*) FROM bills");
    auto e = move(c.id, c.action, c.on, c.stale ? std::optional<int32_t>(v - 1) : std::nullopt);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(state(c.id), before);
    EXPECT_EQ(variation_audits(), audits);
    EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items"), items);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bills"), bills);
  }
}

TEST_F(VariationLifecycleTest, ApprovalWritesTheLinesIntoANewVoBill) {
  const int32_t id = create_variation({.ref = "VO-07"});
  add_line(id, {.qty = "2.5", .rate = "10", .description = "New pit"});
  // An omission ends up negative whichever sign is typed; the export test enters 5 and gets -5
  // too. The rate of 99 gives way to the item's own 12.
  add_line(id, {.mode = "omit", .qty = "-5", .rate = "99", .item = item_a, .description = "Kerbs"});
  add_line(id, {.mode = "rate", .qty = "10", .rate = "13", .item = item_b, .description = "Pipes"});
  must_move(id, "submit");
  must_move(id, "approve");
  EXPECT_EQ(scalar("SELECT no || '|' || name || '|' || kind || '|' || sort FROM bills WHERE kind = 'vo'"),
            "VO|Variations|vo|2")
      << "after the last live bill";
  EXPECT_EQ(vo_items(), (std::vector<std::string>{
                            "VO|VO-07.1|VO-07|New pit|m|25000|100000|0",
                            "VO|VO-07.2|VO-07|Omit: Kerbs|m|-50000|120000|10",
                            "VO|VO-07.3|VO-07|Rate change: Pipes|m|100000|25000|20",
                        }));
  const Json d = detail(id);
  EXPECT_EQ(d["row"]["integrated"], true);
  // 25 - 60 + 25 = -10.00.
  EXPECT_EQ(d["row"]["amount"], "-10.00");
  // Each line keeps the id of the item made from it; that link is what the reopening test reads.
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_items WHERE variation_id = ?1 AND created_item_id IN "
                  "(SELECT id FROM boq_items WHERE variation_id = ?1)",
                  id),
            3);

  // The next variation finds the same bill; a line-less one creates nothing.
  insert(
      "INSERT INTO boq_items (uuid, project_id, bill_id, ref, sort, created_at, updated_at) "
      "SELECT 'u-high', project_id, id, 'X', 35, 'x', 'x' FROM bills WHERE kind = 'vo'");
  const int32_t next = create_variation({.ref = "VO-08"});
  add_line(next, {.qty = "1", .rate = "1", .description = "More"});
  must_move(next, "submit");
  must_move(next, "approve");
  // The extra item placed in the bill has sort 35, so the new line takes 45. Counting on from the
  // first variation's last item at 20 would have given 30.
  EXPECT_EQ(vo_items().back(), "VO|VO-08.1|VO-08|More|m|10000|10000|45");
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills WHERE kind = 'vo'"), 1);

  // With its VO bill deleted, the project gets a new one.
  insert("UPDATE bills SET deleted_at = 'x' WHERE kind = 'vo'");
  const int32_t third = create_variation({.ref = "VO-09"});
  add_line(third, {.qty = "1", .rate = "1", .description = "Again"});
  must_move(third, "submit");
  must_move(third, "approve");
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills WHERE kind = 'vo' AND deleted_at IS NULL"), 1);
  // The items in the deleted bill no longer show, and sorting in the new bill starts again at 0.
  EXPECT_EQ(vo_items(), (std::vector<std::string>{"VO|VO-09.1|VO-09|Again|m|10000|10000|0"}));
}

TEST_F(VariationLifecycleTest, SameBillPutsLinesBesideTheChangedWork) {
  // Becomes the last item of bill A, so added work without an item of its own goes to 35 + 10 =
  // 45.
  add_item({.bill = bill_a, .ref = "A.5", .sort = 35});
  const int32_t id = create_variation({.ref = "VO-S", .integration = "same", .bill = bill_a});
  add_line(id, {.mode = "rate", .qty = "10", .rate = "12", .item = item_b, .description = "Up"});
  add_line(id, {.mode = "omit", .qty = "1", .rate = "0", .item = item_b, .description = "Less"});
  add_line(id, {.qty = "2", .rate = "3", .description = "Loose"});
  // The item was live when the line was saved.
  const int32_t later = add_item({.bill = bill_b, .ref = "B.8", .rate = "5", .sort = 80});
  add_line(id, {.mode = "omit", .qty = "1", .rate = "0", .item = later, .description = "Gone"});
  // Deleted after the line was saved. Approval still uses its bill, its rate of 5 and its
  // position, so the line lands at 81.
  insert("UPDATE boq_items SET deleted_at = 'x' WHERE id = ?1", later);
  // Added work that names an item goes in beside it too.
  add_line(id, {.qty = "1", .rate = "2", .item = item_a, .description = "Beside"});
  must_move(id, "submit");
  must_move(id, "approve");
  // A line tied to an item takes that item's sort plus one: 11 beside item_a and 21 beside item_b.
  // Two lines for the same item share the number. Line numbers follow the order in which the lines
  // were added, not their place in the bill, which is why VO-S.5 comes first.
  EXPECT_EQ(vo_items(), (std::vector<std::string>{
                            "A|VO-S.5|VO-S|Beside|m|10000|20000|11",
                            "A|VO-S.3|VO-S|Loose|m|20000|30000|45",
                            "B|VO-S.1|VO-S|Rate change: Up|m|100000|15000|21",
                            "B|VO-S.2|VO-S|Omit: Less|m|-10000|105000|21",
                            "B|VO-S.4|VO-S|Omit: Gone|m|-10000|50000|81",
                        }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills WHERE kind = 'vo'"), 0);
}

TEST_F(VariationLifecycleTest, ADeletedBillCountsAsNone) {
  const int32_t id = create_variation({.ref = "VO-S", .integration = "same", .bill = bill_a});
  add_line(id, {.mode = "rate", .qty = "1", .rate = "13", .item = item_b, .description = "Up"});
  add_line(id, {.qty = "1", .rate = "1", .description = "Loose"});
  must_move(id, "submit");
  // Bill B goes: its rate change falls back to the variation's bill A.
  insert("UPDATE bills SET deleted_at = 'x' WHERE id = ?1", bill_b);
  must_move(id, "approve");
  // The rate change loses its place beside item_b and is appended to bill A like added work: 20
  // after the item at 10, then 30. Its rate is still worked out from item_b, 13 - 10.5 = 2.5.
  EXPECT_EQ(vo_items(), (std::vector<std::string>{
                            "A|VO-S.1|VO-S|Rate change: Up|m|10000|25000|20",
                            "A|VO-S.2|VO-S|Loose|m|10000|10000|30",
                        }));
  // An approved variation has to be reopened before it can be approved again. This also removes
  // its two items, so the list is empty at the end.
  must_move(id, "reopen");
  // With bill A gone as well there is nowhere for the work to go.
  insert("UPDATE bills SET deleted_at = 'x' WHERE id = ?1", bill_a);
  auto e = move(id, "approve");
  EXPECT_EQ(message_of(e), "Choose the bill for added work (integration in the same bill).");
  EXPECT_TRUE(vo_items().empty());
}

TEST_F(VariationLifecycleTest, ReopenTakesTheItemsOutUnlessClaimed) {
  const int32_t id = create_variation({.ref = "VO-R"});
  add_line(id, {.qty = "1", .rate = "1", .description = "One"});
  add_line(id, {.qty = "2", .rate = "1", .description = "Two"});
  must_move(id, "submit");
  must_move(id, "approve");
  // The ids are read while the variation is approved, to be used in payment periods and to find
  // the old items at the end.
  const std::vector<int32_t> items = [&] {
    std::vector<int32_t> out;
    // Kept in a named variable because looping over a part of a temporary would leave the loop
    // with a dangling reference.
    const Json d = detail(id);
    for (const auto& line : d["lines"]) {
      out.push_back(
          std::stoi(scalar("SELECT created_item_id FROM variation_items WHERE id = ?1", line["id"].get<int32_t>())));
    }
    return out;
  }();
  const int32_t draft = add_period({.no = 1, .status = "draft"});
  const int32_t deleted = add_period({.no = 2});
  insert("UPDATE periods SET deleted_at = 'x' WHERE id = ?1", deleted);
  // Quantities in a deleted period do not count as a claim, even when they are not zero.
  set_qty(deleted, items[0], "5", "5");
  set_qty(draft, items[0], "0", "0");
  // This -1 is what blocks the reopening: a negative approved quantity counts as a claim, and so
  // does one in a draft application. The zeros for the first item do not.
  set_qty(draft, items[1], "0", "-1");
  const int32_t v = version();
  auto e = move(id, "reopen");
  EXPECT_EQ(message_of(e),
            "This variation has been claimed in a payment application and cannot be reopened. Raise a new variation "
            "to adjust it.");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(vo_items().size(), 2u);
  // The first nine characters are the status and its separator; the approval date after them
  // depends on the day of the run.
  EXPECT_EQ(state(id).substr(0, 9), "approved|");

  // The quantity rows remain, now with zeros only, and that is enough to allow the reopening.
  insert("UPDATE period_quantities SET appr_qty_s = 0 WHERE period_id = ?1", draft);
  must_move(id, "reopen");
  EXPECT_TRUE(vo_items().empty());
  // The submitted amount of 1 + 2 = 3.00 is kept, while the approval date is cleared.
  EXPECT_EQ(state(id), "pending|NULL|300|live");
  EXPECT_EQ(detail(id)["row"]["integrated"], false);
  // Approving again makes fresh items.
  must_move(id, "approve");
  const auto again = vo_items();
  // Just the two new items are listed. The old ones still carry the variation's id, which the next
  // check relies on.
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE variation_id = ?1 AND id IN (?2, ?3)", id, items[0], items[1]),
            2)
      << "the old items stay, soft-deleted";
}

}  // namespace
}  // namespace corvane::testing
