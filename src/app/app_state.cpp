/*
 * Hands out connections of the open workspace and keeps the login slot, tying the two together
 * through the restore stamp read from the workspace. A stamp that differs from the one in
 * OpenWorkspace ends the session and drops what was kept of the replaced state. Where both locks
 * are held, workspace_mutex is taken before session_mutex; the session functions hold the latter
 * only for one short copy or change.
 */
#include "app/app_state.h"

#include "app/backup_files.h"
#include "app/valuation_cache.h"
#include "app/workspace.h"

namespace corvane {

CommandError workspace_restored_error() { return CommandError{ErrorKind::NotLoggedIn, kWorkspaceRestored, 0}; }

bool take_note_of_restore(AppState& state, OpenWorkspace& ws, Connection& conn, int32_t stamp) {
  int32_t seen = ws.restore_stamp.load();
  // Of several threads that bring the same new stamp, one wins the exchange. The others return
  // false, so a late one cannot clear a newer sign-in.
  if (stamp == seen || !ws.restore_stamp.compare_exchange_strong(seen, stamp)) return false;
  // Read before clear_session empties the slot, since the answer depends on it.
  const bool signed_in = read_session(state).user_id.has_value();
  clear_session(state);
  if (ws.valuation_cache) ws.valuation_cache->clear();
  // The next automatic backup waits for a change to the restored state. A
  // backup running now keeps the mark; it is taken again at its end.
  if (std::unique_lock mark(ws.auto_backup.mu, std::try_to_lock); mark.owns_lock()) {
    ws.auto_backup.last_fingerprint = read_change_fingerprint(conn);
    ws.auto_backup.last_backup_at = std::chrono::steady_clock::now();
  }
  return signed_in;
}

bool take_note_of_restore(AppState& state, Connection& conn, int32_t stamp) {
  // Takes workspace_mutex itself: a caller already holding it uses the other overload.
  std::shared_lock lock(state.workspace_mutex);
  return state.workspace && take_note_of_restore(state, *state.workspace, conn, stamp);
}

WriteCheck restore_stamp_check(int32_t stamp) {
  // The stamp is captured by value because the check runs after this function has returned.
  return [stamp](Connection& conn) -> Status {
    int32_t now = 0;
    if (auto e = read_restore_stamp(conn, now)) return command_error_from_sql(*e);
    if (now != stamp) return workspace_restored_error();
    return {};
  };
}

Result<PooledConnection> workspace_connection(AppState& state, ConnectionNote* note) {
  // The hand-out happens under the read lock so a close cannot slip between.
  std::shared_lock lock(state.workspace_mutex);
  if (!state.workspace) return CommandError::no_workspace();
  auto conn = state.workspace->pool->get();
  if (!conn.ok()) return conn;
  int32_t stamp = 0;
  if (auto e = read_restore_stamp(conn.value().get(), stamp)) return command_error_from_sql(*e);
  // With nobody signed in there is no one to tell: a sign-in goes ahead.
  const bool told = take_note_of_restore(state, *state.workspace, conn.value().get(), stamp);
  if (note) {
    note->restore_stamp = stamp;
    note->restored = told;
  } else if (told) {
    // Told once: the new stamp is already stored, so the next call finds no news and gets its
    // connection.
    return workspace_restored_error();
  }
  return conn;
}

Result<SessionIdentity> read_session_identity(Connection& conn, int32_t user_id) {
  SessionIdentity identity;
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT uuid FROM users WHERE id = ?1", user_id));
  CVZ_TRY_STATUS(st.expect_row());
  identity.user_uuid = st.text(0);
  if (auto e = read_restore_stamp(conn, identity.restore_stamp)) return command_error_from_sql(*e);
  return identity;
}

void clear_session(AppState& state) {
  std::lock_guard lock(state.session_mutex);
  state.session = SessionSlot{};
}

void clear_session_of(AppState& state, int32_t user_id, const SessionIdentity& identity) {
  std::lock_guard lock(state.session_mutex);
  const SessionSlot& s = state.session;
  // The id alone is not enough: after a restore, the same number may belong to another user.
  if (s.user_id == user_id && s.identity.user_uuid == identity.user_uuid &&
      s.identity.restore_stamp == identity.restore_stamp)
    state.session = SessionSlot{};
}

void start_session(AppState& state, int32_t user_id, SessionIdentity identity) {
  std::lock_guard lock(state.session_mutex);
  state.session.user_id = user_id;
  state.session.locked = false;
  state.session.identity = std::move(identity);
}

void start_session(AppState& state, int32_t user_id) {
  // Stays empty, with stamp 0, when there is no workspace or the read fails; the session starts
  // all the same.
  SessionIdentity identity;
  {
    std::shared_lock lock(state.workspace_mutex);
    if (state.workspace) {
      if (auto conn = state.workspace->pool->get(); conn.ok()) {
        if (auto read = read_session_identity(conn.value().get(), user_id); read.ok())
          identity = std::move(read).value();
      }
    }
  }
  start_session(state, user_id, std::move(identity));
}

SessionSlot read_session(AppState& state) {
  std::lock_guard lock(state.session_mutex);
  // A copy, so callers work on a snapshot that later sign-ins or sign-outs do not change.
  return state.session;
}

}  // namespace corvane
