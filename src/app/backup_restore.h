// Replacing the open workspace with one of its own backups. The caller has
// already checked who asks; everything from choosing the file to opening the
// restored workspace is here, with the clean-up at start-up of what a run
// killed in the middle of a restore or a backup left behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "util/result.h"

namespace corvane {

// The open workspace's file; "No workspace is open." when none is.
Result<std::filesystem::path> open_workspace_path(AppState& state);

// "Could not restore the backup: <reason>", as the user reads it.
CommandError restore_failed_error(const std::string& reason);

// Checks that `chosen` is one of the open workspace's listed backups, copies
// it beside the workspace and checks the copy (a sound database of a schema
// this build knows, with the tables of a workspace and an active
// administrator); only then keeps a "before-restore" copy, closes the
// workspace (signing everyone out) and renames the copy over the workspace
// file. Until that rename the workspace file is untouched, and a crash at any
// step leaves one whole workspace. When the restored file cannot be opened
// the replaced one comes back and is opened again. `pool_wait` bounds the
// wait for connections still on loan to the closed workspace.
Status restore_workspace_backup(AppState& state, const std::string& chosen,
                                std::chrono::milliseconds pool_wait = std::chrono::seconds(10));

// Before a workspace is opened at start-up: removes the copies a killed
// restore or backup left (only files of ours, known by their exact names),
// and gives the workspace file back its name when an earlier build was killed
// between moving it aside and renaming the restored copy.
void recover_interrupted_restore(const std::filesystem::path& workspace);

}  // namespace corvane
