#include "app/workspace_activity.h"

#include "app/backup_restore.h"
#include "util/protected_paths.h"

namespace corvane {

std::optional<CommandError> busy_words(const std::filesystem::path& workspace, std::optional<int32_t> project_id) {
  if (restore_running(workspace)) return CommandError::invalid(kRestoreRunning);
  if (project_id && import_sign_held(workspace, project_id)) return CommandError::invalid(kImportingIntoProject);
  if (import_sign_held(workspace, std::nullopt))
    return CommandError::invalid(project_id ? kImportingIntoAnother : kImportingIntoSome);
  return std::nullopt;
}

}  // namespace corvane
