// Appending rows and saving an import: bills found or made by number, the
// summary/sub-item tree the rows describe, where the rows land, the version
// steps, and a failed save that leaves nothing behind.
#include <gtest/gtest.h>

#include "support/boq_structure_fixture.h"

namespace corvane::testing {
namespace {

// One row of an append or of a preview. The summary and sub flags are independent: a row with
// both, such as A2 below, sits under the open summary and opens a deeper one itself.
struct Row {
  // Left unset, no billNo key is sent at all. The row then falls to the call's billId, and is
  // refused if there is none.
  std::optional<std::string> bill;
  std::string ref;
  bool summary = false;
  bool sub = false;
  std::string qty = "1";
};

// Turns rows into the JSON that both commands take. The padding is deliberate: the first test
// expects the spaces before the description to survive and those around the unit to be dropped, so
// "  A" and " m " are stored as "  A" and "m". Each row has rate 2, which the paste test's total
// relies on.
JsonIn rows_json(const std::vector<Row>& rows) {
  // Starts as an explicit array so that an empty list of rows is still sent as [] and not as null.
  JsonIn out = JsonIn::array();
  for (const auto& r : rows) {
    JsonIn j = {{"ref", r.ref},  {"description", "  " + r.ref}, {"unit", " m "},     {"qty", r.qty}, {"rate", "2"},
                {"remarks", ""}, {"isSummary", r.summary},      {"isSubItem", r.sub}};
    if (r.bill) j["billNo"] = *r.bill;
    out.push_back(j);
  }
  return out;
}

class Import : public StructureFixture {
 protected:
  // Reads the version at the time of the call, so a refusal seen through this helper comes from
  // the rows and not from a stale version.
  Envelope append(const std::vector<Row>& rows, std::optional<int32_t> bill = std::nullopt) {
    JsonIn args = {{"projectId", project}, {"version", version()}, {"rows", rows_json(rows)}};
    if (bill) args["billId"] = *bill;
    return call("append_boq_rows", args);
  }
  // Takes the version from the caller, unlike append, so that a test can send one that does not
  // match.
  Envelope save(const std::vector<Row>& rows, const std::vector<std::pair<std::string, std::string>>& bills,
                int32_t at) {
    JsonIn list = JsonIn::array();
    for (auto& [no, name] : bills)
      list.push_back({{"no", no}, {"name", name}, {"items", 0}, {"computed", "0"}, {"stated", "0"}});
    JsonIn preview = {{"rows", rows_json(rows)}, {"bills", list}, {"findings", JsonIn::array()}};
    return call("import_boq_preview", {{"projectId", project}, {"version", at}, {"preview", preview}});
  }
};

TEST_F(Import, SummaryAndSubItemRowsBuildTheTreeInNewBills) {
  const int32_t b2 = add_bill("B2");
  add_item({.bill = b2, .ref = "old", .summary = true, .sort = 40});
  const int32_t before = version();
  // Bill numbers match with case and outer spaces ignored: " b2 " finds B2, and "b9" finds the B9
  // made two rows earlier. The open summary is kept per bill, which is why A1 and A2 go under A
  // although C comes between them.
  auto e = append({{" b2 ", "A", true},
                   {std::nullopt, "A1", false, true},
                   {"B9", "C", true},         // another bill: A stays open in B2
                   {"b2", "A2", true, true},  // a summary sub-item nests deeper
                   {"b2", "A2a", false, true},
                   {"B2", "B", false, false},  // closes the open summary
                   {"b9", "C1", false, true},
                   {"B2", "B1", false, true}},
                  b2);
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(version(), before + 1);
  // New rows follow the last sort in their own bill in steps of 10: after "old" at 40, A gets 50.
  // The B9 rows take no place in this sequence.
  EXPECT_EQ(order(b2), (Order{{"old", 40}, {"A", 50}, {"A1", 60}, {"A2", 70}, {"A2a", 80}, {"B", 90}, {"B1", 100}}));
  // "NULL" is what parent_ref gives for an item without a parent. B1 is flagged as a sub-item, but
  // B is no summary and has closed A, so nothing is left open to hold it.
  for (auto [child, parent] : {std::pair{"A1", "A"}, std::pair{"A2", "A"}, std::pair{"A2a", "A2"},
                               std::pair{"B1", "NULL"}, std::pair{"C1", "C"}}) {
    EXPECT_EQ(parent_ref(id_of(child)), parent) << child;
  }
  EXPECT_EQ(scalar("SELECT no || '|' || name || '|' || sort FROM bills WHERE no = 'B9'"), "B9|Bill B9|1");
  // Quantities are stored as integers scaled by 10000, so "1" becomes 10000.
  EXPECT_EQ(scalar("SELECT description || '|' || unit || '|' || qty_s FROM boq_items WHERE ref = 'A'"), "  A|m|10000");
  EXPECT_EQ(batch_items("paste_rows").size(), 8u);
}

TEST_F(Import, RowErrorsNameTheRowAndRollEverythingBack) {
  const int32_t before = version();
  struct Case {
    std::vector<Row> rows;
    std::string message;
  };
  // In the first two cases row 1 is good and names a new bill, so the empty tables checked below
  // show that the bill and the row are taken back when row 2 fails. "1e20" does read as a number
  // and is refused for its size, with no row number in the message.
  const std::vector<Case> cases = {
      {{{"N1", "a"}, {std::nullopt, "b"}}, "Row 2: choose a bill."},
      {{{"N1", "a"}, {"N1", "b", false, false, "1,2x"}}, "Row 2: quantity must be a number."},
      {{{"N1", "a", false, false, "1e20"}}, "Quantity is too large."},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(append(c.rows)), c.message);
  EXPECT_EQ(version(), before);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM bills"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM boq_items"), "0");
}

