// Where workspace backups live and how one is copied: the backup folder beside
// the workspace, the file name made from the local time and the kind, the
// online copy of a live database, and the change fingerprint that tells
// whether anything was written since an earlier reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/files/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// <folder of the workspace>/Backups/<stem of the workspace file>.
std::filesystem::path backup_folder(const std::filesystem::path& workspace);

// A new backup file for the current local time: "%Y-%m-%d_%H%M%S-<kind>.cvzdb"
// in the backup folder. When that name, or the partial copy written under it,
// is already taken (two backups of one kind in the same second), "-2", "-3"
// ... goes before the extension so the earlier copy is never overwritten.
// Nothing is created.
std::filesystem::path make_backup_path(const std::filesystem::path& workspace, const std::string& kind);

// Copies schema "main" of `source` into a new database file at `dest` with the
// online backup interface, 100 pages per step, under one read transaction of
// the source so that writers elsewhere never restart it. The copy is written
// under a temporary name ("<dest>.partial", made by this copy alone and
// refused when it exists), locked while it is written where the file system
// keeps locks, and renamed when complete: a failed copy leaves no file that a
// listing or a retention pass could take for a backup.
std::optional<SqlError> copy_database(Connection& source, const std::filesystem::path& dest);

// The same copy into a new backup file of `kind` in the backup folder (made
// when missing): its name is the first of make_backup_path's that no other
// copy has taken, its partial file included, so copies made in the same
// second by several programs never share a name. Answers the file's path.
Result<std::filesystem::path> write_new_backup(Connection& source, const std::filesystem::path& workspace,
                                               const std::string& kind);

// Copies the workspace into a new backup file of `kind` and records it in the
// `backups` table ("auto", "manual" or "pre-migration"; any other kind is
// recorded as "auto"). Answers the new file's path. The row is a write of
// `conn`, held to its write check: a copy whose row is refused goes too.
Result<std::filesystem::path> create_workspace_backup(Connection& conn, const std::filesystem::path& workspace,
                                                      const std::string& kind);

// The row of a backup file already written, as create_workspace_backup
// records it.
Status record_workspace_backup(Connection& conn, const std::filesystem::path& file, const std::string& kind);

// Named steps of a backup or a restore where a test may stop the process to
// see what a crash there leaves. Null in the program, where nothing happens.
inline void (*crash_point_hook)(const char* step) = nullptr;
inline void crash_point(const char* step) {
  if (crash_point_hook) crash_point_hook(step);
}

// One entry of the backup folder read as a backup: "<date>_<time>[-kind].cvzdb"
// with the time as %H%M%S or the older %H%M. The kind loses a "-N" clash
// suffix; an empty kind is "auto". Nullopt for any other name. `created`, a
// fixed-width local time, sorts as the time does.
std::optional<BackupInfo> parse_backup_file_name(const std::filesystem::path& entry, uint64_t size_bytes);

// The workspace's backups, newest first; empty when the folder cannot be read.
// Only regular files are backups: a folder, a link or a pipe named like one is
// passed over (reading a pipe would wait for ever).
std::vector<BackupInfo> list_workspace_backups(const std::filesystem::path& workspace);

// Removes the unfinished copies ("<backup name>.partial" and its journal) that
// a run killed in the middle of a backup left in the workspace's backup
// folder. A copy another program (or this one) is writing holds a lock on
// its file and is left alone. Nothing else is touched.
void remove_partial_backups(const std::filesystem::path& workspace);

// Highest audit event id + highest edit batch id + the sum of project versions;
// 0 when the query fails.
int64_t read_change_fingerprint(Connection& conn);

}  // namespace corvane
