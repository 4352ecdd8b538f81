// The open workspace and opening, creating and closing workspace files.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/pool.h"

namespace corvane {

class JobHub;

struct AutoBackupState {
  std::mutex mu;
  int64_t last_fingerprint = 0;
  std::chrono::steady_clock::time_point last_backup_at{};
};

struct OpenWorkspace {
  std::filesystem::path path;
  std::filesystem::path marker_path;
  std::optional<std::filesystem::path> pre_migration_backup;
  std::shared_ptr<ConnectionPool> pool;
  bool recovered_from_unclean_shutdown = false;
  std::shared_ptr<JobHub> jobs;
  AutoBackupState auto_backup;
};

}  // namespace corvane