TEST_F(Import, SavingAPreviewCreatesMissingBillsAndStepsTheVersionPerBill) {
  add_bill("B1");
  const int32_t before = version();
  auto e = save({{"b1", "x"}, {"B3", "y"}, {"B4", "z"}}, {{"b1", "Known"}, {"B3", "Frame"}, {"B4", "Roof"}}, before);
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  // Three steps: one each for the new bills B3 and B4, and one for the rows. B1 already exists,
  // found as "b1"; it costs no step and keeps its name instead of taking "Known".
  EXPECT_EQ(e.value["version"], before + 3);
  EXPECT_EQ(scalar("SELECT group_concat(no || ':' || name, ',') FROM (SELECT * FROM bills ORDER BY sort, id)"),
            "B1:Bill B1,B3:Frame,B4:Roof");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_events WHERE entity = 'bill' AND action = 'create'"), "2");
}

// A workbook's sheet "BOQ" whose rows name bills 1 and 2 in a bill column,
// and a bill listed twice by two sheets.
TEST_F(Import, OnlyTheBillsTheRowsCarryAreCreatedOnce) {
  const int32_t before = version();
  auto e =
      save({{"1", "a"}, {" 1", "b"}, {"2", "c"}}, {{"BOQ", "BOQ"}, {"1", "Bill 1"}, {"1", "Bill 1 (cont)"}}, before);
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  // Bill 1 is created from the list and takes one step. Bill 2 is not listed, so the rows create
  // it within their own step under the default name. No row names "BOQ", so that entry creates
  // nothing.
  EXPECT_EQ(e.value["version"], before + 2);
  EXPECT_EQ(scalar("SELECT group_concat(no || ':' || name || ':' || (SELECT COUNT(*) FROM boq_items i WHERE i.bill_id "
                   "= b.id), ',') FROM (SELECT * FROM bills ORDER BY sort, id) b"),
            "1:Bill 1:2,2:Bill 2:1");
}

