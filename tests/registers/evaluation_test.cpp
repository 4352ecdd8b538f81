// Computed columns, warnings and totals as list_register shows them, over
// rows written straight into one small project, with today pinned.
#include <gtest/gtest.h>

#include "domain/registers/time_bar.h"
#include "support/registers_fixture.h"

namespace corvane::testing {
namespace {

// Checks how a stored row turns into computed figures, a warning with its level, and register
// totals. Three tests write rows directly into the database and compare the texts that the view
// returns; the fourth calls the time-bar calculation itself. The figures depend on the pinned date
// and on project settings, so a test that changes either also changes what its later views show.
class RegisterEvaluationTest : public RegistersFixture {
 protected:
  // The single row of the register's view.
  Json only_row(const std::string& reg) {
    Json v = view_ok(reg);
    // An EXPECT is used because GoogleTest's ASSERT macros need a function returning void. An
    // empty view records the failure and yields an empty object, so no missing row is indexed.
    EXPECT_EQ(v["rows"].size(), 1u);
    return v["rows"].empty() ? Json::object() : v["rows"][0];
  }
};

// Entries are filled by position, so a new field must fit the order of the table below. Worked
// through, the dayworks total is (1000 + 500 + 250) × 1.10 = 1925.00 and EMV is 100000 × 12.5 /
// 100 = 12500.00. Halves round away from zero: 0.005 gives 0.01 and -0.005 gives -0.01.
struct Case {
  const char* name;
  const char* reg;
  // Raw JSON text stored as it stands, so a case can hold junk. In the dayworks total, a plant of
  // "abc" or an array in place of the object counts as nothing.
  const char* data;
  // A finished status can silence a warning: a 4 × 4 risk is flagged when Open, not when Closed. A
  // claim with late notice is flagged even when Closed.
  const char* status;
  const char* key;    // a computed column
  // Blank where a needed factor, date or index is missing. The price adjustment uses pn already
  // rounded to four places: 0.65 + 0.35 × 107 / 103 = 1.01359 becomes 1.0136, and 50000 × 0.0136 =
  // 680.00, where the unrounded factor would give 679.61.
  const char* value;  // its text
  // Limits are pinned from both sides. With today at 25 January a bond warns at 30 days but not
  // 31, a tender at 7 but not 8, and a clarification at 15 days open but not 14.
  const char* flag;   // nullptr: none
  const char* level;
};

// Today is 2024-01-25 and the notice period the default 28 days.
const Case kCases[] = {
    {"dayworks total", "dayworks", R"({"labour":"1000","plant":"500","materials":"250","addon":"10"})", "", "total",
     "1925.00", nullptr, nullptr},
    {"dayworks without add-on", "dayworks", R"({"labour":"1000","plant":"500","materials":"250"})", "", "total",
     "1750.00", nullptr, nullptr},
    {"dayworks empty", "dayworks", "{}", "", "total", "0.00", nullptr, nullptr},
    {"dayworks separators and junk", "dayworks", R"({"labour":"1,000","plant":"abc"})", "", "total", "1000.00", nullptr,
     nullptr},
    {"risk 4x4 open", "risk", R"({"type":"Risk","p":"4","i":"4"})", "Open", "score", "16", "High risk", "bad"},
    {"risk 3x5 no type", "risk", R"({"p":"3","i":"5"})", "", "score", "15", "High risk", "bad"},
    {"risk closed", "risk", R"({"type":"Risk","p":"4","i":"4"})", "Closed", "score", "16", nullptr, nullptr},
    {"opportunity", "risk", R"({"type":"Opportunity","p":"4","i":"4"})", "Open", "score", "16", nullptr, nullptr},
    {"risk without i", "risk", R"({"p":"4"})", "Open", "score", "", nullptr, nullptr},
    {"risk fractional score", "risk", R"({"p":"7.5","i":"3"})", "Open", "score", "22.5", nullptr, nullptr},
    {"stored score replaced", "risk", R"({"p":"2","i":"2","score":"99"})", "", "score", "4", nullptr, nullptr},
    {"emv", "risk", R"({"impact":"100000","prob":"12.5"})", "", "emv", "12500.00", nullptr, nullptr},
    {"emv tiny", "risk", R"({"impact":"1","prob":"0.5"})", "", "emv", "0.01", nullptr, nullptr},
    {"emv tiny negative", "risk", R"({"impact":"-1","prob":"0.5"})", "", "emv", "-0.01", nullptr, nullptr},
    {"emv without prob", "risk", R"({"impact":"100"})", "", "emv", "", nullptr, nullptr},
    {"uninvoiced", "commitments", R"({"committed":"500"})", "", "uninvoiced", "500.00", nullptr, nullptr},
    {"overinvoiced", "commitments", R"({"committed":"500","invoiced":"650"})", "", "uninvoiced", "-150.00", nullptr,
     nullptr},
    {"bond expires today", "bonds", R"({"expiry":"2024-01-25"})", "Active", "days_to_expiry", "0",
     "Expires in 0 day(s)", "warn"},
    {"bond in 30 days", "bonds", R"({"expiry":"2024-02-24"})", "Active", "days_to_expiry", "30", "Expires in 30 day(s)",
     "warn"},
    {"bond in 31 days", "bonds", R"({"expiry":"2024-02-25"})", "Active", "days_to_expiry", "31", nullptr, nullptr},
    {"bond expired", "bonds", R"({"expiry":"2024-01-24"})", "", "days_to_expiry", "-1", "Expired 1 day(s) ago", "bad"},
    {"bond released", "bonds", R"({"expiry":"2024-01-24"})", "Released", "days_to_expiry", "-1", nullptr, nullptr},
    {"bond expired status", "bonds", R"({"expiry":"2024-01-26"})", "Expired", "days_to_expiry", "1", nullptr, nullptr},
    {"bond without expiry", "bonds", "{}", "Active", "days_to_expiry", "", nullptr, nullptr},
    {"tender in 7 days", "tenders", R"({"closing":"2024-02-01"})", "Pricing", "days_to_close", "7",
     "Closes in 7 day(s)", "warn"},
    {"tender in 8 days", "tenders", R"({"closing":"2024-02-02"})", "Pricing", "days_to_close", "8", nullptr, nullptr},
    {"tender closed yesterday", "tenders", R"({"closing":"2024-01-24"})", "Received", "days_to_close", "-1", nullptr,
     nullptr},
    {"tender submitted", "tenders", R"({"closing":"2024-01-30"})", "Submitted", "days_to_close", "5", nullptr, nullptr},
    {"clarification 15 days", "clarifications", R"({"raised":"2024-01-10"})", "Open", "days_open", "15",
     "Open for 15 days", "warn"},
    {"clarification 14 days", "clarifications", R"({"raised":"2024-01-11"})", "Open", "days_open", "14", nullptr,
     nullptr},
    {"clarification answered", "clarifications", R"({"raised":"2023-01-01","answered":"2023-01-21"})", "Open",
     "days_open", "20", "Open for 20 days", "warn"},
    {"claim due in 4", "claims", R"({"event_date":"2024-01-01"})", "Draft", "time_bar", "2024-01-29",
     "Notice due in 4 day(s)", "warn"},
    {"claim late", "claims", R"({"event_date":"2024-01-01","notice_date":"2024-02-01"})", "Closed", "time_bar",
     "2024-01-29", "Notice given 3 day(s) after the time-bar", "bad"},
    {"claim in time", "claims", R"({"event_date":"2024-01-01","notice_date":"2024-01-20"})", "", "time_bar",
     "2024-01-29", nullptr, nullptr},
    {"claim without event", "claims", R"({"notice_date":"2024-01-20"})", "", "time_bar", "", nullptr, nullptr},
    {"claim near the calendar's end", "claims", R"({"event_date":"9999-12-20"})", "", "time_bar", "", nullptr, nullptr},
    {"pn", "priceadj", R"({"value":"1000000","lo":"100","ln":"110","eo":"100","en":"120","mo":"100","mn":"105"})", "",
     "adjustment", "82500.00", nullptr, nullptr},
    {"pn 4 places first", "priceadj", R"({"value":"50000","lo":"103","ln":"107","eo":"1","en":"1","mo":"2","mn":"2"})",
     "", "adjustment", "680.00", nullptr, nullptr},
    {"pn tiny base", "priceadj", R"({"lo":"0.004","ln":"110","eo":"100","en":"100","mo":"100","mn":"100"})", "", "pn",
     "0.65", nullptr, nullptr},
    {"pn missing value", "priceadj", R"({"lo":"100","ln":"100","eo":"100","en":"100","mo":"100","mn":"100"})", "",
     "adjustment", "0.00", nullptr, nullptr},
    {"pn zero base", "priceadj", R"({"value":"5","lo":"0","ln":"110","eo":"100","en":"100","mo":"100","mn":"100"})", "",
     "adjustment", "", nullptr, nullptr},
    {"pn missing index", "priceadj", R"({"lo":"100","ln":"110","eo":"100","en":"100","mo":"100"})", "", "pn", "",
     nullptr, nullptr},
    {"data not an object", "dayworks", "[]", "", "total", "0.00", nullptr, nullptr},
};

TEST_F(RegisterEvaluationTest, ComputedColumnsAndWarnings) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one project and only_row expects exactly one row, so the previous case's row
    // has to go first.
    exec("DELETE FROM register_rows");
    add_row({.reg = c.reg, .data = c.data, .status = c.status});
    const Json row = only_row(c.reg);
    // A figure that cannot be worked out is present as an empty text. The "<missing>" default
    // keeps that apart from a column that is absent altogether.
    EXPECT_EQ(row["values"].value(c.key, "<missing>"), c.value);
    if (c.flag) {
      EXPECT_EQ(row["flag"], c.flag);
      EXPECT_EQ(row["flagLevel"], c.level);
    } else {
      EXPECT_TRUE(row["flag"].is_null()) << row["flag"];
      EXPECT_TRUE(row["flagLevel"].is_null());
    }
  }
}

