/*
 * Loads a stored audit run, lays it out as a ReportDoc and renders that to a PDF, or passes the
 * run straight to the workbook writer. Both routes reach the run through load_audit_run before
 * anything else, so the helpers that take a run or its id rely on a check already made. The
 * document is put together in English and translated as the last step when Arabic is asked for.
 * The PDF step then takes its language from the document, not from the user's stored page setup.
 */
#include "repo/control/audit_report.h"

#include <filesystem>
#include <string>
#include <vector>

#include "domain/reports/arabic.h"
#include "export/audit_workbook.h"
#include "export/report_pdf.h"
#include "repo/admin/reads.h"
#include "repo/control/reads.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/replace_file.h"
#include "util/text.h"

namespace corvane {
namespace {

// Makes no access check of its own, so call it only after load_audit_run has accepted the run. A
// missing row is an error here, not an empty result.
Result<int32_t> output_run_project(Connection& conn, int32_t run_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM audit_runs WHERE id = ?1", run_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.int32(0);
}

// by_audit holds an entry for every area, so an area without findings still shows here with a
// count of 0, although it gets no section of its own further down.
ReportTable audit_summary_table(const AuditRun& run) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(run.by_audit.size());
  for (const AuditAreaTotal& area : run.by_audit)
    rows.push_back({area.label, std::to_string(area.findings), area.amount});
  ReportTable table = make_report_table(
      {{"Audit", ReportColKind::Text}, {"Findings", ReportColKind::Number}, {"Amount at risk", ReportColKind::Money}},
      std::move(rows));
  // The count takes in information-only findings while the amount leaves them out: findings of 100
  // and 50 plus one information-only finding total 3 findings and 150.
  table.total = std::vector<std::string>{"Total", std::to_string(run.findings.size()), run.total_at_risk};
  return table;
}

// The findings of one area in the run's order; an information-only finding
// shows no amount, since it counts in none.
ReportTable audit_findings_table(const AuditRun& run, AuditArea area) {
  std::vector<std::vector<std::string>> rows;
  for (const AuditFinding& f : run.findings) {
    if (f.audit != area) continue;
    // The item cell stays blank for a finding tied to no item, or whose item row can no longer be
    // joined.
    rows.push_back({std::string(enum_label(f.severity)), f.item_ref.value_or(""), f.text,
                    f.info_only ? std::string() : f.amount_at_risk, f.fix});
  }
  return make_report_table({{"Severity", ReportColKind::Text},
                            {"Item", ReportColKind::Text},
                            {"Finding", ReportColKind::Text},
                            {"Amount at risk", ReportColKind::Money},
                            {"Fix", ReportColKind::Text}},
                           std::move(rows));
}

// Lets build_audit_report leave out an area's heading together with its table, so no heading
// stands over an empty table.
bool output_area_has_findings(const AuditRun& run, AuditArea area) {
  for (const AuditFinding& f : run.findings)
    if (f.audit == area) return true;
  return false;
}

Status write_audit_report_pdf(Connection& conn, const Session& s, const ReportDoc& doc,
                              const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(PageSetup setup, load_page_setup(conn, s.user_id));
  // The document decides the language and direction, whatever the user stored.
  setup.lang = std::string(enum_text(doc.lang));
  auto pdf = render_report_pdf(doc, setup);
  // Only the renderer's message is carried over; callers see the failure as a database error.
  if (!pdf.ok()) return CommandError::database(pdf.error().message);
  return write_file_replacing(path, pdf.value(), RefusalWords::System);
}

}  // namespace

Result<ReportDoc> build_audit_report(Connection& conn, const Session& s, int32_t run_id, std::string_view lang) {
  CVZ_TRY_ASSIGN(const AuditRun run, load_audit_run(conn, s, run_id));
  CVZ_TRY_ASSIGN(const int32_t project_id, output_run_project(conn, run_id));
  CVZ_TRY_ASSIGN(auto label, project_label_currency(conn, project_id));

  ReportDoc doc;
  doc.key = ReportKey::CommercialAudit;
  doc.title = "Commercial audit report";
  doc.project = std::move(label.first);
  doc.currency = std::move(label.second);
  doc.date = local_today().to_string();
  doc.lang = ReportLang::En;
  doc.landscape = true;
  doc.blocks.push_back(
      ReportFields{{{"Cut-off", run.cutoff}, {"Total at risk", format_amount_text(run.total_at_risk, true)}}});
  // A narrative of nothing but white space adds no block; any other is printed untrimmed.
  if (!trim_ws(run.narrative).empty()) doc.blocks.push_back(ReportText{run.narrative});
  doc.blocks.push_back(audit_summary_table(run));
  for (const AuditAreaEntry& area : AUDIT_AREAS) {
    if (!output_area_has_findings(run, area.key)) continue;
    doc.blocks.push_back(ReportHeading{std::string(area.label)});
    doc.blocks.push_back(audit_findings_table(run, area.key));
  }
  if (lang == "ar") {
    doc.lang = ReportLang::Ar;
    // Has to follow the last block pushed: a heading or table added after this call would stay in
    // English.
    translate_report_arabic(doc);
  }
  return doc;
}

Status write_findings_workbook(Connection& conn, const Session& s, int32_t run_id, std::string_view path) {
  CVZ_TRY_ASSIGN(const AuditRun run, load_audit_run(conn, s, run_id));
  return write_audit_workbook(run, std::filesystem::path(path));
}

Status export_audit_run(Connection& conn, const Session& s, int32_t run_id, std::string_view format,
                        std::string_view lang, std::string_view path) {
  if (format == "xlsx") return write_findings_workbook(conn, s, run_id, path);
  CVZ_TRY_ASSIGN(const ReportDoc doc, build_audit_report(conn, s, run_id, lang));
  return write_audit_report_pdf(conn, s, doc, std::filesystem::path(path));
}

}  // namespace corvane
