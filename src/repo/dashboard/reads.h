// What other areas may call of the dashboard's manual inputs: the rows of a
// type as texts, and saving one row the way the inputs dialog does. The rest
// of repo/dashboard/ is the area's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/dashboard/input_types.h"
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

}  // namespace corvane
