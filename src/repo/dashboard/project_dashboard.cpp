// One project's dashboard at a cut-off, built from what the other areas
// compute, in a fixed order of reads. Each source is read with the caller's
// session so that it applies its own access check; a refusal a user may meet
// (no access, a missing row, an unknown register) empties that source, but a
// database failure ends the request, so that a locked or damaged workspace
// never shows zeros as true figures.
#include <algorithm>

#include "domain/dashboard/input_sections.h"
#include "domain/dashboard/sections.h"
#include "domain/valuation/valuation.h"
#include "repo/admin/reads.h"
#include "repo/boq/reads.h"
#include "repo/change/reads.h"
#include "repo/control/reads.h"
#include "repo/dashboard/dashboard.h"
#include "repo/registers/reads.h"
#include "repo/schedule/reads.h"
#include "repo/subcontract/reads.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// An optional source: its value, none when the user may not have it, or the
// request's end on a database failure.
template <class T>
Result<std::optional<T>> optional_source(Result<T> r) {
  // Callers unwrap this with CVZ_TRY_ASSIGN, so they get an optional they must still test: a
  // success whose optional is empty means the source was refused.
  if (r.ok()) return std::optional<T>(std::move(r).value());
  // This test must come before the catch-all below, which drops the error and its message whatever
  // its kind.
  if (r.error().kind == ErrorKind::Database) return std::move(r).error();
  return std::optional<T>();
}

// A paid application still counts as certified, so a period does not fall out of the certified
// totals when its status moves on to Paid.
bool is_certified(ApplicationStatus s) { return s == ApplicationStatus::Certified || s == ApplicationStatus::Paid; }

// An absent text adds nothing to a sum, the same as a text that holds zero.
Decimal read_opt(const std::optional<std::string>& t) { return t ? parse_amount_or_zero(*t) : Decimal(); }

// The dates come from the contract and the rest from the project row; either date may be absent,
// and the time figures are then left out.
struct Header {
  std::string code, name, currency;
  std::optional<Date> start, completion;
  int32_t version = 0;
};

