// Saving and deleting register rows through the commands: the kind table's
// checks and stored forms, the order of checks, references, key dates,
// versions and audit rows.
#include <gtest/gtest.h>

#include "support/registers_fixture.h"

namespace corvane::testing {
namespace {

// Sends rows through the save and delete commands and reads the table back with plain SQL, so the
// checks see the stored text and not what a view makes of it. A save checks access, register key,
// values, status and version in that order, and the first failure decides the message. Each
// successful save raises the project version, which is why a delete asks for version() again just
// before it runs.
class RegisterRowsTest : public RegistersFixture {
 protected:
  // The column text becomes part of the SQL, so an expression such as json_extract works as well
  // as a plain name. A NULL comes back as the text "NULL".
  std::string stored(int32_t id, const std::string& column) {
    return scalar("SELECT " + column + " FROM register_rows WHERE id = ?1", id);
  }
  // Gives the id of the new or updated row, or 0 once a failure has been recorded. ASSERT cannot
  // stop the test here, because the function returns a value.
  int32_t saved(const std::string& reg, const JsonIn& row) {
    auto r = save(reg, row);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
};

TEST_F(RegisterRowsTest, ValuesByKind) {
  struct Case {
    const char* reg;
    const char* key;
    const char* typed;
    const char* stored;  // nullptr: refused with `message`
    const char* message;
  };
  // Money is held with two places, halves rounding away from zero: 2.345 becomes 2.35 and -2.345
  // becomes -2.35. Percentages and indices lose trailing zeros, so 12.500 becomes 12.5. A
  // percentage may be 1000 but not 1000.01 or -1. Whole numbers may have a plus sign and leading
  // zeros but no decimal point, and must fit a signed 64-bit integer.
  const Case cases[] = {
      {"risk", "category", "  Site  ", "Site", nullptr},
      {"risk", "type", "Risk", "Risk", nullptr},
      {"risk", "type", "risk", nullptr, "Choose a value for Type."},
      {"risk", "prob", "1000", "1000", nullptr},
      {"risk", "prob", "12.500", "12.5", nullptr},
      {"risk", "prob", "1000.01", nullptr, "Prob. % must be a percentage."},
      {"risk", "prob", "-1", nullptr, "Prob. % must be a percentage."},
      {"risk", "prob", "12%", nullptr, "Prob. % must be a number."},
      {"risk", "impact", "1,234.5", "1234.50", nullptr},
      {"risk", "impact", "2.345", "2.35", nullptr},
      {"risk", "impact", "-2.345", "-2.35", nullptr},
      {"risk", "impact", "0.001", "0.00", nullptr},
      {"risk", "impact", "1e3", "1000.00", nullptr},
      {"risk", "impact", "99999999999999999999999999999", nullptr, "Impact value must be a number."},
      {"claims", "eot_claimed", "+007", "7", nullptr},
      {"claims", "eot_claimed", "1.0", nullptr, "EOT claimed (d) must be a whole number."},
      {"claims", "eot_claimed", "9223372036854775808", nullptr, "EOT claimed (d) must be a whole number."},
      {"claims", "event_date", "2025-3-9", "2025-03-09", nullptr},
      {"claims", "event_date", "2025-02-30", nullptr, "Event date must be a date (YYYY-MM-DD)."},
      {"priceadj", "lo", "12.500", "12.5", nullptr},
      {"priceadj", "lo", "1e3", "1000", nullptr},
      {"priceadj", "lo", "x", nullptr, "Labour base must be a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.typed);
    auto r = save(c.reg, row_input({{c.key, c.typed}}));
    if (!c.stored) {
      EXPECT_EQ(message_of(r), c.message);
      EXPECT_EQ(kind_of(r), "invalid");
      // A refused save has no id to look up.
      continue;
    }
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_EQ(stored(r.value.get<int32_t>(), "json_extract(data, '$." + std::string(c.key) + "')"), c.stored);
  }
}

TEST_F(RegisterRowsTest, WhatIsStored) {
  // Computed columns, unknown keys and blanks are dropped; the first row gets
  // sort 1 and the first reference.
  const int32_t id = saved("risk", row_input({{"score", "99"}, {"nope", "1"}, {"owner", "  "}, {"p", "2"}}, "Open"));
  EXPECT_EQ(stored(id, "data"), R"({"p":"2"})");
  EXPECT_EQ(stored(id, "ref") + "|" + stored(id, "sort") + "|" + stored(id, "status") + "|" + stored(id, "date"),
            "R-001|1|Open|NULL");
  EXPECT_EQ(last_audit(), "register_row|" + std::to_string(id) + R"(|create|{"ref":"R-001","register":"risk"})");

  // A claim with no values and no status is accepted, and a typed reference is kept after
  // trimming.
  const int32_t empty = saved("claims", row_input(JsonIn::object(), "", "  CL-X  "));
  EXPECT_EQ(stored(empty, "data") + "|" + stored(empty, "date") + "|" + stored(empty, "ref"), "{}|NULL|CL-X");
  // For claims the row's own date column follows event_date; a notice date by itself leaves it
  // NULL.
  const int32_t both = saved("claims", row_input({{"event_date", "2025-1-2"}, {"notice_date", "2025-01-05"}}));
  EXPECT_EQ(stored(both, "date"), "2025-01-02");
  const int32_t notice_only = saved("claims", row_input({{"notice_date", "2025-01-05"}}));
  EXPECT_EQ(stored(notice_only, "date"), "NULL");
  // The number counts the rows of this register, and this is the third claim. The CL-X typed for
  // the first has no influence, and the risk row saved earlier is not counted.
  EXPECT_EQ(stored(notice_only, "ref"), "CL-003");

  // An update replaces the values whole and keeps the sort.
  const int v = version();
  auto r = save("claims", row_input({{"clause", "20.1"}}, "Agreed", "CL-009", both));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value, both);
  EXPECT_EQ(version(), v + 1);
  // The update sent no event_date, so the old value and the date taken from it are both gone.
  EXPECT_EQ(stored(both, "data") + "|" + stored(both, "date") + "|" + stored(both, "sort"),
            R"({"clause":"20.1"}|NULL|2)");
  EXPECT_EQ(last_audit(), "register_row|" + std::to_string(both) + R"(|update|{"ref":"CL-009","register":"claims"})");
}

TEST_F(RegisterRowsTest, ChecksInOrder) {
  const int32_t v = version();
  // A bad value before a bad status, both before a stale version.
  EXPECT_EQ(message_of(save("risk", row_input({{"p", "9"}}, "open"), v - 1)), "Choose a value for P (1-5).");
  // P is valid now, so the status check is reached; "open" fails because statuses match by exact
  // case.
  EXPECT_EQ(message_of(save("risk", row_input({{"p", "3"}}, "open"), v - 1)), "Choose a status.");
  auto stale = save("risk", row_input({{"p", "3"}}, "Open"), v - 1);
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(message_of(stale), "Someone saved a newer copy of this project.");
  // The conflict carries the current version, so the caller learns it without another request.
  EXPECT_EQ(stale.value["currentVersion"], v);
  // The bad value goes unmentioned, since the register must be known before its columns can be
  // checked.
  EXPECT_EQ(message_of(save("Risk", row_input({{"p", "x"}}))), "Unknown register.");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM register_rows"), 0);
  // The row must be complete before anything else runs.
  EXPECT_EQ(message_of(save("risk", {{"ref", ""}, {"status", ""}})).rfind("rejected:", 0), 0u);
  // Values must be texts: the number 3 is turned away while the request is read, although "3"
  // would pass.
  EXPECT_EQ(message_of(save("risk", row_input({{"p", 3}}))).rfind("rejected:", 0), 0u);
}

TEST_F(RegisterRowsTest, RowsOfAnotherRegisterOrProjectAreNotFound) {
  const int32_t claim = add_row({.reg = "claims"});
  const int32_t elsewhere = add_row({.reg = "risk", .project = create_project("R-2")});
  const int32_t gone = add_row({.reg = "risk", .deleted = true});
  const int32_t v = version();
  // A row of another register, one of another project, a deleted one and an unused id all get the
  // same answer, so the reply does not tell whether the row exists elsewhere.
  for (int32_t id : {claim, elsewhere, gone, 999}) {
    auto r = save("risk", row_input(JsonIn::object(), "Open", "R-1", id));
    EXPECT_EQ(kind_of(r), "notFound");
    EXPECT_EQ(message_of(r), "Row not found.");
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(message_of(call("delete_register_row", {{"id", gone}, {"version", v}})), "Row not found.");
}

TEST_F(RegisterRowsTest, ReferencesCountDeletedRows) {
  // Asking for a reference reserves nothing; the number comes from the rows present at that
  // moment.
  auto next = [&](const std::string& reg) {
    return call("new_register_ref", {{"projectId", project}, {"register", reg}});
  };
  EXPECT_EQ(next("risk").value, "R-001");
  saved("risk", row_input(JsonIn::object()));
  const int32_t second = saved("risk", row_input(JsonIn::object()));
  saved("risk", row_input(JsonIn::object()));
  auto d = call("delete_register_row", {{"id", second}, {"version", version()}});
  ASSERT_TRUE(is_ok(d)) << message_of(d);
  EXPECT_TRUE(d.value.is_null());
  EXPECT_EQ(last_audit(), "register_row|" + std::to_string(second) + R"(|delete|{"register":"risk"})");
  // Three rows were saved and one deleted, so the next is 3 + 1 = 4. Counting only live rows would
  // offer R-003, which the last row already has.
  EXPECT_EQ(next("risk").value, "R-004");
  EXPECT_EQ(stored(saved("risk", row_input(JsonIn::object())), "sort"), "4");
  EXPECT_EQ(message_of(call("delete_register_row", {{"id", second}, {"version", version()}})), "Row not found.");
  // Adds n rows in one statement. They share the bare reference PO, so the next number can come
  // only from counting rows. The batch size is part of each uuid, so batches must differ in size
  // to avoid duplicates.
  auto add_commitments = [&](int n) {
    insert(
        "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < ?2) "
        "INSERT INTO register_rows (uuid, project_id, register, ref, created_at, updated_at) "
        "SELECT 'u' || n || '-' || ?3, ?1, 'commitments', 'PO', 'now', 'now' FROM k",
        project, n, std::to_string(n));
  };
  add_commitments(995);
  EXPECT_EQ(next("commitments").value, "PO-996");
  add_commitments(5);
  // 995 + 5 rows make the next number 1001: references are padded to at least three digits but may
  // grow longer.
  EXPECT_EQ(next("commitments").value, "PO-1001");
  EXPECT_EQ(message_of(next("Risk")), "Unknown register.");
  const int32_t v = version();
  // second + 1 is the third risk row, which is still live, so the refusal comes from the old
  // version.
  auto stale = call("delete_register_row", {{"id", second + 1}, {"version", v - 1}});
  EXPECT_EQ(kind_of(stale), "conflict");
}

TEST_F(RegisterRowsTest, AccessRefusals) {
  const int32_t row = add_row({.reg = "risk"});
  sign_in_with_access("reader", "read");
  const int32_t v = version();
  EXPECT_TRUE(is_ok(view("risk")));
  // Read access is enough here, because asking for a reference changes nothing.
  EXPECT_EQ(call("new_register_ref", {{"projectId", project}, {"register", "risk"}}).value, "R-002");
  // The register is unknown and the value is bad, yet the permission message wins.
  auto r = save("Risk", row_input({{"p", "x"}}));
  EXPECT_EQ(message_of(r), "You do not have permission to do this.");
  EXPECT_EQ(message_of(call("delete_register_row", {{"id", row}, {"version", v}})),
            "You do not have permission to do this.");
  // Write access does not help in the viewer edition, which refuses the save with its own message.
  sign_in_with_access("viewer", "write", "viewer");
  EXPECT_EQ(message_of(save("risk", row_input(JsonIn::object()))), "This edition is read-only.");
  sign_in_with_access("stranger", "write", "full", false);
  EXPECT_EQ(message_of(save("risk", row_input(JsonIn::object()))), "You are not a member of this project.");
  EXPECT_EQ(message_of(call("new_register_ref", {{"projectId", project}, {"register", "risk"}})),
            "You are not a member of this project.");
  EXPECT_EQ(version(), v);
}

}  // namespace
}  // namespace corvane::testing
