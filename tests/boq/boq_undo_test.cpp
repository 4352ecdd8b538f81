// undo_boq: replaying the user's batches backwards and forwards, the test
// that nobody changed the items since, and what the patch tells the window.
#include <gtest/gtest.h>

#include "auth/session.h"
#include "repo/boq/edit_log.h"
#include "support/boq_fixture.h"

namespace corvane::testing {
namespace {

// Drives undo_boq through edits, undos and redos on one bill and checks the database row, the
// returned patch and the edit log after them. The fixture calls supply the project and its items;
// the tests make batches mostly through edit calls, and a few write log rows themselves to reach
// states an edit would not give. Undo and redo both go through the same helper, a flag choosing
// the direction. Two users share the project, so several tests let one act between the other's
// edit and undo. The order of calls matters throughout: an undo is accepted only while the items
// still stand as the batch left them.
class BoqUndo : public BoqFixture {
 protected:
  void SetUp() override {
    BoqFixture::SetUp();
    bill = add_bill("1");
    head = add_item({.bill = bill, .ref = "1", .summary = true, .sort = 0});
    item = add_item({.bill = bill, .ref = "1.1", .qty = "2", .rate = "1", .parent = head, .sort = 10});
    other = add_item({.bill = bill, .ref = "1.2", .qty = "1", .rate = "1", .parent = head, .sort = 20});
    colleague = add_user({"colleague", {"estimator"}});
    add_member(project, colleague);
  }

  // The name is spliced into the SQL as it stands, so a caller can pass an expression such as
  // hex(description) as well as a plain column. A null comes back as the text NULL.
  std::string column(const std::string& name, int32_t id) {
    return scalar("SELECT " + name + " FROM boq_items WHERE id = ?1", id);
  }
  // A failed ASSERT returns from this helper only, so the calling test carries on with its next
  // line. Tests that must stop at once use ASSERT_EQ directly.
  void ok(const Envelope& e) { ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e); }

