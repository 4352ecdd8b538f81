// The payment reports: one certificate's summary lines, its item valuation,
// the calendar of every application and the payment log. Figures come ready
// from the payment views; these builders only choose, order and label.
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/valuation/valuation.h"
#include "repo/reports/compose.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"

namespace corvane {

namespace {

std::string text_or_empty(const std::optional<std::string>& v) { return v.value_or(std::string()); }

// The application asked for, else the latest. An id must name one of this
// project's live applications: another project's certificate must never be
// printed under this project's header.
Result<PeriodDetail> chosen_application(const ReportInput& in) {
  CVZ_TRY_ASSIGN(const PeriodsView view, load_periods_view(in.conn, in.session, in.project_id));
  int32_t id = 0;
  if (in.params.period_id) {
    id = *in.params.period_id;
    bool found = false;
    for (const auto& p : view.periods) found = found || p.id == id;
    if (!found) return CommandError::not_found("Payment application not found.");
  } else {
    if (view.periods.empty()) return CommandError::invalid("There is no payment application yet.");
    id = view.periods.back().id;
  }
  return load_period_detail(in.conn, in.session, id);
}

Status add_application_header(const ReportInput& in, const PeriodDetail& d, ReportDoc& doc) {
  const PeriodSummary& s = d.summary;
  CVZ_TRY_ASSIGN(doc.currency, certificate_currency(in.conn, s.id));
  doc.subtitle = "No. " + std::to_string(s.no);
  if (!s.ipc_ref.empty()) doc.subtitle += " — " + s.ipc_ref;
  std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
      {"Certificate no.", std::to_string(s.no)},
      {"Cut-off", s.cutoff},
      {"Status", std::string(enum_label(s.status))},
      {"Contract sum", format_amount_text(d.original_sum, true)}};
  return {};
}

// Line K stands between F and Hc, as on the certificate itself.
struct CertificateLine {
  const char* label;
  std::string Lines::*field;
};
constexpr CertificateLine kCertificateLines[] = {
    {"A  Work done", &Lines::work_done},
    {"B  Variations", &Lines::variations},
    {"C  Materials on site", &Lines::materials_on_site},
    {"D  Gross to date", &Lines::gross_value},
    {"E  Retention", &Lines::retention_held},
    {"F  Advance recovered", &Lines::advance_recovered},
    {"K  Other deductions", &Lines::other_deductions},
    {"Hc Net to date", &Lines::net_to_date},
    {"G  Previous certificates", &Lines::previous_certificates},
    {"H  Net this certificate", &Lines::net_this_certificate},
    {"I  VAT", &Lines::vat},
    {"J  Amount due", &Lines::amount_due},
};

}  // namespace

Status build_ipc_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const PeriodDetail d, chosen_application(in));
  CVZ_TRY_STATUS(add_application_header(in, d, doc));
  // An application not yet certified has no certified figures to show.
  const bool certified = is_certified_or_paid(d.summary.status);
  std::vector<std::vector<std::string>> rows;
  for (const auto& line : kCertificateLines)
    rows.push_back({line.label, d.applied.*line.field, certified ? d.certified.*line.field : std::string()});
  ReportTable t = make_report_table(
      {{"Line", ReportColKind::Text}, {"Applied", ReportColKind::Money}, {"Certified", ReportColKind::Money}},
      std::move(rows));
  t.strong = {3, 7, 11};  // D, Hc and J
  doc.blocks.push_back(std::move(t));
  return {};
}

