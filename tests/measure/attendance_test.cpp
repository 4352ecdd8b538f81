// The month grid (its bounds, values rounded once per position, deleted and
// moved staff, named when no longer listed) and cell edits (stored forms, refusals that keep the whole
// call out, the audit row of each call).
#include <vector>

#include "support/measure_fixture.h"

namespace corvane::testing {
namespace {

class AttendanceTest : public MeasureFixture {
 protected:
  void SetUp() override {
    MeasureFixture::SetUp();
    // The position comes first because Ali's record takes its id, which is 0 until new_position
    // returns.
    foreman = new_position("Foreman", "0.125");
    ali = new_staff("Ali", foreman);
  }
  // Rows written straight in, so the grid is tested apart from the edits.
  void day(int32_t staff_id, const std::string& date, const std::string& units) {
    // units_s holds ten-thousandths, so 1.2346 is stored as 12346. Neither the date nor the units
    // are checked here.
    insert("INSERT INTO attendance (staff_id, date, units_s) VALUES (?1, ?2, ?3)", staff_id, date, scaled(units));
  }
  std::string sid(int32_t id) { return std::to_string(id); }

  int32_t foreman = 0;
  int32_t ali = 0;
};

TEST_F(AttendanceTest, AMonthRunsFromItsFirstDayToTheNextMonth) {
  // The dates stand on both sides of three month ends, one of them a leap day and one the turn of
  // the year, so a bound that is off by a day loses a row or lets a neighbour in.
  for (const char* d : {"2024-01-31", "2024-02-01", "2024-02-29", "2024-03-01", "2025-12-31", "2026-01-01"})
    day(ali, d, "1");
  struct Case {
    std::string month;
    std::vector<std::string> days;
  };
  // The leading space in the last case is trimmed before the month is read.
  const std::vector<Case> cases = {
      {"2024-02", {"2024-02-01", "2024-02-29"}},
      {"2025-12", {"2025-12-31"}},
      {" 2024-01", {"2024-01-31"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.month);
    auto r = month(c.month);
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    std::vector<std::string> days;
    for (auto it = r.value["units"][sid(ali)].begin(); it != r.value["units"][sid(ali)].end(); ++it)
      days.push_back(it.key());
    EXPECT_EQ(days, c.days);
  }
  // A month without rows still lists positions and staff.
  auto r = month("2025-06");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value["positions"].size(), 1u);
  EXPECT_EQ(r.value["staff"].size(), 1u);
  // Staff and positions without rows get no key, and the maps themselves are empty objects rather
  // than null.
  EXPECT_EQ(r.value["units"], Json::object());
  EXPECT_EQ(r.value["values"], Json::object());

  // A full date is refused just like a blank, month 13 or a slash: month() takes a year and a
  // month only.
  for (const char* bad : {"2025-03-15", "", "2025-13", "2025/03"}) {
    SCOPED_TRACE(bad);
    auto e = month(bad);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), "Month must be a date (YYYY-MM-DD).");
  }
  // Access comes before the month is looked at.
  sign_in_member("outsider", {"site"}, "full", false);
  EXPECT_EQ(message_of(month("2025-13")), "You are not a member of this project.");
}

