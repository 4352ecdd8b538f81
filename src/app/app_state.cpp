#include "app/app_state.h"

#include "app/workspace.h"

namespace corvane {

Result<PooledConnection> workspace_connection(AppState& state) {
  std::shared_ptr<ConnectionPool> pool;
  {
    std::shared_lock lock(state.workspace_mutex);
    if (!state.workspace) return CommandError::no_workspace();
    pool = state.workspace->pool;
    // The hand-out happens under the read lock so a close cannot slip between.
    return pool->get();
  }
}

void clear_session(AppState& state) {
  std::lock_guard lock(state.session_mutex);
  state.session = SessionSlot{};
}

void start_session(AppState& state, int32_t user_id) {
  std::lock_guard lock(state.session_mutex);
  state.session.user_id = user_id;
  state.session.locked = false;
}

SessionSlot read_session(AppState& state) {
  std::lock_guard lock(state.session_mutex);
  return state.session;
}

}  // namespace corvane
