// The report export job. The command has composed the report once already,
// so a key or access error never makes a job; this thread composes again with
// the language, since the user may have asked for the Arabic edition.
#include "repo/reports/export_job.h"

#include <filesystem>

#include "export/report_pdf.h"
#include "export/report_workbook.h"
#include "repo/admin/reads.h"
#include "repo/reports/reads.h"
#include "util/clock.h"
#include "util/replace_file.h"

namespace corvane {

namespace {

Result<JobEnd> write_pdf(JobContext& job, Connection& db, const Session& s, const ReportDoc& doc,
                         const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(PageSetup setup, load_page_setup(db, s.user_id));
  // The document decides the language and direction, not the stored setup.
  setup.lang = std::string(enum_text(doc.lang));
  PdfRenderOptions options;
  options.cancelled = [&job] { return job.cancel_requested(); };
  auto pdf = render_report_pdf(doc, setup, options);
  // A cancel kills the engine's processes: whatever they answered, the job
  // was stopped, and the user's file is left alone.
  if (job.cancel_requested()) return JobEnd::Stopped;
  if (!pdf.ok()) return CommandError::invalid("Could not lay out the PDF: " + pdf.error().message);
  Status written = write_file_replacing(path, pdf.value(), RefusalWords::System);
  if (!written.ok()) return replace_failure("Could not write the PDF: ", std::move(written).error());
  return JobEnd::Completed;
}

}  // namespace

Result<JobEnd> run_report_export(JobContext& job, Connection& db, const Session& s, const ReportExportRequest& r) {
  if (report_job_progress(job, 10, "Preparing the report")) return JobEnd::Stopped;
  CVZ_TRY_ASSIGN(const ReportDoc doc, compose_report(db, s, r.project_id, r.key, r.params));
  const std::filesystem::path path(r.path);
  if (r.format == "xlsx") {
    CVZ_TRY_STATUS(write_report_workbook(doc, path));
  } else if (r.format == "pdf") {
    CVZ_TRY_ASSIGN(const JobEnd laid_out, write_pdf(job, db, s, doc, path));
    if (laid_out == JobEnd::Stopped) return JobEnd::Stopped;
  } else {
    return CommandError::invalid(kChooseFormat);
  }
  // The file is written; failing to record it must not fail the export.
  (void)db.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, ?2, ?3, ?4)", s.user_id,
                   "report:" + r.key, r.path, now_timestamp());
  if (report_job_progress(job, 95, "Saved")) return JobEnd::Stopped;
  return JobEnd::Completed;
}

}  // namespace corvane