TEST_F(AttendanceTest, EachPositionsMonthIsRoundedOnce) {
  struct Case {
    const char* name;
    std::string rate;
    std::vector<std::string> units;
    std::string value;
  };
  // Units times rate is summed exactly and rounded at the end. Two days at 0.125 make 0.25, where
  // rounding each day would give 0.13 + 0.13 = 0.26. Two half days at 0.005 make 0.005 and so
  // 0.01, where 0.0025 a day would round to nothing. 100.005 is a half cent that binary floating
  // point cannot hold exactly. A recorded zero still gives its position a value.
  const std::vector<Case> cases = {
      {"two days of 1 unit at 0.125", "0.125", {"1", "1"}, "0.25"},
      {"one day of 1 unit at 0.125, half away from zero", "0.125", {"1"}, "0.13"},
      {"two half days at 0.005", "0.005", {"0.5", "0.5"}, "0.01"},
      {"one day at 100.005", "100.005", {"1"}, "100.01"},
      {"a recorded zero", "50", {"0"}, "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share Ali and one position, so days left from the case before would add to the
    // sum.
    insert("DELETE FROM attendance");
    insert("UPDATE positions SET rate_s = ?2 WHERE id = ?1", foreman, scaled(c.rate));
    // The day is a single digit after "0", which holds for up to nine units in a case.
    for (size_t i = 0; i < c.units.size(); ++i) day(ali, "2025-03-0" + std::to_string(i + 1), c.units[i]);
    auto r = month("2025-03");
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_EQ(r.value["values"], Json({{sid(foreman), c.value}}));
  }
}

TEST_F(AttendanceTest, DeletedAndMovedStaffCountUnderTheirCurrentPosition) {
  const int32_t driver = new_position("Driver", "200");
  const int32_t idle = new_position("Idle", "5");
  const int32_t omar = new_staff("Omar", foreman);
  day(ali, "2025-03-03", "2");
  day(omar, "2025-03-03", "1");
  day(omar, "2025-02-27", "1");  // another month

  // Omar moves to the driver position: his month is valued there, at its rate.
  ASSERT_TRUE(is_ok(save_staff(staff("Omar", driver, omar))));
  auto r = month("2025-03");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Omar's one unit counts at the driver's 200, leaving Ali's 2 × 0.125 = 0.25. With Omar still
  // under Foreman it would be 0.375, shown as 0.38.
  EXPECT_EQ(r.value["values"], Json({{sid(foreman), "0.25"}, {sid(driver), "200.00"}}));
  // A position without days is left out, unlike one with a recorded zero.
  EXPECT_FALSE(r.value["values"].contains(sid(idle)));

  // Ali is deleted: his days still count, though he is no longer listed.
  ASSERT_TRUE(is_ok(call("delete_staff", {{"id", ali}, {"version", version()}})));
  r = month("2025-03");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  ASSERT_EQ(r.value["staff"].size(), 1u);
  EXPECT_EQ(r.value["staff"][0]["id"], omar);
  EXPECT_EQ(r.value["units"][sid(ali)], Json({{"2025-03-03", "2"}}));
  EXPECT_EQ(r.value["values"][sid(foreman)], "0.25");
  // Positions list by title in byte order.
  std::vector<std::string> titles;
  for (const auto& p : r.value["positions"]) titles.push_back(p["title"]);
  EXPECT_EQ(titles, (std::vector<std::string>{"Driver", "Foreman", "Idle"}));
  // What is no longer listed but holds days of the month is named apart, and
  // only that: Omar's February does not bring a deleted February-only row in.
  auto named = [&](const Json& list, const char* key) {
    // The id is joined to the name so that a row with the right name but the wrong id fails.
    std::vector<std::string> out;
    for (const auto& x : list) out.push_back(x[key].get<std::string>() + " " + std::to_string(x["id"].get<int32_t>()));
    return out;
  };
  EXPECT_EQ(named(r.value["deletedStaff"], "name"), (std::vector<std::string>{"Ali " + sid(ali)}));
  EXPECT_EQ(r.value["deletedPositions"], Json::array());
  // Both positions are marked deleted, but only Foreman holds days in March, through Ali. The mark
  // 'x' is no date, so it is enough that deleted_at is set.
  insert("UPDATE positions SET deleted_at = 'x' WHERE id IN (?1, ?2)", foreman, idle);
  r = month("2025-03");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(named(r.value["deletedPositions"], "title"), (std::vector<std::string>{"Foreman " + sid(foreman)}));
  // Ali is still deleted here, but has no days in June.
  EXPECT_EQ(month("2025-06").value["deletedStaff"], Json::array());
}

TEST_F(AttendanceTest, EditsAreStoredRoundedAndBlankUnitsRemoveTheCell) {
  // This row gives the blank edit below something to remove.
  day(ali, "2025-03-09", "4");
  struct Case {
    std::string date, units;
    std::string stored;  // units_s, or "none"
    std::string shown;
  };
  // Units are rounded to four decimals with halves going up: 0.33335 is 3333.5 ten-thousandths,
  // stored as 3334. Trailing zeros are not shown, so 2.50 reads 2.5. A zero is stored, while blank
  // units delete the row. Spaces are trimmed, and the date 2025-3-7 is stored with its zeros
  // filled in.
  const std::vector<Case> cases = {
      {"2025-03-01", "1.23456", "12346", "1.2346"},
      {"2025-03-02", "2.50", "25000", "2.5"},
      {"2025-03-03", "0", "0", "0"},
      {"2025-03-04", "31", "310000", "31"},
      {"2025-03-05", "15", "150000", "15"},
      {"2025-03-06", "0.33335", "3334", "0.3334"},
      {" 2025-3-7 ", " 3 ", "30000", "3"},
      {"2025-03-09", "  ", "none", ""},
  };
  std::vector<Edit> edits;
  for (const auto& c : cases) edits.push_back({ali, c.date, c.units});
  const int32_t v = version();
  auto r = set_attendance(edits);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  // The whole call raises the version by one and writes one audit row, whose count of 8 includes
  // the removed cell.
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(last_audit(), "attendance|NULL|edit|NULL|{\"cells\":8}");
  const Json units = month("2025-03").value["units"][sid(ali)];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    // Table and grid both use the filled-in date, so the loosely written one has to be looked up
    // in that form.
    const std::string day_key = c.date == " 2025-3-7 " ? "2025-03-07" : c.date;
    if (c.stored == "none") {
      EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE date = ?1", day_key), 0);
      EXPECT_FALSE(units.contains(day_key));
    } else {
      EXPECT_EQ(scalar("SELECT units_s FROM attendance WHERE date = ?1", day_key), c.stored);
      EXPECT_EQ(units[day_key], c.shown);
    }
  }

  // One cell edited twice: the last edit wins, both are counted; an empty
  // list changes nothing, so it leaves the version and writes no audit row.
  ASSERT_TRUE(is_ok(set_attendance({{ali, "2025-03-01", "5"}, {ali, "2025-03-01", "6"}})));
  EXPECT_EQ(scalar("SELECT units_s FROM attendance WHERE date = '2025-03-01'"), "60000");
  EXPECT_EQ(last_audit(), "attendance|NULL|edit|NULL|{\"cells\":2}");
  const int32_t before = version();
  ASSERT_TRUE(is_ok(set_attendance({})));
  EXPECT_EQ(version(), before);
  EXPECT_EQ(last_audit(), "attendance|NULL|edit|NULL|{\"cells\":2}");
}

