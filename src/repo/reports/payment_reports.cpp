// The payment reports: one certificate's summary lines, its item valuation,
// the calendar of every application and the payment log. Figures come ready
// from the payment views; these builders only choose, order and label.
#include <algorithm>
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

// The currencies of a table's rows (one a row), each once, as they first come.
std::vector<std::string> currencies_of(const std::vector<std::string>& row_currencies) {
  std::vector<std::string> out;
  for (const auto& c : row_currencies)
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  return out;
}

// A table of applications or payments whose rows may be in more than one
// currency: an issued certificate keeps the one it was issued in. In one
// currency it is the table it always was. In several, a "Currency" column
// follows column `after`, and the single total gives way to a total of each
// currency, so no figure of one is added to a figure of another.
ReportTable table_by_currency(ReportColumns columns, std::vector<std::vector<std::string>> rows,
                              const std::vector<std::string>& row_currencies, size_t after) {
  const std::vector<std::string> currencies = currencies_of(row_currencies);
  if (currencies.size() <= 1) return make_report_table_with_total(columns, std::move(rows));
  const auto at = static_cast<std::ptrdiff_t>(after + 1);
  columns.insert(columns.begin() + at, {"Currency", ReportColKind::Text});
  for (size_t r = 0; r < rows.size(); ++r) rows[r].insert(rows[r].begin() + at, row_currencies[r]);
  std::vector<std::vector<std::string>> totals;
  for (const auto& currency : currencies) {
    std::vector<std::vector<std::string>> own;
    for (size_t r = 0; r < rows.size(); ++r)
      if (row_currencies[r] == currency) own.push_back(rows[r]);
    std::vector<std::string> total = *make_report_table_with_total(columns, std::move(own)).total;
    total[static_cast<size_t>(at)] = currency;
    totals.push_back(std::move(total));
  }
  ReportTable t = make_report_table(columns, std::move(rows));
  for (auto& total : totals) {
    t.strong.push_back(static_cast<int32_t>(t.rows.size()));
    t.rows.push_back(std::move(total));
  }
  return t;
}

// The document's currency: that of every figure it lists when they share
// one, else each of them; the project's when it lists none.
void set_document_currency(ReportDoc& doc, const std::vector<std::string>& row_currencies) {
  const std::vector<std::string> currencies = currencies_of(row_currencies);
  if (currencies.empty()) return;
  std::string text;
  for (const auto& c : currencies) text += (text.empty() ? "" : ", ") + c;
  doc.currency = std::move(text);
}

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
  std::vector<std::string> currencies;
  rows.reserve(view.periods.size());
  for (const auto& p : view.periods) {
    rows.push_back({std::to_string(p.no), p.cutoff, p.ipa_due, text_or_empty(p.submitted_at), text_or_empty(p.ipc_due),
                    text_or_empty(p.certified_at), text_or_empty(p.pay_due), std::string(enum_label(p.status)),
                    p.applied, text_or_empty(certified_amount_due(p)), p.paid, p.outstanding});
    currencies.push_back(p.currency);
  }
  set_document_currency(doc, currencies);
  doc.blocks.push_back(table_by_currency({{"No.", ReportColKind::Text},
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
                                         std::move(rows), currencies, 7));
  return {};
}

Status build_payment_log_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const PeriodsView view, load_periods_view(in.conn, in.session, in.project_id));
  std::unordered_map<int32_t, int32_t> number_of;
  for (const auto& p : view.periods) number_of.emplace(p.id, p.no);
  CVZ_TRY_ASSIGN(const std::vector<Payment> payments, load_payments(in.conn, in.session, in.project_id));

  std::vector<std::vector<std::string>> paid_rows;
  std::vector<std::string> paid_currencies;
  paid_rows.reserve(payments.size());
  for (const auto& pay : payments) {
    auto it = number_of.find(pay.period_id);
    paid_rows.push_back({pay.date, it == number_of.end() ? std::string() : "IPC " + std::to_string(it->second),
                         pay.reference, pay.amount});
    paid_currencies.push_back(pay.currency);
  }

  std::vector<std::vector<std::string>> status_rows;
  std::vector<std::string> status_currencies;
  for (const auto& p : view.periods) {
    // Only a certificate (certified or paid) has a payment status: a draft or
    // a submitted application is no certificate yet.
    if (!certified_amount_due(p)) continue;
    status_rows.push_back({"IPC " + std::to_string(p.no), text_or_empty(p.pay_due),
                           text_or_empty(certified_amount_due(p)), p.paid, p.outstanding,
                           p.days_to_pay ? std::to_string(*p.days_to_pay) : std::string()});
    status_currencies.push_back(p.currency);
  }

  std::vector<std::string> all = paid_currencies;
  all.insert(all.end(), status_currencies.begin(), status_currencies.end());
  set_document_currency(doc, all);
  doc.blocks.push_back(table_by_currency({{"Date", ReportColKind::Date},
                                          {"Certificate", ReportColKind::Text},
                                          {"Reference", ReportColKind::Text},
                                          {"Amount", ReportColKind::Money}},
                                         std::move(paid_rows), paid_currencies, 1));
  doc.blocks.emplace_back(std::in_place_type<ReportHeading>, "Status by certificate");
  doc.blocks.push_back(table_by_currency({{"Certificate", ReportColKind::Text},
                                          {"Payment due", ReportColKind::Date},
                                          {"Amount due", ReportColKind::Money},
                                          {"Paid", ReportColKind::Money},
                                          {"Outstanding", ReportColKind::Money},
                                          {"Days to pay", ReportColKind::Number}},
                                         std::move(status_rows), status_currencies, 0));
  return {};
}

}  // namespace corvane
