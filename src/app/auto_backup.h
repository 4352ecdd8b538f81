// The automatic backups of the open workspace. close_workspace_db calls the
// closing run while the workspace is still installed, before taking it out;
// the loop, started with the application and stopped with it, makes the
// periodic run once a minute.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/app_state.h"

namespace corvane {

// How long after the last automatic backup (or the opening) a changed
// workspace is backed up again by the periodic run.
inline constexpr std::chrono::seconds kAutoBackupInterval{1800};
inline constexpr std::chrono::seconds kAutoBackupTick{60};

// One attempt; `on_close` makes the closing run, which backs up whenever the
// workspace changed since the last automatic backup. `now` is the monotonic
// reading the run compares the mark against and moves it to. The retention
// pass after it leaves `spared` alone, whatever its age: the file a restore is
// about to put in place. Never reports a failure.
void run_auto_backup(AppState& state, bool on_close, std::chrono::steady_clock::time_point now,
                     const std::filesystem::path& spared = {});
void run_auto_backup(AppState& state, bool on_close);

// The thread of the periodic run: a tick every kAutoBackupTick, the first one
// a tick after the start. stop() ends it without waiting out the tick.
class AutoBackupLoop {
 public:
  explicit AutoBackupLoop(AppState& state);
  ~AutoBackupLoop();
  AutoBackupLoop(const AutoBackupLoop&) = delete;
  AutoBackupLoop& operator=(const AutoBackupLoop&) = delete;
  void stop();

 private:
  void auto_backup_loop();
  AppState& state_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace corvane
