// What other areas and the commands may call of the takeover of a running
// project: the template, the import, and the summary the import answers and
// stores as its report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/jobs.h"
#include "auth/session.h"
#include "import/import_preview.h"
#include "import/workbook_reader.h"
#include "util/record.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Rows imported from each of the five sheets, and what the import noticed.
#define TAKEOVER_SUMMARY_FIELDS(F)             \
  F(int32_t, certificates, "certificates")     \
  F(int32_t, payments, "payments")             \
  F(int32_t, variations, "variations")         \
  F(int32_t, costs, "costs")                   \
  F(int32_t, subcontractors, "subcontractors") \
  F(std::vector<ImportFinding>, findings, "findings")
CVZ_RECORD(TakeoverSummary, TAKEOVER_SUMMARY_FIELDS)

// The summary as a stored report: members sorted by name.
JsonIn takeover_summary_json(const TakeoverSummary& summary);

// Writes the template, replacing a file at `path`; needs no workspace.
Status download_takeover_template(const std::filesystem::path& path);

// A running import's hold on its project: the rows of two imports at once
// would each pass the other's duplicate checks. Nothing while another import
// of the project holds it.
std::optional<RunClaim> claim_takeover_import(JobHub& jobs, int32_t project_id);

// Rows the five sheets may hold together: each is a write of its own, and
// the whole run is one command the user waits for.
inline constexpr uint64_t kMaxTakeoverRows = 200'000;

// Write access to projects with membership before anything is read, then the
// project's hold (refused while another import of it runs in this program),
// then the five sheets in order in one write transaction, which an import by
// another program waits for; each row is written by its own area's writer as a
// savepoint of it. Stores the summary as the project's report. A refused row
// is a finding; an error that stops the run (an unreadable sheet, a bound of
// `limits` passed) takes back every row and stores no report.
Result<TakeoverSummary> import_takeover_workbook(Connection& conn, const Session& session, JobHub& jobs,
                                                 int32_t project_id, const std::filesystem::path& path,
                                                 ImportBudget::Limits limits = {.rows = kMaxTakeoverRows});

}  // namespace corvane
