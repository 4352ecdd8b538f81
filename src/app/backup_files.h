// Where workspace backups live and how one is copied: the backup folder beside
// the workspace, the file name made from the local time and the kind, the
// online copy of a live database, and the change fingerprint that tells
// whether anything was written since an earlier reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/sqlite.h"

namespace corvane {

// <folder of the workspace>/Backups/<stem of the workspace file>.
std::filesystem::path backup_folder(const std::filesystem::path& workspace);

// A new backup file for the current local time: "%Y-%m-%d_%H%M%S-<kind>.cvzdb"
// in the backup folder. When that name is already taken (two backups of one
// kind in the same second), "-2", "-3" ... goes before the extension so the
// earlier copy is never overwritten. Nothing is created.
std::filesystem::path make_backup_path(const std::filesystem::path& workspace, const std::string& kind);

// Copies schema "main" of `source` into a new database file at `dest` with the
// online backup interface, 100 pages per step. The destination keeps whatever
// was written when the copy fails.
std::optional<SqlError> copy_database(Connection& source, const std::filesystem::path& dest);

// Highest audit event id + highest edit batch id + the sum of project versions;
// 0 when the query fails.
int64_t read_change_fingerprint(Connection& conn);

}  // namespace corvane
