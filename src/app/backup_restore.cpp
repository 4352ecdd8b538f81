// The restore of a workspace backup: the checks on the chosen file, the
// before-restore copy, and the swap of files with its way back.
#include "app/backup_restore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <shared_mutex>
#include <thread>

#include "app/backup_files.h"
#include "app/migrations.h"
#include "app/workspace.h"
#include "util/replace_file.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

const char* const kNotOurs = "This backup is not an Corvane workspace this version can open.";

fs::path with_suffix(const fs::path& p, const char* suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// Step 6: compared as paths, component by component: "a//b" names "a/b", but
// "a/x/../b" and other letter case do not.
bool is_listed_backup(const fs::path& workspace, const std::string& chosen) {
  const fs::path wanted(chosen);
  for (const BackupInfo& b : list_workspace_backups(workspace))
    if (fs::path(b.path) == wanted) return true;
  return false;
}

// Steps 7 to 10, on a read-only connection of the file's own.
Status check_backup_file(const fs::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection conn(raw);  // closes the handle on every road, a failed open too
  if (rc != SQLITE_OK) return CommandError::invalid("Cannot open the backup: " + sql_error_from(raw, rc).message);
  auto st = conn.prepare("PRAGMA quick_check");
  if (!st.ok()) return CommandError::invalid(conn.last_error().message);
  bool row = false;
  if (auto e = st->step_raw(row)) return CommandError::invalid(e->message);
  if (!row || st->text(0) != "ok") return CommandError::invalid("The backup file is damaged.");
  int64_t version = 0;
  if (auto e = read_schema_version(conn, version)) return CommandError::invalid(e->message);
  if (version < 1 || version > kSchemaVersion) return CommandError::invalid(kNotOurs);
  return {};
}

Result<fs::path> take_before_restore_copy(AppState& state, const std::string& chosen) {
  std::shared_lock lock(state.workspace_mutex);
  const auto ws = state.workspace;
  if (!ws) return CommandError::no_workspace();
  if (!is_listed_backup(ws->path, chosen)) return CommandError::invalid("Choose one of this workspace's backups.");
  if (auto st = check_backup_file(chosen); !st.ok()) return std::move(st).error();
  PoolError pool_error;
  auto conn = ws->pool->try_get(pool_error);
  if (!conn) return command_error_from_pool(pool_error.last_error);
  if (auto made = create_workspace_backup(conn->get(), ws->path, "before-restore"); !made.ok())
    return std::move(made).error();
  return ws->path;
}

std::string errno_text(int err) { return std::strerror(err); }

// A whole copy of `from` at `to`, on the disk before it returns.
Status copy_flushed(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CommandError::database(errno_text(errno));
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return CommandError::database(errno_text(err));
  }
  Status result;
  std::array<char, 1 << 16> buf{};
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = CommandError::database(errno_text(errno));
      break;
    }
    if (n == 0) break;
    result = write_all(out, std::string_view(buf.data(), static_cast<size_t>(n)));
    if (!result.ok()) break;
  }
  if (result.ok() && ::fsync(out) != 0) result = CommandError::database(errno_text(errno));
  ::close(in);
  if (::close(out) != 0 && result.ok()) result = CommandError::database(errno_text(errno));
  return result;
}

// The database file with its log and shared-memory files, by suffix.
constexpr std::array<const char*, 3> kFileSet = {"", "-wal", "-shm"};

// Moves the set at `from` to `to`; a member that is not there is passed over.
bool move_file_set(const fs::path& from, const fs::path& to) {
  bool all = true;
  for (const char* s : kFileSet) {
    std::error_code ec;
    if (!fs::exists(with_suffix(from, s), ec)) continue;
    fs::rename(with_suffix(from, s), with_suffix(to, s), ec);
    if (ec) all = false;
  }
  return all;
}

void remove_file_set(const fs::path& at) {
  for (const char* s : kFileSet) {
    std::error_code ec;
    fs::remove(with_suffix(at, s), ec);
  }
}

// Connections still on loan keep the old file open, and a checkpoint of
// theirs would write old pages into whatever file then has its name: the
// swap waits until this is the pool's last owner, then ends the pool here.
bool wait_for_last_owner(std::shared_ptr<ConnectionPool>& pool, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (pool.use_count() > 1) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pool.reset();
  return true;
}

std::shared_ptr<ConnectionPool> current_pool(AppState& state) {
  std::shared_lock lock(state.workspace_mutex);
  return state.workspace ? state.workspace->pool : nullptr;
}

}  // namespace

Result<fs::path> open_workspace_path(AppState& state) {
  std::shared_lock lock(state.workspace_mutex);
  if (!state.workspace) return CommandError::no_workspace();
  return state.workspace->path;
}

CommandError restore_failed_error(const std::string& reason) {
  return CommandError::database("Could not restore the backup: " + reason);
}

Status restore_workspace_backup(AppState& state, const std::string& chosen, std::chrono::milliseconds pool_wait) {
  auto taken = take_before_restore_copy(state, chosen);
  if (!taken.ok()) return std::move(taken).error();
  const fs::path workspace = taken.value();

  auto old_pool = current_pool(state);
  close_workspace_db(state);
  if (old_pool && !wait_for_last_owner(old_pool, pool_wait)) {
    old_pool.reset();
    (void)open_workspace_db(state, workspace, std::nullopt);
    return restore_failed_error("the workspace is still in use.");
  }

  // The new content is complete and on the disk before the old file moves.
  const fs::path incoming = with_suffix(workspace, ".restoring");
  if (auto st = copy_flushed(chosen, incoming); !st.ok()) {
    std::error_code ec;
    fs::remove(incoming, ec);
    (void)open_workspace_db(state, workspace, std::nullopt);
    return restore_failed_error(st.error().message);
  }
  const fs::path aside = with_suffix(workspace, ".replaced");
  remove_file_set(aside);
  std::error_code ec;
  if (!move_file_set(workspace, aside) || (fs::rename(incoming, workspace, ec), ec)) {
    const std::string reason = ec ? ec.message() : std::string("the workspace file could not be moved aside.");
    fs::remove(incoming, ec);
    move_file_set(aside, workspace);
    (void)open_workspace_db(state, workspace, std::nullopt);
    return restore_failed_error(reason);
  }

  auto opened = open_workspace_db(state, workspace, std::nullopt);
  if (!opened.ok()) {
    // The restored file stays out of the way: the workspace that was open
    // goes back as it was and the caller hears why the backup failed.
    remove_file_set(workspace);
    fs::remove(marker_path_for(workspace), ec);
    move_file_set(aside, workspace);
    (void)open_workspace_db(state, workspace, std::nullopt);
    return opened;
  }
  remove_file_set(aside);  // the before-restore copy holds this state
  return {};
}

}  // namespace corvane
