// Sections and the record-based tables of the dashboard: each table copies
// its source texts unchanged, in the order given; only the risk table
// chooses and orders its rows.
#include "domain/dashboard/sections.h"

#include <algorithm>

#include "util/numbers.h"

namespace corvane {

// Turns records of other areas into dashboard tables in two steps: a rows function makes the text
// cells, and its table function sets column titles and kinds above them. Only position ties a cell
// to its column, so both lists must change together. Where a table ends in a total, add_total_row
// reads the finished cells back as numbers, guided by the column kinds. The functions keep no
// state between calls, and the small date, percent and section helpers stand on their own.
std::optional<Date> parse_leading_date(std::string_view text) { return Date::parse_iso(text.substr(0, 10)); }

void push_section(std::vector<DashSection>& sections, SectionKey key, std::optional<WindowKey> window,
                  std::optional<DashboardInputKind> edit, std::vector<ReportBlock> blocks) {
  sections.push_back(DashSection{key, section_title(key), window, edit, std::move(blocks)});
}

// Goes by column kind, not by title: a Number column such as "Age (d)" gets an empty cell, and the
// first column reads "Total" whatever its kind.
ReportTable add_total_row(ReportTable table) {
  if (table.rows.empty()) return table;
  std::vector<std::string> total(table.columns.size());
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (c == 0) {
      total[c] = "Total";
    } else if (table.columns[c].kind == ReportColKind::Money) {
      Decimal sum;
      for (const auto& row : table.rows) {
        // A row may be shorter than the column list; it then adds nothing here instead of being
        // read past its end.
        if (c >= row.size()) continue;
        auto cell = parse_number_input(row[c], "");
        // A cell that does not read as a number is left out of the sum and does not spoil the
        // total.
        if (cell) sum += *cell;
      }
      // Formatted once, after all cells are added, so the total is not a sum of values rounded
      // here one by one.
      total[c] = format_money_rounded(sum);
    }
  }
  table.total = std::move(total);
  return table;
}

std::optional<Date> date_plus_days(const Date& date, int64_t days) {
  if (days < 0) days = 0;
  // Days left up to the last date allowed. Comparing against it before adding keeps a huge count
  // away from the date arithmetic: from 9999-12-30 the room is 1, so 1 day gives 9999-12-31 and 2
  // days give none.
  const int64_t room = Date{9999, 12, 31}.to_days() - date.to_days();
  if (days > room) return std::nullopt;
  return date.add_days(days);
}

std::string date_plus_days_text(const Date& date, int64_t days) {
  auto d = date_plus_days(date, days);
  return d ? d->to_string() : std::string();
}

std::string dash_percent_text(const Decimal& d) { return percent_number(d) + " %"; }

TableRows attention_rows(const std::vector<Alert>& alerts) {
  TableRows rows;
  for (const auto& a : alerts) rows.push_back({std::string(enum_label(a.level)), a.text});
  return rows;
}

TableRows ipc_summary_rows(const std::vector<PeriodSummary>& periods) {
  TableRows rows;
  for (const auto& p : periods) {
    std::string difference;
    // Without a certified amount the difference stays blank; otherwise an application still
    // waiting would show as cut by its whole value. Certified minus applied makes a cut negative:
    // 900 certified on 1000 applied gives -100.
    if (p.gross_certified && !p.gross_certified->empty())
      difference =
          format_money_rounded(parse_amount_or_zero(*p.gross_certified) - parse_amount_or_zero(p.gross_applied));
    rows.push_back({std::to_string(p.no), p.cutoff, std::string(enum_label(p.status)), p.gross_applied,
                    p.gross_certified.value_or(""), difference, p.certified.value_or(""), p.paid, p.outstanding});
  }
  return rows;
}

// An absent age gives an empty cell, which keeps it distinct from an age of 0 days.
TableRows variation_rows(const std::vector<VariationRow>& rows) {
  TableRows out;
  for (const auto& v : rows)
    out.push_back({v.reference, v.title, v.date, std::string(enum_label(v.status)),
                   v.age_days ? std::to_string(*v.age_days) : std::string(), v.amount});
  return out;
}

TableRows sum_rows(const std::vector<SumRow>& rows, SumKind kind) {
  TableRows out;
  for (const auto& s : rows) {
    // The list may mix kinds of sums; each table takes its own and leaves the rest.
    if (s.kind != kind) continue;
    // A sum deleted from the BoQ stays with its instructions, marked.
    out.push_back({s.deleted ? s.reference + " (deleted)" : s.reference, s.description, s.allowance, s.instructed,
                   s.balance, s.certified, s.adjustment});
  }
  return out;
}

// Months are compared as texts, which follows the calendar only when both sides share a
// zero-padded, year-first form. With cut-off "2024-03", the row "2024-03" shows all its figures,
// while "2024-04" shows only its PV.
TableRows cashflow_rows(const std::vector<EvRowView>& rows, std::string_view cutoff_month) {
  TableRows out;
  for (const auto& r : rows) {
    if (std::string_view(r.month) <= cutoff_month)
      out.push_back({r.month, r.pv, r.ev, r.ac, r.paid});
    else if (r.pv != r.ev)
      out.push_back({r.month, r.pv, "", "", ""});
  }
  return out;
}

