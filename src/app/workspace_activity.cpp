#include "app/workspace_activity.h"

#include "app/backup_restore.h"
#include "util/protected_paths.h"

namespace corvane {

std::optional<CommandError> busy_words(const std::filesystem::path& workspace, std::optional<int32_t> project_id) {
  // A long write's sign is held only with the write lock, so it names the
  // holder; a restore may still be preparing its copy while another holds it.
  if (auto words = long_write_words(workspace, project_id)) return words;
  if (restore_running(workspace)) return CommandError::invalid(kRestoreRunning);
  return std::nullopt;
}

std::optional<CommandError> long_write_words(const std::filesystem::path& workspace,
                                             std::optional<int32_t> project_id) {
  if (project_id && import_sign_held(workspace, project_id)) return CommandError::invalid(kImportingIntoProject);
  if (import_sign_held(workspace, std::nullopt))
    return CommandError::invalid(project_id ? kImportingIntoAnother : kImportingIntoSome);
  if (work_sign_held(workspace, WorkSign::Work::Copy)) return CommandError::invalid(kCopyingProject);
  if (work_sign_held(workspace, WorkSign::Work::Demo)) return CommandError::invalid(kAddingDemoProjects);
  return std::nullopt;
}

}  // namespace corvane
