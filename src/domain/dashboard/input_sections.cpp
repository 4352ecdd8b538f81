// Manual inputs at a cut-off. Statuses, likelihoods, severities and
// categories compare byte for byte with the option texts the input commands
// store; an unreadable date never fails, the row counts as undated.
#include "domain/dashboard/input_sections.h"

#include "domain/dashboard/sections.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// Reading through find keeps the row unchanged and turns an absent key into empty text, so a
// comparison with an option text is simply false for it instead of failing.
std::string cell(const InputValues& row, const char* key) {
  auto it = row.find(key);
  return it == row.end() ? std::string() : it->second;
}

std::optional<Date> leading(const InputValues& row, const char* key) { return parse_leading_date(cell(row, key)); }

// An undated row is not after the cut-off. The filters below negate this test, which is how rows
// without a readable date stay in their section.
bool after(const std::optional<Date>& d, const Date& cutoff) { return d && *d > cutoff; }

template <class Keep>
InputRowsOf keep_rows(const InputRowsOf& rows, Keep keep) {
  InputRowsOf out;
  for (const auto& r : rows) {
    if (keep(r)) out.push_back(r);
  }
  return out;
}

template <class Pred>
int32_t count_rows(const InputRowsOf& rows, Pred pred) {
  int32_t n = 0;
  for (const auto& r : rows) n += pred(r) ? 1 : 0;
  return n;
}

using ColumnDef = std::pair<std::string, ReportColKind>;
using K = ReportColKind;

// Columns and keys are paired by position: the third key fills the third column. Both lists must
// have the same length and order, and a column added to one needs its key in the other.
ReportTable input_table(const InputRowsOf& rows, const std::vector<ColumnDef>& columns,
                        const std::vector<const char*>& keys) {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : rows) {
    std::vector<std::string> line;
    for (const char* k : keys) line.push_back(cell(r, k));
    out.push_back(std::move(line));
  }
  return make_report_table(columns, std::move(out));
}

}  // namespace

InputRowsOf open_early_warnings(const InputRowsOf& rows, const Date& cutoff) {
  return keep_rows(rows, [&](const InputValues& r) {
    // A readable closing date outranks the status. A warning closed the day after the cut-off was
    // still open then and is kept, even if its status now reads "Closed"; one closed on the
    // cut-off day is dropped. The status decides only when no date can be read.
    auto closed_on = leading(r, "closed_on");
    const bool closed = closed_on ? *closed_on <= cutoff : cell(r, "status") == "Closed";
    return !closed && !after(leading(r, "raised_date"), cutoff);
  });
}

int32_t count_high_likelihood(const InputRowsOf& rows) {
  return count_rows(rows, [](const InputValues& r) { return cell(r, "likelihood") == "High"; });
}

int32_t count_overdue_actions(const InputRowsOf& rows, const Date& cutoff) {
  return count_rows(rows, [&](const InputValues& r) {
    auto due = leading(r, "action_due");
    // The comparison is strict, so an action due on the cut-off day itself is not yet overdue, and
    // a row without a due date is not counted. The status is not looked at: closed rows count too
    // unless the caller filtered them out first.
    return due && *due < cutoff;
  });
}

InputRowsOf open_anticipated_variations(const InputRowsOf& rows, const Date& cutoff) {
  return keep_rows(rows, [&](const InputValues& r) {
    // No submission date is read here, so the current status applies at whatever cut-off is asked
    // for: a variation submitted today also disappears from an earlier one.
    return !after(leading(r, "identified_date"), cutoff) && cell(r, "status") != "Submitted as VO";
  });
}

// Every row yields a pair, even when both texts read as 0, so pair i belongs to row i.
// anticipated_variations_table indexes by that. The likelihood is a percentage here, not the
// High/Medium/Low text of early warnings.
std::vector<std::pair<Decimal, Decimal>> av_value_pairs(const InputRowsOf& rows) {
  std::vector<std::pair<Decimal, Decimal>> out;
  for (const auto& r : rows)
    out.emplace_back(parse_amount_or_zero(cell(r, "estimated")), parse_amount_or_zero(cell(r, "likelihood")));
  return out;
}

Decimal weighted_av_value(const std::pair<Decimal, Decimal>& pair) {
  // For 0.50 at 25 %: 0.50 * 25 / 100 = 0.125, which rounds away from zero to 0.13.
  return (pair.first * pair.second / Decimal(100)).round_half_away(2);
}