TEST_F(RegisterEvaluationTest, ClaimsAgainstTodayAndTheNoticePeriod) {
  add_row({.reg = "claims", .data = R"({"event_date":"2024-01-01"})"});
  struct At {
    int month, day;
    const char* flag;
    const char* level;
  };
  // The bar is 1 January + 28 days = 29 January. The 10th leaves 19 days, the 29th itself leaves 0
  // with notice still possible, and 3 February is 5 days past it.
  for (const At& at : {At{1, 10, "Notice due in 19 day(s)", "info"}, At{1, 29, "Notice due in 0 day(s)", "warn"},
                       At{2, 3, "Time-barred 5 day(s) ago — no notice given", "bad"}}) {
    set_today(2024, at.month, at.day);
    const Json row = only_row("claims");
    EXPECT_EQ(row["flag"], at.flag);
    EXPECT_EQ(row["flagLevel"], at.level);
  }
  // Today is still 3 February, when the row was just shown as time-barred, so the warning
  // disappears because of the status alone.
  for (const char* status : {"Closed", "Rejected"}) {
    exec(std::string("UPDATE register_rows SET status = '") + status + "'");
    EXPECT_TRUE(only_row("claims")["flag"].is_null());
  }
  // A negative period counts as zero days, which puts the bar on the event date and not five days
  // before it.
  exec("UPDATE project_settings SET thresholds = '{\"noticeDays\":-5}'");
  EXPECT_EQ(only_row("claims")["values"]["time_bar"], "2024-01-01");
}

