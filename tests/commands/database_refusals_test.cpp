// What the database itself would refuse, through the dispatcher: a value a
// table's CHECK or FOREIGN KEY turns away is refused first, in words, with
// nothing written; and a write that turns out to change nothing leaves the
// project's version and the audit trail as they were.
#include <gtest/gtest.h>

#include <functional>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// An id far above the few rows the fixture inserts, so it names no row in the tables probed here.
constexpr int32_t kMissing = 4242;

// Adds one priced item to the project and bill of the base fixture, and a helper that makes a
// quotation package through the dispatcher.
class DatabaseRefusals : public SubcontractFixture {
 protected:
  void SetUp() override {
    SubcontractFixture::SetUp();
    // The base SetUp has to run first, because it provides the bill this item is added to.
    item = add_item({.bill = bill, .ref = "1.1", .qty = "2", .rate = "10"});
  }
  // Saves a new package and returns its id. This is a write to the project, so the tests call it
  // before they record the version they compare against.
  int32_t package() {
    return ok("save_quote_package", {{"projectId", project},
                                     {"version", version()},
                                     {"input", {{"name", "Steel"}, {"notes", ""}, {"status", "open"}}}})
        .get<int32_t>();
  }
  int32_t item = 0;
};

// Every case is run twice, first with a value the table would turn away and then with one it
// takes. The second run shows that the refusal came from that value and not from some other part
// of the request.
TEST_F(DatabaseRefusals, WhatATableWouldRefuseIsRefusedInWordsAndNothingIsWritten) {
  const Json terms = ok("get_terms", {{"projectId", project}});
  auto update_terms = [&](int32_t day) {
    // Works on a copy of the terms read at the start, so just the cut-off rule and day differ from
    // what is stored, and a refused day does not leak into the next call.
    Json t = terms;
    t["cutoffRule"] = "month-end";
    t["cutoffDay"] = day;
    return call("update_terms", {{"projectId", project}, {"version", version()}, {"terms", t}});
  };
  const int32_t package_id = package();
  auto supplier = [&](int32_t subcontractor) {
    return call(
        "save_quote_supplier",
        {{"packageId", package_id},
         {"version", version()},
         {"supplier", {{"name", "Acme"}, {"subcontractorId", subcontractor}, {"discountPct", "0"}, {"notes", ""}}}});
  };
  auto task = [&](int32_t assignee) {
    return call("save_qs_task", {{"projectId", project},
                                 {"version", version()},
                                 {"task",
                                  {{"id", nullptr},
                                   {"title", "Monthly valuation"},
                                   {"type", "task"},
                                   {"repeat", "none"},
                                   {"date", "2025-01-31"},
                                   {"until", nullptr},
                                   {"nonWorking", false},
                                   {"reminderDays", 0},
                                   {"assigneeId", assignee},
                                   {"notes", ""}}}});
  };
  // The issue is inserted directly with no assignee, so a later count of assigned issues shows
  // whether the update was stored.
  const int32_t issue = insert(
      "INSERT INTO issues (uuid, project_id, key, kind, title, created_at, updated_at) VALUES (?1, ?2, 'cpi', "
      "'threshold', 'CPI below 0.95', ?3, ?3)",
      new_ulid(), project, now_timestamp());
  auto assign_issue = [&](int32_t assignee) {
    return call("update_issue", {{"id", issue}, {"status", "open"}, {"assigneeId", assignee}, {"note", ""}});
  };
  // Here the project id itself is the value under test, so it is a parameter, unlike in the other
  // helpers.
  auto layout = [&](int32_t project_id) {
    return call("save_layout", {{"projectId", project_id},
                                {"layout",
                                 {{"id", nullptr},
                                  {"name", "Mine"},
                                  {"window", "boq"},
                                  {"shared", false},
                                  {"columns", "[]"},
                                  {"group1", nullptr},
                                  {"group2", nullptr},
                                  {"sort", "[]"},
                                  {"filters", "{}"}}}});
  };
  const int32_t code_type = ok("add_code_type", {{"projectId", project}, {"name", "Trade"}}).get<int32_t>();
  // This value serves as the valid parent. It has no parent itself, so it stays out of the count
  // of values with a parent_id.
  const int32_t code =
      ok("add_code_value", {{"typeId", code_type}, {"code", "ST"}, {"description", ""}}).get<int32_t>();
  // The parent id is made part of the code, so the refused call sends "ST-4242" and the accepted
  // one a different code. Neither repeats "ST", which keeps a duplicate code from being the reason
  // for a refusal.
  auto code_value = [&](int32_t parent) {
    return call(
        "add_code_value",
        {{"typeId", code_type}, {"parentId", parent}, {"code", "ST-" + std::to_string(parent)}, {"description", ""}});
  };
  // A row the foreign key counts, deleted or not, is taken.
  const int32_t gone_subcontractor = add_subcontractor("Gone Ltd", true);

  // The flag passed to call picks the value: true sends the one to be refused, false the one to be
  // taken.
  struct Case {
    const char* what;
    std::function<Envelope(bool bad)> call;
    std::string message;
    const char* stored;  // what the refused write would have stored, counted after it
  };
  // Some counts are narrowed to rows with the probed column set, because the issue and the parent
  // code value exist before their cases run. The cut-off cases take 15 and then 31, the top of the
  // allowed range.
  const std::vector<Case> cases = {
      {"month-end with a cut-off day of 0", [&](bool bad) { return update_terms(bad ? 0 : 15); },
       "Choose a cut-off day from 1 to 31.", "SELECT COUNT(*) FROM project_settings WHERE cutoff_day IS NOT NULL"},
      {"month-end with a cut-off day of -1", [&](bool bad) { return update_terms(bad ? -1 : 31); },
       "Choose a cut-off day from 1 to 31.", "SELECT COUNT(*) FROM project_settings WHERE cutoff_day IS NOT NULL"},
      {"a supplier's unknown subcontractor", [&](bool bad) { return supplier(bad ? kMissing : gone_subcontractor); },
       "Subcontractor not found.", "SELECT COUNT(*) FROM quote_suppliers"},
      {"a QS task's unknown assignee", [&](bool bad) { return task(bad ? kMissing : admin_id); }, "User not found.",
       "SELECT COUNT(*) FROM qs_tasks"},
      {"an issue's unknown assignee", [&](bool bad) { return assign_issue(bad ? kMissing : admin_id); },
       "User not found.", "SELECT COUNT(*) FROM issues WHERE assignee_id IS NOT NULL"},
      {"a layout's unknown project", [&](bool bad) { return layout(bad ? kMissing : project); }, "Project not found.",
       "SELECT COUNT(*) FROM layouts"},
      {"a code value's unknown parent", [&](bool bad) { return code_value(bad ? kMissing : code); },
       "Code value not found.", "SELECT COUNT(*) FROM code_values WHERE parent_id IS NOT NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These are read anew for each case, since the accepted call at the end of the previous one
    // may have changed them. The second cut-off case, for example, starts with day 15 already
    // stored, so the counts are compared with their earlier values and not with zero.
    const int32_t v = version();
    const int64_t audits = count("SELECT COUNT(*) FROM audit_events");
    const int64_t stored = count(c.stored);
    const Envelope refused = c.call(true);
    // The kind is the database's, as its own refusal had it; the words are the system's.
    EXPECT_EQ(kind_of(refused), "database");
    EXPECT_EQ(message_of(refused), c.message);
    EXPECT_EQ(count(c.stored), stored);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), audits);
    EXPECT_EQ(version(), v);
    // The helpers that send a version read it when they are called, so this second call carries
    // the current one.
    const Envelope taken = c.call(false);
    EXPECT_TRUE(is_ok(taken)) << message_of(taken);
  }
}

