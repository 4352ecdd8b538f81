// The dashboard's tables: the total row, the month selection of earned
// value, the risk ranking, the manual inputs kept at a cut-off and the
// small texts the sections share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/dashboard/input_sections.h"
#include "domain/dashboard/sections.h"
#include "util/numbers.h"

namespace corvane::testing {
namespace {

// The parse result is dereferenced unchecked, so callers must pass a valid ISO date literal.
Date day(const char* text) { return *Date::parse_iso(text); }

TEST(DashboardSections, TotalRowSumsMoneyColumnsOnly) {
  using K = ReportColKind;
  // Amount adds 100.00 and 250.50 to 350.50, the blank cell of C counting for nothing. Due trims
  // the spaces, drops the thousands comma and passes over the unreadable "x", giving 1250.50. Qty
  // holds numbers too, but its kind is not Money, so its total cell stays blank.
  ReportTable t = make_report_table({{"Ref.", K::Text}, {"Amount", K::Money}, {"Qty", K::Number}, {"Due", K::Money}},
                                    {{"A", "100.00", "3", " 1,250.5 "}, {"B", "250.50", "4", "x"}, {"C", "", "", ""}});
  t = add_total_row(std::move(t));
  // Stops here when there is no total, because the next line dereferences it.
  ASSERT_TRUE(t.total);
  EXPECT_EQ(*t.total, (std::vector<std::string>{"Total", "350.50", "", "1250.50"}));
  // A table without rows gets no total row, rather than one of zeros.
  ReportTable empty = add_total_row(make_report_table({{"Ref.", K::Text}, {"Amount", K::Money}}, {}));
  EXPECT_FALSE(empty.total);
}

TEST(DashboardSections, PushSectionTitlesFromTheCatalogue) {
  std::vector<DashSection> s;
  // No title is passed in: push_section finds it from the key alone.
  push_section(s, SectionKey::Cashflow, WindowKey::Curves, std::nullopt, {});
  push_section(s, SectionKey::Remarks, std::nullopt, DashboardInputKind::Remarks, {});
  EXPECT_EQ(s[0].title, "Cash flow & S-curve");
  // An absent window is written as null and no blocks as an empty array. The comparison is on the
  // dumped text, so the order of the members counts too.
  EXPECT_EQ(to_json_value(s[1]).dump(),
            R"({"key":"remarks","title":"Remarks & commentary","window":null,"edit":"remarks","blocks":[]})");
}

TEST(DashboardSections, SmallTexts) {
  EXPECT_EQ(date_plus_days_text(day("2024-12-31"), 30), "2025-01-30");
  // A negative count leaves the date where it is; the answer is not 2024-12-26.
  EXPECT_EQ(date_plus_days_text(day("2024-12-31"), -5), "2024-12-31");
  // Thirty days reach the last day of the calendar exactly. One more passes it and gives an empty
  // text.
  EXPECT_EQ(date_plus_days_text(day("9999-12-01"), 30), "9999-12-31");
  EXPECT_EQ(date_plus_days_text(day("9999-12-01"), 31), "");
  // The largest count must end in the empty text as well, not wrap round to some earlier date.
  EXPECT_EQ(date_plus_days_text(day("2024-01-01"), INT64_MAX), "");
  // Trailing zeros of the fraction go, and the point with them when nothing is left; thousands are
  // grouped.
  EXPECT_EQ(dash_percent_text(*parse_decimal("45.50")), "45.5 %");
  EXPECT_EQ(dash_percent_text(*parse_decimal("40.0")), "40 %");
  EXPECT_EQ(dash_percent_text(*parse_decimal("3400")), "3,400 %");
  // Only the date at the front is read and the time after it is ignored. A day-first date is not
  // accepted.
  EXPECT_EQ(parse_leading_date("2024-03-31T10:00"), day("2024-03-31"));
  EXPECT_FALSE(parse_leading_date("31/03/2024"));
}

TEST(DashboardSections, PeriodDifferenceAndEmptyCells) {
  PeriodSummary certified{};
  certified.no = 3;
  certified.cutoff = "2024-06-30";
  certified.status = ApplicationStatus::Certified;
  certified.gross_applied = "1000.00";
  certified.gross_certified = "950.00";
  certified.certified = "900.00";
  certified.paid = "0.00";
  certified.outstanding = "900.00";
  PeriodSummary submitted = certified;
  submitted.status = ApplicationStatus::Submitted;
  // An absent amount must show as an empty cell, unlike the paid amount of "0.00", which is
  // printed.
  submitted.gross_certified.reset();
  submitted.certified.reset();
  // The sixth cell is gross certified less gross applied: 950.00 - 1000.00 = -50.00. Without a
  // certified gross it stays empty instead of reading -1000.00.
  EXPECT_EQ(ipc_summary_rows({certified, submitted}),
            (TableRows{{"3", "2024-06-30", "Certified", "1000.00", "950.00", "-50.00", "900.00", "0.00", "900.00"},
                       {"3", "2024-06-30", "Submitted", "1000.00", "", "", "", "0.00", "900.00"}}));
}

TEST(DashboardSections, EarnedValueMonthsAfterTheCutoffCarryOnlyPlannedValue) {
  // Only the month, planned value and earned value vary; the rest is fixed, so any change in the
  // later cells comes from the cut-off.
  auto row = [](const char* month, const char* pv, const char* ev) {
    return EvRowView{month, pv, ev, "1.00", "2.00", "1", "1", true};
  };
  // The cut-off month itself keeps all its figures. April keeps its planned value only, its earned
  // "0.00" turning blank. May, also after the cut-off but with no planned value, is left out.
  EXPECT_EQ(cashflow_rows({row("2025-02", "100.00", "90.00"), row("2025-03", "200.00", "150.00"),
                           row("2025-04", "500.00", "0.00"), row("2025-05", "0.00", "0.00")},
                          "2025-03"),
            (TableRows{{"2025-02", "100.00", "90.00", "1.00", "2.00"},
                       {"2025-03", "200.00", "150.00", "1.00", "2.00"},
                       {"2025-04", "500.00", "", "", ""}}));
}

TEST(DashboardSections, RisksRankedByWholeScoreOpenOnly) {
  auto risk = [](const char* ref, const char* score, const char* status) {
    RegisterRowView r{};
    r.reference = ref;
    r.status = status;
    r.values["score"] = score;
    r.values["description"] = std::string("d") + ref;
    return r;
  };
  // The scores mix one and two digits because they must rank as numbers: compared as texts, "9"
  // and "6" would come before "25".
  const std::vector<RegisterRowView> rows = {
      risk("R1", "12", "Open"), risk("R2", "20", "Open"), risk("R3", "12", "Open"), risk("R4", "6", "Open"),
      risk("R5", "25", "Open"), risk("R6", "9", "Open"),  risk("R7", "16", "Open"), risk("R8", "25", "Closed")};
  std::vector<std::string> refs;
  for (const auto& r : top_risk_rows(rows, 5)) refs.push_back(r[0]);
  // R8 ties for the highest score but is closed. R1 and R3 both score 12 and keep their input
  // order, and the limit of five cuts off R6 and R4.
  EXPECT_EQ(refs, (std::vector<std::string>{"R5", "R2", "R7", "R1", "R3"}));

  struct Score {
    const char* text;
    int64_t want;
  };
  // The whole text must be one integer within 64 bits, with an optional sign. A fraction, a blank,
  // a lone sign, an inner space or a value one past the maximum scores 0.
  const Score scores[] = {{"7.5", 0},
                          {"+12", 12},
                          {"-3", -3},
                          {"", 0},
                          {"-", 0},
                          {"1 2", 0},
                          {"9223372036854775807", INT64_MAX},
                          {"9223372036854775808", 0},
                          {"-9223372036854775808", INT64_MIN}};
  for (const auto& s : scores) EXPECT_EQ(register_row_score(risk("R", s.text, "Open")), s.want) << s.text;
}

InputValues row(std::initializer_list<std::pair<const std::string, std::string>> values) { return values; }

TEST(DashboardInputs, EarlyWarningsOpenAtTheCutoff) {
  struct Case {
    const char* name;
    InputValues row;
    const char* cutoff;
    bool open;
  };
  // A closing date decides before the status does: a row closed on 2025-06-30 is still open at
  // 2025-06-29 but not on the day itself, and a row marked Open with an earlier closing date is
  // not open. Closed without a date is closed at any cut-off. A missing raised date does not
  // exclude a row.
  const Case cases[] = {
      {"closed without date", row({{"status", "Closed"}}), "2030-01-01", false},
      {"closes after cut-off", row({{"status", "Closed"}, {"closed_on", "2025-06-30"}}), "2025-06-29", true},
      {"closes on cut-off", row({{"status", "Closed"}, {"closed_on", "2025-06-30"}}), "2025-06-30", false},
      {"open but closed on", row({{"status", "Open"}, {"closed_on", "2025-06-01"}}), "2025-06-30", false},
      {"raised later", row({{"status", "Open"}, {"raised_date", "2025-07-01"}}), "2025-06-30", false},
      {"undated", row({{"status", "Open"}}), "2025-06-30", true},
  };
  for (const auto& c : cases) EXPECT_EQ(open_early_warnings({c.row}, day(c.cutoff)).size(), c.open ? 1u : 0u) << c.name;

  const InputRowsOf open = {row({{"likelihood", "High"}, {"action_due", "2025-06-29"}}),
                            row({{"likelihood", "Medium"}, {"action_due", "2025-06-30"}}),
                            row({{"likelihood", "High"}})};
  EXPECT_EQ(count_high_likelihood(open), 2);
  // An action due on the cut-off day is not yet overdue, and one without a due date is not
  // counted, which leaves the one due on 2025-06-29.
  EXPECT_EQ(count_overdue_actions(open, day("2025-06-30")), 1);
}

TEST(DashboardInputs, AnticipatedVariationsWeighted) {
  // AV4 drops out by its status and AV5 because it was identified after the cut-off, so three rows
  // remain.
  const InputRowsOf rows = {row({{"ref", "AV1"}, {"estimated", "1000.00"}, {"likelihood", "33.3333"}}),
                            row({{"ref", "AV2"}, {"estimated", "10.05"}, {"likelihood", "50"}}),
                            row({{"ref", "AV3"}, {"estimated", "10.00"}, {"likelihood", ""}}),
                            row({{"ref", "AV4"}, {"estimated", "99"}, {"status", "Submitted as VO"}}),
                            row({{"ref", "AV5"}, {"estimated", "99"}, {"identified_date", "2026-01-01"}})};
  const auto shown = open_anticipated_variations(rows, day("2025-12-31"));
  ASSERT_EQ(shown.size(), 3u);
  const auto t = anticipated_variations_table(shown);
  // The weighted value is the estimate times the likelihood in percent, rounded to two places:
  // 1000.00 at 33.3333 gives 333.33.
  EXPECT_EQ(t.rows[0][4], "333.33");
  // 10.05 at 50 is 5.025, a tie that rounds up to 5.03; ties to even would give 5.02.
  EXPECT_EQ(t.rows[1][4], "5.03");
  // A blank likelihood weighs the estimate at nothing, but the row is still shown.
  EXPECT_EQ(t.rows[2][4], "0.00");
  // The weighted total is 333.33 + 5.03 + 0.00. The likelihoods are percentages, so their column
  // has no total.
  EXPECT_EQ(*t.total, (std::vector<std::string>{"Total", "", "1020.05", "", "338.36", "", ""}));
  const auto pairs = av_value_pairs(shown);
  EXPECT_EQ(weighted_av_sum(pairs), *parse_decimal("338.36"));
  EXPECT_EQ(anticipated_final_contract(Decimal(1000), Decimal(200), {}), Decimal(1200));
  // 1000 + 200 + 338.36; with no pairs, as above, only the first two are added.
  EXPECT_EQ(anticipated_final_contract(Decimal(1000), Decimal(200), pairs), *parse_decimal("1538.36"));
  EXPECT_FALSE(anticipated_variations_table({}).total);
}

TEST(DashboardInputs, ConcernsRemarksAndExecutiveLines) {
  // The first concern is resolved and the third was raised after the cut-off, so only the second
  // is left.
  const InputRowsOf concerns = {row({{"status", "Resolved"}, {"severity", "High"}}),
                                row({{"status", "Open"}, {"severity", "High"}, {"raised_date", "2025-01-01"}}),
                                row({{"status", "In progress"}, {"severity", "High"}, {"raised_date", "2026-01-01"}})};
  const auto shown = open_concerns(concerns, day("2025-06-30"));
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(count_high_severity(shown), 1);

  const InputRowsOf remarks = {row({{"date", "2025-06-01"}, {"category", "Executive"}, {"text", "On track"}}),
                               row({{"date", "2025-07-01"}, {"category", "Executive"}, {"text", "Later"}}),
                               row({{"category", "Executive"}, {"text", "Undated"}}),
                               row({{"date", "2025-06-02"}, {"category", "Commercial"}, {"text", "Other"}})};
  // The undated remark is kept and only the one from July goes, the order of the others unchanged.
  const auto kept = rows_dated_by_cutoff(remarks, day("2025-06-30"));
  EXPECT_EQ(kept.size(), 3u);
  // Without a date the line still carries its separator, so it begins with a space.
  EXPECT_EQ(executive_remarks(kept), (std::vector<std::string>{"2025-06-01 \u2014 On track", " \u2014 Undated"}));
  // The last cell belongs to a value this row does not hold, and reads as an empty text.
  EXPECT_EQ(remarks_table(kept).rows[2], (std::vector<std::string>{"2025-06-02", "Commercial", "Other", ""}));
}

}  // namespace
}  // namespace corvane::testing