// Adds values already rounded per row, so the sum agrees with the weighted figures the table
// shows: two rows of 0.125 give 0.13 + 0.13 = 0.26, not 0.25.
Decimal weighted_av_sum(const std::vector<std::pair<Decimal, Decimal>>& pairs) {
  Decimal sum;
  for (const auto& p : pairs) sum += weighted_av_value(p);
  return sum;
}

Decimal anticipated_final_contract(const Decimal& revised, const Decimal& pending,
                                   const std::vector<std::pair<Decimal, Decimal>>& pairs) {
  return (revised + pending + weighted_av_sum(pairs)).round_half_away(2);
}

InputRowsOf open_concerns(const InputRowsOf& rows, const Date& cutoff) {
  return keep_rows(rows, [&](const InputValues& r) {
    // As with variations, the status counts as it stands now, while the raised date is held
    // against the cut-off. A concern raised on the cut-off day is included.
    return cell(r, "status") != "Resolved" && !after(leading(r, "raised_date"), cutoff);
  });
}

int32_t count_high_severity(const InputRowsOf& rows) {
  return count_rows(rows, [](const InputValues& r) { return cell(r, "severity") == "High"; });
}

InputRowsOf rows_dated_by_cutoff(const InputRowsOf& rows, const Date& cutoff) {
  return keep_rows(rows, [&](const InputValues& r) { return !after(leading(r, "date"), cutoff); });
}

// Applies no cut-off of its own; pass rows already filtered by rows_dated_by_cutoff when one is
// wanted. An undated remark starts with the dash, since its date cell is empty.
std::vector<std::string> executive_remarks(const InputRowsOf& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) {
    if (cell(r, "category") == "Executive") out.push_back(cell(r, "date") + " \u2014 " + cell(r, "text"));
  }
  return out;
}

ReportTable early_warnings_table(const InputRowsOf& rows) {
  return input_table(rows,
                     {{"Ref.", K::Text},
                      {"Raised", K::Date},
                      {"Title", K::Text},
                      {"Likelihood", K::Text},
                      {"Potential cost", K::Money},
                      {"Delay (d)", K::Number},
                      {"Owner", K::Text},
                      {"Action due", K::Date},
                      {"Status", K::Text}},
                     {"ref", "raised_date", "title", "likelihood", "potential_cost", "potential_delay", "owner",
                      "action_due", "status"});
}

ReportTable anticipated_variations_table(const InputRowsOf& rows) {
  std::vector<std::vector<std::string>> out;
  const auto pairs = av_value_pairs(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // The weighted figure is computed, not stored under a key, so this table builds its lines
    // itself instead of using input_table. The cells must follow the order of the columns given
    // below.
    out.push_back({cell(r, "ref"), cell(r, "title"), cell(r, "estimated"), cell(r, "likelihood"),
                   format_money_rounded(weighted_av_value(pairs[i])), cell(r, "expected_date"), cell(r, "status")});
  }
  return add_total_row(make_report_table({{"Ref.", K::Text},
                                          {"Title", K::Text},
                                          {"Estimated", K::Money},
                                          {"Likelihood %", K::Pct},
                                          {"Weighted", K::Money},
                                          {"Expected", K::Date},
                                          {"Status", K::Text}},
                                         std::move(out)));
}

ReportTable concerns_table(const InputRowsOf& rows) {
  return input_table(rows,
                     {{"Area", K::Text},
                      {"Description", K::Text},
                      {"Severity", K::Text},
                      {"Owner", K::Text},
                      {"Action", K::Text},
                      {"Target", K::Date},
                      {"Status", K::Text}},
                     {"area", "description", "severity", "owner", "action", "target_date", "status"});
}

ReportTable remarks_table(const InputRowsOf& rows) {
  // Keys are the field keys of the catalogue, not column names: the author is read as "by", though
  // its column is by_name.
  return input_table(rows, {{"Date", K::Date}, {"Category", K::Text}, {"Remark", K::Text}, {"By", K::Text}},
                     {"date", "category", "text", "by"});
}

ReportTable other_info_table(const InputRowsOf& rows) {
  return input_table(rows, {{"Date", K::Date}, {"Subject", K::Text}, {"Information", K::Text}, {"Link", K::Text}},
                     {"date", "subject", "information", "link"});
}

}  // namespace corvane