TEST_F(Import, AFailedSaveLeavesNoBillAndNoVersionStepBehind) {
  const int32_t before = version();
  // B3 is valid and row 1 uses it, yet the error in row 2 must undo it too: the bills and the rows
  // stand or fall together.
  auto bad_row = save({{"B3", "x"}, {std::nullopt, "y"}}, {{"B3", "Frame"}, {"B4", "Roof"}}, before);
  EXPECT_EQ(message_of(bad_row), "Row 2: choose a bill.");
  // The blank number is refused even though no row refers to that entry.
  auto bad_bill = save({{"B3", "x"}}, {{"B3", "Frame"}, {" ", "Empty"}}, before);
  EXPECT_EQ(message_of(bad_bill), "Bill number and name are required.");
  // A version ahead of the stored one is a conflict as well, not just an older one.
  auto stale = save({{"B3", "x"}}, {{"B3", "Frame"}}, before + 1);
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(version(), before);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM bills"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_events WHERE entity = 'bill'"), "0");
}

// Two rows pasted on a bill's last item, which sits under a heading: the
// first writes over the item, the second comes in under the same heading,
// and the whole paste is one batch that one undo takes back.
TEST_F(Import, APasteOnTheLastItemStaysUnderItsHeadingAsOneUndoStep) {
  const int32_t b2 = add_bill("2");
  const int32_t heading = add_item({.bill = b2, .ref = "2.C", .summary = true, .sort = 0});
  const int32_t last = add_item({.bill = b2, .ref = "2.C.6", .qty = "1", .rate = "5", .parent = heading, .sort = 10});
  const int32_t before = version();
  // The row is not flagged as a sub-item and names no bill: billId gives the bill, and its place
  // under 2.C comes from the item in afterId.
  JsonIn rows = rows_json({{std::nullopt, "2.C.7", false, false, "3"}});
  JsonIn edits = JsonIn::array({{{"itemId", last}, {"field", "ref"}, {"value", "2.C.6a"}},
                                {{"itemId", last}, {"field", "qty"}, {"value", "2"}}});
  auto e = call("append_boq_rows", {{"projectId", project},
                                    {"version", before},
                                    {"billId", b2},
                                    {"rows", rows},
                                    {"edits", edits},
                                    {"afterId", last}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(version(), before + 1);
  EXPECT_EQ(refs(b2), (Refs{"2.C", "2.C.6a", "2.C.7"}));
  EXPECT_EQ(parent_ref(id_of("2.C.7")), "2.C");
  EXPECT_EQ(scalar("SELECT qty_s FROM boq_items WHERE id = ?1", last), "20000");
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT batch_id) FROM edit_log"), "1");
  // The heading totals its new sub-item: 2 × 5 + 3 × 2.
  EXPECT_EQ(item_of(e.value, heading)["amount"], "16.00");

  auto undone = undo();
  ASSERT_EQ(undone.kind, Envelope::Kind::Ok) << message_of(undone);
  EXPECT_EQ(refs(b2), (Refs{"2.C", "2.C.6"}));
  EXPECT_EQ(scalar("SELECT qty_s FROM boq_items WHERE id = ?1", last), "10000");

  // The item the rows follow must be of their bill.
  const int32_t other = add_item({.bill = add_bill("3"), .ref = "3.1", .sort = 0});
  // The version is read again after the undo, so that the refusal concerns the item from bill 3
  // and not the version.
  auto stray =
      call("append_boq_rows",
           {{"projectId", project}, {"version", version()}, {"billId", b2}, {"rows", rows}, {"afterId", other}});
  EXPECT_EQ(message_of(stray), "BOQ item not found.");
}

TEST_F(Import, PreviewPicksTheReaderByTheFileEnding) {
  // The ending is compared without regard to case, so ".PDF" reaches the PDF reader. Only the last
  // ending counts: "contract.pdf.xlsx" is treated as a workbook.
  auto pdf = call("preview_boq_import", {{"path", "/nonexistent/contract.PDF"}});
  EXPECT_EQ(kind_of(pdf), "invalid");
  EXPECT_EQ(message_of(pdf), "Cannot read the file: The file /nonexistent/contract.PDF does not exist.");
  // Any other ending goes to the workbook reader, whose refusal is invalid.
  auto missing = call("preview_boq_import", {{"path", "/nonexistent/contract.pdf.xlsx"}});
  EXPECT_EQ(kind_of(missing), "invalid");
  EXPECT_NE(message_of(missing), message_of(pdf));
}

}  // namespace
}  // namespace corvane::testing