// The left join keeps a project that has no contract row, with null dates. Only a missing project
// row gives the no-rows error, and that ends the whole request.
Result<Header> read_header(Connection& conn, int32_t project_id) {
  auto st = conn.query(
      "SELECT p.code, p.name, p.currency, c.start, c.completion, p.version FROM projects p "
      "LEFT JOIN contracts c ON c.project_id = p.id WHERE p.id = ?1",
      project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(const bool row, st->step());
  if (!row) return command_error_from_sql(SqlError::no_rows());
  // Columns are read by position in the SELECT, so version is 5, after the two dates at 3 and 4; a
  // column added in the middle shifts these numbers.
  Header h{st->text(0), st->text(1), st->text(2), std::nullopt, std::nullopt, st->int32(5)};
  // A stored date that cannot be read is treated like a null one: the field stays empty and the
  // header still loads.
  if (auto t = st->opt_text(3)) h.start = parse_leading_date(*t);
  if (auto t = st->opt_text(4)) h.completion = parse_leading_date(*t);
  return h;
}

// These are percentages, not fractions: 5 means five per cent, so users of them divide by 100.
struct Settings {
  Decimal retention_pct, retention_limit_pct, advance_pct;
};

// Unlike the optional sources, a missing settings row ends the request, because the retention
// limit and the advance cannot be worked out without it.
Result<Settings> read_settings(Connection& conn, int32_t project_id) {
  auto st = conn.query(
      "SELECT retention_pct_s, retention_limit_pct_s, advance_pct_s FROM project_settings WHERE project_id = ?1",
      project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(const bool row, st->step());
  if (!row) return command_error_from_sql(SqlError::no_rows());
  return Settings{quantity_from_scaled(st->int64(0)), quantity_from_scaled(st->int64(1)),
                  quantity_from_scaled(st->int64(2))};
}

// The variation figures of the dated rows (step 5); the submitted total is
// the section's only.
struct VariationFigures {
  std::vector<VariationRow> dated;
  Decimal submitted;
};

// Reads f.original, so that must be set first. With 100 approved by the cut-off, 50 approved after
// it and 20 pending, approved is 100, pending is 70 and submitted is 170.
VariationFigures reduce_variations(const std::vector<VariationRow>& rows, const Date& cutoff, int64_t vo_age,
                                   Figures& f) {
  VariationFigures out;
  Decimal approved, pending, submitted;
  for (const auto& v : rows) {
    const auto dated = parse_leading_date(v.date);
    // Only a readable date after the cut-off drops a row; a row whose date is missing or
    // unreadable is kept.
    if (dated && *dated > cutoff) continue;
    out.dated.push_back(v);
    const Decimal amount = parse_amount_or_zero(v.amount);
    std::optional<Date> approved_on;
    if (v.approved_date) approved_on = parse_leading_date(*v.approved_date);
    // An approval with no readable date counts as given by the cut-off, so the row goes to
    // approved and not to pending.
    const bool approved_later = approved_on && *approved_on > cutoff;
    if (v.status == VariationStatus::Approved && !approved_later) approved += amount;
    // A variation approved after the cut-off was still waiting on that day, so it is pending here
    // whatever its status says now.
    if (v.status == VariationStatus::Pending || (v.status == VariationStatus::Approved && approved_later)) {
      pending += amount;
      ++f.pending_count;
      // The age must exceed the threshold: with vo_age at 30, a row 30 days old is not aged and
      // one 31 days old is. An undated row is pending but never aged.
      if (dated && days_between(*dated, cutoff) > vo_age) ++f.pending_aged_count;
    }
    // Submitted takes in every status but Draft, so it already contains the approved and pending
    // amounts and must not be added to them.
    if (v.status != VariationStatus::Draft) submitted += amount;
  }
  // The sums are rounded once at the end rather than row by row, and revised is built from the
  // rounded approved figure so that the amounts shown add up.
  f.approved = approved.round_half_away(2);
  f.revised = f.original + f.approved;
  f.pending = pending.round_half_away(2);
  out.submitted = submitted.round_half_away(2);
  return out;
}

// The periods up to the cut-off and the figures taken from them (step 6).
std::vector<PeriodSummary> reduce_periods(const PeriodsView& view, const Date& cutoff, Figures& f,
                                          std::optional<PeriodSummary>& latest_certificate) {
  // The list feeds the payment certificates table as well as the figures, so both cover the same
  // periods.
  std::vector<PeriodSummary> up_to;
  for (const auto& p : view.periods) {
    const auto d = parse_leading_date(p.cutoff);
    // Here an unreadable cut-off leaves the period out, the opposite of the rule for undated
    // variations.
    if (d && *d <= cutoff) up_to.push_back(p);
  }
  if (!up_to.empty()) {
    // Nothing here sorts, so the last element is the latest only while the view lists its periods
    // from oldest to newest.
    const auto& latest = up_to.back();
    f.latest_ipa_no = latest.no;
    f.latest_ipa = parse_amount_or_zero(latest.gross_applied);
    f.latest_ipa_draft = latest.status == ApplicationStatus::Draft;
    // The latest application may still be a draft or awaiting certification; its certified figure
    // is then left as it was.
    if (is_certified(latest.status) && latest.gross_certified)
      f.latest_ipa_certified = parse_amount_or_zero(*latest.gross_certified);
  }
  // Lateness is judged at the earlier of today and the cut-off, so a future cut-off does not make
  // a payment overdue in advance. With today 10 June, a cut-off of 30 June and payment due 20
  // June, nothing is overdue.
  const Date due_before = std::min(local_today(), cutoff);
  Decimal paid, certified_due, overdue;
  for (const auto& p : up_to) {
    if (p.status == ApplicationStatus::Submitted) ++f.submitted_periods;
    // Payments are added before the certified test, so money recorded against a period that is not
    // certified still counts as paid.
    paid += parse_amount_or_zero(p.paid);
    if (!is_certified(p.status)) continue;
    // Each certified period overwrites the one before, so after the loop this holds the last in
    // view order.
    latest_certificate = p;
    if (p.certified) certified_due += parse_amount_or_zero(*p.certified);
    std::optional<Date> due;
    if (p.pay_due) due = parse_leading_date(*p.pay_due);
    const Decimal outstanding = parse_amount_or_zero(p.outstanding);
    // The due day itself is not late, and a period with no readable due date or nothing left to
    // pay is never overdue.
    if (due && *due < due_before && outstanding.signum() > 0) {
      overdue += outstanding;
      ++f.overdue_periods;
    }
  }
  // Gross certified is taken from the last certificate alone, while the certified amounts above
  // are added up period by period; mixing the two would count work twice.
  if (latest_certificate) f.certified = read_opt(latest_certificate->gross_certified);
  f.paid = paid.round_half_away(2);
  // The difference is floored at zero: 100 certified and 120 paid gives 0.00, not -20.00. The zero
  // is built with two decimals like the rounded figures.
  f.outstanding = (certified_due - paid).round_half_away(2);
  if (f.outstanding.signum() < 0) f.outstanding = Decimal::from_scaled(0, 2);
  f.overdue_amount = overdue.round_half_away(2);
  return up_to;
}

// A register the user may not read gives zero, as an empty one does, and a row without the key is
// skipped.
Decimal register_column_sum(const std::optional<RegisterView>& view, const char* key) {
  Decimal sum;
  if (!view) return sum;
  for (const auto& r : view->rows) {
    auto it = r.values.find(key);
    if (it != r.values.end()) sum += parse_amount_or_zero(it->second);
  }
  return sum;
}

// A total that cannot be given as a 64-bit integer counts as no days.
int64_t whole_days(const Decimal& d) { return d.to_int64().value_or(0); }

// The last row whose month is not after the cut-off month.
std::optional<EvRowView> find_month_row(std::string_view month, const std::vector<EvRowView>& rows) {
  // Walks back from the end, so the rows must be in ascending month order. Months are compared as
  // text, which follows the calendar for year-first, fixed-width keys: with rows for 2024-01 and
  // 2024-03, a cut-off in 2024-02 finds 2024-01.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (std::string_view(it->month) <= month) return *it;
  }
  return std::nullopt;
}

// Step 11. A completion pushed past the calendar by the extension leaves the
// time figures absent rather than failing.
void time_figures(const Header& h, const Date& cutoff, Figures& f) {
  // Uses the granted extension, the revised contract sum and the certified value, so the
  // variations, periods and claims must all have been reduced before this runs.
  std::optional<Date> revised;
  if (h.completion) revised = date_plus_days(*h.completion, f.eot_granted_days);
  if (h.start && revised) {
    const int64_t total = days_between(*h.start, *revised);
    // A completion on or before the start gives no percentage, which also keeps the division below
    // from dividing by zero.
    if (total > 0) {
      // Clamped at both ends: a cut-off before the start gives 0 and one past completion gives
      // 100. With 200 days in total and 50 elapsed the result is 25.0.
      const int64_t elapsed = std::max<int64_t>(days_between(*h.start, cutoff), 0);
      Decimal pct = Decimal(elapsed) * Decimal(100) / Decimal(total);
      if (pct > Decimal(100)) pct = Decimal(100);
      f.time_pct = pct.round_half_away(1);
    }
  }
  // The revised sum is tested after rounding to the cent, so an amount too small to show is not
  // used as a divisor either.
  if (!f.revised.round_half_away(2).is_zero())
    f.value_pct = (f.certified / f.revised * Decimal(100)).round_half_away(1);
  // The comparison is strict, so the completion day itself is not past; without a completion date
  // this is false.
  f.past_completion = revised && *revised < cutoff;
}

using K = ReportColKind;

// The other deductions come as their own argument because they are shown in this table only and
// are not kept among the figures.
ReportTable retention_table(const Settings& s, const Figures& f, const Decimal& other_deductions) {
  const auto m = [](const Decimal& d) { return format_money_rounded(d); };
  return make_report_table({{"Item", K::Text}, {"Amount", K::Money}},
                           {{fill_text("Retention held ({} %)", plain_number(s.retention_pct)), m(f.retention_held)},
                            {"Retention limit", m(f.retention_limit)},
                            {"Advance", m(f.advance)},
                            {"Advance recovered", m(f.advance_recovered)},
                            {"Advance to recover", m(f.advance - f.advance_recovered)},
                            {"Other deductions to date", m(other_deductions)}});
}

// Without certificate detail the table has no bill rows.
ReportTable by_bill_table(const std::optional<PeriodDetail>& detail, const BoqView& boq) {
  std::vector<std::vector<std::string>> rows;
  if (detail) {
    for (const auto& b : detail->bills) {
      const auto bill =
          std::find_if(boq.bills.begin(), boq.bills.end(), [&](const BillRow& r) { return r.id == b.bill_id; });
      // A certified bill that is not in the BoQ still gets its row, with an empty name, a zero
      // amount and 0 per cent, so its certified amount is not hidden.
      const bool found = bill != boq.bills.end();
      const Decimal amount = found ? parse_amount_or_zero(bill->amount) : Decimal();
      std::string pct = "0";
      // A bill whose amount rounds to zero keeps the "0" set above and is never divided by; 25,000
      // certified on a bill of 100,000 gives 25 per cent.
      if (!amount.round_half_away(2).is_zero())
        pct = format_one_decimal(parse_amount_or_zero(b.certified) / amount * Decimal(100));
      rows.push_back({found ? bill->no + " " + bill->name : "", format_money_rounded(amount), b.certified, pct});
    }
  }
  // The total of the third column, index 2, is overwritten below, so that index must change if the
  // columns are reordered.
  ReportTable table = add_total_row(make_report_table(
      {{"Bill", K::Text}, {"Amount", K::Money}, {"Certified to date", K::Money}, {"%", K::Pct}}, std::move(rows)));
  // The certificate's own work and variations: the bills are each rounded to the cent.
  if (detail && table.total) (*table.total)[2] = format_money_rounded(work_to_date(detail->certified));
  return table;
}

ReportFields contract_fields(const Header& h, const Figures& f) {
  std::string revised;
  // Worked out again from the extension days as text, since the figures keep only whether
  // completion has passed and not the revised date.
  if (h.completion) revised = date_plus_days_text(*h.completion, f.eot_granted_days);
  return ReportFields{{{"Start", h.start ? h.start->to_string() : ""},
                       {"Completion", h.completion ? h.completion->to_string() : ""},
                       {"EOT granted (days)", std::to_string(f.eot_granted_days)},
                       {"Revised completion", revised},
                       {"Time elapsed", f.time_pct ? dash_percent_text(*f.time_pct) : ""},
                       {"Value certified", dash_percent_text(f.value_pct)}}};
}

ReportFields cost_fields(const std::optional<CvrView>& cvr, const Figures& f, const std::optional<EvRowView>& month) {
  ReportFields out;
  // Both branches give the same four labels, so the section keeps its shape when the cost report
  // is not available to the user.
  if (cvr) {
    const CvrRow& t = cvr->total;
    out.pairs = {{"Value (certified)", t.value},
                 {"Cost to date", t.cost},
                 {"Margin", fill_text("{} ({} %)", format_amount_text(t.margin, true), t.margin_pct)},
                 {"Forecast margin",
                  fill_text("{} ({} %)", format_amount_text(t.forecast_margin, true), t.forecast_margin_pct)}};
  } else {
    out.pairs = {{"Value (certified)", ""}, {"Cost to date", ""}, {"Margin", ""}, {"Forecast margin", ""}};
  }
  // A month whose CPI is zero leaves f.cpi empty and shows a dash, while SPI is shown as the month
  // row gives it and is a dash only without a row.
  out.pairs.emplace_back("CPI", f.cpi ? format_decimal(*f.cpi) : en_dash_text());
  out.pairs.emplace_back("SPI", month ? month->spi : en_dash_text());
  return out;
}

}  // namespace

