// Replacing the open workspace with one of its own backups. The caller has
// already checked who asks; everything from choosing the file to opening the
// restored workspace is here.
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

// Checks that `chosen` is one of the open workspace's listed backups and a
// sound workspace this build can open, keeps a "before-restore" copy, closes
// the workspace (signing everyone out) and puts the backup in its place. The
// swap never leaves a broken workspace: the copy is written beside the file
// and flushed first, the old files are moved aside rather than deleted, and
// when the restored file cannot be opened the old ones go back and are
// opened again. `pool_wait` bounds the wait for connections still on loan
// to the closed workspace.
Status restore_workspace_backup(AppState& state, const std::string& chosen,
                                std::chrono::milliseconds pool_wait = std::chrono::seconds(10));

}  // namespace corvane
