// Baselines through the commands: the snapshot with its amounts and total, the
// contract baseline as the BoQ's original contract sum, the version and audit
// rules of marking and deleting, and the comparison with the live BoQ.
#include <string>

#include "support/codes_fixture.h"

namespace corvane::testing {
namespace {

// Drives the baseline commands through call, then reads the tables directly, so both the reply and
// the stored rows are held to account. A test first fills the BoQ, then takes a baseline that
// freezes its amounts, and the id from take feeds mark, remove or the comparison. Later edits go
// straight into boq_items, which moves the live BoQ away from the snapshot without touching it.
// The state the tests turn on is the project's baseline_id, which decides whether load_boq takes
// the original sum from a snapshot, and the project version, which has to be read before the
// command whose effect is measured.
class Baselines : public CodesFixture {
 protected:
  // A project_id of 0 stands for the fixture's main project. A refused call is recorded as a
  // failure but does not stop the test, and 0 comes back in place of an id.
  int32_t take(const std::string& name, int32_t project_id = 0) {
    auto r = call("create_baseline", {{"projectId", project_id ? project_id : project}, {"name", name}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  Json totals() {
    auto r = call("load_boq", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value["totals"];
  }
  // Hands back the whole envelope without testing it, as remove does, because the tests also use
  // it for ids that must be refused.
  Envelope mark(int32_t baseline) {
    return call("set_contract_baseline", {{"projectId", project}, {"baselineId", baseline}});
  }
  Envelope remove(int32_t baseline) {
    return call("delete_baseline", {{"projectId", project}, {"baselineId", baseline}});
  }
  // A project without a contract baseline gives the text "NULL" here, not an empty string, so the
  // tests can compare one string in both states.
  std::string contract_pointer() { return scalar("SELECT baseline_id FROM projects WHERE id = ?1", project); }

  // A summary with children of 1.01 (3 at 0.335) and 2.00 and a variation
  // child of 0.50, in a bill of its own.
  void arrange_summary_bill() {
    // The quantities are chosen for the rounding and for the variation: 3 x 0.335 is 1.005, which
    // must become 1.01, and the 0.50 item counts in the summary but not in the baseline total.
    const int32_t bill = add_bill("A");
    const int32_t summary = add_item({.bill = bill, .ref = "A.1", .summary = true, .sort = 1, .description = "Works"});
    add_item({.bill = bill,
              .ref = "A.1.1",
              .qty = "3",
              .rate = "0.335",
              .parent = summary,
              .sort = 2,
              .description = "Part"});
    add_item(
        {.bill = bill, .ref = "A.1.2", .qty = "2", .rate = "1", .parent = summary, .sort = 3, .description = "Part"});
    add_item({.bill = bill,
              .ref = "A.1.3",
              .qty = "1",
              .rate = "0.5",
              .parent = summary,
              .variation = 7,
              .sort = 4,
              .description = "Extra"});
  }
};

// Follows one baseline from the command into its header row, its item rows, the project, the audit
// trail and the list. No baseline exists beforehand, which is why this one becomes the contract
// baseline without a call to mark.
TEST_F(Baselines, SnapshotValuesSummariesAndLeavesVariationsOutOfTheTotal) {
  arrange_summary_bill();
  const int32_t v = version(project);
  const int32_t id = take("  Contract ");

  // The name is stored trimmed. The total is in hundredths: 101 + 200 = 301, with the summary row
  // left out so its children are not counted twice, and the variation's 50 left out as well.
  EXPECT_EQ(scalar("SELECT name || '|' || is_contract || '|' || total_c FROM baselines WHERE id = ?1", id),
            "Contract|1|301");
  // The summary row carries 101 + 200 + 50 = 351, so it includes the variation child that the
  // total of 301 excludes. All four rows are kept, and the two flags are what tells them apart
  // later.
  EXPECT_EQ(scalar("SELECT group_concat(ref || ':' || amount_c || ':' || is_summary || ':' || is_vo, ' ') FROM "
                   "(SELECT * FROM baseline_items WHERE baseline_id = ?1 ORDER BY id)",
                   id),
            "A.1:351:1:0 A.1.1:101:0:0 A.1.2:200:0:0 A.1.3:50:0:1");
  EXPECT_EQ(contract_pointer(), std::to_string(id));
  // Becoming the contract baseline changes the project's original sum, and the whole snapshot
  // moves the version by one step, not by one per item.
  EXPECT_EQ(version(project), v + 1);
  // The audit record is compared as text, so key order matters, and the total is written as a
  // decimal string although the table holds 301.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'baseline' AND entity_id = ?1", id),
            R"({"contract":true,"name":"Contract","total":"3.01"})");

  // The item count of 4 takes in the summary and the variation row, although neither adds to the
  // total of 3.01.
  Json listed = call("list_baselines", {{"projectId", project}}).value;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["total"], "3.01");
  EXPECT_EQ(listed[0]["items"], 4);
  EXPECT_EQ(listed[0]["isContract"], true);

  EXPECT_EQ(message_of(call("create_baseline", {{"projectId", project}, {"name", " "}})),
            "Baseline name is required (120 characters at most).");
}

// Walks one project through no baseline, a first, a second, a change of contract baseline and the
// deletion of both, reading the original sum from load_boq between the steps.
TEST_F(Baselines, TheContractBaselineIsTheOriginalSumOfTheBoqTotals) {
  arrange_summary_bill();
  EXPECT_EQ(totals()["fromBaseline"], false);
  const int32_t first = take("Contract");
  // Raises A.1.2 from 1 to 99 after the snapshot, so the frozen 3.01 and the live 1.01 + 2 x 99 =
  // 199.01 can no longer be confused. The insert helper is used here because the statement binds a
  // value.
  insert("UPDATE boq_items SET rate_s = ?1 WHERE ref = 'A.1.2'", scaled("99"));
  Json t = totals();
  EXPECT_EQ(t["fromBaseline"], true);
  EXPECT_EQ(t["original"], "3.01") << "a later rate leaves the contract sum alone";

  // A second baseline does not take over while the first is live. It has frozen the new rate, but
  // the original sum stays at 3.01 until it is marked.
  const int32_t second = take("Revised");
  EXPECT_EQ(scalar("SELECT is_contract FROM baselines WHERE id = ?1", second), "0");
  EXPECT_EQ(totals()["original"], "3.01");

  // Marking moves the pointer and the original sum together, from 3.01 to the 199.01 frozen in the
  // second baseline, and raises the version once.
  int32_t v = version(project);
  ASSERT_TRUE(is_ok(mark(second)));
  EXPECT_EQ(version(project), v + 1);
  EXPECT_EQ(contract_pointer(), std::to_string(second));
  EXPECT_EQ(totals()["original"], "199.01");

  // By now the first baseline is no longer the contract one, so its deletion must leave the
  // version alone. Afterwards its id is refused like an unknown one, so a deleted baseline cannot
  // be made the contract baseline.
  v = version(project);
  ASSERT_TRUE(is_ok(remove(first)));
  EXPECT_EQ(version(project), v) << "a baseline that is not the contract one changes no sum";
  EXPECT_EQ(message_of(mark(first)), "Baseline not found.");
  // Deleting the contract baseline does not promote another: the pointer is cleared, the original
  // sum stops coming from a baseline, and the version rises because that sum has changed.
  ASSERT_TRUE(is_ok(remove(second)));
  EXPECT_EQ(version(project), v + 1);
  EXPECT_EQ(contract_pointer(), "NULL");
  EXPECT_EQ(totals()["fromBaseline"], false);
  // Two creations, one marking and two deletions make five; the refused marking of the deleted
  // baseline adds no event.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'baseline'"), 5);

  // With no live baseline left, the next one is the contract baseline again.
  const int32_t third = take("Again");
  EXPECT_EQ(contract_pointer(), std::to_string(third));
  // The id is real but belongs to the other project, and the refusal reads the same as for a
  // deleted baseline.
  const int32_t foreign = take("Elsewhere", other_project);
  EXPECT_EQ(message_of(mark(foreign)), "Baseline not found.");
}

// The audit insert is made to fail, so the baseline, its items, the version step and the contract
// pointer must all be undone with it. The project had no baseline before, which lets the zero
// counts and the "NULL" pointer prove that nothing stayed.
TEST_F(Baselines, AFailedSnapshotLeavesNothingBehind) {
  arrange_summary_bill();
  const int32_t v = version(project);
  exec("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_events BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(kind_of(call("create_baseline", {{"projectId", project}, {"name", "Contract"}})), "database");
  EXPECT_EQ(count("SELECT COUNT(*) FROM baselines"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM baseline_items"), 0);
  EXPECT_EQ(version(project), v);
  EXPECT_EQ(contract_pointer(), "NULL");
}

// Sets up one item per kind of difference, plus three that must give no row: the summary heading,
// the untouched 1.1, and 1.5, which merely moves to another bill.
TEST_F(Baselines, ComparisonGivesOneRowPerDifference) {
  const int32_t one = add_bill("1", 1);
  const int32_t two = add_bill("2", 2);
  add_item({.bill = one, .ref = "1.0", .summary = true, .description = "Heading"});
  add_item({.bill = one, .ref = "1.1", .qty = "1", .rate = "1", .sort = 1, .description = "Same"});
  const int32_t qty =
      add_item({.bill = one, .ref = "1.2", .qty = "10", .rate = "5", .sort = 2, .description = "Blockwork"});
  const int32_t renamed =
      add_item({.bill = one, .ref = "1.3", .qty = "2", .rate = "1", .sort = 3, .description = "Concrete"});
  const int32_t gone =
      add_item({.bill = one, .ref = "1.4", .qty = "-0.25", .rate = "1", .sort = 4, .description = "Credit"});
  const int32_t moved =
      add_item({.bill = one, .ref = "1.5", .qty = "1", .rate = "1", .sort = 5, .description = "Moved"});
  const int32_t baseline = take("Contract");

  // These edits come after the snapshot and give, in turn, a changed quantity, a new description
  // that differs in letter case alone, a soft deletion and a move between bills. Item 1.6 is then
  // added with no counterpart in the baseline.
  insert("UPDATE boq_items SET qty_s = ?2 WHERE id = ?1", qty, scaled("12"));
  exec("UPDATE boq_items SET description = 'concrete', unit = 'm3' WHERE id = " + std::to_string(renamed));
  exec("UPDATE boq_items SET deleted_at = 'x' WHERE id = " + std::to_string(gone));
  exec("UPDATE boq_items SET bill_id = " + std::to_string(two) + " WHERE id = " + std::to_string(moved));
  add_item({.bill = one, .ref = "1.6", .qty = "2", .rate = "3", .sort = 6, .description = "New"});

  auto r = call("compare_baseline", {{"projectId", project}, {"baselineId", baseline}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Rows for current items come first and removed ones last, which is why 1.4 follows 1.6. The
  // side that does not exist is null but counts as zero in the difference: the removed credit of
  // -0.25 gives 0 - (-0.25) = 0.25. The renamed row shows the current description.
  const Json expected = Json::parse(R"([
    {"billNo":"1","ref":"1.2","description":"Blockwork","change":"changed","baselineQty":"10","currentQty":"12",
     "baselineRate":"5","currentRate":"5","baselineAmount":"50.00","currentAmount":"60.00","difference":"10.00"},
    {"billNo":"1","ref":"1.3","description":"concrete","change":"renamed","baselineQty":"2","currentQty":"2",
     "baselineRate":"1","currentRate":"1","baselineAmount":"2.00","currentAmount":"2.00","difference":"0.00"},
    {"billNo":"1","ref":"1.6","description":"New","change":"added","baselineQty":null,"currentQty":"2",
     "baselineRate":null,"currentRate":"3","baselineAmount":null,"currentAmount":"6.00","difference":"6.00"},
    {"billNo":"1","ref":"1.4","description":"Credit","change":"removed","baselineQty":"-0.25","currentQty":null,
     "baselineRate":"1","currentRate":null,"baselineAmount":"-0.25","currentAmount":null,"difference":"0.25"}
  ])");
  // Comparing the dumped text also fixes the order of the keys and the number of decimals, and
  // shows both documents when they differ.
  EXPECT_EQ(r.value.dump(), expected.dump());

  // A baseline id of no baseline of the project: every non-summary item is new.
  auto none = call("compare_baseline", {{"projectId", project}, {"baselineId", 9999}});
  ASSERT_TRUE(is_ok(none)) << message_of(none);
  // The five are 1.1, 1.2, 1.3, 1.6 and the moved 1.5; the heading and the deleted 1.4 are left
  // out. The moved item comes last because it now sits in bill 2.
  ASSERT_EQ(none.value.size(), 5u);
  for (const auto& row : none.value) {
    EXPECT_EQ(row["change"], "added");
    EXPECT_EQ(row["difference"], row["currentAmount"]);
  }
  EXPECT_EQ(none.value[4]["billNo"], "2") << none.value.dump();
}

// Separates the two conditions: the reader is a member whose role lacks the right to create, while
// the outsider has a suitable role but is deliberately never added to the project. Reading needs
// no more than the reader has, and even a valid baseline id does not help the outsider.
TEST_F(Baselines, AccessIsTestedAgainstTheProjectArgument) {
  const int32_t reader = add_user({"payment", {"payment"}});  // boq but no codes
  add_member(project, reader);
  const int32_t outsider = add_user({"estimator", {"estimator"}});
  const int32_t id = take("Contract");
  EXPECT_TRUE(is_ok(as_user(reader, "list_baselines", {{"projectId", project}})));
  EXPECT_TRUE(is_ok(as_user(reader, "compare_baseline", {{"projectId", project}, {"baselineId", id}})));
  EXPECT_EQ(message_of(as_user(reader, "create_baseline", {{"projectId", project}, {"name", "B"}})),
            "You do not have permission to do this.");
  EXPECT_EQ(message_of(as_user(outsider, "delete_baseline", {{"projectId", project}, {"baselineId", id}})),
            "You are not a member of this project.");
  EXPECT_EQ(message_of(as_user(outsider, "compare_baseline", {{"projectId", project}, {"baselineId", id}})),
            "You are not a member of this project.");
}

}  // namespace
}  // namespace corvane::testing
