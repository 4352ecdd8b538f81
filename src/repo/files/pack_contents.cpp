/*
 * Reads a project through the area loaders and turns the results into named entries, held in
 * memory until the pack job writes them. One collector gathers the entries: the functions for the
 * BoQ, payments and subcontracts add their workbooks to it, and catalogue reports go in through
 * its own methods. The order of the calls is the order in the archive, since the zip follows the
 * list. A name carries its folder, so the "/" in it becomes a folder on disk and in the zip.
 * Renaming comes last, once the whole list is known.
 */
#include "repo/files/pack_contents.h"

#include "domain/files/pack_names.h"
#include "domain/registers/defs.h"
#include "repo/boq/reads.h"
#include "repo/change/reads.h"
#include "repo/registers/reads.h"
#include "repo/reports/reads.h"
#include "repo/subcontract/reads.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"

namespace corvane {

namespace {

// The documents the pack builds itself, headed like the catalogue's.
ReportDoc pack_document(std::string title, std::string subtitle, const std::string& label, const std::string& currency,
                        bool landscape) {
  ReportDoc doc;
  doc.title = std::move(title);
  doc.subtitle = std::move(subtitle);
  doc.project = label;
  doc.currency = currency;
  doc.date = local_today().to_string();
  doc.lang = ReportLang::En;
  doc.landscape = landscape;
  return doc;
}

ReportDoc terms_document(const Terms& t, const std::string& label, const std::string& currency) {
  ReportDoc doc = pack_document("Project and contract terms", "", label, currency, false);
  ReportFields fields;
  // The dates are optional and become empty text when unset; the percentages are already text, so
  // only the payment days are converted.
  fields.pairs = {{"Contract type", std::string(code_label<ContractType>(t.contract_type))},
                  {"Form", t.form},
                  {"Start", t.start.value_or("")},
                  {"Completion", t.completion.value_or("")},
                  {"Retention %", t.retention_pct},
                  {"Retention limit %", t.retention_limit_pct},
                  {"Advance %", t.advance_pct},
                  {"Recovery %", t.recovery_pct},
                  {"VAT %", t.vat_pct},
                  {"Payment days", std::to_string(t.pay_days)}};
  doc.blocks.emplace_back(std::move(fields));
  return doc;
}

ReportDoc statement_document(const SubcontractDetail& d, const std::string& label, const std::string& currency) {
  ReportDoc doc = pack_document("Subcontract statement " + d.row.reference, d.row.subcontractor, label, currency, true);
  doc.key = ReportKey::ScStatements;
  // The eight cells of a row must stay in the order of the eight columns declared below, because
  // nothing but position ties a figure to its heading.
  std::vector<std::vector<std::string>> rows;
  for (const ScCertRow& c : d.certificates)
    rows.push_back(
        {std::to_string(c.no), c.cutoff, std::string(enum_label(c.status)), c.gross, c.net, c.vat, c.due, c.paid});
  doc.blocks.push_back(make_report_table({{"No.", ReportColKind::Text},
                                          {"Cut-off", ReportColKind::Date},
                                          {"Status", ReportColKind::Text},
                                          {"Gross", ReportColKind::Money},
                                          {"Net", ReportColKind::Money},
                                          {"VAT", ReportColKind::Money},
                                          {"Due", ReportColKind::Money},
                                          {"Paid", ReportColKind::Money}},
                                         std::move(rows)));
  return doc;
}

// Keeps references to the connection and the session, so it must not outlive either; it lives only
// within one collection call. The entries are public because the final renaming edits them in
// place.
class Collector {
 public:
  Collector(Connection& conn, const Session& s, int32_t project_id) : conn_(conn), s_(s), project_id_(project_id) {}

  void add(std::string name, PackData data) { entries.push_back({std::move(name), std::move(data)}); }

  // A catalogue report, named after its title; one that fails is left out.
  void add_report_entry(const std::string& folder, std::string_view key) {
    auto doc = compose_report(conn_, s_, project_id_, key, ReportParams{});
    if (!doc.ok()) return;
    // The name is built before the document is moved into the entry, as the move may leave the
    // title empty. Folder "05_Cost" with a title "CVR" that needs no cleaning gives
    // "05_Cost/CVR.xlsx".
    std::string name = folder + "/" + safe_file_name(doc.value().title) + ".xlsx";
    add(std::move(name), std::move(doc).value());
  }

  void add_reports(const std::string& folder, std::initializer_list<std::string_view> keys) {
    for (auto key : keys) add_report_entry(folder, key);
  }

  std::vector<PackEntry> entries;

