// The records of project files and workspace backups as the front end sees
// them: what a file holds before it is opened, what an import or merge did,
// and the backups of the open workspace. Every key is written, an absent
// optional as null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/record.h"

namespace corvane {

#define CVZ_INFO_FIELDS(F)                  \
  F(std::string, code, "code")              \
  F(std::string, name, "name")              \
  F(std::string, exported_at, "exportedAt") \
  F(std::string, exported_by, "exportedBy") \
  F(std::string, app_version, "appVersion") \
  F(int32_t, items, "items")                \
  F(int32_t, periods, "periods")            \
  F(std::optional<int32_t>, matching_project, "matchingProject")
inline const char* cvz_info_doc(std::string_view key) {
  if (key == "matchingProject") return "An open project with the same ULID (a merge target), if any.";
  return nullptr;
}
CVZ_RECORD_DOC(CvzInfo, CVZ_INFO_FIELDS, cvz_info_doc)

// A row whose copy here is newer than the file's; its uuid may be passed back in `force`.
#define CONFLICT_FIELDS(F)                      \
  F(std::string, table, "table")                \
  F(std::string, uuid, "uuid")                  \
  F(std::string, label, "label")                \
  F(std::string, local_updated, "localUpdated") \
  F(std::string, incoming_updated, "incomingUpdated")
CVZ_RECORD(Conflict, CONFLICT_FIELDS)

#define MERGE_REPORT_FIELDS(F)                     \
  F(int32_t, project_id, "projectId")              \
  F(int32_t, inserted, "inserted")                 \
  F(int32_t, updated, "updated")                   \
  F(int32_t, unchanged, "unchanged")               \
  F(int32_t, locked_skipped, "lockedSkipped")      \
  F(std::vector<Conflict>, conflicts, "conflicts") \
  F(std::vector<std::string>, warnings, "warnings")
CVZ_RECORD(MergeReport, MERGE_REPORT_FIELDS)

// One backup file of the open workspace; `created` is the local time read
// from the file's name, "%Y-%m-%d %H:%M:%S".
#define BACKUP_INFO_FIELDS(F)        \
  F(std::string, path, "path")       \
  F(std::string, file, "file")       \
  F(std::string, created, "created") \
  F(std::string, kind, "kind")       \
  F(int64_t, size_kb, "sizeKb")
inline const char* backup_info_doc(std::string_view key) {
  if (key == "kind") return "auto | close | manual | before-restore | pre-migration-v<N>";
  return nullptr;
}
CVZ_RECORD_DOC(BackupInfo, BACKUP_INFO_FIELDS, backup_info_doc)

// The accounts a restore brings back as they were when the backup was taken,
// each as "Name (username)": `reactivated`, active in the backup but
// deactivated or removed since; `oldPasswords`, whose password in the backup
// is not the one they sign in with now; `adminAgain`, administrators in the
// backup who are active but no longer administrators now.
#define RESTORED_USERS_FIELDS(F)                             \
  F(std::vector<std::string>, reactivated, "reactivated")    \
  F(std::vector<std::string>, old_passwords, "oldPasswords") \
  F(std::vector<std::string>, admin_again, "adminAgain")
CVZ_RECORD(RestoredUsers, RESTORED_USERS_FIELDS)

}  // namespace corvane