TableRows subcontract_rows(const std::vector<SubcontractRow>& rows) {
  TableRows out;
  for (const auto& s : rows)
    out.push_back(
        {s.reference, s.subcontractor, s.value, s.certified, s.paid, s.retention_held, s.overdue ? "Yes" : ""});
  return out;
}

// A missing, empty or unreadable score counts as 0, so "12.5" or "high" ranks below every positive
// score and above the negative ones.
int64_t register_row_score(const RegisterRowView& row) {
  auto it = row.values.find("score");
  if (it == row.values.end()) return 0;
  std::string_view t = it->second;
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return 0;
  // Accumulated negatively so that the smallest 64-bit value reads too.
  int64_t v = 0;
  for (char ch : t) {
    if (ch < '0' || ch > '9') return 0;
    const int digit = ch - '0';
    // Checked before multiplying, because signed overflow is undefined. From -922337203685477580 a
    // digit 8 still fits and lands on the 64-bit minimum; a 9 does not, and the score becomes 0.
    if (v < (INT64_MIN + digit) / 10) return 0;
    v = v * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart in 64 bits, so negating it would overflow.
    if (v == INT64_MIN) return 0;
    return -v;
  }
  return v;
}

TableRows top_risk_rows(const std::vector<RegisterRowView>& rows, size_t limit) {
  // Pointers into the caller's rows, so sorting moves no records; they hold because `rows` is not
  // changed here.
  std::vector<const RegisterRowView*> open;
  for (const auto& r : rows) {
    // Only the exact text "Closed" leaves a risk out; any other status, an empty one included,
    // counts as open.
    if (r.status != "Closed") open.push_back(&r);
  }
  // The comparison must stay strict: with >= equal scores would each come before the other, which
  // the sort does not allow. Stability keeps ties in register order.
  std::stable_sort(open.begin(), open.end(), [](const RegisterRowView* a, const RegisterRowView* b) {
    return register_row_score(*a) > register_row_score(*b);
  });
  // Cut only after sorting, or a high score late in the register could be lost.
  if (open.size() > limit) open.resize(limit);
  // A value the row lacks becomes an empty cell, so the row keeps its five columns.
  auto value = [](const RegisterRowView& r, const char* key) {
    auto it = r.values.find(key);
    return it == r.values.end() ? std::string() : it->second;
  };
  TableRows out;
  for (const auto* r : open)
    out.push_back({r->reference, value(*r, "description"), value(*r, "score"), value(*r, "emv"), r->status});
  return out;
}

namespace {

using K = ReportColKind;

}  // namespace

ReportTable attention_table(const std::vector<Alert>& alerts) {
  return make_report_table({{"Level", K::Text}, {"Attention point", K::Text}}, attention_rows(alerts));
}

// The nine columns follow the cell order of ipc_summary_rows, and no total row is added.
ReportTable ipc_table(const std::vector<PeriodSummary>& periods) {
  return make_report_table({{"No.", K::Text},
                            {"Cut-off", K::Date},
                            {"Status", K::Text},
                            {"Applied (gross)", K::Money},
                            {"Certified (gross)", K::Money},
                            {"Difference", K::Money},
                            {"Amount due", K::Money},
                            {"Paid", K::Money},
                            {"Outstanding", K::Money}},
                           ipc_summary_rows(periods));
}

// Amount is the only Money column, so it alone is summed; the ages are not.
ReportTable variations_table(const std::vector<VariationRow>& rows) {
  return add_total_row(make_report_table({{"Ref.", K::Text},
                                          {"Title", K::Text},
                                          {"Date", K::Date},
                                          {"Status", K::Text},
                                          {"Age (d)", K::Number},
                                          {"Amount", K::Money}},
                                         variation_rows(rows)));
}

// When no sum is of this kind, the table has no rows and so gets no total either.
ReportTable sums_table(const std::vector<SumRow>& rows, SumKind kind) {
  return add_total_row(make_report_table({{"Item", K::Text},
                                          {"Description", K::Text},
                                          {"Allowance", K::Money},
                                          {"Instructed", K::Money},
                                          {"Balance", K::Money},
                                          {"Certified", K::Money},
                                          {"Adjustment", K::Money}},
                                         sum_rows(rows, kind)));
}

ReportTable cashflow_table(const std::vector<EvRowView>& rows, std::string_view cutoff_month) {
  return make_report_table(
      {{"Month", K::Text}, {"PV", K::Money}, {"EV", K::Money}, {"AC", K::Money}, {"Paid", K::Money}},
      cashflow_rows(rows, cutoff_month));
}

// The overdue cell is "Yes" or empty, and its Text kind keeps it out of the total.
ReportTable subcontracts_table(const std::vector<SubcontractRow>& rows) {
  return add_total_row(make_report_table({{"Ref.", K::Text},
                                          {"Subcontractor", K::Text},
                                          {"Value", K::Money},
                                          {"Certified", K::Money},
                                          {"Paid", K::Money},
                                          {"Retention held", K::Money},
                                          {"Overdue", K::Text}},
                                         subcontract_rows(rows)));
}

// Shows at most five risks. Score cells carry the register's own text, even where the ranking read
// it as 0.
ReportTable risk_table(const std::vector<RegisterRowView>& rows) {
  return make_report_table(
      {{"Risk", K::Text}, {"Description", K::Text}, {"Score", K::Number}, {"EMV", K::Money}, {"Status", K::Text}},
      top_risk_rows(rows, 5));
}

}  // namespace corvane
