// The automatic backups of the open workspace. close_workspace_db calls the
// closing run while the workspace is still installed, before taking it out.
#pragma once

#include "app/app_state.h"

namespace corvane {

// One attempt; `on_close` makes the closing run, which backs up whenever the
// workspace changed since the last automatic backup. Never reports a failure.
void run_auto_backup(AppState& state, bool on_close);

}  // namespace corvane
