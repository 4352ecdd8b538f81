// What other areas may call of project files: gathering a project into a
// snapshot and writing it as a file (the export, the project backup pack).
#pragma once

#include <cstdint>
#include <filesystem>

#include "auth/session.h"
#include "domain/files/snapshot.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The whole project, for a member with read access to projects. All reads
// share one read transaction, so a child row is never collected without its
// parent while another connection writes.
Result<CvzSnapshot> collect_cvz_snapshot(Connection& conn, const Session& s, int32_t project_id);

// Writes the project file: a zip archive of two deflated JSON members,
// "manifest.json" (pretty-printed) and "project.json" (compact), keys in byte
// order. The archive goes to a file beside `path`, renamed over the target
// only when whole, so a failure leaves any existing file as it was. Failures
// read "Could not write the file: …".
Status write_cvz(const CvzSnapshot& snap, const std::filesystem::path& path);

}  // namespace corvane
