// What other areas may call of the dashboard: the manual inputs' rows of a
// type as texts, saving one row the way the inputs dialog does, and the
// dashboard itself. The rest of repo/dashboard/ is the area's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/dashboard/input_types.h"
#include "domain/dashboard/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Every row of the type in the project, ascending id, each field as its text
// form. Checks no access: callers have.
Result<std::vector<InputRow>> load_input_rows(Connection& conn, int32_t project_id, const InputType& type);

// Write access and membership, the type, then the version lock: the row
// inserted (no id) or rewritten whole, one audit event. Answers the row's id.
// Callers outside the dialog (demo data) pass the project's current version.
Result<int32_t> save_input_row(Connection& conn, const Session& session, int32_t project_id, int32_t version,
                               std::string_view kind, std::optional<int32_t> id, const InputValues& values);

// The dashboard of the projects (in order; one id given twice counts twice)
// at the cut-off (absent or blank: today): one project's view, or the summary
// of several. The first project that fails ends the request.
Result<DashboardView> build_dashboard(Connection& conn, const Session& session, const std::vector<int32_t>& project_ids,
                                      const std::optional<std::string>& cutoff);

}  // namespace corvane