 private:
  Connection& conn_;
  const Session& s_;
  int32_t project_id_;
};

void collect_boq(Collector& c, Connection& conn, const Session& s, int32_t project_id) {
  // The view builder below is given only the user's id, not the session, so read access is checked
  // here first; a result that tests true is a refusal and ends the step.
  if (check_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id)) return;
  auto view = build_boq_view(conn, s.user_id, project_id);
  if (!view.ok()) return;
  auto keys = load_item_keys(conn, s, project_id);
  // Keys that fail to load do not cost the user the BoQ: the workbook goes in with an empty set of
  // keys.
  c.add("02_BOQ/BOQ.xlsx", PackBoq{std::move(view).value(), keys.ok() ? std::move(keys).value() : ItemKeys{}});
}

void collect_payments(Collector& c, Connection& conn, const Session& s, int32_t project_id) {
  auto periods = load_periods_view(conn, s, project_id);
  if (!periods.ok()) return;
  for (const PeriodSummary& p : periods.value().periods) {
    auto detail = load_period_detail(conn, s, p.id);
    if (detail.ok())
      c.add("04_Payment_certificates/IPC " + two_digit_number(p.no) + " " + p.cutoff + ".xlsx",
            PackCertificate{std::move(detail).value(), p.currency});
  }
  // Added after the loop because the view is moved away here while the loop still reads its
  // periods. The calendar goes in even when there are no periods or none of their details loaded.
  c.add("04_Payment_certificates/IPA-IPC calendar.xlsx", std::move(periods).value());
}

void collect_subcontracts(Collector& c, Connection& conn, const Session& s, int32_t project_id,
                          const std::string& label, const std::string& currency) {
  auto rows = load_subcontract_rows(conn, s, project_id);
  if (!rows.ok()) return;
  for (const SubcontractRow& row : rows.value()) {
    auto detail = load_subcontract_detail(conn, s, row.id);
    if (!detail.ok()) continue;
    // The folder uses the cleaned text, while the label shown inside the certificates keeps the
    // reference and name as stored.
    const std::string folder = "06_Subcontracts/" + safe_file_name(row.reference + " " + row.subcontractor);
    const std::string sc_label = row.reference + " — " + row.subcontractor;
    for (const ScCertRow& cert : detail.value().certificates) {
      auto cd = load_sc_cert_detail(conn, s, cert.id);
      if (!cd.ok()) continue;
      // The certificate's detail is moved, but the subcontract's terms are copied: the next
      // certificates and the statement still need the subcontract's detail.
      c.add(folder + "/Certificate " + two_digit_number(cert.no) + ".xlsx",
            PackScCertificate{std::move(cd).value(), detail.value().terms, row.value, sc_label});
    }
    // The statement takes its rows from the subcontract's own list, not from the certificates
    // added above. With three certificates of which one fails to load, the folder gets two
    // certificate workbooks and a statement of three rows.
    c.add(folder + "/Statement.xlsx", statement_document(detail.value(), label, currency));
  }
}

}  // namespace

Result<std::vector<PackEntry>> collect_pack_entries(Connection& conn, const Session& s, int32_t project_id,
                                                    const std::string& label, const std::string& currency,
                                                    JobContext& ctx) {
  Collector c(conn, s, project_id);
  (void)report_job_progress(ctx, 2, "Collecting the project");
  auto terms = load_terms(conn, s, project_id);
  if (!terms.ok()) return std::move(terms).error();
  c.add("01_Project/Project and contract terms.xlsx", terms_document(terms.value(), label, currency));

  collect_boq(c, conn, s, project_id);
  c.add_report_entry("02_BOQ", "boq_summary");
  if (auto vos = load_variation_details(conn, s, project_id); vos.ok())
    c.add("03_Variations/VO register.xlsx", std::move(vos).value());
  c.add_report_entry("03_Variations", "ps_statement");

  (void)report_job_progress(ctx, 10, "Collecting payment certificates");
  collect_payments(c, conn, s, project_id);
  c.add_report_entry("04_Payment_certificates", "payment_log");
  c.add_reports("05_Cost", {"expenses", "cvr", "cost_report", "cost_category"});

  (void)report_job_progress(ctx, 20, "Collecting subcontracts");
  collect_subcontracts(c, conn, s, project_id, label, currency);
  c.add_report_entry("06_Subcontracts", "subcontracts");

  for (const RegisterDef& def : register_defs()) {
    auto view = load_register_view(conn, s, project_id, enum_text(def.key));
    if (view.ok()) c.add("07_Registers/" + safe_file_name(def.name) + ".xlsx", std::move(view).value());
  }
  c.add_report_entry("07_Registers", "notices");
  c.add_reports("08_Reports", {"final_account", "cash_flow", "earned_value", "milestones", "engineering",
                               "health_check", "issues", "tender", "quotations"});

  // Two entries may come out with one name (two subcontracts whose folder
  // texts agree, two certificates of one number): each keeps its own file.
  std::vector<std::string> names;
  for (const PackEntry& e : c.entries) names.push_back(e.name);
  // Names must differ before writing starts, since the workbooks are written in parallel and two
  // entries with one name would share an output file. The list of names keeps the order of the
  // entries, because the next loop puts them back by index.
  number_repeated_names(names);
  for (size_t i = 0; i < names.size(); ++i) c.entries[i].name = std::move(names[i]);
  // The entries are a member, which a plain return would copy with all their loaded data; the move
  // hands them over, and the collector is not used again.
  return std::move(c.entries);
}

}  // namespace corvane
