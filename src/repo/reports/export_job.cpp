// The report export job. The command has composed the report once already,
// so a key or access error never makes a job; this thread composes again with
// the language, since the user may have asked for the Arabic edition.
#include "repo/reports/export_job.h"

#include <filesystem>

#include "export/report_pdf.h"
#include "export/report_workbook.h"
#include "repo/reports/reads.h"
#include "util/clock.h"
#include "util/replace_file.h"

namespace corvane {

namespace {

Status write_pdf(Connection& db, const Session& s, const ReportDoc& doc, const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(PageSetup setup, load_page_setup(db, s.user_id));
  // The document decides the language and direction, not the stored setup.
  setup.lang = std::string(enum_text(doc.lang));
  auto pdf = render_report_pdf(doc, setup);
  if (!pdf.ok()) return CommandError::invalid("Could not lay out the PDF: " + pdf.error().message);
  Status written = write_file_replacing(path, pdf.value(), RefusalWords::System);
  if (!written.ok()) return CommandError::database("Could not write the PDF: " + written.error().message);
  return {};
}

}  // namespace

Result<JobEnd> run_report_export(JobContext& job, Connection& db, const Session& s, const ReportExportRequest& r) {
  if (report_job_progress(job, 10, "Preparing the report")) return JobEnd::Stopped;
  CVZ_TRY_ASSIGN(const ReportDoc doc, compose_report(db, s, r.project_id, r.key, r.params));
  const std::filesystem::path path(r.path);
  if (r.format == "xlsx") {
    CVZ_TRY_STATUS(write_report_workbook(doc, path));
  } else if (r.format == "pdf") {
    CVZ_TRY_STATUS(write_pdf(db, s, doc, path));
  } else {
    return CommandError::invalid("Export as PDF or Excel.");
  }
  // The file is written; failing to record it must not fail the export.
  (void)db.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, ?2, ?3, ?4)", s.user_id,
                   "report:" + r.key, r.path, now_timestamp());
  if (report_job_progress(job, 95, "Saved")) return JobEnd::Stopped;
  return JobEnd::Completed;
}

}  // namespace corvane
