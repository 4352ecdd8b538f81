// Inspection requests: the save's refusals in order, the stored and listed
// forms, deletion unlinking sheets, and the import from generated workbooks.
#include <functional>
#include <string>
#include <vector>

#include "repo/measure/ir_import.h"
#include "support/measurement_fixture.h"
#include "support/spreadsheet_fixtures.h"
#include "util/clock.h"

namespace corvane::testing {
namespace {

// Tests inspection requests through the commands and their effects on rows, audit lines and the
// project version, with the fixture's ir(), new_ir() and irs() building, saving and listing them.
// Several tests go beyond IRs to the BoQ items that records link to: who may list them, what
// happens to links when an item is deleted, and how links are counted beforehand. The import tests
// write small workbooks to a scratch directory and pass their paths to import_irs, which saves row
// by row but keeps nothing if one row fails. Records are set up before a limited user signs in.
class IrTest : public MeasurementFixture {};

// The first fault decides the message: number before status, item before date, approval date
// before quantity, and field checks before the version. A stale version in turn hides that the IR
// belongs to another project.
TEST_F(IrTest, RefusalsComeInOrderAndWriteNothing) {
  const int32_t foreign_item = item(other);
  const int32_t foreign = new_ir({}, other);
  const int32_t gone = new_ir();
  // Deleted through the command, which moves the version on; the loop therefore reads version()
  // for itself in each case.
  ASSERT_TRUE(is_ok(call("delete_ir", {{"id", gone}, {"version", version()}})));
  struct Case {
    const char* name;
    JsonIn with;
    int32_t version_delta;
    std::string kind, message;
  };
  // Status must match one of the three words exactly: a capital or a leading blank is refused, not
  // corrected. Dates need year, month, day and a real calendar day, so 2024-02-30 fails as
  // 07/03/2024 does.
  const std::vector<Case> cases = {
      {"number before status", {{"no", " "}, {"status", "x"}}, 0, "invalid", "IR number is required."},
      {"status with a capital",
       {{"status", "Approved"}},
       0,
       "invalid",
       "Status must be submitted, approved or rejected."},
      {"status with a blank",
       {{"status", " approved"}},
       0,
       "invalid",
       "Status must be submitted, approved or rejected."},
      {"another project's item", {{"itemId", foreign_item}}, 0, "notFound", "BOQ item not found."},
      {"item before date", {{"itemId", foreign_item}, {"date", ""}}, 0, "notFound", "BOQ item not found."},
      {"not a calendar date", {{"date", "2024-02-30"}}, 0, "invalid", "IR date must be a date (YYYY-MM-DD)."},
      {"a date as typed elsewhere", {{"date", "07/03/2024"}}, 0, "invalid", "IR date must be a date (YYYY-MM-DD)."},
      {"approval date",
       {{"approvedDate", "x"}, {"qty", "x"}},
       0,
       "invalid",
       "Approval date must be a date (YYYY-MM-DD)."},
      {"quantity", {{"qty", "abc"}}, 0, "invalid", "Quantity must be a number."},
      {"quantity too large", {{"qty", "1e15"}}, 0, "invalid", "Quantity is too large."},
      {"validation before a stale version", {{"qty", "abc"}}, -1, "invalid", "Quantity must be a number."},
      {"a stale version before another project's IR",
       {{"id", foreign}},
       -1,
       "conflict",
       "Someone saved a newer copy of this project."},
      {"another project's IR", {{"id", foreign}}, 0, "notFound", "IR not found."},
      {"a deleted IR", {{"id", gone}}, 0, "notFound", "Record not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t v = version();
    const int64_t audits = audit_rows("inspection_request");
    auto r = save_ir(ir(c.with), std::nullopt, v + c.version_delta);
    EXPECT_EQ(kind_of(r), c.kind);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(audit_rows("inspection_request"), audits);
  }
  // Read access only: the permission refusal comes before the validation.
  sign_in_member("viewer", {"site"}, "viewer");
  // The blank number would be refused as invalid, so "forbidden" shows that the right to write was
  // checked first.
  EXPECT_EQ(kind_of(save_ir(ir({{"no", ""}}))), "forbidden");
}

// The windows that link records to items list them by their own right, so
// a site engineer (no BoQ access) can pick an item; other windows, other
// projects and users without the window's right get nothing.
TEST_F(IrTest, ItemChoicesFollowTheLinkingWindowsRight) {
  // Bills and sub-items are added in the reverse of their sort values, so the expected list can
  // only come from sorting and not from ids.
  const int32_t second = add_bill(Bill{.no = "B2", .sort = 2});
  const int32_t first = add_bill(Bill{.no = "B1", .sort = 1});
  const int32_t heading = add_item({.bill = first, .ref = "1", .summary = true, .description = "Works"});
  add_item({.bill = first, .ref = "1.2", .parent = heading, .sort = 2, .description = "Kerbs", .unit = "m"});
  add_item({.bill = first, .ref = "1.1", .parent = heading, .sort = 1, .description = "Slab", .unit = "m3"});
  add_item({.bill = second, .ref = "2.1", .rate = "99", .description = "Doors", .unit = "nr"});
  // An item in the other project, which must stay out of the lists below.
  item(other);
  sign_in_member("site", {"site"});
  auto choices = [&](const std::string& window) {
    return call("list_item_choices", {{"projectId", project}, {"window", window}});
  };
  for (const char* window : {"measurement", "attendance", "expenses"}) {
    const auto got = choices(window);
    ASSERT_TRUE(is_ok(got)) << window << ": " << message_of(got);
    std::vector<std::string> refs;
    for (const auto& c : got.value) refs.push_back(c["bill"].get<std::string>() + " " + c["ref"].get<std::string>());
    EXPECT_EQ(refs, (std::vector<std::string>{"B1 Bill B1 1", "B1 Bill B1 1.1", "B1 Bill B1 1.2", "B2 Bill B2 2.1"}))
        << window;
    // Index 3 is Doors, entered with a rate of 99. The choices go to users without BoQ access, so
    // the price must be absent, not merely empty.
    EXPECT_FALSE(got.value[3].contains("rate"));
  }
  // Index 1 is ref 1.1. Its parentId lets a window show the item under its heading.
  EXPECT_EQ(choices("measurement").value[1]["parentId"], heading);
  struct Refusal {
    std::string window, message;
  };
  // Three different refusals: a known window that links nothing to items, a name that is no
  // window, and a linking window this user has no right to.
  for (const Refusal& r : std::vector<Refusal>{{"boq", "This window does not link its records to BoQ items."},
                                               {"ghost", "Unknown window."},
                                               {"subcontractors", "You do not have permission to do this."}})
    EXPECT_EQ(message_of(choices(r.window)), r.message) << r.window;
  EXPECT_EQ(message_of(call("list_item_choices", {{"projectId", other}, {"window", "measurement"}})),
            "You are not a member of this project.");
  // An administrator may read any project, so one that is not there is said
  // so rather than answered as an empty list.
  sign_in_admin();
  // All three reads must refuse a missing project by name; an empty list or zero counts would look
  // like a real project without records.
  for (const auto& [command, args] : std::vector<std::pair<std::string, JsonIn>>{
           {"list_item_choices", {{"projectId", 99999}, {"window", "expenses"}}},
           {"count_item_links", {{"projectId", 99999}, {"ids", {1}}}},
           {"list_expenses", {{"projectId", 99999}}}})
    EXPECT_EQ(message_of(call(command, args)), "Project not found.") << command;
}

// A record linked to an item that is deleted afterwards keeps naming it and
// saves with its link untouched, in each window that links records to items;
// no record takes a deleted item anew.
TEST_F(IrTest, RecordsKeepTheLinkToADeletedItem) {
  const int32_t bill = add_bill(Bill{.no = "B1", .sort = 1});
  const int32_t kept = add_item({.bill = bill, .ref = "4.098", .sort = 1, .description = "Kerbs"});
  const int32_t gone = add_item({.bill = bill, .ref = "4.099", .sort = 2, .description = "Blinding"});
  struct Kind {
    std::string window;
    // A null id creates a record and a real id updates it, so one function serves both the first
    // save and the later ones.
    std::function<Envelope(JsonIn id, int32_t item)> save;
    std::string taken_anew;  // the refusal of a new record linked to the deleted item
  };
  // IRs and sheets both belong to the measurement window, so it appears twice. Milestones refuse a
  // deleted item with a message of their own, which is why the refusal is kept per entry.
  const std::vector<Kind> kinds = {
      {"expenses",
       [&](JsonIn id, int32_t it) {
         return save_expense(expense({{"id", id}, {"itemId", it}}));
       },
       "BOQ item not found."},
      {"measurement",
       [&](JsonIn id, int32_t it) {
         return save_ir(ir({{"id", id}, {"itemId", it}}));
       },
       "BOQ item not found."},
      {"measurement",
       [&](JsonIn id, int32_t it) {
         return save_sheet(sheet(it, {{"id", id}}));
       },
       "BOQ item not found."},
      {"attendance", [&](JsonIn id, int32_t it) { return save_position(position("Foreman", "450", "day", it, id)); },
       "BOQ item not found."},
      {"milestone_payments",
       [&](JsonIn id, int32_t it) {
         const JsonIn m = {{"id", id},     {"no", "M1"},     {"description", "Blinding done"},
                           {"itemId", it}, {"evidence", ""}, {"evidenceRef", ""}};
         return call("save_milestone", {{"projectId", project}, {"version", version()}, {"milestone", m}});
       },
       "Record not found."},
  };
  std::vector<int32_t> ids;
  for (const auto& k : kinds) {
    // The records are made while the item is still live, since a new link to a deleted item is
    // refused. Their ids are kept in the order of `kinds`, and the later loop pairs the two by
    // index.
    auto made = k.save(nullptr, gone);
    ASSERT_TRUE(is_ok(made)) << k.window << ": " << message_of(made);
    ids.push_back(made.value.get<int32_t>());
  }
  // The engineering bill's stage items are the bill's own to set.
  const std::string now = now_timestamp();
  // The stage is inserted directly and gives the engineering bill a link of its own to the item.
  // Without it, that window would have no reason to list the deleted item.
  insert(
      "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, boq_item_id, created_at, updated_at) "
      "VALUES (?1, ?2, 'Design', 1000000, ?3, ?4, ?4)",
      new_ulid(), project, gone, now);
  auto deleted = call("delete_boq_items", {{"projectId", project}, {"version", version()}, {"ids", {gone}}});
  ASSERT_TRUE(is_ok(deleted)) << message_of(deleted);
  // A site engineer with the payment QS's milestones and engineering bill.
  sign_in_member("site", {"site", "payment"});
  auto listed_in = [&](const std::string& window) {
    const auto choices = call("list_item_choices", {{"projectId", project}, {"window", window}});
    EXPECT_TRUE(is_ok(choices)) << message_of(choices);
    std::vector<std::string> listed;
    for (const auto& c : choices.value)
      listed.push_back(c["ref"].get<std::string>() + " " + c["description"].get<std::string>() +
                       (c["deleted"].get<bool>() ? " deleted" : ""));
    return listed;
  };
  // The deleted item keeps its place in the order and is marked, so a window can still name it.
  const std::vector<std::string> both = {"4.098 Kerbs", "4.099 Blinding deleted"};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto& k = kinds[i];
    SCOPED_TRACE(k.window + " " + std::to_string(i));
    EXPECT_EQ(listed_in(k.window), both);
    // The link is sent unchanged with the record's own id, and that alone makes the deleted item
    // acceptable. The next line sends the same link without an id and is refused.
    const auto saved = k.save(ids[i], gone);
    EXPECT_TRUE(is_ok(saved)) << message_of(saved);
    EXPECT_EQ(message_of(k.save(nullptr, gone)), k.taken_anew);
  }
  EXPECT_EQ(listed_in("engineering_bill"), both);
  // Another record may not take the deleted item over, and one moved off it
  // may not come back.
  sign_in_admin();
  const int32_t other_expense = new_expense({{"itemId", kept}});
  EXPECT_EQ(message_of(save_expense(expense({{"id", other_expense}, {"itemId", gone}}))), "BOQ item not found.");
  // ids[0] is the expense. Moving it to the live item gives up its claim on the deleted one, so
  // the attempt to go back fails as it would for any other record.
  ASSERT_TRUE(is_ok(save_expense(expense({{"id", ids[0]}, {"itemId", kept}}))));
  EXPECT_EQ(message_of(save_expense(expense({{"id", ids[0]}, {"itemId", gone}}))), "BOQ item not found.");
  // Once no record links to it, the deleted item leaves the expenses' list.
  EXPECT_EQ(call("list_item_choices", {{"projectId", project}, {"window", "expenses"}}).value.size(), 1u);
}

// The question before items are deleted counts the live records that link to
// them or to their sub-items, which go with them.
TEST_F(IrTest, CountsTheRecordsThatLinkToItemsAboutToGo) {
  const int32_t bill = add_bill(Bill{.no = "B1"});
  const int32_t heading = add_item({.bill = bill, .ref = "4", .summary = true});
  const int32_t sub = add_item({.bill = bill, .ref = "4.1", .parent = heading});
  const int32_t apart = add_item({.bill = bill, .ref = "5"});
  new_expense({{"itemId", sub}});
  new_expense({{"itemId", heading}});
  // Deleted again at once; it must not be counted, so the sub-item has one live expense and not
  // two.
  const int32_t dropped = new_expense({{"itemId", sub}});
  ASSERT_TRUE(is_ok(call("delete_expense", {{"id", dropped}, {"version", version()}})));
  new_ir({{"itemId", sub}});
  new_sheet(sheet(apart));
  ASSERT_TRUE(is_ok(save_position(position("Foreman", "450", "day", sub))));
  const JsonIn milestone = {
      {"no", "M1"}, {"description", ""}, {"itemId", heading}, {"evidence", ""}, {"evidenceRef", ""}};
  ASSERT_TRUE(
      is_ok(call("save_milestone", {{"projectId", project}, {"version", version()}, {"milestone", milestone}})));
  const std::string now = now_timestamp();
  insert(
      "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, boq_item_id, created_at, updated_at) "
      "VALUES (?1, ?2, 'Design', 1000000, ?3, ?4, ?4)",
      new_ulid(), project, sub, now);
  const int32_t foreign = item(other);
  // Hides the fixture's count() for the rest of this test. The answer is compared as text, so
  // every key must be present, zeros included, and in a fixed order.
  auto count = [&](std::vector<int32_t> ids) {
    auto r = call("count_item_links", {{"projectId", project}, {"ids", ids}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value.dump();
  };
  struct Case {
    const char* name;
    std::vector<int32_t> ids;
    const char* links;
  };
  // The heading's count covers its sub-item: one expense on each makes 2, while the milestone is
  // its own and the IR, position and stage are the sub-item's. The sub-item alone loses one
  // expense and the milestone. An id sent twice counts once, and another project's item gives
  // zeros instead of an error.
  const std::vector<Case> cases = {
      {"a heading with its sub-item",
       {heading},
       R"({"expenses":2,"inspectionRequests":1,"measurementSheets":0,"positions":1,"milestones":1,)"
       R"("engineeringStages":1,)"
       R"("subcontractLines":0,"rateAnalyses":0,"quotationLines":0,"sumInstructions":0,"variationLines":0,"variationItems":0,"timeDistribution":0})"},
      {"the sub-item alone",
       {sub},
       R"({"expenses":1,"inspectionRequests":1,"measurementSheets":0,"positions":1,"milestones":0,)"
       R"("engineeringStages":1,)"
       R"("subcontractLines":0,"rateAnalyses":0,"quotationLines":0,"sumInstructions":0,"variationLines":0,"variationItems":0,"timeDistribution":0})"},
      {"an item asked twice",
       {apart, apart},
       R"({"expenses":0,"inspectionRequests":0,"measurementSheets":1,"positions":0,"milestones":0,)"
       R"("engineeringStages":0,)"
       R"("subcontractLines":0,"rateAnalyses":0,"quotationLines":0,"sumInstructions":0,"variationLines":0,"variationItems":0,"timeDistribution":0})"},
      {"another project's item",
       {foreign},
       R"({"expenses":0,"inspectionRequests":0,"measurementSheets":0,"positions":0,"milestones":0,)"
       R"("engineeringStages":0,)"
       R"("subcontractLines":0,"rateAnalyses":0,"quotationLines":0,"sumInstructions":0,"variationLines":0,"variationItems":0,"timeDistribution":0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(count(c.ids), c.links) << c.name;
  sign_in_member("site", {"site"});
  // The site role may list item choices, but the count belongs to those who can delete items.
  EXPECT_EQ(message_of(call("count_item_links", {{"projectId", project}, {"ids", {heading}}})),
            "You do not have permission to do this.");
}

// Every built-in role, in each window it may open that names BoQ items, reads
// the items' references through the read that window uses: no window of a
// role is left showing item ids.
TEST_F(IrTest, EveryRoleReadsTheItemReferencesOfTheWindowsItOpens) {
  item();
  struct WindowRead {
    std::string window, command;
  };
  // A window appears twice where it uses both reads. list_item_choices checks the right to the
  // named window, while load_boq is given no window at all.
  const std::vector<WindowRead> reads = {
      {"measurement", "list_item_choices"},
      {"attendance", "list_item_choices"},
      {"expenses", "list_item_choices"},
      {"subcontractors", "list_item_choices"},
      {"milestone_payments", "list_item_choices"},
      {"engineering_bill", "list_item_choices"},
      {"rate_analysis", "list_item_choices"},
      {"quotations", "list_item_choices"},
      {"ps_sums", "list_item_choices"},
      {"variations", "list_item_choices"},
      {"variations", "load_boq"},
      {"schedule_import", "load_boq"},
      {"quotations", "load_boq"},
      {"rate_analysis", "load_boq"},
      {"boq_pricing", "load_boq"},
  };
  for (const std::string role : {"admin", "estimator", "commercial", "payment", "subcon", "cost", "site"}) {
    sign_in_member("u_" + role, {role});
    for (const auto& r : reads) {
      // The pairs to test come from the role tables: a window the role does not hold is skipped. A
      // module granted to a role later is then tested without a change here, provided its window
      // is in `reads`.
      if (count("SELECT COUNT(*) FROM role_modules rm JOIN roles ro ON ro.id = rm.role_id "
                "WHERE ro.key = ?1 AND rm.module = ?2",
                role, r.window) == 0)
        continue;
      JsonIn args = {{"projectId", project}};
      if (r.command == "list_item_choices") args["window"] = r.window;
      const auto got = call(r.command, args);
      // EXPECT lets the loops go on, so one run names every role and window that fails.
      EXPECT_TRUE(is_ok(got)) << role << " in " << r.window << ": " << message_of(got);
    }
  }
}

TEST_F(IrTest, StoredAndListedForms) {
  const int32_t it = item();
  struct Case {
    const char* name;
    JsonIn with;
    std::string qty, date;
    Json approved;
  };
  // The approval date depends on the status. An approved IR without one, or with only blanks,
  // takes the IR date; a submitted IR has none; a rejected IR keeps the one sent. Quantities lose
  // grouping commas and trailing zeros, so "1,250.50" lists as 1250.5, and a blank lists as 0.
  const std::vector<Case> cases = {
      {"approved without approval date takes the IR date",
       {{"qty", "12.50"}, {"date", "2024-3-7"}},
       "12.5",
       "2024-03-07",
       "2024-03-07"},
      {"submitted keeps no approval date",
       {{"status", "submitted"}, {"qty", "1,250.50"}},
       "1250.5",
       "2025-03-01",
       nullptr},
      {"rejected keeps its approval date",
       {{"status", "rejected"}, {"approvedDate", "2025-04-01"}, {"qty", ""}},
       "0",
       "2025-03-01",
       "2025-04-01"},
      {"negative quantity", {{"qty", "-3"}, {"approvedDate", " "}}, "-3", "2025-03-01", "2025-03-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t id = new_ir(c.with);
    for (const auto& i : irs()) {
      if (i["id"] != id) continue;
      EXPECT_EQ(i["qty"], c.qty);
      EXPECT_EQ(i["date"], c.date);
      EXPECT_EQ(i["approvedDate"], c.approved);
      // The key must be there with a null value, not left out, when no item is linked.
      EXPECT_TRUE(i.contains("itemId") && i["itemId"].is_null());
    }
  }
  // Trimmed in the row, as sent in the audit event.
  const int32_t id = new_ir({{"no", " IR-9 "}, {"itemId", it}, {"remarks", " as sent "}});
  // The number is trimmed but the remarks keep their outer blanks.
  EXPECT_EQ(scalar("SELECT no || '|' || remarks FROM inspection_requests WHERE id = ?1", id), "IR-9| as sent ");
  EXPECT_EQ(last_audit(),
            "inspection_request|" + std::to_string(id) +
                R"(|create|NULL|{"approvedDate":null,"date":"2025-03-01","id":null,"itemId":)" + std::to_string(it) +
                R"(,"location":"Level 1","no":" IR-9 ","qty":"10","remarks":" as sent ","status":"approved"})");
  // Saved after IR-9 with the same date, yet listed before it: the numbers compare as text, where
  // "IR-10" comes before "IR-9".
  new_ir({{"no", "IR-10"}});
  const Json list = irs();
  std::vector<std::string> order;
  for (const auto& i : list) order.push_back(i["date"].get<std::string>() + " " + i["no"].get<std::string>());
  EXPECT_EQ(order.back(), "2025-03-01 IR-9");
  EXPECT_EQ(order[order.size() - 2], "2025-03-01 IR-10");
  // A new IR without the optional keys is accepted; one without remarks is not.
  EXPECT_TRUE(is_ok(save_ir({{"no", "A"},
                             {"location", ""},
                             {"qty", "1"},
                             {"status", "submitted"},
                             {"date", "2025-01-01"},
                             {"remarks", ""}})));
  EXPECT_EQ(message_of(save_ir(
                {{"no", "A"}, {"location", ""}, {"qty", "1"}, {"status", "submitted"}, {"date", "2025-01-01"}})),
            "rejected: invalid args `ir` for command `save_ir`: missing field `remarks`");
  // Quantities travel as strings, so a JSON number is refused while the arguments are read, before
  // any check of its value.
  EXPECT_EQ(message_of(save_ir(ir({{"qty", 1}}))),
            "rejected: invalid args `ir` for command `save_ir`: invalid type: integer `1`, expected a string");
}

TEST_F(IrTest, DeletingUnlinksEverySheet) {
  const int32_t it = item();
  const int32_t id = new_ir();
  // Two sheets point to the IR and one is then deleted. Unlinking must reach the deleted one too,
  // or its row would keep pointing to a deleted IR.
  const int32_t live = new_sheet(sheet(it, {{"irId", id}}));
  const int32_t gone = new_sheet(sheet(it, {{"irId", id}}));
  ASSERT_TRUE(is_ok(call("delete_sheet", {{"id", gone}, {"version", version()}})));
  // The sheet's own updated_at must not move when it is unlinked; the change belongs to the IR.
  const std::string stamp = scalar("SELECT updated_at FROM measurement_sheets WHERE id = ?1", live);
  const int32_t v = version();
  ASSERT_TRUE(is_ok(call("delete_ir", {{"id", id}, {"version", v}})));
  // One step for the whole deletion, however many sheets it unlinks.
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM measurement_sheets WHERE ir_id IS NOT NULL"), 0);
  EXPECT_EQ(scalar("SELECT updated_at FROM measurement_sheets WHERE id = ?1", live), stamp);
  EXPECT_EQ(last_audit(), "inspection_request|" + std::to_string(id) + "|delete|NULL|NULL");
  EXPECT_EQ(message_of(call("delete_ir", {{"id", id}, {"version", v + 1}})), "Record not found.");
}

// ---- import ----

const char kDateStyles[] = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";

// Builds workbooks from cell markup and imports them. In kDateStyles, style 1 is the built-in date
// format 14, so number_cell(..., 1) makes a date cell, while the style-less calls make plain
// numbers.
class IrImportTest : public IrTest {
 protected:
  // Rows of cells, each row's cells already written; the header row first.
  std::string workbook(const std::vector<std::string>& rows, bool date1904 = false) {
    // Rows are numbered from 1 by position, so the cell references in rows[i] must name row i + 1.
    // An empty string still takes up a row.
    std::string data;
    for (size_t i = 0; i < rows.size(); ++i) data += "<row r=\"" + std::to_string(i + 1) + "\">" + rows[i] + "</row>";
    const auto file = dir / ("irs" + std::to_string(++files) + ".xlsx");
    // The second sheet also starts with an IR-number header, to show that it does not disturb the
    // import of the first.
    write_zip(file, xlsx_members({{"Register", data}, {"Later", text_cell("A1", "IR no")}}, "", kDateStyles, date1904));
    return file.string();
  }
  std::string header() {
    return text_cell("A1", "IR No.") + text_cell("B1", "BOQ ID") + text_cell("C1", "Location") +
           text_cell("D1", "Qty") + text_cell("E1", "Status") + text_cell("F1", "Date") +
           text_cell("G1", "Approved date");
  }
  // Without a version the current one is sent; tests of the lock pass their own.
  Envelope import(const std::string& path, std::optional<int32_t> v = {}) {
    return call("import_irs", {{"projectId", project}, {"version", v.value_or(version())}, {"path", path}});
  }
  ScratchDir dir;
  int files = 0;
};

TEST_F(IrImportTest, RowsAreAddedOrUpdated) {
  const int32_t it = add_item({.bill = add_bill("B9"), .ref = "A.1.2"});
  const int32_t existing = new_ir({{"no", "IR-12"}, {"remarks", "old"}});
  new_ir({{"no", "1001"}});
  const int32_t v = version();
  // The cells differ on purpose from what is stored: "ir-12" must find IR-12, "a.1.2" the item
  // A.1.2, and the numeric cell 1001 the IR saved with the text "1001". Row 3 has only blanks for
  // a number and is skipped, although it has a status.
  const std::string path = workbook({
      header(),
      text_cell("A2", "ir-12") + text_cell("B2", "a.1.2") + text_cell("C2", " Roof ") + number_cell("D2", "12.34567") +
          text_cell("E2", "Approval pending") + number_cell("F2", "45358.75", 1),
      text_cell("A3", "   ") + text_cell("E3", "rejected"),
      text_cell("A4", "IR-20") + text_cell("D4", "1,250.50") + text_cell("E4", "reject") + text_cell("F4", "2024-3-7") +
          number_cell("G4", "45359", 1),
      number_cell("A5", "1001") + text_cell("E5", "A"),
      // A flag is no IR number: skipped rows, as blank ones are.
      "<c r=\"A6\" t=\"b\"><v>1</v></c>" + number_cell("D6", "5"),
      "<c r=\"A7\" t=\"b\"><v>0</v></c>" + text_cell("E7", "approved"),
  });
  auto r = import(path);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value.dump(), R"({"added":1,"updated":2})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM inspection_requests WHERE upper(no) IN ('TRUE', 'FALSE')"), 0);
  // Each saved row raises the version by one: one added and two updated. The three skipped rows
  // raise nothing.
  EXPECT_EQ(version(), v + 3);
  // The update takes over the register's spelling of the number and leaves the remarks, for which
  // there is no column. Quantities are stored times 10,000, so 12.34567 rounds to 123457. The time
  // in 45358.75 is dropped, and the approval date comes from the IR date.
  EXPECT_EQ(scalar("SELECT no || '|' || item_id || '|' || location || '|' || qty_s || '|' || status || '|' || date || "
                   "'|' || approved_date || '|' || remarks FROM inspection_requests WHERE id = ?1",
                   existing),
            "ir-12|" + std::to_string(it) + "|Roof|123457|approved|2024-03-07|2024-03-07|old");
  // 1,250.50 times 10,000 is 12505000. Serial 45359 is the day after 45358, hence 2024-03-08.
  EXPECT_EQ(scalar("SELECT qty_s || '|' || status || '|' || date || '|' || approved_date FROM inspection_requests "
                   "WHERE no = 'IR-20'"),
            "12505000|rejected|2024-03-07|2024-03-08");
  // "A" is not taken for approved and becomes submitted. The empty quantity cell overwrites the
  // earlier 10 with 0: where the column exists, a blank is a value.
  EXPECT_EQ(scalar("SELECT status || '|' || qty_s || '|' || IFNULL(item_id, 'none') FROM inspection_requests WHERE "
                   "no = '1001'"),
            "submitted|0|none");
}

TEST_F(IrImportTest, AFailingRowSavesNothing) {
  add_item({.bill = add_bill("B9"), .ref = "A.1"});
  // "Item" is accepted as a heading for the BOQ ID column, as "BOQ ID" is in header().
  const std::string h = text_cell("A1", "IR no") + text_cell("B1", "Item") + text_cell("C1", "Date");
  const int32_t v = version();
  // Row 2 is good and comes before the bad row 3, so the empty table afterwards shows that saved
  // rows are undone. The message gives the reference in capitals, A.9, though the cell holds a.9.
  auto r = import(workbook({h, text_cell("A2", "IR-1") + text_cell("B2", "a.1"),
                            text_cell("A3", "IR-2") + text_cell("B3", "a.9"), text_cell("A4", "IR-3")}));
  EXPECT_EQ(message_of(r), "Register row 3: BOQ ID A.9 not found.");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM inspection_requests"), 0);

  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int32_t version_delta;
    std::string message;
  };
  // A message names the sheet and the row or cell as the user sees them in the workbook. The
  // version is compared when a row is saved, so a stale one is reported against row 2. An error
  // cell in the number column stops the import, unlike a blank or a flag, which skips the row.
  const std::vector<Case> cases = {
      {"a date typed as text",
       {h, text_cell("A2", "IR-5") + text_cell("C2", "07/03/2024")},
       0,
       "Register row 2: IR date must be a date (YYYY-MM-DD); the cell holds \"07/03/2024\"."},
      {"a stale version",
       {h, text_cell("A2", "IR-5")},
       -1,
       "Register row 2: Someone saved a newer copy of this project."},
      {"a bad fourth row after good ones",
       {h, text_cell("A2", "IR-5"), text_cell("A3", "IR-6") + text_cell("C3", "2024-03-07"),
        text_cell("A4", "IR-7") + text_cell("C4", "7 March")},
       0,
       "Register row 4: IR date must be a date (YYYY-MM-DD); the cell holds \"7 March\"."},
      // An error where the number belongs is no number to skip or store.
      {"an error as the IR number",
       {h, text_cell("A2", "IR-5"), "<c r=\"A3\" t=\"e\"><v>#N/A</v></c>" + text_cell("C3", "2024-03-07")},
       0,
       "Register cell A3: The IR number is the error #N/A. Correct the cell in the workbook, or clear it to skip the "
       "row, and import it again."},
      {"the error of a number computed from a cell deleted",
       {h, text_cell("A2", "IR-5"), text_cell("A3", "IR-6"), "<c r=\"A4\" t=\"e\"><f>#REF!+1</f><v>#REF!</v></c>"},
       0,
       "Register cell A4: The IR number is the error #REF!. Correct the cell in the workbook, or clear it to skip the "
       "row, and import it again."},
      {"no IR-number header",
       {text_cell("A1", "Ref") + text_cell("B1", "Qty"), text_cell("A2", "x")},
       0,
       "The first row needs headers: IR no, BOQ ID, Location, Qty, Status, Date, Approved date."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t before = version();
    EXPECT_EQ(message_of(import(workbook(c.rows), before + c.version_delta)), c.message);
    EXPECT_EQ(version(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inspection_requests"), 0);
  }
  // Rows without a number compare no version.
  auto empty = import(workbook({h, text_cell("B2", "A.1")}), version() - 5);
  // With no row to save, even a version five behind passes, and the answer is zero added and zero
  // updated.
  ASSERT_TRUE(is_ok(empty)) << message_of(empty);
  EXPECT_EQ(empty.value.dump(), R"({"added":0,"updated":0})");
  // rfind with position 0 tests for a prefix; the rest of the message depends on the reader.
  EXPECT_EQ(message_of(import((dir / "missing.xlsx").string())).rfind("Cannot read the workbook: ", 0), 0u);
}

// Where the headers stand: below a title, or alone in the first row.
TEST_F(IrImportTest, HeaderRowAmongTheTopRows) {
  add_item({.bill = add_bill("B9"), .ref = "A.1"});
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::string stored;  // no|item|location|qty|status|date of each IR by number
    std::string error;
  };
  // A row without a date takes the current local date, so the expected text is built at run time.
  const std::string today = local_today().to_string();
  // The titles mention IRs or inspection requests but must not pass for the header row. The empty
  // third row keeps the headers in row 4. "9" is expected before "IR-8" because the query sorts
  // numbers as text, and a quantity of 3 is stored as 30000.
  const std::vector<Case> cases = {
      {"a title naming the register above the headers",
       {text_cell("A1", "IR register - Tower A"), text_cell("A2", "Project S-1"), "",
        text_cell("A4", "IR No.") + text_cell("B4", "BOQ ID") + text_cell("C4", "Qty"),
        text_cell("A5", "IR-7") + text_cell("B5", "a.1") + number_cell("C5", "3")},
       "IR-7|item|30000|submitted|" + today,
       ""},
      {"a lone IR-number header",
       {text_cell("A1", "IR no"), text_cell("A2", "IR-8"), number_cell("A3", "9")},
       "9|none|0|submitted|" + today + ";IR-8|none|0|submitted|" + today,
       ""},
      {"a bad row counted from the top of the sheet",
       {text_cell("A1", "Inspection requests"), text_cell("A2", "IR no") + text_cell("B2", "Date"),
        text_cell("A3", "IR-9") + text_cell("B3", "soon")},
       "",
       "Register row 3: IR date must be a date (YYYY-MM-DD); the cell holds \"soon\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM inspection_requests");
    auto r = import(workbook(c.rows));
    EXPECT_EQ(is_ok(r) ? "" : message_of(r), c.error);
    // Item ids vary, so IIF reduces them to "item" or "none". group_concat over no rows gives
    // NULL, which IFNULL turns into the empty text expected when the import fails.
    EXPECT_EQ(scalar("SELECT IFNULL(group_concat(no || '|' || IIF(item_id IS NULL, 'none', 'item') || '|' || qty_s || "
                     "'|' || status || '|' || date, ';'), '') FROM (SELECT * FROM inspection_requests ORDER BY no)"),
              c.stored);
  }
}

TEST_F(IrImportTest, RemarksAreReadWhenTheRegisterHasThem) {
  const int32_t kept = new_ir({{"no", "IR-1"}, {"remarks", "typed in the window"}});
  const int32_t replaced = new_ir({{"no", "IR-2"}, {"remarks", "old"}});
  // The remarks column replaces "old" on IR-2 and fills the new IR-3. Unlike a save from the
  // window, the import trims them.
  auto with = import(workbook({text_cell("A1", "IR no") + text_cell("B1", "Remarks"),
                               text_cell("A2", "IR-2") + text_cell("B2", " Re-inspect after rain "),
                               text_cell("A3", "IR-3") + text_cell("B3", "New")}));
  ASSERT_TRUE(is_ok(with)) << message_of(with);
  EXPECT_EQ(with.value.dump(), R"({"added":1,"updated":1})");
  // This register has no remarks column, so updating IR-1 must leave alone what was typed for it.
  auto without = import(workbook(
      {text_cell("A1", "IR no") + text_cell("B1", "Location"), text_cell("A2", "IR-1") + text_cell("B2", "Roof")}));
  ASSERT_TRUE(is_ok(without)) << message_of(without);
  EXPECT_EQ(scalar("SELECT remarks FROM inspection_requests WHERE id = ?1", kept), "typed in the window");
  EXPECT_EQ(scalar("SELECT remarks FROM inspection_requests WHERE id = ?1", replaced), "Re-inspect after rain");
  EXPECT_EQ(scalar("SELECT remarks FROM inspection_requests WHERE no = 'IR-3'"), "New");
}

// Calls ir_cell_text directly, so it needs neither fixture nor workbook.
TEST(IrCellText, SerialsAndNumbers) {
  struct Case {
    CellValue cell;
    bool date1904;
    std::string text;
  };
  auto serial = [](double d) { return CellValue::of_number(d, CellKind::DateTime); };
  // Serial 60 is the 29 February 1900 that spreadsheets count but the calendar lacks; it reads as
  // the 28th, like 59, and 61 is 1 March. The 1904 system starts 1,462 days later, so 43896 there
  // is the same day as 45358. A serial beyond the range of dates gives empty text. Plain numbers
  // keep at most four decimals in these cases, and 3.0 loses its point.
  const std::vector<Case> cases = {
      {serial(45358), false, "2024-03-07"},
      {serial(45358.75), false, "2024-03-07"},
      {serial(1), false, "1900-01-01"},
      {serial(59), false, "1900-02-28"},
      {serial(60), false, "1900-02-28"},
      {serial(61), false, "1900-03-01"},
      {serial(43896), true, "2024-03-07"},
      {serial(1e12), false, ""},
      {CellValue::of_number(12.34565), false, "12.3456"},
      {CellValue::of_number(3.0), false, "3"},
      {CellValue::of_text("  x "), false, "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ir_cell_text(c.cell, c.date1904), c.text) << c.text;
}

}  // namespace
}  // namespace corvane::testing