TEST_F(AttendanceTest, ARefusedEditKeepsTheWholeCallOut) {
  // `other` goes to both calls, so Far and the position belong to the same other project.
  const int32_t far = new_staff("Far", new_position("Other", "1", other), other);
  const int32_t gone = new_staff("Gone", foreman);
  insert("UPDATE staff SET deleted_at = '2025-01-01' WHERE id = ?1", gone);
  struct Case {
    const char* name;
    Edit second;
    int32_t version_delta;
    std::string kind, message;
  };
  // Cases with two faults fix the order of the checks: staff 999 is reported before its bad date,
  // and February 30 before its bad units. 31.00001 would round to 31 and pass, so the range is
  // checked on the units as typed. Blank units are allowed, but a blank date is not.
  const std::vector<Case> cases = {
      {"another project's staff member", {far, "2025-03-02", "1"}, 0, "notFound", "Staff member not found."},
      {"a deleted staff member", {gone, "2025-03-02", "1"}, 0, "notFound", "Record not found."},
      {"no such staff member", {999, "x", "x"}, 0, "notFound", "Record not found."},
      {"date before units", {ali, "2025-02-30", "x"}, 0, "invalid", "Date must be a date (YYYY-MM-DD)."},
      {"a blank date", {ali, " ", "1"}, 0, "invalid", "Date must be a date (YYYY-MM-DD)."},
      {"units not a number", {ali, "2025-03-02", "abc"}, 0, "invalid", "Units must be a number."},
      {"a decimal comma is not read as 15", {ali, "2025-03-02", "1,5"}, 0, "invalid", "Units must be a number."},
      {"above 31 before rounding", {ali, "2025-03-02", "31.00001"}, 0, "invalid", "Units must be between 0 and 31."},
      {"below 0", {ali, "2025-03-02", "-0.5"}, 0, "invalid", "Units must be between 0 and 31."},
      {"a stale version", {ali, "2025-03-02", "1"}, -1, "conflict", "Someone saved a newer copy of this project."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t v = version();
    const int64_t audits = audit_rows("attendance");
    // The first edit is valid, so it would remain in the table if edits were kept one by one. The
    // delta of -1 sends an outdated version, while the other cases send the current one, so that
    // their own fault is what gets reported.
    auto r = set_attendance({{ali, "2025-03-01", "1"}, c.second}, v + c.version_delta);
    EXPECT_EQ(kind_of(r), c.kind);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(version(), v);
    // No row is written by day() in this test, so any row found here came from a refused call.
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance"), 0);
    EXPECT_EQ(audit_rows("attendance"), audits);
  }
}

TEST_F(AttendanceTest, ReadAccessShowsTheMonthAndRefusesEdits) {
  day(ali, "2025-03-03", "1");
  sign_in_member("viewer", {"site"}, "viewer");
  auto r = month("2025-03");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value["units"][sid(ali)]["2025-03-03"], "1");
  const int32_t v = version();
  // All four calls run while the list is built, before the first check. The delete sends the
  // current version, so its refusal cannot be a conflict.
  for (auto e : {set_attendance({{ali, "2025-03-04", "1"}}), save_position(position("X", "1")),
                 save_staff(staff("Y", foreman)), call("delete_staff", {{"id", ali}, {"version", v}})}) {
    EXPECT_EQ(kind_of(e), "forbidden");
    EXPECT_EQ(message_of(e), "This edition is read-only.");
  }
  // None of the four refused calls has raised the version.
  EXPECT_EQ(version(), v);
  // With "estimator" in place of "site" even reading the month is refused, and the message differs
  // from the read-only one.
  sign_in_member("estimator", {"estimator"});
  EXPECT_EQ(message_of(month("2025-03")), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
