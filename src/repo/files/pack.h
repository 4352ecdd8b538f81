// The project backup pack: one zip of a project's workbooks, reports and
// project file, written by a background job to a file the user chose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/jobs.h"
#include "auth/session.h"
#include "repo/files/pack_contents.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Writes one entry's workbook at folder/name; on failure "{name}: {error}".
std::optional<std::string> write_pack_entry(const PackEntry& entry, const std::filesystem::path& folder,
                                            const std::string& label, const std::string& currency);

// The job body. A cancel request is honoured up to the moment the archive
// would replace the user's file: the job then stops with the file untouched
// and no export row. From the replacement on it finishes.
Result<JobEnd> run_project_backup(Connection& conn, const Session& s, int32_t project_id, const std::string& path,
                                  JobContext& ctx);

}  // namespace corvane
