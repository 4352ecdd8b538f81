// The records the workspace screen reads: the open workspace as the user sees
// it, and the state of the workspace side before anyone signs in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/record.h"

namespace corvane {

#define WORKSPACE_INFO_FIELDS(F)                                           \
  F(std::string, path, "path")                                             \
  F(std::string, file_name, "fileName")                                    \
  F(std::string, name, "name")                                             \
  F(std::string, country, "country")                                       \
  F(std::string, default_currency, "defaultCurrency")                      \
  F(int32_t, schema_version, "schemaVersion")                              \
  F(bool, has_users, "hasUsers")                                           \
  F(bool, recovered_from_unclean_shutdown, "recoveredFromUncleanShutdown") \
  F(std::optional<std::string>, pre_migration_backup, "preMigrationBackup")
CVZ_RECORD(WorkspaceInfo, WORKSPACE_INFO_FIELDS)

#define WORKSPACE_STATUS_FIELDS(F)              \
  F(std::optional<WorkspaceInfo>, open, "open") \
  F(std::vector<std::string>, recent, "recent") \
  F(std::string, default_path, "defaultPath")   \
  F(std::optional<std::string>, error, "error")
CVZ_RECORD(WorkspaceStatus, WORKSPACE_STATUS_FIELDS)

}  // namespace corvane
