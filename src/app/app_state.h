// AppState: the one record that lives for the whole run: start-up paths, the
// open workspace, the login state and the front end's hand-over slots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "app/credential_store.h"
#include "app/pool.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

struct OpenWorkspace;  // app/workspace.h
class AutoBackupLoop;  // app/auto_backup.h

// Who a session is for beyond the user's id, and the workspace state it was
// made in: ids can be given again after a restore, uuids and restore stamps
// cannot.
struct SessionIdentity {
  std::string user_uuid;
  int32_t restore_stamp = 0;
};

struct SessionSlot {
  std::optional<int32_t> user_id;
  bool locked = false;
  SessionIdentity identity;
};

// Sends an event ("job://progress", "file://opened") to whichever driver runs.
using EventEmitter = std::function<void(const std::string& event, const Json& payload)>;

struct AppState {
  std::filesystem::path config_dir;
  std::filesystem::path default_workspace;
  std::filesystem::path log_dir;
  std::shared_ptr<EventEmitter> emitter = std::make_shared<EventEmitter>();
  // The desktop's secret store, put in by the driver at start-up; read-only after.
  std::shared_ptr<CredentialStore> credentials = unavailable_credential_store("no credential store is configured");

  std::shared_mutex workspace_mutex;
  std::shared_ptr<OpenWorkspace> workspace;  // guarded by workspace_mutex

  std::mutex session_mutex;
  SessionSlot session;  // guarded by session_mutex

  std::mutex startup_error_mutex;
  std::optional<std::string> startup_error;

  std::mutex opened_file_mutex;
  std::optional<std::string> pending_opened_file;

  // Serialises opening and closing so two of them never interleave.
  std::mutex open_close_mutex;

  // Whether a workspace opened keeps prepared valuations between commands
  // (app/valuation_cache.h). Tests that change rows behind the commands'
  // back, leaving the version as it was, turn it off.
  bool keep_valuations = true;

  // The periodic backup thread, from setup_app to shutdown_app. Last, so it
  // stops before anything it reads goes.
  std::shared_ptr<AutoBackupLoop> auto_backup_loop;

  void emit(const std::string& event, const Json& payload) const {
    if (emitter && *emitter) (*emitter)(event, payload);
  }
};

// The refusal of a command that another program's restore overtook.
inline constexpr char kWorkspaceRestored[] = "The workspace was restored from a backup. Please sign in again.";
CommandError workspace_restored_error();

// What taking a connection found out.
struct ConnectionNote {
  int32_t restore_stamp = 0;  // the file's, as read when the connection was taken
  bool restored = false;      // another program's restore, news to this one
};

// A connection of the open workspace. When it finds that another program has
// restored the workspace since this one last looked, what this one kept of
// the replaced state goes (take_note_of_restore), and a signed-in user is
// refused with kWorkspaceRestored; with `note`, the news is told there
// instead and the connection is handed out.
Result<PooledConnection> workspace_connection(AppState& state, ConnectionNote* note = nullptr);

// The workspace `ws` holds the restore stamp `stamp` now. When that is news
// to this program, whoever is signed in is signed out and the prepared
// valuations and the automatic backup's mark of the replaced state go; the
// answer is whether it was news and someone was signed in.
bool take_note_of_restore(AppState& state, OpenWorkspace& ws, Connection& conn, int32_t stamp);
// The same for the open workspace, whose connection `conn` read `stamp`.
bool take_note_of_restore(AppState& state, Connection& conn, int32_t stamp);

// A write check (util/sqlite.h) for a write that belongs to no session (an
// automatic backup): refused with kWorkspaceRestored once the workspace holds
// another stamp than `stamp`. The caller takes note of the restore.
WriteCheck restore_stamp_check(int32_t stamp);

// The user's uuid and the file's restore stamp, as `conn` reads them now.
Result<SessionIdentity> read_session_identity(Connection& conn, int32_t user_id);

void clear_session(AppState& state);
// Signs out only the session of this user made in this state: another sign-in
// may have taken the slot since.
void clear_session_of(AppState& state, int32_t user_id, const SessionIdentity& identity);
void start_session(AppState& state, int32_t user_id, SessionIdentity identity);
// For a user already checked, with the identity the open workspace holds now.
void start_session(AppState& state, int32_t user_id);
SessionSlot read_session(AppState& state);

}  // namespace corvane
