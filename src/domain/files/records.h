// The records of project files as the front end sees them: what a file
// holds before it is opened, and what an import or merge did. Every key is
// written, an absent optional as null.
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

}  // namespace corvane
