// The body of a report export job: compose, write as PDF or workbook, record
// the export.
#pragma once

#include <cstdint>
#include <string>

#include "app/jobs.h"
#include "auth/session.h"
#include "domain/reports/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct ReportExportRequest {
  int32_t project_id = 0;
  std::string key;
  ReportParams params;
  std::string format;  // "pdf" or "xlsx", matched exactly
  std::string path;
};

// Reports 10 "Preparing the report" and 95 "Saved"; a stop request seen at
// either, or during the PDF's layout, ends the job as cancelled. The export is recorded for the session's
// user, who need not be signed in any more.
Result<JobEnd> run_report_export(JobContext& job, Connection& db, const Session& s, const ReportExportRequest& r);

}  // namespace corvane
