// The automatic backups: the periodic and closing runs, the retention pass
// after each, and the thread that ticks once a minute.
#include "app/auto_backup.h"

#include <spdlog/spdlog.h>

#include <shared_mutex>
#include <system_error>

#include "app/backup_files.h"
#include "app/workspace.h"
#include "domain/files/retention.h"
#include "util/protected_paths.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// The spared file takes no part at all: it neither goes nor holds the place
// of its day, which stays with the newest other file. A backup some program
// has opened as its workspace stays too: it would go on writing into a file
// no name leads to. Each is removed while held alone, so an open that comes
// meanwhile waits and then finds it gone.
void apply_retention(const fs::path& workspace, const fs::path& spared) {
  auto listed = list_workspace_backups(workspace);
  std::erase_if(listed, [&](const BackupInfo& b) { return fs::path(b.path) == spared; });
  for (size_t i : backups_past_retention(listed)) {
    // One that cannot go stays; the others still do.
    if (!remove_unless_open(listed[i].path)) spdlog::info("leaving {}: it is open in another program", listed[i].path);
  }
}

}  // namespace

void run_auto_backup(AppState& state, bool on_close, std::chrono::steady_clock::time_point now,
                     const fs::path& spared) {
  // The read lock keeps the workspace from being closed or replaced while a
  // copy and its retention pass run.
  std::shared_lock lock(state.workspace_mutex);
  const auto ws = state.workspace;
  if (!ws) return;
  PoolError pool_error;
  auto conn = ws->pool->try_get(pool_error);
  if (!conn) return;
  // Another program restored the workspace since this one last looked: the
  // mark belongs to the replaced state, and is taken again from the restored.
  int32_t stamp = 0;
  if (read_restore_stamp(conn->get(), stamp)) return;
  if (stamp != ws->restore_stamp.load()) {
    (void)take_note_of_restore(state, *ws, conn->get(), stamp);
    return;
  }
  // The same holds for one that lands while this copy is made: its row is refused.
  conn->get().set_write_check(restore_stamp_check(stamp));
  const int64_t fingerprint = read_change_fingerprint(conn->get());

  std::lock_guard mark(ws->auto_backup.mu);
  if (fingerprint == ws->auto_backup.last_fingerprint) return;
  if (!on_close) {
    if (now < ws->auto_backup.last_backup_at) return;
    if (now - ws->auto_backup.last_backup_at < kAutoBackupInterval) return;
  }
  auto made = create_workspace_backup(conn->get(), ws->path, on_close ? "close" : "auto");
  if (!made.ok()) {
    spdlog::warn("automatic backup failed: {}", made.error().message);
    return;
  }
  apply_retention(ws->path, spared);
  ws->auto_backup.last_fingerprint = fingerprint;
  ws->auto_backup.last_backup_at = now;
}

void run_auto_backup(AppState& state, bool on_close) {
  run_auto_backup(state, on_close, std::chrono::steady_clock::now());
}

AutoBackupLoop::AutoBackupLoop(AppState& state) : state_(state), thread_([this] { auto_backup_loop(); }) {}

AutoBackupLoop::~AutoBackupLoop() { stop(); }

void AutoBackupLoop::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AutoBackupLoop::auto_backup_loop() {
  std::unique_lock lock(mu_);
  while (!cv_.wait_for(lock, kAutoBackupTick, [this] { return stopping_; })) {
    lock.unlock();
    run_auto_backup(state_, /*on_close=*/false);
    lock.lock();
  }
}

}  // namespace corvane
