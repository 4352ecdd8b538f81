// edit_boq_cells: what each cell stores, what it refuses, the version lock,
// the edit-log batch and the patch it answers with.
#include <gtest/gtest.h>

#include "support/boq_fixture.h"

namespace corvane::testing {
namespace {

// Tests cell edits on a small tree: top holds mid, mid holds leaf and sibling, and elsewhere sits
// alone in a second bill. An edit of leaf therefore has to change two summaries above it, while
// sibling and elsewhere show what must stay out of the patch. Tests send a list of edits in one
// call, then compare the patch with the stored columns, the edit log and the version.
class BoqEdit : public BoqFixture {
 protected:
  // The base set-up must run first, as it provides the project the rows belong to, and parents
  // come before children because a child needs its parent's id. The priced items start at 1, 5 and
  // 7, so the first bill amounts to 6 and the project to 13.
  void SetUp() override {
    BoqFixture::SetUp();
    bill = add_bill("1");
    other_bill = add_bill("2", 1);
    top = add_item({.bill = bill, .ref = "1", .summary = true, .sort = 0});
    mid = add_item({.bill = bill, .ref = "1.1", .parent = top, .summary = true, .sort = 10});
    leaf = add_item({.bill = bill, .ref = "1.1.1", .qty = "1", .rate = "1", .parent = mid, .sort = 20});
    sibling = add_item({.bill = bill, .ref = "1.1.2", .qty = "1", .rate = "5", .parent = mid, .sort = 30});
    elsewhere = add_item({.bill = other_bill, .ref = "2.1", .qty = "1", .rate = "7"});
  }

  // The name is joined into the SQL because a column cannot be a bound parameter. It may also be
  // an expression, such as several columns joined with ||. Only the item id is bound.
  std::string column(const std::string& name, int32_t item) {
    return scalar("SELECT " + name + " FROM boq_items WHERE id = ?1", item);
  }
  // Counts the whole table, so a test that expects 0 also proves that the fixture's own inserts
  // are not logged.
  int64_t log_rows() { return std::stoll(scalar("SELECT COUNT(*) FROM edit_log")); }

