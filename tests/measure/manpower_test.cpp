// Positions and staff: the checks of each save in their order, the stored
// and listed forms, the version lock, the audit trail, and the deletion of a
// staff member.
#include <vector>

#include "support/measure_fixture.h"

namespace corvane::testing {
namespace {

// Drives the save, delete and attendance commands through the fixture's helpers, then compares the
// reply with the stored rows, the project version and the audit trail. The refusal tests are
// tables of cases: a row breaks one rule, or two when it has to show which one is reported first,
// and the project's version and rows must be unchanged afterwards. A successful position save or
// staff deletion raises the version by one, so the tests read version() afresh before a call that
// is judged by it. Direct SQL prepares states such as a deleted row and reads back the stored
// columns, while month() shows what a client would be given.
class ManpowerTest : public MeasureFixture {};

// Rows with two faults fix the order of the checks. A blank title with rate "abc" reports the
// title, another project's item with rate "abc" reports the item, and rate "x" with a stale
// version reports the rate. The position's own id is looked up last, after the version. Moving a
// check in the command changes which message wins here.
TEST_F(ManpowerTest, PositionRefusalsComeInOrderAndWriteNothing) {
  const int32_t deleted_item = item();
  // The item belongs to this project, so the refusal it causes below can come only from deleted_at
  // and not from the project check.
  insert("UPDATE boq_items SET deleted_at = '2025-01-01' WHERE id = ?1", deleted_item);
  const int32_t foreign_item = item(other);
  const int32_t foreign_position = new_position("Other", "1", other);
  struct Case {
    const char* name;
    JsonIn position;
    int32_t version_delta;  // added to the current version
    std::string kind, message;
  };
  // Units must match exactly: "Day", " day" and "days" all fail, although a title is trimmed
  // before it is stored. Rate 1e20 is a proper number, but rates are kept as ten-thousandths in a
  // 64-bit integer, and 1e24 is far past its limit of about 9.22e18. An id that exists in another
  // project gets "Position not found.", while an id that exists nowhere gets "Record not found.".
  const std::vector<Case> cases = {
      {"title before rate", position("  ", "abc"), 0, "invalid", "Position title is required."},
      {"unit with a capital", position("Foreman", "1", "Day"), 0, "invalid", "Unit must be day, week or month."},
      {"unit with a blank", position("Foreman", "1", " day"), 0, "invalid", "Unit must be day, week or month."},
      {"unit in the plural", position("Foreman", "1", "days"), 0, "invalid", "Unit must be day, week or month."},
      {"item before rate", position("Foreman", "abc", "day", foreign_item), 0, "notFound", "BOQ item not found."},
      {"a deleted item", position("Foreman", "1", "day", deleted_item), 0, "notFound", "BOQ item not found."},
      {"rate not a number", position("Foreman", "1.2.3"), 0, "invalid", "Rate must be a number."},
      {"rate too large", position("Foreman", "1e20"), 0, "invalid", "Rate is too large."},
      {"validation before a stale version", position("Foreman", "x"), -1, "invalid", "Rate must be a number."},
      {"a stale version", position("Foreman", "1"), -1, "conflict", "Someone saved a newer copy of this project."},
      {"another project's position after the version", position("Foreman", "1", "day", nullptr, foreign_position), 0,
       "notFound", "Position not found."},
      {"no such position", position("Foreman", "1", "day", nullptr, 999), 0, "notFound", "Record not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read in each round so that a delta of 0 means the current version and -1 a stale one; the
    // same value then proves that the refusal did not move it.
    const int32_t v = version();
    auto r = save_position(c.position, std::nullopt, v + c.version_delta);
    EXPECT_EQ(kind_of(r), c.kind);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(count("SELECT COUNT(*) FROM positions WHERE project_id = ?1", project), 0);
    EXPECT_EQ(audit_rows("position"), 1);  // the other project's position only
  }
}

TEST_F(ManpowerTest, PositionsAreStoredTrimmedAndRoundedAndAuditedAsSent) {
  struct Case {
    std::string rate;
    int64_t stored;
    std::string listed;
  };
  const std::vector<Case> cases = {
      {"1,250.5", 12505000, "1250.5"}, {"0.00005", 1, "0.0001"},    {"-0.00005", -1, "-0.0001"}, {"", 0, "0"},
      {"1e3", 10000000, "1000"},       {" 12.50 ", 125000, "12.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const int32_t v = version();
    auto r = save_position(position("  Foreman ", c.rate, "week"));
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    // Checked before get, which would also convert a floating-point or boolean value without
    // complaint.
    ASSERT_TRUE(r.value.is_number_integer());
    const int32_t id = r.value.get<int32_t>();
    EXPECT_EQ(version(), v + 1);
    // IFNULL is needed because in SQL joining text with NULL makes the whole result NULL.
    EXPECT_EQ(scalar("SELECT title || '|' || unit || '|' || rate_s || '|' || IFNULL(item_id, 'NULL') FROM positions "
                     "WHERE id = ?1",
                     id),
              "Foreman|week|" + std::to_string(c.stored) + "|NULL");
    // The audit row keeps the request as it was sent, with the blanks round the title and the
    // rate's own text such as "1,250.5", whereas the table holds the cleaned values.
    EXPECT_EQ(last_audit(), "position|" + std::to_string(id) + "|save|NULL|{\"id\":null,\"itemId\":null,\"rate\":\"" +
                                c.rate + "\",\"title\":\"  Foreman \",\"unit\":\"week\"}");
    const Json m = month("2025-01").value;
    EXPECT_EQ(m["positions"].back()["rate"], c.listed);
    // Empties the table between rounds. The check on positions[0] at the end of the test also
    // relies on it, since Driver must then be the sole position listed.
    insert("DELETE FROM positions");
  }

  // An update replaces the link; a null item removes it.
  const int32_t boq_item = item();
  auto r = save_position(position("Driver", "10", "month", boq_item));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t id = r.value.get<int32_t>();
  EXPECT_EQ(scalar("SELECT item_id FROM positions WHERE id = ?1", id), std::to_string(boq_item));
  // Same position id with a null item: the save must return that id again and write NULL over the
  // link, not leave the old item in place.
  r = save_position(position("Driver", "10", "month", nullptr, id));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value, Json(id));
  EXPECT_EQ(scalar("SELECT IFNULL(item_id, 'NULL') FROM positions WHERE id = ?1", id), "NULL");
  EXPECT_EQ(
      month("2025-01").value["positions"][0],
      Json::parse(R"({"id":)" + std::to_string(id) + R"(,"title":"Driver","unit":"month","rate":"10","itemId":null})"));
}

// The order shown is name, position, start, end, version, then the staff member. The foreign
// position is sent with start "x" and still reports the position, and two bad dates report the
// start. The foreign staff member appears twice: with a stale version the conflict wins, with the
// current one the lookup fails.
TEST_F(ManpowerTest, StaffRefusalsComeInOrderAndWriteNothing) {
  const int32_t foreman = new_position("Foreman", "1");
  const int32_t foreign_position = new_position("Other", "1", other);
  const int32_t gone = new_position("Gone", "1");
  insert("UPDATE positions SET deleted_at = '2025-01-01' WHERE id = ?1", gone);
  const int32_t foreign_staff = new_staff("Far", foreign_position, other);
  // Takes the record by value, so each case gets its own copy. A nullptr sends the key with an
  // explicit null, which passes as no date: the case with a null start goes on to report the end.
  auto with_dates = [&](JsonIn s, JsonIn start, JsonIn end) {
    s["start"] = std::move(start);
    s["end"] = std::move(end);
    return s;
  };
  struct Case {
    const char* name;
    JsonIn staff;
    int32_t version_delta;
    std::string kind, message;
  };
  // "2025-02-30" has the right shape but is no day of the calendar, so the date check has to go
  // beyond the pattern.
  const std::vector<Case> cases = {
      {"name before position", staff(" ", 999), 0, "invalid", "Name is required."},
      {"no such position", staff("Ali", 999), 0, "notFound", "Record not found."},
      {"a deleted position", staff("Ali", gone), 0, "notFound", "Record not found."},
      {"another project's position", with_dates(staff("Ali", foreign_position), "x", nullptr), 0, "notFound",
       "Position not found."},
      {"start before end", with_dates(staff("Ali", foreman), "2025-02-30", "x"), 0, "invalid",
       "Start must be a date (YYYY-MM-DD)."},
      {"end", with_dates(staff("Ali", foreman), "2025-02-01", "01/03/2025"), 0, "invalid",
       "End must be a date (YYYY-MM-DD)."},
      {"validation before a stale version", with_dates(staff("Ali", foreman), nullptr, "x"), -1, "invalid",
       "End must be a date (YYYY-MM-DD)."},
      {"a stale version", staff("Ali", foreman, foreign_staff), -1, "conflict",
       "Someone saved a newer copy of this project."},
      {"another project's staff member after the version", staff("Ali", foreman, foreign_staff), 0, "notFound",
       "Staff member not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t v = version();
    auto r = save_staff(c.staff, std::nullopt, v + c.version_delta);
    EXPECT_EQ(kind_of(r), c.kind);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(count("SELECT COUNT(*) FROM staff WHERE project_id = ?1", project), 0);
  }
}

TEST_F(ManpowerTest, StaffAreStoredTrimmedWithOptionalDatesAndDeletedWithoutAudit) {
  const int32_t foreman = new_position("Foreman", "1");
  const int32_t driver = new_position("Driver", "1");
  JsonIn s = staff("  Ali Hassan ", foreman);
  s["idNo"] = " 1234 ";
  // One-digit months and days are accepted and padded when stored: " 2025-3-7 " becomes
  // 2025-03-07.
  s["start"] = " 2025-3-7 ";
  s["end"] = "2025-01-01";  // before the start: kept
  auto r = save_staff(s);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t id = r.value.get<int32_t>();
  // The column name end is quoted because END is an SQL keyword.
  EXPECT_EQ(scalar("SELECT name || '|' || id_no || '|' || start || '|' || \"end\" FROM staff WHERE id = ?1", id),
            "Ali Hassan|1234|2025-03-07|2025-01-01");
  // Unlike a position's audit row, this one carries just the name, again untrimmed.
  EXPECT_EQ(last_audit(), "staff|" + std::to_string(id) + "|save|NULL|{\"name\":\"  Ali Hassan \"}");

  // Without date keys, or blank ones, the dates are cleared; the position moves.
  JsonIn update = staff("Ali", driver, id);
  update["start"] = "   ";
  r = save_staff(update);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value, Json(id));
  const Json listed = month("2025-03").value["staff"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], Json::parse(R"({"id":)" + std::to_string(id) + R"(,"name":"Ali","idNo":"","positionId":)" +
                                   std::to_string(driver) + R"(,"start":null,"end":null})"));

  // Deletion keeps the attendance and writes no audit row; the member is then gone.
  ASSERT_TRUE(is_ok(set_attendance({{id, "2025-03-03", "1"}})));
  // Counted after the attendance call, so that anything that call logs is not held against the
  // deletion.
  const int64_t audits = count("SELECT COUNT(*) FROM audit_events");
  int32_t v = version();
  r = call("delete_staff", {{"id", id}, {"version", v}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), audits);
  EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE staff_id = ?1", id), 1);
  EXPECT_TRUE(month("2025-03").value["staff"].empty());

  // The version must be current here, or the second deletion would be refused as a conflict before
  // the missing member is noticed.
  v = version();
  // Both calls run, in this order, before the first pass of the loop, so the version check after
  // it covers the two together.
  for (auto again : {call("delete_staff", {{"id", id}, {"version", v}}), save_staff(staff("Ali", driver, id))}) {
    EXPECT_EQ(kind_of(again), "notFound");
    EXPECT_EQ(message_of(again), "Record not found.");
  }
  EXPECT_EQ(version(), v);
}

// Arguments are decoded before a command's own checks run. The last case shows it: date "x" is no
// date, yet the null units are what is reported, because a wrong type stops the decoding.
TEST_F(ManpowerTest, RecordsThatCannotBeReadAreRefusedBeforeTheBody) {
  const std::string p = "rejected: invalid args `";
  struct Case {
    const char* command;
    JsonIn args;
    std::string message;
  };
  // The first record also lacks id and itemId, but the error names unit, so those two may be left
  // out. A record may be sent as an array, which must then have its full length. 3000000000 does
  // not fit a signed 32-bit id, whose largest value is 2147483647.
  const std::vector<Case> cases = {
      {"save_position",
       {{"projectId", 1}, {"version", 1}, {"position", {{"title", "A"}, {"rate", "1"}}}},
       p + "position` for command `save_position`: missing field `unit`"},
      {"save_position",
       {{"projectId", 1}, {"version", 1}, {"position", JsonIn::array({nullptr, "A", "day", "1"})}},
       p + "position` for command `save_position`: invalid length 4, expected struct Position with 5 elements"},
      {"save_staff",
       {{"projectId", 1}, {"version", 1}, {"staff", {{"name", "A"}, {"idNo", ""}, {"positionId", 3000000000LL}}}},
       p + "staff` for command `save_staff`: invalid value: integer `3000000000`, expected i32"},
      {"set_attendance",
       {{"projectId", 1}, {"version", 1}, {"edits", JsonIn::array({JsonIn::array({1, "2025-01-01"})})}},
       p + "edits` for command `set_attendance`: invalid length 2, expected struct AttendanceEdit with 3 elements"},
      {"set_attendance",
       {{"projectId", 1},
        {"version", 1},
        {"edits", JsonIn::array({{{"staffId", 1}, {"date", "x"}, {"units", nullptr}}})}},
       p + "edits` for command `set_attendance`: invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(message_of(call(c.command, c.args)), c.message);
  }
}

}  // namespace
}  // namespace corvane::testing
