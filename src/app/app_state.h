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

struct SessionSlot {
  std::optional<int32_t> user_id;
  bool locked = false;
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

  // The periodic backup thread, from setup_app to shutdown_app. Last, so it
  // stops before anything it reads goes.
  std::shared_ptr<AutoBackupLoop> auto_backup_loop;

  void emit(const std::string& event, const Json& payload) const {
    if (emitter && *emitter) (*emitter)(event, payload);
  }
};

Result<PooledConnection> workspace_connection(AppState& state);
void clear_session(AppState& state);
void start_session(AppState& state, int32_t user_id);
SessionSlot read_session(AppState& state);

}  // namespace corvane