  int32_t bill = 0, other_bill = 0, top = 0, mid = 0, leaf = 0, sibling = 0, elsewhere = 0;
};

TEST_F(BoqEdit, AnswersWithTheEditedItemItsAncestorsEveryBillAndTheNewVersion) {
  const int32_t before = version();
  // 3 × 0.335 = 1.005, which rounds to 1.01. With sibling's 5 that makes 6.01 for mid, top and the
  // bill, and elsewhere's 7 brings the project to 13.01. Both edits travel in one call, so the
  // version rises once.
  auto e = edit({{leaf, "qty", "3"}, {leaf, "rate", "0.335"}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  const Json& patch = e.value;
  EXPECT_EQ(patch["version"], before + 1);
  EXPECT_EQ(version(), before + 1);
  // Sibling counts towards mid's amount but did not change, so it is not sent.
  EXPECT_EQ(ids_of(patch["items"]), (std::vector<int32_t>{top, mid, leaf}));
  EXPECT_EQ(item_of(patch, leaf)["amount"], "1.01");
  EXPECT_EQ(item_of(patch, mid)["amount"], "6.01");
  EXPECT_EQ(item_of(patch, top)["amount"], "6.01");
  EXPECT_EQ(patch["removed"], Json::array());
  // The second bill is sent although nothing in it changed; the patch holds the full list of
  // bills.
  EXPECT_EQ(ids_of(patch["bills"]), (std::vector<int32_t>{bill, other_bill}));
  EXPECT_EQ(patch["bills"][0]["amount"], "6.01");
  EXPECT_EQ(patch["totals"]["original"], "13.01");
  EXPECT_EQ(patch["canUndo"], true);
  EXPECT_EQ(patch["canRedo"], false);
  EXPECT_EQ(patch["reload"], false);
  // The patch's figures are those a full view shows.
  const Json view = load();
  EXPECT_EQ(item_of(view, mid), item_of(patch, mid));
  EXPECT_EQ(view["bills"], patch["bills"]);
  EXPECT_EQ(view["totals"], patch["totals"]);

  EXPECT_EQ(scalar("SELECT group_concat(DISTINCT label) FROM edit_log"), "edit_many");
  // Two cells of one item were edited, but the log keeps one row per changed item row.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_log WHERE row_id = ?1", leaf), "1");
  // The audit event holds the batch id and the number of logged rows, which ties it to the edit
  // log without repeating the changes.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'boq'"),
            R"({"batch":")" + scalar("SELECT batch_id FROM edit_log") + R"(","rows":1})");
}

TEST_F(BoqEdit, StoresEachColumnByItsRule) {
  // A resource without a project can be used by this one; a resource of another project is
  // refused, as a later test shows.
  const int32_t resource = insert(
      "INSERT INTO resources (uuid, project_id, name, created_at, updated_at) VALUES ('r1', NULL, 'Crew', 'x', 'x')");
  // Quantities, rates and percentages are stored as ten-thousandths, budgets as hundredths. So
  // 1,250.5 becomes 12505000, and -2.00005 is -20000.5, which rounds away from zero to -20001.
  // Blank means 0 for a quantity but NULL for a budget or fee. Text that is no id clears the
  // resource, and yes does not count as true. Section keeps its blanks while ref and basis lose
  // theirs.
  struct Case {
    const char* field;
    std::optional<std::string> value;
    const char* column;
    std::string stored;
  } cases[] = {
      {"qty", "1,250.5", "qty_s", "12505000"},
      {"qty", "", "qty_s", "0"},
      {"rate", "1e3", "rate_s", "10000000"},
      {"rate", "-2.00005", "rate_s", "-20001"},
      {"budget", "", "budget_c", "NULL"},
      {"budget", "10.005", "budget_c", "1001"},
      {"feePct", " ", "fee_pct_s", "NULL"},
      {"feePct", "2.5", "fee_pct_s", "25000"},
      {"section", "  S  ", "section", "  S  "},
      {"ref", "  B-1  ", "ref", "B-1"},
      {"unit", std::nullopt, "unit", ""},
      {"basis", " time ", "basis", "time"},
      {"basis", "", "basis", "NULL"},
      {"activityCode", " A100 ", "activity_code", "A100"},
      {"isSummary", "true", "is_summary", "1"},
      {"isSummary", "yes", "is_summary", "0"},
      {"resourceId", std::to_string(resource), "resource_id", std::to_string(resource)},
      {"resourceId", "abc", "resource_id", "NULL"},
  };
  for (const auto& c : cases) {
    auto e = edit({{leaf, c.field, c.value}});
    ASSERT_EQ(e.kind, Envelope::Kind::Ok) << c.field << ": " << message_of(e);
    // The expected text NULL is how scalar reports an SQL NULL, so it differs from the empty text
    // stored for unit.
    EXPECT_EQ(column(c.column, leaf), c.stored) << c.field << " = " << c.value.value_or("(none)");
  }
}

TEST_F(BoqEdit, RefusesBadCellsAndLeavesNothingBehind) {
  const int32_t type = add_code_type("Trade");
  const int32_t other_type = add_code_type("Zone");
  // The value belongs to Zone but is sent below under Trade, so it must not be found although its
  // id exists.
  const int32_t value = add_code_value(other_type, "Z1");
  const int32_t date_field = add_udf("date");
  const int32_t list_field = add_udf("list", R"(["Red","Blue"])");
  // Valid JSON but not an array: such a field has no choices, so even its own key is refused as a
  // value.
  const int32_t broken_list = add_udf("list", R"({"not":"a list"})");
  const int32_t number_field = add_udf("number");
  const int32_t other_project = add_project("P-2");
  const int32_t foreign = insert(
      "INSERT INTO resources (uuid, project_id, name, created_at, updated_at) VALUES ('r2', ?1, 'Crew', 'x', 'x')",
      other_project);
  const int32_t foreign_item = add_item({.bill = add_bill({.no = "9", .project = other_project})});
  // The ref of 60 letters between two blanks is refused, so length is measured before trimming.
  // The large rate would pass the 64-bit range once multiplied by 10,000. Basis and list values
  // must match in case. An id that exists in another project gets the same answer as one that does
  // not exist.
  struct Case {
    int32_t item;
    std::string field;
    std::string value;
    const char* kind;
    std::string message;
  } cases[] = {
      {leaf, "ref", std::string(61, 'x'), "invalid", "BOQ ID is too long (60 characters at most)."},
      {leaf, "ref", " " + std::string(60, 'x') + " ", "invalid", "BOQ ID is too long (60 characters at most)."},
      {leaf, "unit", std::string(21, 'u'), "invalid", "Unit is too long (20 characters at most)."},
      {leaf, "qty", "abc", "invalid", "Quantity must be a number."},
      {leaf, "feePct", "1..2", "invalid", "Fee % must be a number."},
      {leaf, "rate", "99999999999999999", "invalid", "Rate is too large."},
      {leaf, "basis", "Time", "invalid", "Unknown valuation basis."},
      {leaf, "amount", "5", "invalid", "The field amount cannot be edited here."},
      {mid, "isSummary", "0", "invalid", "This summary item has sub-items. Outdent or delete them first."},
      {leaf, "resourceId", std::to_string(foreign), "notFound", "Resource not found."},
      {leaf, "code:", "1", "invalid", "Unknown field."},
      {leaf, "code:x", "1", "invalid", "Unknown field."},
      {leaf, "code:" + std::to_string(type), std::to_string(value), "notFound", "Code value not found."},
      {leaf, "udf:", "1", "invalid", "Unknown field."},
      {leaf, "udf:424242", "1", "notFound", "User-defined field not found."},
      {leaf, "udf:" + std::to_string(date_field), "2024-02-30", "invalid", "Dates are YYYY-MM-DD."},
      {leaf, "udf:" + std::to_string(list_field), "red", "invalid", "Choose a value from the list."},
      {leaf, "udf:" + std::to_string(broken_list), "not", "invalid", "Choose a value from the list."},
      {leaf, "udf:" + std::to_string(number_field), "ten", "invalid", "Value must be a number."},
      {foreign_item, "qty", "1", "notFound", "BOQ item not found."},
  };
  // Read once and sent with every case. If one bad call did raise the version, the cases after it
  // would fail as conflicts.
  const int32_t v = version();
  for (const auto& c : cases) {
    // A good edit first proves the whole call is undone with the bad one.
    auto e = edit({{leaf, "description", "changed"}, {c.item, c.field, c.value}}, v);
    EXPECT_EQ(kind_of(e), c.kind) << c.field << " = " << c.value;
    EXPECT_EQ(message_of(e), c.message) << c.field << " = " << c.value;
  }
  EXPECT_EQ(version(), v);
  // The good first edit of each call is gone as well, so a call is kept whole or not at all.
  EXPECT_EQ(column("description", leaf), "");
  EXPECT_EQ(log_rows(), 0);
}

TEST_F(BoqEdit, CodesAndFieldValuesAreSetReplacedAndCleared) {
  const int32_t type = add_code_type("Trade");
  const int32_t civ = add_code_value(type, "CIV");
  const int32_t mep = add_code_value(type, "MEP");
  const int32_t list = add_udf("list", R"(["Red","Blue"])");
  const int32_t number = add_udf("number");
  const std::string code = "code:" + std::to_string(type);
  // The second edit of the same code replaces the first, and blanks around the id are ignored.
  auto e = edit({{leaf, code, std::to_string(civ)},
                 {leaf, code, " " + std::to_string(mep) + " "},
                 {leaf, "udf:" + std::to_string(list), " Blue "},
                 {leaf, "udf:" + std::to_string(number), "1e3"}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(item_of(e.value, leaf)["codes"], Json({{std::to_string(type), mep}}));
  // The number field is checked as a number but stored as typed: 1e3 stays 1e3 and does not become
  // 1000.
  EXPECT_EQ(item_of(e.value, leaf)["udf"], Json({{std::to_string(list), "Blue"}, {std::to_string(number), "1e3"}}));
  // Two code edits of one item log two rows: before the call, then after the first edit.
  EXPECT_EQ(scalar("SELECT group_concat(before, '|') FROM edit_log WHERE \"table\" = 'boq_item_codes'"),
            "{}|{\"" + std::to_string(type) + "\":\"" + std::to_string(civ) + "\"}");

  // Text that is no id clears a code instead of being refused, and a blank value removes a field's
  // entry. The number field is not named in this call and keeps its value.
  e = edit({{leaf, code, "x"}, {leaf, "udf:" + std::to_string(list), "  "}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(item_of(e.value, leaf)["codes"], Json::object());
  EXPECT_EQ(item_of(e.value, leaf)["udf"], Json({{std::to_string(number), "1e3"}}));
}

TEST_F(BoqEdit, AStaleVersionIsAConflictAndChangesNothing) {
  const int32_t v = version();
  // This edit takes the version to v + 1, which makes the same v stale for the next call.
  ASSERT_EQ(edit({{leaf, "qty", "2"}}, v).kind, Envelope::Kind::Ok);
  auto e = edit({{leaf, "qty", "5"}}, v);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(message_of(e), "Someone saved a newer copy of this project.");
  EXPECT_EQ(e.value["currentVersion"], v + 1);
  // 20000 is the quantity 2 of the first edit; the refused 5 was not written.
  EXPECT_EQ(column("qty_s", leaf), "20000");
}

TEST_F(BoqEdit, AnEmptyListChangesNothingAndAnswersEveryItem) {
  const int32_t v = version();
  auto e = edit({});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(version(), v);
  EXPECT_EQ(e.value["version"], v);
  // With no edits there is nothing to narrow the patch to, so it lists the items of both bills, in
  // bill order and then by sort.
  EXPECT_EQ(ids_of(e.value["items"]), (std::vector<int32_t>{top, mid, leaf, sibling, elsewhere}));
  EXPECT_EQ(log_rows(), 0);
}

TEST_F(BoqEdit, ReadOnlyUsersAndOutsidersAreRefusedBeforeAnythingIsRead) {
  const int32_t viewer = add_user({"viewer", {"estimator"}});
  exec("UPDATE users SET edition = 'viewer' WHERE id = " + std::to_string(viewer));
  // The viewer is made a member so that the refusal can only be about the edition.
  add_member(project, viewer);
  auto e = as_user(viewer, [&] { return edit({{leaf, "qty", "1"}}); });
  EXPECT_EQ(message_of(e), "This edition is read-only.");
  const int32_t outsider = add_user({"outsider", {"estimator"}});
  // The item does not exist, but the answer is about membership, so an outsider cannot learn which
  // ids are in use.
  e = as_user(outsider, [&] { return edit({{424242, "qty", "1"}}); });
  EXPECT_EQ(message_of(e), "You are not a member of this project.");
}

TEST_F(BoqEdit, CellEditArgumentsAreReadStrictly) {
  // A malformed edit is turned away while arguments are read, which gives the kind Rejected and
  // not an Error from the command.
  auto e = call(
      "edit_boq_cells",
      {{"projectId", project}, {"version", version()}, {"edits", JsonIn::parse(R"([{"itemId":"1","field":"qty"}])")}});
  EXPECT_EQ(e.kind, Envelope::Kind::Rejected);
  // An edit may also be an array in the order item, field, value. The null value acts like a blank
  // one and stores 0.
  e = call("edit_boq_cells", {{"projectId", project},
                              {"version", version()},
                              {"edits", JsonIn::parse("[[" + std::to_string(leaf) + R"(,"qty",null]])")}});
  EXPECT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(column("qty_s", leaf), "0");
}

// Text cells are written after the other edits of the call; the last edit of
// a cell still wins, the text search follows, and the item logs one row.
TEST_F(BoqEdit, TheLastEditOfATextCellWinsAmongOtherEdits) {
  // Description is set twice with a quantity edit in between, so writing text late must still keep
  // the order of the edits to one cell.
  auto e = edit(
      {{leaf, "description", "first"}, {leaf, "qty", "3"}, {leaf, "description", "second"}, {leaf, "unit", " m "}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(column("description || '|' || unit || '|' || qty_s", leaf), "second|m|30000");
  EXPECT_EQ(scalar("SELECT COALESCE(group_concat(rowid), '') FROM boq_items_fts WHERE boq_items_fts MATCH 'second'"),
            std::to_string(leaf));
  // The overwritten text must not stay in the search index, or a search would find an item that no
  // longer contains it.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM boq_items_fts WHERE boq_items_fts MATCH 'first'"), "0");
  EXPECT_EQ(log_rows(), 1);
  // One undo takes back all the cells of the call: empty description and unit, and 10000 for the
  // starting quantity of 1.
  ASSERT_EQ(undo().kind, Envelope::Kind::Ok);
  EXPECT_EQ(column("description || '|' || unit || '|' || qty_s", leaf), "||10000");
}

}  // namespace
}  // namespace corvane::testing
