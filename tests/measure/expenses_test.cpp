// Expenses and cost categories: the checks of a save in their order, the
// stored and listed forms, the version lock, the audit trail, deletion, and
// the actuals per item that the cost-plus valuation reads.
#include <vector>

#include "repo/measure/expenses.h"
#include "support/measure_fixture.h"

namespace corvane::testing {
namespace {

// Runs the expense commands against a test database with two projects, `project` and `other`, and
// compares the answer, the stored row, the audit line and the project version. The fixture's
// expense() fills a payload with defaults that a test overrides field by field, and new_expense()
// saves one and returns its id. A write carries the version its caller last saw and raises it by
// one when it succeeds, so a test reads version() again before the next write. States that a save
// would refuse, such as an unreadable date, are set by direct SQL.
class ExpensesTest : public MeasureFixture {};

// A case with two faults proves the order, since the message must be that of the earlier check.
// Together they show item, category, status, date, then actual, budget, remaining; field checks
// come before the version, and the version before the lookup of the expense being updated.
TEST_F(ExpensesTest, RefusalsComeInOrderAndWriteNothing) {
  const int32_t foreign_item = item(other);
  const int32_t deleted_item = item();
  // insert() runs the statement with its bound values, so it serves for an UPDATE too. A deleted
  // record keeps its row and only gains deleted_at, and the save must treat it as absent.
  insert("UPDATE boq_items SET deleted_at = '2025-01-01' WHERE id = ?1", deleted_item);
  const int32_t foreign = new_expense({}, other);
  const int32_t gone = new_expense();
  insert("UPDATE expenses SET deleted_at = '2025-01-01' WHERE id = ?1", gone);
  // Counts deleted rows and both projects, so a row left behind by a refused save shows wherever
  // it landed.
  const int64_t live = count("SELECT COUNT(*) FROM expenses");
  struct Case {
    const char* name;
    JsonIn with;
    // Added to the current version: 0 sends the right one, -1 a stale one.
    int32_t version_delta;
    std::string kind, message;
  };
  // Category and status are matched exactly, with no trimming or change of case. Another project's
  // expense and a deleted one are both notFound, but with different messages.
  const std::vector<Case> cases = {
      {"item before category",
       {{"itemId", foreign_item}, {"costCategory", "nope"}},
       0,
       "notFound",
       "BOQ item not found."},
      {"a deleted item", {{"itemId", deleted_item}}, 0, "notFound", "BOQ item not found."},
      {"category before status",
       {{"costCategory", "Labour"}, {"status", "Paid"}},
       0,
       "invalid",
       "Unknown cost category."},
      {"a category with a blank", {{"costCategory", "labour "}}, 0, "invalid", "Unknown cost category."},
      {"status with a capital", {{"status", "Paid"}}, 0, "invalid", "Unknown status."},
      {"status before date", {{"status", "open"}, {"date", "x"}}, 0, "invalid", "Unknown status."},
      {"not a calendar date", {{"date", "2025-02-30"}}, 0, "invalid", "Date must be a date (YYYY-MM-DD)."},
      {"actual before budget", {{"actual", "1.2.3"}, {"budget", "x"}}, 0, "invalid", "Actual must be a number."},
      {"budget before remaining", {{"budget", "x"}, {"remaining", "x"}}, 0, "invalid", "Budget must be a number."},
      {"remaining", {{"remaining", "abc"}}, 0, "invalid", "Remaining must be a number."},
      {"actual too large", {{"actual", "1e20"}}, 0, "invalid", "Actual is too large."},
      {"validation before a stale version", {{"costCategory", "nope"}}, -1, "invalid", "Unknown cost category."},
      {"a stale version", {{"id", foreign}}, -1, "conflict", "Someone saved a newer copy of this project."},
      {"another project's expense after the version", {{"id", foreign}}, 0, "notFound", "Expense not found."},
      {"a deleted expense", {{"id", gone}}, 0, "notFound", "Record not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Version and audit count are read again for each case, so one case that writes by mistake
    // does not fail the later ones on these two checks.
    const int32_t v = version();
    const int64_t audits = audit_rows("expense");
    auto r = save_expense(expense(c.with), std::nullopt, v + c.version_delta);
    EXPECT_EQ(kind_of(r), c.kind);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), live);
    EXPECT_EQ(audit_rows("expense"), audits);
  }
}

// Amounts are stored as whole cents with halves rounded away from zero: 1,234.565 becomes 123457
// and -0.005 becomes -1. A blank actual counts as 0, while a blank or null budget or remaining is
// NULL, which keeps "not given" apart from a budget of "0".
TEST_F(ExpensesTest, AmountsAreRoundedToCentsAndBlankOptionalAmountsAreNull) {
  struct Case {
    JsonIn with;
    std::string stored;  // actual_c|budget_c|remaining_c
    std::string actual;
    Json budget, remaining;
  };
  const std::vector<Case> cases = {
      {{{"actual", "1,234.565"}}, "123457|NULL|NULL", "1234.57", nullptr, nullptr},
      {{{"actual", "-0.005"}, {"budget", ""}}, "-1|NULL|NULL", "-0.01", nullptr, nullptr},
      {{{"actual", "1e3"}, {"budget", "  "}, {"remaining", nullptr}}, "100000|NULL|NULL", "1000.00", nullptr, nullptr},
      {{{"actual", ""}, {"budget", "0"}, {"remaining", "12.345"}}, "0|0|1235", "0.00", "0.00", "12.35"},
      {{{"actual", "1500"}, {"budget", "2,000"}, {"remaining", "500"}},
       "150000|200000|50000",
       "1500.00",
       "2000.00",
       "500.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Removes the rows outright instead of marking them deleted, so the list below holds this
    // case's expense alone.
    insert("DELETE FROM expenses");
    const int32_t id = new_expense(c.with);
    // In SQLite, || with a NULL operand makes the whole text NULL, hence IFNULL on the two
    // optional columns.
    EXPECT_EQ(scalar("SELECT actual_c || '|' || IFNULL(budget_c, 'NULL') || '|' || IFNULL(remaining_c, 'NULL') "
                     "FROM expenses WHERE id = ?1",
                     id),
              c.stored);
    const Json listed = expenses();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["actual"], c.actual);
    EXPECT_EQ(listed[0]["budget"], c.budget);
    EXPECT_EQ(listed[0]["remaining"], c.remaining);
  }
}

TEST_F(ExpensesTest, SavesTrimTextsListByDateThenIdAndAuditAsSent) {
  const int32_t boq_item = item();
  const int32_t v = version();
  auto r = save_expense(expense({{"itemId", boq_item},
                                 {"description", " Crane "},
                                 {"vendor", " Lift Co "},
                                 {"docRef", " INV-9 "},
                                 {"date", " 2025-3-31 "},
                                 {"budget", "1,000"},
                                 {"status", "paid"}}));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  ASSERT_TRUE(r.value.is_number_integer());
  const int32_t late = r.value.get<int32_t>();
  EXPECT_EQ(version(), v + 1);
  // The audit line holds the payload before any cleaning: blanks, the comma in 1,000 and the short
  // date 2025-3-31 all stay, and the id is null because the expense was new.
  EXPECT_EQ(last_audit(), "expense|" + std::to_string(late) +
                              "|save|NULL|{\"actual\":\"100\",\"budget\":\"1,000\",\"costCategory\":\"labour\","
                              "\"date\":\" 2025-3-31 \",\"description\":\" Crane \",\"docRef\":\" INV-9 \",\"id\":null,"
                              "\"itemId\":" +
                              std::to_string(boq_item) +
                              ",\"remaining\":null,\"status\":\"paid\",\"vendor\":\" Lift Co \"}");
  // This one is saved before `first` and so has the lower id. Both carry the same date and must
  // list in id order, ahead of `late`, which has the lowest id but a March date.
  const int32_t second = new_expense({{"date", "2025-01-05"}});
  const int32_t first = new_expense({{"date", "2025-01-05"}, {"costCategory", "other"}});
  Json listed = expenses();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["id"], second);
  EXPECT_EQ(listed[1]["id"], first);
  EXPECT_EQ(listed[2], Json::parse(R"({"id":)" + std::to_string(late) + R"(,"itemId":)" + std::to_string(boq_item) +
                                   R"(,"costCategory":"labour","description":"Crane","vendor":"Lift Co",)"
                                   R"("docRef":"INV-9","date":"2025-03-31","budget":"1000.00","actual":"100.00",)"
                                   R"("remaining":null,"status":"paid"})"));

