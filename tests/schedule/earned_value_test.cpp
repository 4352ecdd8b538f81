// Earned value through get_earned_value and store_period_performance: the
// figures by month, the forecast at the at-month, the stored mark and the
// refusals of the store in their order.
#include <gtest/gtest.h>

#include "support/distribution_fixture.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::message_of;

class EarnedValueTest : public testing::DistributionFixture {
 protected:
  Json ev() {
    auto r = call("get_earned_value", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  Envelope store(const std::string& month, std::optional<int32_t> v = std::nullopt) {
    return call("store_period_performance",
                {{"projectId", project}, {"version", v.value_or(version())}, {"month", month}});
  }
  // Actual cost as the expenses window enters it.
  void expense(const std::string& date, const std::string& actual, const std::string& status = "approved") {
    JsonIn e = {{"costCategory", "labour"},
                {"description", "Crane hire"},
                {"vendor", "Lift Co"},
                {"docRef", "INV"},
                {"date", date},
                {"actual", actual},
                {"status", status}};
    auto r = call("save_expense", {{"projectId", project}, {"version", version()}, {"expense", e}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
  }
  static std::string row_text(const Json& r) {
    std::string out = r["month"].get<std::string>();
    for (const char* k : {"pv", "ev", "ac", "paid", "spi", "cpi"}) out += " " + r[k].get<std::string>();
    return out + (r["stored"].get<bool>() ? " stored" : "");
  }
  static std::vector<std::string> rows_of(const Json& view) {
    std::vector<std::string> rows;
    for (const auto& r : view["rows"]) rows.push_back(row_text(r));
    return rows;
  }

  // BAC 10,000.00 planned 10 % in January and 15 % in February 2024; 2,000.00
  // certified at a February cut-off; 800.00 of cost in January and 1,400.00 in
  // February, beside a draft and a rejected expense that count for nothing.
  void worked_example() {
    const int32_t bill = add_bill("1");
    item = add_item({.bill = bill, .ref = "A", .qty = "1", .rate = "10000"});
    ASSERT_TRUE(is_ok(set(bill_target(bill), JsonIn::parse(R"([["2024-01","10"],["2024-02","15"]])"))));
    set_qty(add_period({.no = 1, .cutoff = "2024-02-29", .status = "certified"}), item, "0.2", "0.2");
    add_period({.no = 2, .cutoff = "2024-03-31"});  // a draft certifies nothing
    expense("2024-01-20", "800");
    expense("2024-02-10", "1000");
    expense("2024-02-25", "400");
    expense("2024-02-26", "5000", "draft");
    expense("2024-01-05", "7000", "rejected");
  }

  int32_t item = 0;
};

TEST_F(EarnedValueTest, TheWorkedExample) {
  worked_example();
  set_today(2024, 3, 15);
  const Json view = ev();
  EXPECT_EQ(rows_of(view), (std::vector<std::string>{"2024-01 1000.00 0.00 800.00 0.00 0 0",
                                                     "2024-02 2500.00 2000.00 2200.00 0.00 0.8 0.9091"}));
  EXPECT_EQ(view.dump(),
            R"({"rows":[{"month":"2024-01","pv":"1000.00","ev":"0.00","ac":"800.00","paid":"0.00","spi":"0",)"
            R"("cpi":"0","stored":false},{"month":"2024-02","pv":"2500.00","ev":"2000.00","ac":"2200.00",)"
            R"("paid":"0.00","spi":"0.8","cpi":"0.9091","stored":false}],"bac":"10000.00","eac":"10999.89",)"
            R"("tcpi":"1.0256","vac":"-999.89","atMonth":"2024-02","spi":"0.8","cpi":"0.9091"})");
}

TEST_F(EarnedValueTest, WithoutAnyFiguresTheForecastIsTheBudget) {
  add_item({.bill = add_bill("1"), .ref = "A", .qty = "2", .rate = "600"});
  add_period({.no = 1, .cutoff = "2024-02-29"});
  expense("2024-02-10", "300", "draft");
  EXPECT_EQ(ev().dump(),
            R"({"rows":[],"bac":"1200.00","eac":"1200.00","tcpi":"0","vac":"0.00","atMonth":null,"spi":"","cpi":""})");
}

// A payment in May leaves March and April with the figures before them; the
// at-month follows today, and when today lies before or after every row it is
// the last row.
TEST_F(EarnedValueTest, MonthsBetweenDataCarryTheFiguresBeforeThem) {
  worked_example();
  add_payment_on(std::stoi(scalar("SELECT id FROM periods WHERE no = 1")), "2024-05-03", "1500");
  struct Case {
    int year, month;
    const char* at;
    const char* eac;
    const char* vac;
  };
  for (const Case& c :
       {Case{2024, 4, "2024-04", "10999.89", "-999.89"}, Case{2023, 12, "2024-05", "10999.89", "-999.89"},
        Case{2030, 1, "2024-05", "10999.89", "-999.89"},
        // 800.00 spent and nothing earned yet: what is spent comes on top of the budget.
        Case{2024, 1, "2024-01", "10800.00", "-800.00"}}) {
    set_today(c.year, c.month, 1);
    const Json view = ev();
    EXPECT_EQ(view["atMonth"], c.at) << c.year << "-" << c.month;
    EXPECT_EQ(view["eac"], c.eac) << c.at;
    EXPECT_EQ(view["vac"], c.vac) << c.at;
  }
  EXPECT_EQ(rows_of(ev()),
            (std::vector<std::string>{
                "2024-01 1000.00 0.00 800.00 0.00 0 0", "2024-02 2500.00 2000.00 2200.00 0.00 0.8 0.9091",
                "2024-03 2500.00 2000.00 2200.00 0.00 0.8 0.9091", "2024-04 2500.00 2000.00 2200.00 0.00 0.8 0.9091",
                "2024-05 2500.00 2000.00 2200.00 1500.00 0.8 0.9091"}));
}

TEST_F(EarnedValueTest, StoringAMonthKeepsItsFiguresAndMarksIt) {
  worked_example();
  set_today(2024, 3, 15);
  const int32_t v = version();
  // A month without figures is refused before a stale version is noticed.
  EXPECT_EQ(message_of(store("2024-03", v - 1)), "There are no figures for that month.");
  EXPECT_EQ(message_of(store("2024-2", v)), "There are no figures for that month.");
  auto stale = store("2024-02", v - 1);
  EXPECT_EQ(message_of(stale), "Someone saved a newer copy of this project.");
  EXPECT_EQ(stale.value["currentVersion"], v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_performance"), 0);
  EXPECT_EQ(version(), v);

  auto r = store("2024-02", v);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(rows_of(ev()), (std::vector<std::string>{"2024-01 1000.00 0.00 800.00 0.00 0 0",
                                                     "2024-02 2500.00 2000.00 2200.00 0.00 0.8 0.9091 stored"}));
  const std::string stored_row =
      "SELECT month || ' ' || pv_c || ' ' || ev_c || ' ' || ac_c || ' ' || paid_c || ' ' || spi_s || ' ' || cpi_s "
      "|| ' ' || stored_by FROM period_performance";
  EXPECT_EQ(scalar(stored_row), "2024-02 250000 200000 220000 0 8000 9091 " + std::to_string(admin_id));
  EXPECT_EQ(scalar("SELECT entity || '|' || IFNULL(entity_id, 'none') || '|' || action || '|' || IFNULL(before, "
                   "'none') || '|' || after FROM audit_events ORDER BY id DESC LIMIT 1"),
            R"(period_performance|none|store|none|{"month":"2024-02"})");

  // A second store of the month overwrites the one row with the live figures.
  expense("2024-02-27", "300");
  ASSERT_TRUE(is_ok(store("2024-02")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_performance"), 1);
  EXPECT_EQ(scalar(stored_row), "2024-02 250000 200000 250000 0 8000 8000 " + std::to_string(admin_id));
}

TEST_F(EarnedValueTest, AccessIsCheckedCurvesThenBoqThenPaymentApplications) {
  worked_example();
  set_today(2024, 3, 15);
  // Reads the curves but not the BoQ; reads the curves and the BoQ but not
  // the applications; reads all three without writing the curves.
  for (const auto& [role, modules] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"curves_only", {"projects", "curves"}},
           {"curves_boq", {"projects", "curves", "boq"}},
           {"ev_reader", {"projects", "curves", "boq", "payment_applications"}}}) {
    insert("INSERT INTO roles (key, name, is_system, sort) VALUES (?1, ?1, 0, 9)", role);
    for (const auto& m : modules) {
      insert("INSERT INTO role_modules (role_id, module, access) SELECT id, ?2, 'read' FROM roles WHERE key = ?1", role,
             m);
    }
  }
  struct Case {
    const char* user;
    std::vector<std::string> roles;
    const char* edition;
    bool member;
    const char* get;    // null: allowed
    const char* store;  // null: allowed
  };
  const char* denied = "You do not have permission to do this.";
  const std::vector<Case> cases = {
      {"site", {"site"}, "full", true, denied, denied},
      {"cost", {"cost"}, "full", true, nullptr, nullptr},  // writes the curves, reads the applications
      {"c1", {"curves_only"}, "full", true, denied, denied},
      {"c2", {"curves_boq"}, "full", true, denied, denied},
      {"reader", {"ev_reader"}, "full", true, nullptr, denied},
      {"viewer", {"commercial"}, "viewer", true, nullptr, "This edition is read-only."},
      {"outsider",
       {"commercial"},
       "full",
       false,
       "You are not a member of this project.",
       "You are not a member of this project."},
      {"qs", {"commercial"}, "full", true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const int32_t id = create_user(c.user, c.roles, c.edition);
    if (c.member) add_member(project, id);
    sign_in(c.user);
    auto got = call("get_earned_value", {{"projectId", project}});
    EXPECT_EQ(is_ok(got) ? "" : message_of(got), c.get ? c.get : "") << c.user;
    auto stored = store("2024-02");
    EXPECT_EQ(is_ok(stored) ? "" : message_of(stored), c.store ? c.store : "") << c.user;
  }
}

}  // namespace
}  // namespace corvane
