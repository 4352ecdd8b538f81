// The workspace backup commands: the listing, a backup on demand and the
// restore with its question. The last three run the session gate
// themselves: a backup answers "No workspace is open." before it asks who is
// signed in, and a restore gives its connection back before it takes the
// ones it works with.
#include "app/backup_files.h"
#include "app/backup_restore.h"
#include "app/workspace.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "commands/dispatch.h"
#include "util/sqlite.h"

namespace corvane {

#define RESTORE_BACKUP_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(RestoreBackupArgs, RESTORE_BACKUP_ARGS)

namespace {

Result<std::vector<BackupInfo>> cmd_list_backups(CommandContext& ctx, const NoArgs&) {
  auto path = open_workspace_path(ctx.state);
  if (!path.ok()) return std::move(path).error();
  return list_workspace_backups(path.value());
}

Result<std::string> cmd_backup_workspace_now(CommandContext& ctx, const NoArgs&) {
  auto path = open_workspace_path(ctx.state);
  if (!path.ok()) return std::move(path).error();
  auto gate = require_session(ctx.state);
  if (!gate.ok()) return std::move(gate).error();
  auto made = create_workspace_backup(gate.value().conn.get(), path.value(), "manual");
  if (!made.ok()) return std::move(made).error();
  return display_path(made.value());
}

constexpr char kOnlyAdministrators[] = "Only an administrator can restore a backup.";

// The restorer's session and rights, first as any command's and then again
// once the restore holds the workspace's write lock, answered here as the
// check to make then: the copy and its checks take seconds, in which another
// program may demote or deactivate the restorer, or restore the workspace.
Result<WriteCheck> require_restorer(CommandContext& ctx) {
  auto gate = require_session(ctx.state);
  if (!gate.ok()) return std::move(gate).error();
  if (!gate.value().session.is_admin) return CommandError::forbidden(kOnlyAdministrators);
  const int32_t user_id = gate.value().session.user_id;
  WriteCheck ground = gate.value().conn->write_check();
  return WriteCheck([ground = std::move(ground), user_id](Connection& conn) -> Status {
    Status checked = ground ? ground(conn) : Status{};
    if (checked.ok() || checked.error().kind == ErrorKind::Forbidden) {
      const auto now = load_session(conn, user_id);
      if (!now || !now->is_admin) return CommandError::forbidden(kOnlyAdministrators);
    }
    return checked;
  });
}  // the connection goes back here: the restore takes the ones it works with

Result<RestoredUsers> cmd_preview_restore(CommandContext& ctx, const RestoreBackupArgs& a) {
  CVZ_TRY_STATUS(require_restorer(ctx));
  return preview_backup_restore(ctx.state, a.path);
}

Result<RestoredUsers> cmd_restore_backup(CommandContext& ctx, const RestoreBackupArgs& a) {
  CVZ_TRY_ASSIGN(const WriteCheck restorer, require_restorer(ctx));
  return restore_workspace_backup(ctx.state, a.path, restorer);
}

}  // namespace

void add_files_backup_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_list_backups>("list_backups", Gate::Session, "The backups of the open workspace.").reading());
  t.push_back(command<&cmd_backup_workspace_now>("backup_workspace_now", Gate::None,
                                                 "Takes a manual backup of the whole workspace."));
  t.push_back(command<&cmd_preview_restore>(
      "preview_restore", Gate::None,
      "The accounts a restore of one of the workspace's backups would bring back as they were (administrators "
      "only), for the question before it."));
  t.push_back(command<&cmd_restore_backup>(
      "restore_backup", Gate::None,
      "Restores the workspace from one of its backups (administrators only); signs everyone out; answers the "
      "accounts it brought back as they were."));
}

}  // namespace corvane
