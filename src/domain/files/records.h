// The records of workspace backups as the front end sees them.
#pragma once

#include <cstdint>
#include <string>

#include "util/record.h"

namespace corvane {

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

}  // namespace corvane
