// Bringing a project file's content into the workspace: as a new project
// (an opened file, or a copy of a project), or merged into the project that
// has the same identity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/files/records.h"
#include "repo/files/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Writes the project file of one project and audits the export.
Status export_cvz_file(Connection& conn, const Session& s, int32_t project_id, const std::string& path);

// Whether the session may write the project's file, as the export decides,
// so the refusal is said before a file is chosen; nothing is written.
Status check_cvz_export(Connection& conn, const Session& s, int32_t project_id);

// What a file holds, and the live project here with the same uuid.
Result<CvzInfo> read_cvz_info_of(Connection& conn, const std::string& path);

// Merges under the version lock, in one transaction: rows matched by uuid in
// the target are updated, kept or reported as conflicts; rows of submitted,
// certified and paid applications are never overwritten, and what they value
// keeps its place (repo/files/cvz_issued.h); rows it lacks are added. A merge
// that would write records of a window the user may not write is refused,
// naming the windows, and keeps nothing; its conflicts name only records the
// user may read.
Result<MergeReport> merge_cvz_into_project(Connection& conn, const Session& s, const CvzSnapshot& snap,
                                           int32_t project_id, int32_t expected_version,
                                           const std::vector<std::string>& force);

}  // namespace corvane
