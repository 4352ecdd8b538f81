// Replacing the open workspace with one of its own backups. The caller has
// already checked who asks; everything from choosing the file to opening the
// restored workspace is here, with the clean-up at start-up of what a run
// killed in the middle of a restore or a backup left behind.
#pragma once

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "domain/files/records.h"
#include "util/result.h"

namespace corvane {

inline constexpr char kRestoreRunning[] = "A backup is being restored. Try again when it has finished.";

// The open workspace's file; "No workspace is open." when none is.
Result<std::filesystem::path> open_workspace_path(AppState& state);

// "Could not restore the backup: <reason>", as the user reads it.
CommandError restore_failed_error(const std::string& reason);

// What restoring `chosen`, one of the open workspace's listed backups, would
// bring back of the accounts, compared with the workspace as it is now; a
// backup another program has open is refused as the restore refuses it.
Result<RestoredUsers> preview_backup_restore(AppState& state, const std::string& chosen);

// Checks that `chosen` is one of the open workspace's listed backups, that
// no program has it open as its workspace (its log would not be read), copies
// it beside the workspace and checks the copy (a sound database of a schema
// this build knows, with the tables of a workspace and an active
// administrator), brings the copy's schema up to date and stamps it; then,
// holding the workspace's write lock, keeps a "before-restore" copy of the
// state it replaces and writes the copy into the open workspace through the
// online backup interface, all in one write transaction of the workspace.
// Every program that has the file open reads either the old state or the
// restored one and notices the new stamp on its next call; the file is never
// closed, renamed or left unguarded. Signs this program's user out. Answers
// the accounts it brought back, as they were when the backup was taken. A
// copy left by a restore that was killed goes first; where the file system
// keeps no locks the restore is refused in words that name the folder, since
// other programs could not see it run. `restorer` is asked once the write
// lock is held, before anything is written: whether whoever asks may still
// restore (the caller's session and rights, which another program may have
// changed meanwhile). Its refusal is the answer.
Result<RestoredUsers> restore_workspace_backup(AppState& state, const std::string& chosen, const WriteCheck& restorer);

// Whether a program is restoring a backup into `workspace` now.
bool restore_running(const std::filesystem::path& workspace);

// Before a workspace is opened at start-up: removes the copies a killed
// restore or backup left (only files of ours, known by their exact names,
// never the copy of a restore still running) and the files of creates in the
// workspace's folder whose program is gone, and gives the workspace file back
// its name when an earlier build was killed between moving it aside and
// renaming the restored copy. Each file is removed, or put back, while held
// alone (SoleHold): one some program has open as its workspace is left.
void recover_interrupted_restore(const std::filesystem::path& workspace);

}  // namespace corvane