// A call that leaves nothing to change must still succeed, but without a new version or an audit
// entry. The setup writes come first, so they are over before any case records its starting
// values.
TEST_F(DatabaseRefusals, AWriteThatChangesNothingKeepsTheVersion) {
  const int32_t package_id = package();
  const int32_t sc = add_subcontract({});
  const int32_t cert = add_cert(sc, {});
  const int32_t period =
      ok("start_next_period", {{"projectId", project}, {"version", version()}, {"cutoff", "2025-01-31"}})
          .get<int32_t>();
  // A summary row, used below as an item that exists but is passed over when items are added to a
  // package.
  const int32_t summary = add_item({.bill = bill, .ref = "1.2", .qty = "0", .rate = "0", .summary = true});
  // Puts the current version into the arguments. It is called inside each case's lambda, so the
  // version is read when the case runs and not when the table of cases is built.
  auto at = [&](JsonIn args) {
    args["version"] = version();
    return args;
  };
  auto find_replace = [&](const std::string& find) {
    return call("find_replace_boq", at({{"projectId", project},
                                        {"request",
                                         {{"find", find},
                                          {"replace", "Steel"},
                                          {"fields", {"description"}},
                                          {"matchCase", false},
                                          {"wholeCell", false},
                                          {"itemIds", Json::array()}}}}));
  };
  struct Case {
    const char* what;
    std::function<Envelope()> call;
  };
  const std::vector<Case> cases = {
      {"find and replace with no match", [&] { return find_replace("no such text"); }},
      {"no quotation items",
       [&] {
         return call("add_quote_items", at({{"packageId", package_id}, {"itemIds", Json::array()}}));
       }},
      {"only items a package passes over",
       [&] {
         // The list is not empty, yet nothing comes of it: one id names no row and the other names
         // a summary row. This covers a call whose lack of effect shows only after the ids are
         // looked up.
         return call("add_quote_items", at({{"packageId", package_id}, {"itemIds", {kMissing, summary}}}));
       }},
      {"no quotation prices",
       [&] {
         return call("set_quote_prices", at({{"packageId", package_id}, {"edits", Json::array()}}));
       }},
      {"no application quantities",
       [&] {
         return call("set_period_quantities", at({{"periodId", period}, {"edits", Json::array()}}));
       }},
      {"no certificate quantities",
       [&] {
         return call("set_sc_cert_quantities", at({{"id", cert}, {"edits", Json::array()}}));
       }},
      {"no items for a subcontract",
       [&] {
         return call("assign_sc_items", at({{"subcontractId", sc}, {"itemIds", Json::array()}}));
       }},
      {"no attendance",
       [&] {
         return call("set_attendance", at({{"projectId", project}, {"edits", Json::array()}}));
       }},
      {"no items to delete",
       [&] {
         return call("delete_boq_items", at({{"projectId", project}, {"ids", Json::array()}}));
       }},
      {"no items to move",
       [&] {
         return call("move_boq_items_to_bill", at({{"projectId", project}, {"ids", Json::array()}, {"billId", bill}}));
       }},
      {"no rows to append",
       [&] {
         return call("append_boq_rows", at({{"projectId", project}, {"billId", bill}, {"rows", Json::array()}}));
       }},
      {"no curve to clear",
       [&] {
         // No distribution was set for the item, so there is nothing to remove.
         return call("clear_distribution", at({{"projectId", project}, {"target", {{"itemId", item}}}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t v = version();
    const int64_t audits = count("SELECT COUNT(*) FROM audit_events");
    const Envelope e = c.call();
    // Doing nothing counts as success here. Without this check, a refused call would also leave
    // the version and the audit count alone and pass the two checks below.
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), audits);
    // An answer that carries the version carries the one still stored.
    if (e.value.is_object() && e.value.contains("version")) {
      // A client may send this number back with its next write, so it must match the stored
      // version even when nothing was written.
      EXPECT_EQ(e.value["version"], v);
    }
  }
  // A write that does change something raises the version as ever.
  const int32_t v = version();
  // Uses the same command as two of the cases above, now with an ordinary item. One line is added,
  // the answer is 1, and the version goes from v to v + 1.
  const Envelope added = call("add_quote_items", at({{"packageId", package_id}, {"itemIds", {item}}}));
  EXPECT_EQ(added.value, 1) << message_of(added);
  EXPECT_EQ(version(), v + 1);
  // The package now holds a line, unlike when the cases ran. An empty list of price edits must
  // still leave the version at v + 1.
  const Envelope priced = call("set_quote_prices", at({{"packageId", package_id}, {"edits", Json::array()}}));
  EXPECT_TRUE(is_ok(priced));
  EXPECT_EQ(version(), v + 1);
}

}  // namespace
}  // namespace corvane::testing