Status build_ipc_items_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const PeriodDetail d, chosen_application(in));
  CVZ_TRY_STATUS(add_application_header(in, d, doc));
  std::vector<std::vector<std::string>> rows;
  std::vector<int32_t> strong;
  rows.reserve(d.items.size());
  for (const auto& i : d.items) {
    if (i.is_summary) strong.push_back(static_cast<int32_t>(rows.size()));
    rows.push_back({i.reference, i.description, i.unit, i.boq_qty, rate_cell(i.rate), i.previous_certified, i.applied,
                    i.applied_value, i.certified, i.certified_value});
  }
  ReportTable t = make_report_table_with_total({{"Item", ReportColKind::Text},
                                                {"Description", ReportColKind::Text},
                                                {"Unit", ReportColKind::Text},
                                                {"BOQ qty", ReportColKind::Number},
                                                {"Rate", ReportColKind::Number},
                                                {"Previous", ReportColKind::Number},
                                                {"Applied qty", ReportColKind::Number},
                                                {"Applied", ReportColKind::Money},
                                                {"Certified qty", ReportColKind::Number},
                                                {"Certified", ReportColKind::Money}},
                                               std::move(rows));
  t.strong = std::move(strong);
  // The totals are the certificate's own work and variations, A + B: the
  // rows are each rounded to the cent, the certificate rounds only its sums.
  if (t.total) {
    (*t.total)[7] = format_money_rounded(work_to_date(d.applied));
    (*t.total)[9] = format_money_rounded(work_to_date(d.certified));
  }
  doc.blocks.push_back(std::move(t));
  return {};
}

Status build_ipc_calendar_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const PeriodsView view, load_periods_view(in.conn, in.session, in.project_id));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(view.periods.size());
  for (const auto& p : view.periods) {
    rows.push_back({std::to_string(p.no), p.cutoff, p.ipa_due, text_or_empty(p.submitted_at), text_or_empty(p.ipc_due),
                    text_or_empty(p.certified_at), text_or_empty(p.pay_due), std::string(enum_label(p.status)),
                    p.applied, text_or_empty(certified_amount_due(p)), p.paid, p.outstanding});
  }
  doc.blocks.push_back(make_report_table_with_total({{"No.", ReportColKind::Text},
                                                     {"Cut-off", ReportColKind::Date},
                                                     {"IPA due", ReportColKind::Date},
                                                     {"Submitted", ReportColKind::Date},
                                                     {"IPC due", ReportColKind::Date},
                                                     {"Certified", ReportColKind::Date},
                                                     {"Payment due", ReportColKind::Date},
                                                     {"Status", ReportColKind::Text},
                                                     {"Applied", ReportColKind::Money},
                                                     {"Amount due", ReportColKind::Money},
                                                     {"Paid", ReportColKind::Money},
                                                     {"Outstanding", ReportColKind::Money}},
                                                    std::move(rows)));
  return {};
}

Status build_payment_log_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const PeriodsView view, load_periods_view(in.conn, in.session, in.project_id));
  std::unordered_map<int32_t, int32_t> number_of;
  for (const auto& p : view.periods) number_of.emplace(p.id, p.no);
  CVZ_TRY_ASSIGN(const std::vector<Payment> payments, load_payments(in.conn, in.session, in.project_id));

  std::vector<std::vector<std::string>> paid_rows;
  paid_rows.reserve(payments.size());
  for (const auto& pay : payments) {
    auto it = number_of.find(pay.period_id);
    paid_rows.push_back({pay.date, it == number_of.end() ? std::string() : "IPC " + std::to_string(it->second),
                         pay.reference, pay.amount});
  }
  doc.blocks.push_back(make_report_table_with_total({{"Date", ReportColKind::Date},
                                                     {"Certificate", ReportColKind::Text},
                                                     {"Reference", ReportColKind::Text},
                                                     {"Amount", ReportColKind::Money}},
                                                    std::move(paid_rows)));
  doc.blocks.emplace_back(std::in_place_type<ReportHeading>, "Status by certificate");

  std::vector<std::vector<std::string>> status_rows;
  for (const auto& p : view.periods) {
    // Only a certificate (certified or paid) has a payment status: a draft or
    // a submitted application is no certificate yet.
    if (!certified_amount_due(p)) continue;
    status_rows.push_back({"IPC " + std::to_string(p.no), text_or_empty(p.pay_due),
                           text_or_empty(certified_amount_due(p)), p.paid, p.outstanding,
                           p.days_to_pay ? std::to_string(*p.days_to_pay) : std::string()});
  }
  doc.blocks.push_back(make_report_table_with_total({{"Certificate", ReportColKind::Text},
                                                     {"Payment due", ReportColKind::Date},
                                                     {"Amount due", ReportColKind::Money},
                                                     {"Paid", ReportColKind::Money},
                                                     {"Outstanding", ReportColKind::Money},
                                                     {"Days to pay", ReportColKind::Number}},
                                                    std::move(status_rows)));
  return {};
}

}  // namespace corvane
