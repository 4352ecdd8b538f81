#include "app/app_state.h"

#include "app/valuation_cache.h"
#include "app/workspace.h"

namespace corvane {

namespace {

// Another program restored the workspace since this one last looked: what
// this one holds of it (who is signed in, prepared valuations) belongs to
// the replaced state, and whoever was signed in is told. Caller holds the
// slot's read lock.
Status notice_restore(AppState& state, OpenWorkspace& ws, Connection& conn) {
  int32_t stamp = 0;
  if (auto e = read_restore_stamp(conn, stamp)) return command_error_from_sql(*e);
  int32_t seen = ws.restore_stamp.load();
  if (stamp == seen || !ws.restore_stamp.compare_exchange_strong(seen, stamp)) return {};
  const bool signed_in = read_session(state).user_id.has_value();
  clear_session(state);
  if (ws.valuation_cache) ws.valuation_cache->clear();
  // With nobody signed in there is no one to tell: a sign-in goes ahead.
  if (!signed_in) return {};
  return CommandError{ErrorKind::NotLoggedIn, "The workspace was restored from a backup. Please sign in again.", 0};
}

}  // namespace

Result<PooledConnection> workspace_connection(AppState& state) {
  // The hand-out happens under the read lock so a close cannot slip between.
  std::shared_lock lock(state.workspace_mutex);
  if (!state.workspace) return CommandError::no_workspace();
  auto conn = state.workspace->pool->get();
  if (!conn.ok()) return conn;
  CVZ_TRY_STATUS(notice_restore(state, *state.workspace, conn.value().get()));
  return conn;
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