  int32_t bill = 0, head = 0, item = 0, other = 0, colleague = 0;
};

// With a rate of 1, the summary is worth 2 + 1 = 3.00 before the edit and 5 + 1 = 6.00 after it.
// Quantities are stored in ten-thousandths, so 2 reads as 20000 and 5 as 50000.
TEST_F(BoqUndo, UndoRestoresAndRedoReapplies) {
  ok(edit({{item, "qty", "5"}}));
  // Read after the edit, because the undo is a write of its own and raises the version once more.
  const int32_t v = version();

  auto undone = undo();
  ok(undone);
  EXPECT_EQ(column("qty_s", item), "20000");
  EXPECT_EQ(undone.value["version"], v + 1);
  // The patch carries the changed item and the summary above it, whose amount moved too; the
  // untouched sibling stays out.
  EXPECT_EQ(ids_of(undone.value["items"]), (std::vector<int32_t>{head, item}));
  EXPECT_EQ(item_of(undone.value, head)["amount"], "3.00");
  EXPECT_EQ(undone.value["reload"], false);
  EXPECT_EQ(undone.value["canUndo"], false);
  EXPECT_EQ(undone.value["canRedo"], true);

  auto redone = undo(true);
  ok(redone);
  EXPECT_EQ(column("qty_s", item), "50000");
  EXPECT_EQ(item_of(redone.value, head)["amount"], "6.00");
  EXPECT_EQ(redone.value["canUndo"], true);
  EXPECT_EQ(redone.value["canRedo"], false);
  EXPECT_EQ(scalar("SELECT group_concat(action) FROM audit_events WHERE entity = 'boq' ORDER BY id"), "edit,undo,redo");
}

// Both batches write the same cell, so the text shows which one was replayed: two undos lead back
// to the empty text, and the first redo gives B1 rather than B2.
TEST_F(BoqUndo, BatchesAreUndoneNewestFirstAndRedoneOldestFirst) {
  ok(edit({{item, "description", "B1"}}));
  ok(edit({{item, "description", "B2"}}));
  ok(undo());
  ok(undo());
  EXPECT_EQ(column("description", item), "");
  ok(undo(true));
  EXPECT_EQ(column("description", item), "B1");
  // A new action ends what could be redone.
  ok(edit({{other, "unit", "m"}}));
  // B2 was still waiting to be redone. The new edit drops it although it touched a different item.
  EXPECT_EQ(message_of(undo(true)), "Nothing to redo.");
}

// Each user's flags and log follow their own stack of batches, whatever the
// other user does between: a step is the user ('a' this one, 'b' the
// colleague) and what they do ('+' edit, '-' undo, '>' redo).
TEST_F(BoqUndo, FlagsAndDiscardsFollowEachUsersOwnBatches) {
  // Every step must be possible when it comes, since a refusal fails the test. In the first
  // sequence user a has 3 batches done, then 1 done and 2 undone after two undos, 2 and 1 after
  // the redo, and 3 and 0 after the last edit.
  const char* sequences[] = {
      "a+ a+ a+ a- a- b+ b- a> a+",
      "a+ b+ a+ b+ a- b- a- b- a> b> a+ b+",
      "a+ a+ a+ a+ a- a- a- a- a> a> a> a> a- a+",
      "b+ b+ b- a+ a- a> b+ a- b- a+",
  };
  for (const char* seq : sequences) {
    // The stacks below start at zero, so rows left by the previous sequence would upset the
    // counts.
    exec("DELETE FROM edit_log");
    struct Stack {
      int done = 0, undone = 0;
    } stacks[2];
    const int32_t users[2] = {admin, colleague};
    // Each user keeps to an item of their own; on a shared one the other's later change would
    // block the undo.
    const int32_t cells[2] = {item, other};
    int n = 0;
    for (const char* step = seq; *step; ++step) {
      if (*step == ' ') continue;
      const int who = step[0] == 'a' ? 0 : 1;
      // Moves on to the second character of the pair, so the loop's own increment lands on the
      // blank or the end.
      const char what = *++step;
      Stack& s = stacks[who];
      const std::string at = std::string(seq) + " @" + std::to_string(++n);
      // The step number, already raised while building the label above, gives each edit of a
      // sequence a different text.
      const Envelope e = as_user(users[who], [&] {
        return what == '+' ? edit({{cells[who], "description", "d" + std::to_string(n)}}) : undo(what == '>');
      });
      ASSERT_EQ(e.kind, Envelope::Kind::Ok) << at << ": " << message_of(e);
      if (what == '+') {
        ++s.done;
        // The log must agree: the counts below want the user's undone rows gone, not just the redo
        // flag cleared.
        s.undone = 0;
      } else if (what == '-') {
        --s.done;
        ++s.undone;
      } else {
        ++s.done;
        --s.undone;
      }
      // Both users are checked after each step, so an action that reached into the other's batches
      // shows up at once.
      for (int u = 0; u < 2; ++u) {
        const Json view = as_user(users[u], [&] { return load(); });
        EXPECT_EQ(view["canUndo"], stacks[u].done > 0) << at << " user " << u;
        EXPECT_EQ(view["canRedo"], stacks[u].undone > 0) << at << " user " << u;
        const std::string of_user = " FROM edit_log WHERE user_id = " + std::to_string(users[u]);
        // Each edit here changes one cell of one item and so logs one row, which lets rows be
        // counted as batches.
        EXPECT_EQ(scalar("SELECT COUNT(*)" + of_user + " AND undone = 0"), std::to_string(stacks[u].done))
            << at << " user " << u;
        EXPECT_EQ(scalar("SELECT COUNT(*)" + of_user + " AND undone = 1"), std::to_string(stacks[u].undone))
            << at << " user " << u;
      }
    }
  }
}

TEST_F(BoqUndo, NothingToUndoLeavesTheVersionAndAStaleVersionConflictsFirst) {
  const int32_t v = version();
  auto e = undo();
  EXPECT_EQ(kind_of(e), "invalid");
  EXPECT_EQ(message_of(e), "Nothing to undo.");
  EXPECT_EQ(message_of(undo(true)), "Nothing to redo.");
  EXPECT_EQ(version(), v);
  // There is still nothing to undo, yet the answer is a conflict: the version is tested before the
  // log is searched.
  e = undo(false, v - 1);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(e.value["currentVersion"], v);
}

// The two edits touch different cells of the same item. The test for later changes covers the
// whole item, so the description blocks the undo of the quantity, and the refusal leaves both
// edits in place.
TEST_F(BoqUndo, AnotherUsersLaterChangeBlocksTheUndo) {
  ok(edit({{item, "qty", "5"}}));
  ok(as_user(colleague, [&] { return edit({{item, "description", "theirs"}}); }));
  const int32_t v = version();
  auto e = undo();
  EXPECT_EQ(kind_of(e), "invalid");
  EXPECT_EQ(message_of(e), "This change cannot be undone: the same items were changed again afterwards.");
  EXPECT_EQ(column("qty_s", item), "50000");
  EXPECT_EQ(column("description", item), "theirs");
  EXPECT_EQ(version(), v);
  // Their batches are theirs: this user still has one to undo, they have none of ours.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_log WHERE undone = 1"), "0");
}

TEST_F(BoqUndo, ARenumberingSinceDoesNotBlockTheUndo) {
  ok(edit({{item, "qty", "5"}}));
  // Shifts the order to 5, 15, 25 without a log row. A moved sort number does not count as a
  // change to the item.
  exec("UPDATE boq_items SET sort = sort + 5");
  ok(undo());
  EXPECT_EQ(column("qty_s", item), "20000");
  // The touched bill is renumbered in tree order.
  EXPECT_EQ(scalar("SELECT group_concat(sort) FROM (SELECT sort FROM boq_items ORDER BY sort)"), "0,10,20");
}

TEST_F(BoqUndo, CodeEditsOfOneCallUndoToTheStartAndRedoToTheEnd) {
  const int32_t type = add_code_type("Trade");
  const int32_t a = add_code_value(type, "A");
  const int32_t b = add_code_value(type, "B");
  const std::string code = "code:" + std::to_string(type);
  // Both edits write the same cell in one batch. Undo must go back past A to no code at all, and
  // redo must end on B.
  ok(edit({{item, code, std::to_string(a)}, {item, code, std::to_string(b)}}));
  auto e = undo();
  ok(e);
  EXPECT_EQ(item_of(e.value, item)["codes"], Json::object());
  EXPECT_EQ(e.value["reload"], false);
  e = undo(true);
  ok(e);
  EXPECT_EQ(item_of(e.value, item)["codes"], Json({{std::to_string(type), b}}));
}

TEST_F(BoqUndo, AnotherUsersLaterCodeOrFieldChangeBlocksTheUndoToo) {
  const int32_t type = add_code_type("Trade");
  const int32_t a = add_code_value(type, "A");
  const int32_t b = add_code_value(type, "B");
  const int32_t field = add_udf("text");
  struct Case {
    std::string field, mine, theirs;
    const char* map;
    std::string key;
    // A code reads back from the view as the number of its value, a user field as text, hence the
    // Json type.
    Json their_value;
  } cases[] = {
      {"code:" + std::to_string(type), std::to_string(a), std::to_string(b), "codes", std::to_string(type), b},
      {"udf:" + std::to_string(field), "mine", "theirs", "udf", std::to_string(field), "theirs"},
  };
  for (const auto& c : cases) {
    ok(edit({{item, c.field, c.mine}}));
    ok(as_user(colleague, [&] { return edit({{item, c.field, c.theirs}}); }));
    auto e = undo();
    EXPECT_EQ(message_of(e), "This change cannot be undone: the same items were changed again afterwards.") << c.field;
    EXPECT_EQ(item_of(load(), item)[c.map][c.key], c.their_value) << c.field;
    // Once the colleague takes theirs back, the undo goes through.
    ok(as_user(colleague, [&] { return undo(); }));
    // What counts is the item's present state: the colleague's undo makes it match again what this
    // user's edit left behind, although the log has grown since.
    ok(undo());
  }
  const Json row = item_of(load(), item);
  EXPECT_EQ(row["codes"], Json::object());
  EXPECT_EQ(row["udf"], Json::object());
}

// Undoing the second batch would put back OLD and "kept", but the code value and the field they
// belong to are deleted by then. The undo still succeeds: NEW is taken off and nothing replaces
// it.
TEST_F(BoqUndo, ACodeValueOrFieldDeletedSinceIsNotBroughtBack) {
  const int32_t type = add_code_type("Trade");
  const int32_t old_value = add_code_value(type, "OLD");
  const int32_t new_value = add_code_value(type, "NEW");
  const int32_t field = add_udf("text");
  const std::string code = "code:" + std::to_string(type);
  const std::string udf = "udf:" + std::to_string(field);
  ok(edit({{item, code, std::to_string(old_value)}, {item, udf, "kept"}}));
  ok(edit({{item, code, std::to_string(new_value)}, {item, udf, ""}}));
  exec("UPDATE code_values SET deleted_at = 'x' WHERE id = " + std::to_string(old_value));
  exec("UPDATE udfs SET deleted_at = 'x' WHERE id = " + std::to_string(field));
  auto e = undo();
  ok(e);
  EXPECT_EQ(item_of(e.value, item)["codes"], Json::object());
  EXPECT_EQ(item_of(e.value, item)["udf"], Json::object());
}

TEST_F(BoqUndo, UndoingAnAdditionRemovesTheItemAndAsksForAReload) {
  // An added item as the BoQ actions log it: no state before.
  const int32_t added = add_item({.bill = bill, .ref = "1.3", .qty = "1", .rate = "1", .parent = head, .sort = 30});
  {
    // The row was inserted directly, so its batch is recorded by hand: start it, add the item,
    // then write it. The connection goes out of scope before undo is called.
    auto conn = db();
    auto s = load_session(conn.get(), admin);
    ASSERT_TRUE(s.has_value());
    EditBatch batch = start_edit_batch("add_item");
    record_new_item(batch, added);
    ASSERT_TRUE(write_edit_batch(conn.get(), *s, project, std::move(batch)).ok());
  }
  auto e = undo();
  ok(e);
  EXPECT_EQ(e.value["removed"], Json({added}));
  EXPECT_TRUE(item_of(e.value, added).is_null());
  EXPECT_EQ(e.value["reload"], true);
  // Without the added item the summary is back to 2 + 1 = 3.00; the redo below brings it to 4.00.
  EXPECT_EQ(item_of(e.value, head)["amount"], "3.00");
  // The row is kept and only marked deleted, which is how the redo can bring it back under the
  // same id.
  EXPECT_NE(column("deleted_at", added), "NULL");

  e = undo(true);
  ok(e);
  EXPECT_EQ(e.value["removed"], Json::array());
  EXPECT_EQ(column("deleted_at", added), "NULL");
  EXPECT_EQ(e.value["reload"], true);
  EXPECT_EQ(item_of(e.value, head)["amount"], "4.00");
}

TEST_F(BoqUndo, TextThatIsNotUtf8DoesNotLookLikeALaterChange) {
  // The byte ff never occurs in valid UTF-8, and the cast makes SQLite keep it as text unchecked.
  // A JSON image cannot carry it unaltered, so comparing the raw column with the logged text would
  // see a difference nobody made.
  exec("UPDATE boq_items SET description = CAST(x'5069706520ff' AS TEXT) WHERE id = " + std::to_string(item));
  ok(edit({{item, "qty", "5"}}));
  ok(undo());
  EXPECT_EQ(column("qty_s", item), "20000");
  ok(undo(true));
  EXPECT_EQ(column("qty_s", item), "50000");
}

// The log keeps each image as the item's snapshot written as a compact
// document, whatever its text holds.
TEST_F(BoqUndo, LogImagesAreTheItemsSnapshotsAsCompactDocuments) {
  // Quotes, a backslash, control characters, non-ASCII text, bytes that are not UTF-8 and a null.
  exec(R"(UPDATE boq_items SET description = 'say "hi" \ ' || char(1) || char(10) || 'é', )"
       R"(remarks = CAST(X'41FF42' AS TEXT), basis = NULL WHERE id = )" +
       std::to_string(item));
  // Dumps without indentation, and replaces bytes that are not UTF-8, where the library's default
  // handler would throw.
  auto image = [&] {
    auto conn = db();
    auto snapshot = item_snapshot(conn.get(), item);
    EXPECT_TRUE(snapshot.ok());
    return snapshot.ok() ? snapshot->dump(-1, ' ', false, Image::error_handler_t::replace) : std::string();
  };
  // Has to be taken before the edit; the call further down reads the item again for the state
  // after it.
  const std::string before = image();
  ok(edit({{item, "qty", "5"}}));
  EXPECT_EQ(scalar("SELECT before FROM edit_log WHERE row_id = ?1", item), before);
  EXPECT_EQ(scalar("SELECT after FROM edit_log WHERE row_id = ?1", item), image());
  ok(undo());
  EXPECT_EQ(column("qty_s", item), "20000");
}

// An action that writes only text cells makes its images after from those
// before rather than reading them back; either way each is the item's
// snapshot after the action, byte for byte, and undo puts the item back.
TEST_F(BoqUndo, ImagesAfterAreTheItemsSnapshotsHoweverTheCellsWereWritten) {
  struct Case {
    std::string name;
    std::string setup;  // SQL run on the item first
    std::vector<Cell> cells;
  };
  const std::string id = std::to_string(item);
  const std::vector<Case> cases = {
      {"one text cell, escaped", "", {{item, "description", "say \"hi\" \\ \r\n é\t"}}},
      {"texts of several columns, trimmed",
       "",
       {{item, "unit", "  m2 "}, {item, "remarks", "r"}, {item, "ref", " X "}}},
      {"the same cell twice", "", {{item, "description", "first"}, {item, "description", "second"}}},
      {"a text as it stands",
       "UPDATE boq_items SET description = 'same' WHERE id = " + id,
       {{item, "description", "same"}}},
      {"a text and a number", "", {{item, "description", "with qty"}, {item, "qty", "7"}}},
      {"a number, then a text", "", {{item, "qty", "8"}, {item, "section", "S"}}},
      {"other text not UTF-8",
       "UPDATE boq_items SET remarks = CAST(X'41FF42' AS TEXT) WHERE id = " + id,
       {{item, "description", "beside bad bytes"}}},
      {"an item and its neighbour", "", {{item, "activityCode", "A1"}, {other, "description", "next"}}},
  };
  auto image = [&](int32_t of) {
    auto conn = db();
    auto snapshot = item_snapshot(conn.get(), of);
    EXPECT_TRUE(snapshot.ok());
    return snapshot.ok() ? snapshot->dump(-1, ' ', false, Image::error_handler_t::replace) : std::string();
  };
  for (const auto& c : cases) {
    if (!c.setup.empty()) exec(c.setup);
    // Taken after the setup SQL, since that is the state the undo must return to.
    const std::string item_before = image(item);
    exec("DELETE FROM edit_log");
    ok(edit(c.cells));
    for (int32_t of : {item, other}) {
      // An item the action did not touch has no row and gives 'none'. That is accepted for the
      // neighbour only: the main item must be logged in every case, even when its text was written
      // unchanged.
      const std::string logged = scalar("SELECT COALESCE((SELECT after FROM edit_log WHERE row_id = ?1), 'none')", of);
      if (logged != "none" || of == item) {
        EXPECT_EQ(logged, image(of)) << c.name << ", item " << of;
      }
    }
    ok(undo());
    EXPECT_EQ(image(item), item_before) << c.name;
  }
}

// Rows the log already holds undo and redo exactly, whether they are laid
// out as the log writes them or not, whole images or a few columns, and
// with text a JSON string carries only escaped.
TEST_F(BoqUndo, StoredRowsOfAnyLayoutUndoAndRedo) {
  exec("UPDATE boq_items SET description = 'now', remarks = 'kept' WHERE id = " + std::to_string(item));
  Image now;
  {
    auto conn = db();
    auto snapshot = item_snapshot(conn.get(), item);
    ASSERT_TRUE(snapshot.ok());
    // Serves as the image after in every case, so it must equal the row as it stands when undo
    // compares the two.
    now = *snapshot;
  }
  auto with_description = [&](const std::string& text) {
    Image image = now;
    image["description"] = text;
    return image.dump();
  };
  struct Case {
    std::string name, before, after, description_hex;
    bool reload;  // an image without the item's place cannot say it stays put
  };
  // The hex column spells out the text expected after the undo. In the last case the length 3 is
  // given because the literal would otherwise end at its null; the bytes 61 00 62 must all arrive.
  const std::vector<Case> cases = {
      {"as written", with_description("then"), now.dump(), "7468656E", false},
      {"spaced out", with_description("then"), now.dump(1), "7468656E", false},
      {"a few columns", R"({"description": "then"})", now.dump(), "7468656E", true},
      {"a null inside", with_description(std::string("a\0b", 3)), now.dump(), "610062", false},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM edit_log");
    // Puts the row back to what the image after says; otherwise the undo would be refused as
    // changed since.
    exec("UPDATE boq_items SET description = 'now', remarks = 'kept' WHERE id = " + std::to_string(item));
    insert(
        "INSERT INTO edit_log (project_id, user_id, batch_id, \"table\", row_id, before, after, at, label) "
        "VALUES (?1, ?2, 'stored', 'boq_items', ?3, ?4, ?5, '2026-01-01T00:00:00Z', 'edit')",
        project, admin, item, c.before, c.after);
    auto undone = undo();
    ASSERT_EQ(undone.kind, Envelope::Kind::Ok) << c.name << ": " << message_of(undone);
    EXPECT_EQ(column("hex(description)", item), c.description_hex) << c.name;
    // Neither value differs between the images, and the short image does not name them at all, so
    // both must survive the undo untouched.
    EXPECT_EQ(column("remarks || qty_s", item), "kept20000") << c.name;
    EXPECT_EQ(undone.value["reload"], c.reload) << c.name;
    ASSERT_EQ(undo(true).kind, Envelope::Kind::Ok) << c.name;
    EXPECT_EQ(column("description", item), "now") << c.name;
  }
}

}  // namespace
}  // namespace corvane::testing
