// The control reports through build_report, each against its own view: the
// cash flow closed by sums with the running totals left blank, earned value
// with its six figures, the health check without a schedule, the CVR and both
// cost reports closed by the view's total line, and the open issues raised on
// their local date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "support/distribution_fixture.h"
#include "support/report_calls.h"

namespace corvane::testing {
namespace {

// Compares the schedule and cost reports with the answers of the view commands behind them. Two
// fixtures serve the file: this one spreads bills over months and adds schedules, the later one
// starts each test from one costed bill. Where a view exists, its cells are laid out in the
// report's column order and compared, so the test follows the view; hand-worked figures are used
// where the arithmetic itself matters. Most results depend on the date, so set_today comes before
// the view and the report are read.
class ScheduleReports : public ReportCalls<DistributionFixture> {
 protected:
  Json view_of(const std::string& command) {
    auto r = call(command, {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // Stores the cost already approved and under labour, without linking it to a bill item. The
  // amount is turned into cents, and one timestamp fills both created_at and updated_at through
  // ?5.
  void approved_cost(const std::string& date, const std::string& actual) {
    insert(
        "INSERT INTO expenses (uuid, project_id, cost_category, date, actual_c, status, created_at, updated_at) "
        "VALUES (?1, ?2, 'labour', ?3, ?4, 'approved', ?5, ?5)",
        new_ulid(), project, date, cents(actual), now_timestamp());
  }
};

TEST_F(ScheduleReports, CashFlowSumsTheMonthsButNotTheRunningTotals) {
  // No months: no total, and the report says why, as the window does.
  const Json empty = report_doc("cash_flow");
  // Built before any bill exists, so the same test sees both the empty report and the filled one.
  ASSERT_EQ(empty["blocks"].size(), 2u);
  EXPECT_EQ(empty["blocks"][0]["total"], nullptr);
  EXPECT_EQ(empty["blocks"][1]["text"],
            "No bill is spread over months yet. Spread the bills over months in the time distribution to forecast "
            "the cash flow.");

  const int32_t bill = add_bill("1");
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "1", .rate = "1000000"});
  // The limit matters here: 10 % retention on 1,000,000 would be 100,000, but 5 % of the contract
  // caps it at 50,000.
  set_rates({.retention = "10", .limit = "5", .advance = "10", .recovery = "10", .vat = "15"});
  insert("UPDATE project_settings SET pay_days = 45 WHERE project_id = ?1", project);
  ASSERT_TRUE(is_ok(set(bill_target(bill), JsonIn::parse(R"([["2025-01","10"],["2025-02","30"],["2025-03","40"],
                                                              ["2025-04","20"]])"))));
  set_qty(add_period({.no = 1, .cutoff = "2025-01-31", .status = "certified"}), item, "0.05", "0.05");
  set_today(2025, 3, 15);

  const Json view = view_of("get_cash_flow");
  const Json t = only_table("cash_flow");
  EXPECT_EQ(column_texts(t), (std::vector<std::string>{"Month:text", "Gross:money", "Retention:money", "Recovery:money",
                                                       "Net:money", "VAT:money", "Advance:money", "Receipts:money",
                                                       "Cum. gross:money", "Cum. receipts:money"}));
  ASSERT_EQ(t["rows"].size(), view["rows"].size());
  // Four months carry work, yet six rows are expected because payment follows 45 days later:
  // counted from 30 April, that falls on 14 June.
  ASSERT_EQ(t["rows"].size(), 6u);
  for (std::size_t i = 0; i < view["rows"].size(); ++i) {
    EXPECT_EQ(t["rows"][i], cells_of(view["rows"][i], {"month", "gross", "retention", "recovery", "net", "vat",
                                                       "advance", "receipts", "cumGross", "cumReceipts"}))
        << i;
  }
  // Net is 1,000,000 - 50,000 - 100,000 = 850,000, VAT is 15 % of that, 127,500, and receipts are
  // 850,000 + 127,500 + 100,000 = 1,077,500. The two cumulative columns stay blank, as adding up
  // running totals would count the early months again.
  EXPECT_EQ(t["total"].dump(), R"(["Total","1000000.00","50000.00","100000.00","850000.00","127500.00",)"
                               R"("100000.00","1077500.00","",""])");
}

TEST_F(ScheduleReports, EarnedValueGivesItsSixFiguresThenTheMonths) {
  const int32_t bill = add_bill("1");
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "1", .rate = "10000"});
  // The two months spread 25 % of the bill, so planned value runs to 1,000 in January and 2,500 in
  // February.
  ASSERT_TRUE(is_ok(set(bill_target(bill), JsonIn::parse(R"([["2024-01","10"],["2024-02","15"]])"))));
  set_qty(add_period({.no = 1, .cutoff = "2024-02-29", .status = "certified"}), item, "0.2", "0.2");
  approved_cost("2024-01-20", "800");
  approved_cost("2024-02-10", "1400");
  set_today(2024, 3, 15);

  const Json doc = report_doc("earned_value");
  ASSERT_EQ(doc["blocks"].size(), 2u);
  // SPI is 2000 / 2500 = 0.8 and CPI is 2000 / 2200 = 0.9091. EAC divides by the rounded CPI,
  // 10,000 / 0.9091 = 10,999.89; the unrounded ratio would give 11,000.00. TCPI is the work left
  // over the money left, 8000 / 7800 = 1.0256.
  EXPECT_EQ(doc["blocks"][0].dump(), R"({"type":"fields","pairs":[["BAC","10,000.00"],["EAC","10,999.89"],)"
                                     R"(["VAC","-999.89"],["TCPI","1.0256"],["SPI","0.8"],["CPI","0.9091"]]})");
  const Json t = doc["blocks"][1];
  EXPECT_EQ(column_texts(t), (std::vector<std::string>{"Month:text", "PV:money", "EV:money", "AC:money", "Paid:money",
                                                       "SPI:number", "CPI:number"}));
  // The amounts are cumulative: the February cost is 800 + 1400 = 2200. January earns nothing
  // because the one certified period is cut off on 29 February. For the same reason the table has
  // no total line.
  EXPECT_EQ(t["rows"].dump(), R"([["2024-01","1000.00","0.00","800.00","0.00","0","0"],)"
                              R"(["2024-02","2500.00","2000.00","2200.00","0.00","0.8","0.9091"]])");
  EXPECT_TRUE(t["total"].is_null());
}

TEST_F(ScheduleReports, HealthCheckWithoutASchedule) {
  add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "1234.5"});
  add_item({.bill = add_bill("2"), .ref = "B", .qty = "2", .rate = "500"});
  const Json view = view_of("schedule_health_check");
  ASSERT_TRUE(view["schedule"].is_null());
  const Json doc = report_doc("health_check");
  EXPECT_EQ(doc["subtitle"], "");
  ASSERT_EQ(doc["blocks"].size(), 2u);
  EXPECT_EQ(column_texts(doc["blocks"][0]), (std::vector<std::string>{"Check:text", "Found:number", "Of:number",
                                                                      "Value:number", "Target:text", "Result:text"}));
  EXPECT_EQ(doc["blocks"][0]["rows"].size(), view["checks"].size());
  // The total is 1234.50 + 2 × 500 = 2,234.50. Without a schedule both items count as not linked,
  // nothing is cost loaded, and both bills are named as lacking a curve.
  EXPECT_EQ(doc["blocks"][1].dump(), R"({"type":"fields","pairs":[["BOQ items not linked to activities","2 of 2"],)"
                                     R"x(["Cost loaded in the schedule","0.00"],["BOQ total (revised)","2,234.50"],)x"
                                     R"(["Bills without curves","1 Bill 1, 2 Bill 2"]]})");
}

TEST_F(ScheduleReports, HealthCheckOfTheNewestScheduleNamesItAndMarksInformationChecks) {
  add_schedule(1);
  const int32_t newest = add_schedule(2);
  // Only the second schedule gets this data date, so finding it in the subtitle shows which
  // schedule the report chose.
  insert("UPDATE schedules SET data_date = '2025-01-31' WHERE id = ?1", newest);
  add_wbs(newest, "W1");
  add_activity(newest, "A1", "W1");
  const Json view = view_of("schedule_health_check");
  const Json doc = report_doc("health_check");
  EXPECT_EQ(doc["subtitle"], "plan.xer · data date 2025-01-31");
  const Json rows = doc["blocks"][0]["rows"];
  ASSERT_EQ(rows.size(), view["checks"].size());
  // Guards the loop below, which would pass without checking anything if both lists were empty.
  ASSERT_GT(rows.size(), 0u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Json& c = view["checks"][i];
    SCOPED_TRACE(c["name"].get<std::string>());
    EXPECT_EQ(rows[i][0], c["name"]);
    EXPECT_EQ(rows[i][1], std::to_string(c["count"].get<int>()));
    EXPECT_EQ(rows[i][2], std::to_string(c["base"].get<int>()));
    EXPECT_EQ(rows[i][3], c["value"]);
    // An information check passes by definition, and says only that it informs.
    const bool informs = c["threshold"] == "info";
    EXPECT_EQ(rows[i][4], informs ? Json("Info") : c["threshold"]);
    EXPECT_EQ(rows[i][5], informs ? "Info" : c["pass"].get<bool>() ? "Pass" : "Fail");
  }
  std::size_t info = 0;
  // The comparison gives true or false, which adds 1 or 0. The count must end above zero, or the
  // Info branch was never tried.
  for (const auto& r : rows) info += r[5] == "Info";
  EXPECT_GT(info, 0u);
}

class CostControlReports : public ReportCalls<ControlFixture> {
 protected:
  // The base set-up runs first, since the calls after it store records in the project it prepares.
  // The item is worth 10 × 25 = 250 against a budget of 200, and the certified 4 units are worth
  // 100. One cost of 80 belongs to the item, while the 15 of labour names no item, so a report by
  // bill and one by category have different things to place.
  void SetUp() override {
    ReportCalls<ControlFixture>::SetUp();
    set_rates({});
    set_today(2026, 4, 2);
    const int32_t bill = add_bill("A", 1);
    const int32_t x = add_item({.bill = bill, .ref = "X", .qty = "10", .rate = "25"});
    set_budget(x, "200");
    set_qty(add_period({.no = 1, .cutoff = "2026-03-31", .status = "certified"}), x, "4", "4");
    add_expense({.item = x, .actual = "80"});
    add_expense({.actual = "15", .category = "labour"});
    add_commitment(R"({"party":"P","committed":"300","cost_code":"labour"})");
  }
  // The rows of a view followed by its total line, as a report shows them.
  static Json view_lines(const Json& view, const std::vector<std::string>& keys) {
    Json out = Json::array();
    for (const auto& r : view["rows"]) out.push_back(cells_of(r, keys));
    out.push_back(cells_of(view["total"], keys));
    return out;
  }
  // Puts the total under the rows, the same shape view_lines gives, so one comparison covers both
  // and a missing total shows up as a null last line.
  static Json table_lines(const Json& t) {
    Json out = t["rows"];
    out.push_back(t["total"]);
    return out;
  }
};

TEST_F(CostControlReports, CvrIsItsViewClosedByTheViewsTotal) {
  const std::vector<std::string> keys = {"label",  "value",      "cost",         "margin",         "marginPct",
                                         "budget", "finalValue", "forecastCost", "forecastMargin", "forecastMarginPct"};
  struct Case {
    JsonIn params;
    std::optional<std::string> cutoff;
    const char* subtitle;
  };
  // The middle cut-off falls before the certified period ends on 2026-03-31, so no certificate is
  // named. With no cut-off given, the subtitle uses the day fixed in SetUp, 2026-04-02, and IPC 1
  // is again in reach.
  const std::vector<Case> cases = {
      {{{"cutoff", "2026-03-31"}}, "2026-03-31", "Cut-off 2026-03-31 · value from IPC 1, cut-off 2026-03-31"},
      {{{"cutoff", "2026-03-01"}}, "2026-03-01", "Cut-off 2026-03-01"},
      {JsonIn::object(), std::nullopt, "Cut-off 2026-04-02 · value from IPC 1, cut-off 2026-03-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subtitle);
    const Json doc = report_doc("cvr", c.params);
    EXPECT_EQ(doc["subtitle"], c.subtitle);
    ASSERT_EQ(doc["blocks"].size(), 1u);
    const Json t = doc["blocks"][0];
    // The view is asked with the same cut-off as the report, or with none when the report got
    // none; otherwise the two could be describing different days.
    EXPECT_EQ(table_lines(t), view_lines(cvr_ok(c.cutoff), keys));
    EXPECT_EQ(t["total"][0], "Total");
  }
  EXPECT_EQ(column_texts(only_table("cvr")),
            (std::vector<std::string>{"Bill:text", "Certified value:money", "Cost to date:money", "Margin:money",
                                      "Margin %:pct", "Budget:money", "Final value:money", "Forecast cost:money",
                                      "Forecast margin:money", "Forecast %:pct"}));
}

TEST_F(CostControlReports, BothCostReportsAreTheirViews) {
  const std::vector<std::string> keys = {"label", "budget", "committed", "actual", "forecast", "variance", "spentPct"};
  // The two reports share their columns and differ in how the view groups its lines, by bill or by
  // cost category.
  for (const auto& [key, group] :
       std::vector<std::pair<std::string, std::string>>{{"cost_report", "bill"}, {"cost_category", "category"}}) {
    SCOPED_TRACE(key);
    const Json doc = report_doc(key, {{"cutoff", "2026-03-31"}});
    EXPECT_EQ(doc["subtitle"], "Cut-off 2026-03-31");
    const Json t = doc["blocks"][0];
    EXPECT_EQ(column_texts(t), (std::vector<std::string>{"Line:text", "Budget:money", "Committed:money", "Actual:money",
                                                         "Forecast final:money", "Variance:money", "Spent %:pct"}));
    EXPECT_EQ(table_lines(t), view_lines(cost_report_ok(group), keys));
  }
}

TEST_F(CostControlReports, ABadCutoffFailsTheReportsThatTakeIt) {
  for (const char* key : {"cvr", "cost_report", "cost_category"}) {
    // The three texts are a date in another format, a day that does not exist and a plain word.
    // Each must fail with the message instead of falling back to today.
    for (const char* cutoff : {"31/03/2026", "2026-02-30", "soon"}) {
      EXPECT_EQ(message_of(build_report(key, {{"cutoff", cutoff}})), "The cut-off must be a date (YYYY-MM-DD).")
          << key << " " << cutoff;
    }
  }
}

TEST_F(CostControlReports, IssuesListLeavesOutTheSettledAndShowsTheLocalDateRaised) {
  // The zone is a named variable so that it lives until the test ends; a temporary would be
  // destroyed at the end of this line.
  const ZoneEastOfUtc zone;
  const int32_t sam = create_user("sam", {"payment"}, "full", "Sam Sender");
  struct Issue {
    const char* title;
    const char* status;
    const char* level;
    const char* created_at;
    std::optional<int32_t> assignee;
  };
  // The four statuses decide who is listed: assigned and open stay, resolved and closed go. One of
  // the settled issues is of level bad, so a high level does not keep it in the list.
  const std::vector<Issue> issues = {
      {"Late notice", "assigned", "bad", "2026-03-05T10:15:00+00:00", sam},
      // 22:15 UTC is already the next day four hours east.
      {"CPI low", "open", "warn", "2026-03-05T22:15:00+00:00", std::nullopt},
      {"Done", "resolved", "bad", "2026-03-01T00:00:00+00:00", std::nullopt},
      {"Gone", "closed", "warn", "2026-03-01T00:00:00+00:00", std::nullopt},
  };
  for (const auto& i : issues) {
    // The title is bound once as ?3 and serves as key and title. An issue without an assignee
    // stores NULL, which the report prints as an empty cell.
    insert(
        "INSERT INTO issues (uuid, project_id, key, kind, level, title, detail, status, assignee_id, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, 'performance', ?4, ?3, 'detail', ?5, ?6, ?7, ?7)",
        new_ulid(), project, std::string(i.title), std::string(i.level), std::string(i.status), i.assignee,
        std::string(i.created_at));
  }
  const Json t = only_table("issues");
  EXPECT_EQ(column_texts(t), (std::vector<std::string>{"Level:text", "Issue:text", "Detail:text", "Status:text",
                                                       "Assigned to:text", "Raised:date"}));
  // The rows do not follow the order of insertion, as CPI low was added second. Stored warn and
  // bad print as Warning and Serious. 22:15 on 5 March becomes 02:15 on the 6th, while 10:15
  // becomes 14:15 and keeps its day.
  EXPECT_EQ(t["rows"].dump(), R"([["Warning","CPI low","detail","Open","","2026-03-06"],)"
                              R"(["Serious","Late notice","detail","Assigned","Sam Sender","2026-03-05"]])");
  EXPECT_TRUE(t["total"].is_null());
}

}  // namespace
}  // namespace corvane::testing