Result<ProjectDashboard> build_project_dashboard(Connection& conn, const Session& s, int32_t project_id,
                                                 const Date& cutoff) {
  // The manual inputs further down are loaded without an access check of their own, so this check
  // has to stand before them.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Dashboard, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const Header h, read_header(conn, project_id));
  CVZ_TRY_ASSIGN(const Thresholds thresholds, load_thresholds(conn, project_id));
  // The BoQ is a required source: the original contract sum underlies most money figures, so a
  // refusal here ends the request. The check is made here because build_boq_view is given a user
  // id and not the session.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const BoqView boq, build_boq_view(conn, s.user_id, project_id));

  ProjectDashboard pd;
  pd.project_id = project_id;
  pd.code = h.code;
  pd.name = h.name;
  pd.version = h.version;
  // A reference into the result, so what the reducers write through f is already in the dashboard
  // that is returned.
  Figures& f = pd.figures;
  f.currency = h.currency;
  f.original = parse_amount_or_zero(boq.totals.original);

  CVZ_TRY_ASSIGN(auto variations, optional_source(load_variation_rows(conn, s, project_id)));
  // Must follow the setting of f.original above, from which the revised sum is built.
  const VariationFigures vo =
      reduce_variations(variations.value_or(std::vector<VariationRow>{}), cutoff, thresholds.vo_age, f);

  // The list, the latest certificate's detail and the applications the cost
  // section's reconciliation reads come from one load of the applications.
  std::optional<int32_t> certificate_id;
  // Tells the loader which periods need their detail and, on the way, notes the last certified
  // period by the cut-off in certificate_id. That variable is therefore read only after
  // load_valuation_answers has returned.
  const ChoosePeriods choose = [&](const PeriodsView& view) {
    for (const auto& p : view.periods) {
      const auto d = parse_leading_date(p.cutoff);
      if (d && *d <= cutoff && is_certified(p.status)) certificate_id = p.id;
    }
    std::vector<int32_t> ids = cvr_period_ids(view, cutoff);
    // The certificate is often among the periods the cost section asks for; the search keeps its
    // id from being requested twice.
    if (certificate_id && std::find(ids.begin(), ids.end(), *certificate_id) == ids.end())
      ids.push_back(*certificate_id);
    return ids;
  };
  CVZ_TRY_ASSIGN(auto valuation, optional_source(load_valuation_answers(conn, s, project_id, choose)));
  std::optional<PeriodSummary> latest_certificate;
  std::vector<PeriodSummary> up_to;
  if (valuation) {
    // Every period's cut-off is listed, including those after the chosen one, unlike the periods
    // used for the figures.
    for (const auto& p : valuation->view.periods) pd.period_cutoffs.emplace_back(p.no, p.cutoff);
    up_to = reduce_periods(valuation->view, cutoff, f, latest_certificate);
  }

  CVZ_TRY_ASSIGN(const Settings settings, read_settings(conn, project_id));
  // Both amounts are taken on the original sum, not the revised one: 5 per cent of 1,000,000 is
  // 50,000 whatever has been approved since.
  f.retention_limit = (f.original * settings.retention_limit_pct / Decimal(100)).round_half_away(2);
  f.advance = (f.original * settings.advance_pct / Decimal(100)).round_half_away(2);

  std::optional<PeriodDetail> detail;
  Decimal other_deductions;
  const PeriodDetail* certificate_detail = nullptr;
  // The pointer refers into valuation->details, so valuation must stay alive and unchanged while
  // it is used.
  if (valuation && certificate_id) {
    for (const auto& d : valuation->details)
      if (d.summary.id == *certificate_id) certificate_detail = &d;
  }
  // The certificate is picked twice, by the callback and by reduce_periods, with the same date and
  // status tests; a change to one must be made to the other, or the detail would belong to another
  // period.
  if (latest_certificate && certificate_detail) {
    const PeriodDetail& d = *certificate_detail;
    f.retention_held = parse_amount_or_zero(d.certified.retention_held);
    f.advance_recovered = parse_amount_or_zero(d.certified.advance_recovered);
    other_deductions = parse_amount_or_zero(d.certified.other_deductions);
    detail = d;
  }

  CVZ_TRY_ASSIGN(auto ev, optional_source(build_earned_value_view(conn, s, project_id)));
  std::optional<EvRowView> month_row;
  const std::string cutoff_month = cutoff.month_key();
  // When the cut-off month has no row of its own, the nearest earlier month stands in for it.
  if (ev) month_row = find_month_row(cutoff_month, ev->rows);
  if (month_row) {
    pd.ev = parse_amount_or_zero(month_row->ev);
    pd.ac = parse_amount_or_zero(month_row->ac);
    const Decimal cpi = parse_amount_or_zero(month_row->cpi);
    // A zero CPI means no ratio is known, so it stays absent for the alerts and the cost section.
    if (!cpi.is_zero()) f.cpi = cpi;
  }

  CVZ_TRY_ASSIGN(auto claims, optional_source(load_register_view(conn, s, project_id, "claims")));
  // The columns are summed over every row in the claims view; no cut-off is passed to the
  // register.
  f.claims_claimed = register_column_sum(claims, "claimed").round_half_away(2);
  f.claims_agreed = register_column_sum(claims, "agreed").round_half_away(2);
  f.eot_claimed_days = whole_days(register_column_sum(claims, "eot_claimed"));
  f.eot_granted_days = whole_days(register_column_sum(claims, "eot_granted"));

  // Can run only now that the granted days are known.
  time_figures(h, cutoff, f);

  CVZ_TRY_ASSIGN(auto sums, optional_source(load_ps_statement(conn, s, project_id, cutoff.to_string())));
  // A deleted sum allows nothing, so its instructions always pass it: it is
  // not a sum over its allowance.
  for (const auto& r : sums.value_or(std::vector<SumRow>{})) f.sums_flagged += r.check && !r.deleted ? 1 : 0;
  CVZ_TRY_ASSIGN(auto subcontracts, optional_source(load_subcontract_rows(conn, s, project_id)));
  for (const auto& r : subcontracts.value_or(std::vector<SubcontractRow>{}))
    f.overdue_subcontracts += r.overdue ? 1 : 0;

  // The manual inputs, in catalogue order; any read failure ends the call.
  std::array<InputRowsOf, kInputTypeCount> inputs;
  // The positions matter below: 0 is early warnings, 1 anticipated variations, 2 concerns, 3
  // remarks and 4 other information, so reordering input_types() would feed rows to the wrong
  // tables.
  for (size_t i = 0; i < kInputTypeCount; ++i) {
    CVZ_TRY_ASSIGN(const auto rows, load_input_rows(conn, project_id, input_types()[i]));
    for (const auto& r : rows) inputs[i].push_back(r.values);
  }
  const InputRowsOf warnings = open_early_warnings(inputs[0], cutoff);
  f.ew_count = static_cast<int32_t>(warnings.size());
  f.ew_high = count_high_likelihood(warnings);
  f.ew_actions_overdue = count_overdue_actions(warnings, cutoff);
  const InputRowsOf anticipated = open_anticipated_variations(inputs[1], cutoff);
  // The same pairs feed the weighted total and the anticipated final contract sum, so the two
  // figures rest on the same rows.
  const auto pairs = av_value_pairs(anticipated);
  f.av_count = static_cast<int32_t>(anticipated.size());
  f.av_total = weighted_av_sum(pairs).round_half_away(2);
  f.anticipated_final = anticipated_final_contract(f.revised, f.pending, pairs);
  const InputRowsOf concerns = open_concerns(inputs[2], cutoff);
  f.concerns_high = count_high_severity(concerns);
  const InputRowsOf remarks = rows_dated_by_cutoff(inputs[3], cutoff);
  const InputRowsOf other = rows_dated_by_cutoff(inputs[4], cutoff);

  // The alerts are read from the figures, so this must come after the last figure is set; nothing
  // below changes f.
  pd.alerts = build_alerts(f, thresholds.cpi, thresholds.vo_age);
  pd.remarks = executive_remarks(remarks);

  // Sections are pushed in display order, and each names either the window its data comes from or
  // the manual input kind behind it, never both.
  auto& sec = pd.sections;
  using IK = DashboardInputKind;
  push_section(sec, SectionKey::Attention, WindowKey::Thresholds, std::nullopt, {attention_table(pd.alerts)});
  push_section(sec, SectionKey::Ew, std::nullopt, IK::EarlyWarnings, {early_warnings_table(warnings)});
  push_section(sec, SectionKey::Av, std::nullopt, IK::AnticipatedVariations,
               {anticipated_variations_table(anticipated)});
  push_section(sec, SectionKey::Concerns, std::nullopt, IK::Concerns, {concerns_table(concerns)});
  push_section(sec, SectionKey::Remarks, std::nullopt, IK::Remarks, {remarks_table(remarks)});
  push_section(sec, SectionKey::Contract, WindowKey::Projects, std::nullopt, {contract_fields(h, f)});
  push_section(sec, SectionKey::Retention, WindowKey::PaymentApplications, std::nullopt,
               {retention_table(settings, f, other_deductions)});
  push_section(sec, SectionKey::Ipc, WindowKey::PaymentApplications, std::nullopt, {ipc_table(up_to)});
  push_section(sec, SectionKey::ByBill, WindowKey::PaymentApplications, std::nullopt, {by_bill_table(detail, boq)});
  const auto m = [](const Decimal& d) { return format_money_rounded(d); };
  push_section(sec, SectionKey::Variations, WindowKey::Variations, std::nullopt,
               {ReportFields{{{"Approved", m(f.approved)}, {"Pending", m(f.pending)}, {"Submitted", m(vo.submitted)}}},
                variations_table(vo.dated)});
  // One statement serves both sections, each picking its own kind of sum from it.
  const auto statement = sums.value_or(std::vector<SumRow>{});
  push_section(sec, SectionKey::Ps, WindowKey::PsSums, std::nullopt, {sums_table(statement, SumKind::ProvisionalSum)});
  push_section(sec, SectionKey::Pc, WindowKey::PsSums, std::nullopt, {sums_table(statement, SumKind::PrimeCost)});
  // The BoQ and applications already loaded are handed over, which is why the callback above also
  // asked for the cost report's periods. A null pointer tells it that the applications were not
  // available.
  CVZ_TRY_ASSIGN(const auto cvr, optional_source(compute_cvr(conn, s, project_id, cutoff.to_string(), &boq,
                                                             valuation ? &*valuation : nullptr)));
  push_section(sec, SectionKey::Cost, WindowKey::Cvr, std::nullopt, {cost_fields(cvr, f, month_row)});
  // Without earned value the table is built from an empty list, so the section is still present.
  push_section(sec, SectionKey::Cashflow, WindowKey::Curves, std::nullopt,
               {cashflow_table(ev ? ev->rows : std::vector<EvRowView>{}, cutoff_month)});
  push_section(sec, SectionKey::Subcontractors, WindowKey::Subcontractors, std::nullopt,
               {subcontracts_table(subcontracts.value_or(std::vector<SubcontractRow>{}))});
  // A separate register from the claims, with its own refusal: losing the risks leaves the claims
  // figures in place.
  CVZ_TRY_ASSIGN(const auto risks, optional_source(load_register_view(conn, s, project_id, "risk")));
  push_section(
      sec, SectionKey::Claims, WindowKey::Registers, std::nullopt,
      {ReportFields{{{"Claimed", m(f.claims_claimed)},
                     {"Agreed", m(f.claims_agreed)},
                     {"EOT claimed / granted (days)", fill_text("{} / {}", f.eot_claimed_days, f.eot_granted_days)}}},
       risk_table(risks ? risks->rows : std::vector<RegisterRowView>{})});
  push_section(sec, SectionKey::Other, std::nullopt, IK::OtherInfo, {other_info_table(other)});
  return pd;
}

}  // namespace corvane