TEST_F(RegisterEvaluationTest, TimeBarStates) {
  const Date event{2025, 1, 1};
  struct TB {
    std::optional<Date> event, notice;
    int64_t days;
    Date today;
    // Empty without an event date, and also when event plus days passes the end of the calendar: 1
    // December 9999 + 31 days would fall in the year 10000.
    std::optional<Date> bar;
    // A given notice is judged against the bar, not against today, so notice on 29 January is
    // still in time when viewed on 1 March. Without notice the count depends on today: 0 days left
    // on the bar date, barred by 1 the day after.
    TimeBar state;
  };
  // Two February events show the leap year: 28 days from the 1st is 29 February in 2024 but 1
  // March in 2025.
  const TB cases[] = {
      {std::nullopt, Date{2025, 1, 2}, 28, {2025, 1, 1}, std::nullopt, {TimeBarState::NoEvent, 0}},
      {event, Date{2025, 1, 29}, 28, {2025, 3, 1}, Date{2025, 1, 29}, {TimeBarState::InTime, 0}},
      {event, Date{2025, 1, 30}, 28, {2025, 1, 1}, Date{2025, 1, 29}, {TimeBarState::Late, 1}},
      {event, Date{2024, 12, 1}, 28, {2025, 1, 1}, Date{2025, 1, 29}, {TimeBarState::InTime, 0}},
      {event, std::nullopt, 28, {2025, 1, 29}, Date{2025, 1, 29}, {TimeBarState::Open, 0}},
      {event, std::nullopt, 28, {2025, 1, 30}, Date{2025, 1, 29}, {TimeBarState::Barred, 1}},
      {event, std::nullopt, 28, {2025, 1, 10}, Date{2025, 1, 29}, {TimeBarState::Open, 19}},
      {Date{2024, 2, 1}, std::nullopt, 28, {2024, 2, 1}, Date{2024, 2, 29}, {TimeBarState::Open, 28}},
      {Date{2025, 2, 1}, std::nullopt, 28, {2025, 3, 1}, Date{2025, 3, 1}, {TimeBarState::Open, 0}},
      {event, std::nullopt, -5, {2025, 1, 1}, event, {TimeBarState::Open, 0}},
      {event, std::nullopt, int64_t{1} << 40, {2025, 1, 1}, std::nullopt, {TimeBarState::NoEvent, 0}},
      {Date{9999, 12, 1}, std::nullopt, 31, {2025, 1, 1}, std::nullopt, {TimeBarState::NoEvent, 0}},
  };
  for (const TB& c : cases) {
    auto [bar, state] = compute_time_bar(c.event, c.notice, c.days, c.today);
    EXPECT_EQ(bar, c.bar);
    EXPECT_EQ(state, c.state) << to_json_value(state).dump();
  }
  EXPECT_EQ(to_json_value(TimeBar{TimeBarState::Barred, 3}).dump(), R"({"state":"barred","days":3})");
  EXPECT_EQ(to_json_value(TimeBar{TimeBarState::NoEvent, 0}).dump(), R"({"state":"noEvent"})");
  TimeBar read;
  // The reader returns a value when it refuses its input, so a true has_value() means failure
  // here: an open state needs its days.
  EXPECT_TRUE(read_json_value(JsonIn::parse(R"({"state":"open"})"), read).has_value());
  EXPECT_FALSE(read_json_value(JsonIn::parse(R"({"state":"open","days":2})"), read).has_value());
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(read, (TimeBar{TimeBarState::Open, 2}));
}

