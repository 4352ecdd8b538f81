// Import reports: what a takeover or a project-from-documents run leaves
// with its project (table import_reports, one row per run, never updated),
// and the newest of them as the front end reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/jobs.h"
#include "auth/session.h"
#include "domain/documents/records.h"
#include "util/record.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

inline const char* stored_report_doc(std::string_view key) {
  return key == "json" ? "The report as JSON (a DocsReport or a TakeoverSummary)." : nullptr;
}

// `json` carries the stored text unchanged: a string, never a nested object,
// so a malformed report cannot break the answer.
#define STORED_REPORT_FIELDS(F)           \
  F(std::string, kind, "kind")            \
  F(std::string, created_at, "createdAt") \
  F(std::string, json, "json")
CVZ_RECORD_DOC(StoredReport, STORED_REPORT_FIELDS, stored_report_doc)

// Inserts one report of the kind ("documents" or "takeover") as compact JSON,
// stamped with the clock and the session's user. Checks no access, takes no
// version and opens no transaction: it runs inside the caller's, if any.
Status save_import_report(Connection& conn, const Session& session, int32_t project_id, std::string_view kind,
                          const JsonIn& report);

// Read access to projects and membership; the project's newest report by id,
// whatever its timestamp, of the kind asked for or of any kind; nullopt when
// it has none.
Result<std::optional<StoredReport>> latest_import_report(Connection& conn, const Session& session, int32_t project_id,
                                                         const std::optional<std::string>& kind = std::nullopt);

// The job that makes a project from its documents: reads them, creates the
// project and imports into it, then stores the reading report. A cancel
// before the project is created stops it with nothing written; from the
// creation on it runs to its end. Each service commits its own work, so a
// failure after the creation leaves the project (and no report).
Result<JobEnd> run_project_from_documents(JobContext& ctx, Connection& conn, const Session& s,
                                          const FromDocsInput& input);

}  // namespace corvane
