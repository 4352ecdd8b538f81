// The restore of a workspace backup: a private copy of the chosen file and
// the checks on it, the before-restore copy, and the swap of files, which a
// crash at any step leaves as one whole workspace; and the start-up clean-up
// of what a killed run left beside the workspace.
#include "app/backup_restore.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "app/backup_files.h"
#include "app/migrations.h"
#include "app/workspace.h"
#include "util/replace_file.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

const char* const kNotOurs = "This backup is not an Corvane workspace this version can open.";
const char* const kInUse = "the workspace is still in use.";
const char* const kDamaged = "This backup is damaged and cannot be restored.";

// Beside the workspace file: the chosen backup's copy, checked and then
// renamed over the workspace; and a second name of the replaced file, kept
// until the restored one has opened.
const char* const kIncoming = ".restoring";
const char* const kAside = ".replaced";

fs::path with_suffix(const fs::path& p, const char* suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

std::string errno_text(int err) { return std::strerror(err); }

bool is_plain_file(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

// Compared as paths, component by component: "a//b" names "a/b", but
// "a/x/../b" and other letter case do not. Answers the listed path.
std::optional<fs::path> listed_backup(const fs::path& workspace, const std::string& chosen) {
  const fs::path wanted(chosen);
  for (const BackupInfo& b : list_workspace_backups(workspace))
    if (fs::path(b.path) == wanted) return fs::path(b.path);
  return std::nullopt;
}

struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// The chosen file copied whole to `to`, on the disk before this returns. Only
// a regular file is read: it is opened without waiting (a pipe put in its
// place would hold the reader for ever) and without following a link.
Status copy_backup(const fs::path& from, const fs::path& to) {
  FileHandle in{::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (in.fd < 0) return CommandError::invalid("Cannot open the backup: " + errno_text(errno));
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return CommandError::invalid("Cannot open the backup: " + errno_text(errno));
  if (!S_ISREG(st.st_mode)) return CommandError::invalid("Cannot open the backup: not a regular file.");
  std::error_code ec;
  fs::remove(to, ec);
  FileHandle out{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
  if (out.fd < 0) return restore_failed_error(errno_text(errno));
  std::array<char, 1 << 16> buf{};
  for (;;) {
    const ssize_t n = ::read(in.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return restore_failed_error(errno_text(errno));
    if (n == 0) break;
    auto written = write_all(out.fd, std::string_view(buf.data(), static_cast<size_t>(n)));
    if (!written.ok()) return restore_failed_error(written.error().message);
  }
  if (::fsync(out.fd) != 0) return restore_failed_error(errno_text(errno));
  if (::close(std::exchange(out.fd, -1)) != 0) return restore_failed_error(errno_text(errno));
  return {};
}

// The copy opened read-only as an immutable SQLite file: read as it stands,
// with no -wal or -shm file made beside it.
std::string immutable_uri(const fs::path& file) {
  static constexpr std::string_view kPlain = "/._-~";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : file.string()) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alnum || kPlain.find(static_cast<char>(c)) != std::string_view::npos) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

Result<bool> answers_yes(Connection& conn, const char* sql) {
  auto st = conn.query(sql);
  if (!st.ok()) return CommandError::invalid(st.error().message);
  auto row = st->step();
  if (!row.ok()) return CommandError::invalid(row.error().message);
  return row.value() && st->int64(0) != 0;
}

// On the copy: a sound database of a schema this build knows,
// the tables of a workspace, and someone who can sign in and administer it.
Status check_workspace_copy(const fs::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(immutable_uri(file).c_str(), &raw,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection conn(raw);  // closes the handle on every road, a failed open too
  if (rc != SQLITE_OK) return CommandError::invalid("Cannot open the backup: " + sql_error_from(raw, rc).message);
  // A check that cannot even run met a cut-short or foreign file: say so in
  // words rather than in the database's.
  auto st = conn.prepare("PRAGMA quick_check");
  if (!st.ok()) return CommandError::invalid(kDamaged);
  bool row = false;
  if (auto e = st->step_raw(row)) return CommandError::invalid(kDamaged);
  if (!row || st->text(0) != "ok") return CommandError::invalid("The backup file is damaged.");
  int64_t version = 0;
  if (auto e = read_schema_version(conn, version)) return CommandError::invalid(e->message);
  if (version < 1 || version > kSchemaVersion) return CommandError::invalid(kNotOurs);
  // Every workspace has had these tables since its second schema step; a
  // file without them is none of ours, whatever its schema number says.
  CVZ_TRY_ASSIGN(const bool tables, answers_yes(conn,
                                                "SELECT count(*) = 5 FROM sqlite_schema WHERE type = 'table' AND name "
                                                "IN ('workspace', 'users', 'roles', 'user_roles', 'projects')"));
  if (!tables) return CommandError::invalid(kNotOurs);
  CVZ_TRY_ASSIGN(const bool admin, answers_yes(conn,
                                               "SELECT EXISTS (SELECT 1 FROM users u JOIN user_roles ur ON "
                                               "ur.user_id = u.id JOIN roles r ON r.id = ur.role_id WHERE r.key = "
                                               "'admin' AND u.active = 1 AND u.deleted_at IS NULL AND u.edition = "
                                               "'full')"));
  if (!admin) return CommandError::invalid("This backup has no active administrator, so it cannot be restored.");
  return {};
}

Status take_before_restore_copy(OpenWorkspace& ws) {
  PoolError pool_error;
  auto conn = ws.pool->try_get(pool_error);
  if (!conn) return command_error_from_pool(pool_error.last_error);
  auto made = create_workspace_backup(conn->get(), ws.path, "before-restore");
  if (!made.ok()) return std::move(made).error();
  return {};
}

struct PreparedRestore {
  fs::path workspace;
  fs::path chosen;  // as listed
};

// Under the read lock: nothing but the copy beside the
// workspace and the before-restore backup is written, and a refusal takes
// the copy away again. The copy is taken first, before anything else writes
// into the backup folder.
Result<PreparedRestore> prepare_restore(AppState& state, const std::string& chosen) {
  std::shared_lock lock(state.workspace_mutex);
  const auto ws = state.workspace;
  if (!ws) return CommandError::no_workspace();
  auto listed = listed_backup(ws->path, chosen);
  if (!listed) return CommandError::invalid("Choose one of this workspace's backups.");
  const fs::path incoming = with_suffix(ws->path, kIncoming);
  Status st = copy_backup(*listed, incoming);
  if (st.ok()) st = check_workspace_copy(incoming);
  if (st.ok()) st = take_before_restore_copy(*ws);
  if (!st.ok()) {
    std::error_code ec;
    fs::remove(incoming, ec);
    return std::move(st).error();
  }
  return PreparedRestore{ws->path, std::move(*listed)};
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

void remove_log_files(const fs::path& database) {
  for (const char* s : {"-wal", "-shm"}) {
    std::error_code ec;
    fs::remove(with_suffix(database, s), ec);
  }
}

// A rename is on the disk once its folder is.
void sync_folder(const fs::path& folder) {
  FileHandle dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) (void)::fsync(dir.fd);
}

// Puts the checked copy in the closed workspace's place with one rename, so
// a crash leaves either file whole under the workspace's name. The log must
// be empty first (its pages would be read into the new file); the replaced
// file keeps a second name until the restored one has opened. Answers why it
// could not, or nothing.
std::optional<std::string> swap_in(const fs::path& workspace, const fs::path& incoming) {
  std::error_code ec;
  const auto log_bytes = fs::file_size(with_suffix(workspace, "-wal"), ec);
  if (!ec && log_bytes > 0) return std::string(kInUse);
  remove_log_files(workspace);
  const fs::path aside = with_suffix(workspace, kAside);
  fs::remove(aside, ec);
  if (::link(workspace.c_str(), aside.c_str()) != 0)
    spdlog::warn("no second name for {} ({}): a restored file that does not open cannot be undone",
                 display_path(workspace), errno_text(errno));
  crash_point("linked");
  if (::rename(incoming.c_str(), workspace.c_str()) != 0) {
    const int err = errno;
    fs::remove(aside, ec);
    return errno_text(err);
  }
  sync_folder(workspace.parent_path());
  return std::nullopt;
}

// The restored file would not open: the replaced one takes its name again.
bool put_back(const fs::path& workspace) {
  const fs::path aside = with_suffix(workspace, kAside);
  if (!is_plain_file(aside)) return false;
  remove_log_files(workspace);
  std::error_code ec;
  fs::remove(marker_path_for(workspace), ec);
  return ::rename(aside.c_str(), workspace.c_str()) == 0;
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
  auto prepared = prepare_restore(state, chosen);
  if (!prepared.ok()) return std::move(prepared).error();
  const fs::path workspace = prepared.value().workspace;
  const fs::path incoming = with_suffix(workspace, kIncoming);
  auto give_up = [&](const std::string& reason) {
    std::error_code ec;
    fs::remove(incoming, ec);
    (void)open_workspace_db(state, workspace, std::nullopt);
    return restore_failed_error(reason);
  };

  auto old_pool = current_pool(state);
  // The closing backup's retention pass would otherwise delete the chosen
  // file whenever it is an earlier automatic backup of the same day.
  close_workspace_db(state, prepared.value().chosen);
  if (old_pool && !wait_for_last_owner(old_pool, pool_wait)) {
    old_pool.reset();
    return give_up(kInUse);
  }
  if (auto why = swap_in(workspace, incoming)) return give_up(*why);
  crash_point("swapped");

  auto opened = open_workspace_db(state, workspace, std::nullopt);
  if (!opened.ok()) {
    // The workspace that was open goes back as it was and the caller hears
    // why the backup failed.
    if (put_back(workspace)) (void)open_workspace_db(state, workspace, std::nullopt);
    return opened;
  }
  crash_point("opened");
  std::error_code ec;
  fs::remove(with_suffix(workspace, kAside), ec);  // the before-restore copy holds this state
  return {};
}

void recover_interrupted_restore(const fs::path& workspace) {
  remove_partial_backups(workspace);
  std::error_code ec;
  const fs::path incoming = with_suffix(workspace, kIncoming);
  if (is_plain_file(incoming)) {
    spdlog::info("removing {}, left by a restore that did not finish", display_path(incoming));
    fs::remove(incoming, ec);
  }
  const fs::path aside = with_suffix(workspace, kAside);
  if (!is_plain_file(aside)) return;
  if (path_exists(workspace)) {
    // The restored file took the workspace's name; the replaced state is in
    // the before-restore backup.
    spdlog::info("removing {}, left by a restore that did not finish", display_path(aside));
    fs::remove(aside, ec);
    remove_log_files(aside);
    return;
  }
  // An earlier build moved the workspace aside before renaming the copy, and
  // stopped in between: the file aside is the workspace.
  spdlog::warn("{} was moved aside by a restore that did not finish; putting it back", display_path(workspace));
  for (const char* s : {"-wal", "-shm"}) {
    if (is_plain_file(with_suffix(aside, s)) && !path_exists(with_suffix(workspace, s)))
      fs::rename(with_suffix(aside, s), with_suffix(workspace, s), ec);
  }
  fs::rename(aside, workspace, ec);
  if (ec) spdlog::error("could not put {} back: {}", display_path(workspace), ec.message());
}

}  // namespace corvane