TEST_F(RegisterEvaluationTest, MoneyTotalsReadTextsAsHeld) {
  // The invoiced total leaves out "1,000" because of its separator, yet uninvoiced reads it as
  // 1000, giving 10.10 - 1000 = -989.90 for this row. Its Cancelled status does not keep it out of
  // the totals.
  add_row({.reg = "commitments", .data = R"({"committed":"10.10","invoiced":"1,000"})", .status = "Cancelled"});
  add_row({.reg = "commitments", .data = R"({"committed":"0.255"})"});
  const Json v = view_ok("commitments");
  // Committed is 10.10 + 0.255 = 10.355, shown as 10.36. Uninvoiced adds the rows' rounded
  // figures, -989.90 + 0.26 = -989.64.
  EXPECT_EQ(v["totals"],
            Json::parse(R"({"committed":"10.36","invoiced":"0.00","paid":"0.00","uninvoiced":"-989.64"})"));
  add_row({.reg = "risk", .data = R"({"impact":"5"})"});
  EXPECT_EQ(view_ok("risk")["totals"], Json::parse(R"({"emv":"0.00","impact":"5.00"})"));
  // A sum beyond the decimal range shows no figure rather than a wrong one.
  add_row({.reg = "risk", .data = R"({"impact":"79228162514264337593543950335"})"});
  // The earlier row's 5 pushes the sum over the limit, and only the impact column goes blank.
  EXPECT_EQ(view_ok("risk")["totals"], Json::parse(R"({"emv":"0.00","impact":""})"));
}

}  // namespace
}  // namespace corvane::testing
