// Storing a parsed XER file as a project's next schedule version, and the two
// roads that read a file and store it: the import job and the step of the
// contract-documents job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/jobs.h"
#include "auth/session.h"
#include "import/xer_reader.h"
#include "repo/schedule/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Receives the store's percentages (70..99).
using StoreProgress = std::function<void(int percent)>;

// More cost-month rows than this would be written by no real schedule.
inline constexpr size_t kMaxCostMonthRows = 5'000'000;

// Prepares everything in memory, then writes the schedule, its WBS nodes,
// activities, relationships, codes and cost months, raises the project's
// version (without comparing) and records the audit event, all in one
// transaction. Answers the new schedule's id.
Result<int32_t> store_xer_schedule(Connection& conn, const Session& s, int32_t project_id, std::string_view source,
                                   const XerFile& file, const StoreProgress& progress);

// The source name stored for a path: its last component, or the empty text.
std::string xer_source_name(const std::filesystem::path& path);

// Opens the file and reads it through a 1 MiB buffer.
Result<XerFile> read_xer_path(const std::filesystem::path& path, const XerProgress& progress);

// The body of the job that `start_xer_import` starts.
Result<JobEnd> run_xer_import(JobContext& ctx, Connection* db, const Session& s, int32_t project_id,
                              const std::filesystem::path& path);

}  // namespace corvane
