// Import reports: what a takeover or a project-from-documents run leaves
// with its project (table import_reports, one row per run, never updated),
// and the newest of them as the front end reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/session.h"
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
// whatever its kind or timestamp, or nullopt when it has none.
Result<std::optional<StoredReport>> latest_import_report(Connection& conn, const Session& session, int32_t project_id);

}  // namespace corvane
