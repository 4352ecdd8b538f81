// Copying a project: the project-file snapshot of the source loaded as a new
// project in the same EPS node, without a file, then the source's members.
#pragma once

#include <cstdint>
#include <string>

#include "auth/session.h"
#include "domain/admin/project_records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The copy's summary. The import commits on its own; the members, the read
// of the summary and the "copy" audit event follow it.
Result<ProjectSummary> copy_project(Connection& conn, const Session& s, int32_t source_id, const std::string& code,
                                    const std::string& name);

}  // namespace corvane