  // An update replaces every column: absent item and budget are cleared.
  r = save_expense(expense({{"id", late}, {"status", "draft"}}));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value, Json(late));
  listed = expenses();
  // Index 2 still finds the updated expense: the payload's default date is 2025-03-31, later than
  // the two January ones.
  EXPECT_EQ(listed[2]["itemId"], nullptr);
  EXPECT_EQ(listed[2]["budget"], nullptr);
  EXPECT_EQ(listed[2]["status"], "draft");

  // Deletion is audited; a second one finds nothing.
  const int32_t before = version();
  r = call("delete_expense", {{"id", late}, {"version", before}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(version(), before + 1);
  EXPECT_EQ(last_audit(), "expense|" + std::to_string(late) + "|delete|NULL|NULL");
  EXPECT_EQ(expenses().size(), 2u);
  // Sends the current version, so the refusal can only come from the missing record and not from
  // the lock.
  r = call("delete_expense", {{"id", late}, {"version", version()}});
  EXPECT_EQ(message_of(r), "Record not found.");
  EXPECT_EQ(version(), before + 1);
}

TEST_F(ExpensesTest, CategoriesAreTheGlobalOnesAndTheProjectsOwn) {
  // The sort values place the project's own keys among the global ones: 0 puts site ahead of
  // labour, and 5 puts b between subcontract and other.
  insert(
      "INSERT INTO cost_categories (project_id, key, name, sort) VALUES (?1, 'site', 'Site costs', 0), "
      "(?1, 'b', 'Bonds', 5)",
      project);
  insert("INSERT INTO cost_categories (project_id, key, name, sort) VALUES (?1, 'far', 'Far', 0)", other);
  auto keys = [&](int32_t project_id) {
    std::vector<std::string> out;
    auto r = call("cost_categories", {{"projectId", project_id}});
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
    // lambda that returns one.
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    for (const auto& c : r.value) out.push_back(c["key"]);
    return out;
  };
  EXPECT_EQ(keys(project),
            (std::vector<std::string>{"site", "labour", "plant", "material", "subcontract", "b", "other"}));
  // A project that does not exist is no error here; it gets the five global categories.
  EXPECT_EQ(keys(999), (std::vector<std::string>{"labour", "plant", "material", "subcontract", "other"}));
  // The project's own key is accepted there and refused in another project.
  EXPECT_TRUE(is_ok(save_expense(expense({{"costCategory", "site"}}))));
  EXPECT_EQ(message_of(save_expense(expense({{"costCategory", "site"}}), other)), "Unknown cost category.");
  // Any signed-in user may read them, member or not.
  sign_in_member("estimator", {"estimator"}, "full", false);
  // Five global keys plus the project's two, read by a user who is not a member; the expenses
  // themselves stay closed to that user.
  EXPECT_EQ(keys(project).size(), 7u);
  EXPECT_EQ(message_of(call("list_expenses", {{"projectId", project}})), "You do not have permission to do this.");
}

TEST_F(ExpensesTest, ReadOnlyMembersListButCannotWrite) {
  const int32_t id = new_expense();
  sign_in_member("viewer", {"cost"}, "viewer");
  EXPECT_EQ(expenses().size(), 1u);
  const int32_t v = version();
  // Both calls run before the loop body, the delete with the version read above. That version is
  // still current because the save was refused.
  for (auto e : {save_expense(expense()), call("delete_expense", {{"id", id}, {"version", v}})}) {
    EXPECT_EQ(kind_of(e), "forbidden");
    EXPECT_EQ(message_of(e), "This edition is read-only.");
  }
  EXPECT_EQ(version(), v);
  // The shape of the arguments is checked before the right to write: the viewer is told of the
  // missing field, not that the edition is read-only.
  EXPECT_EQ(message_of(call("save_expense", {{"projectId", project},
                                             {"version", v},
                                             {"expense", {{"costCategory", "labour"}, {"description", ""}}}})),
            "rejected: invalid args `expense` for command `save_expense`: missing field `vendor`");
}

TEST_F(ExpensesTest, ActualsPerItemKeepEveryStatusAndSkipUnreadableDates) {
  const int32_t a = item();
  const int32_t b = item();
  new_expense({{"itemId", a}, {"actual", "10.5"}, {"status", "draft"}, {"date", "2025-01-02"}});
  new_expense({{"itemId", a}, {"actual", "4"}, {"status", "rejected"}});
  new_expense({{"itemId", b}, {"actual", "7"}});
  new_expense({{"actual", "99"}});  // no item
  const int32_t gone = new_expense({{"itemId", b}, {"actual", "1"}});
  insert("UPDATE expenses SET deleted_at = '2025-01-01' WHERE id = ?1", gone);
  const int32_t odd = new_expense({{"itemId", b}, {"actual", "2"}});
  // A save refuses such a date, so it is written straight into the row. The loader must leave this
  // expense out and still return the others.
  insert("UPDATE expenses SET date = 'soon' WHERE id = ?1", odd);

  auto conn = db();
  auto actuals = load_expense_actuals_by_item(*conn, project);
  ASSERT_TRUE(actuals.ok()) << actuals.error().message;
  const auto& map = actuals.value();
  // Only items with a usable expense have an entry, so the 99 without an item appears nowhere.
  // Item b keeps just the 7: the 1 is deleted and the 2 has no readable date.
  ASSERT_EQ(map.size(), 2u);
  ASSERT_EQ(map.at(a).size(), 2u);
  Decimal sum;
  std::vector<std::string> statuses;
  for (const auto& e : map.at(a)) {
    sum += e.actual;
    statuses.push_back(e.status);
  }
  // Sorted because the test does not fix the order of expenses within an item.
  std::sort(statuses.begin(), statuses.end());
  // 10.5 as draft plus 4 as rejected gives 14.50, which is 1450 at two decimals.
  EXPECT_EQ(sum, Decimal::from_scaled(1450, 2));
  EXPECT_EQ(statuses, (std::vector<std::string>{"draft", "rejected"}));
  ASSERT_EQ(map.at(b).size(), 1u);
  EXPECT_EQ(map.at(b)[0].actual, Decimal(7));
  EXPECT_EQ(map.at(b)[0].date.to_string(), "2025-03-31");
}

// A delete tells a non-member of the record's project nothing about the
// record: a real one is as not found as a missing one.
TEST_F(ExpensesTest, DeletesTellANonMemberNothingOfTheRecord) {
  const int32_t expense_id = new_expense();
  const int32_t staff_id = new_staff("Ali", new_position("Foreman", "1"));
  sign_in_member("outsider", {"site"}, "full", false);
  const int32_t v = version();
  struct Case {
    const char* command;
    int32_t id;
    std::string message;
  };
  // Each command is tried with an id that does not exist and then with a real one. The two answers
  // must match, or the difference would reveal that the record exists.
  const std::vector<Case> cases = {
      {"delete_expense", 999, "Record not found."},
      {"delete_expense", expense_id, "Record not found."},
      {"delete_staff", 999, "Record not found."},
      {"delete_staff", staff_id, "Record not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.id));
    EXPECT_EQ(message_of(call(c.command, {{"id", c.id}, {"version", v}})), c.message);
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM staff WHERE deleted_at IS NULL"), 1);
}

}  // namespace
}  // namespace corvane::testing
