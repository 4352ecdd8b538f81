// The manual inputs' rows in their tables: reading them as texts, writing
// one row whole (numbering new early warnings and anticipated variations),
// and the list, save and delete behind the commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/dashboard/input_types.h"
#include "repo/dashboard/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// One result row of the loader's statement (id, then the fields' columns in
// field order) as an InputRow.
InputRow read_input_row(const Statement& st, const InputType& type);

// One row of the project by id; none when it is not there.
Result<std::optional<InputRow>> find_input_row(Connection& conn, int32_t project_id, const InputType& type, int64_t id);

// Writes one row inside the caller's transaction, after its access check and
// version lock. Without an id: a blank reference of a numbered type gets the
// first free number from the count of the type's rows plus one; with one,
// every field is rewritten (a missing value clears its field) and a row not
// in the project is "Row not found.".
Result<int32_t> upsert_input_row(Connection& conn, int32_t project_id, const InputType& type, std::optional<int64_t> id,
                                 const InputValues& values);

// Read access and membership; all five types with their rows.
Result<InputsView> list_dashboard_inputs(Connection& conn, const Session& session, int32_t project_id);

// Write access and membership, the type, the version lock, then the row;
// an id that is no row of the project is "Row not found." and writes nothing.
Status delete_input_row(Connection& conn, const Session& session, int32_t project_id, int32_t version,
                        std::string_view kind, int32_t id);

// Read access and membership; the inputs workbook of the project at `path`.
Status download_dashboard_inputs(Connection& conn, const Session& session, int32_t project_id, const std::string& path);

}  // namespace corvane
