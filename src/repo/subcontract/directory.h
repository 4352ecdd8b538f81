// The workspace-wide subcontractor pool. It belongs to no project: access is
// the module's alone, and no project version is involved.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/subcontract/records.h"
#include "repo/subcontract/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Soft-deletes a live entry that no live subcontract names, with its audit row.
Status delete_subcontractor(Connection& conn, const Session& s, int32_t id);

}  // namespace corvane
