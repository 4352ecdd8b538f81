// The workspace-wide subcontractor pool. It belongs to no project: access is
// the module's alone, and no project version is involved.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/subcontract/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The live entries by name, ASCII case ignored.
Result<std::vector<Subcontractor>> load_subcontractors(Connection& conn, const Session& s);

// Creates (no id) or changes a live entry with its audit row in one
// transaction; returns the entry's id.
Result<int32_t> upsert_subcontractor(Connection& conn, const Session& s, const Subcontractor& entry);

// Soft-deletes a live entry that no live subcontract names, with its audit row.
Status delete_subcontractor(Connection& conn, const Session& s, int32_t id);

}  // namespace corvane
