// The restore of a workspace backup: a private copy of the chosen file and
// the checks on it, the before-restore copy, and the copy's pages written
// into the live workspace in one transaction, which a crash at any step
// leaves as one whole workspace; and the start-up clean-up of what a killed
// run left beside the workspace.
//
// Several programs may have the workspace open, so nothing here may close or
// rename it: they would go on writing into a file nobody opens again. The
// private copy is also the guard other programs see: it is locked while the
// restore runs, and the lock goes with the process that holds it.
#include "app/backup_restore.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "app/backup_files.h"
#include "app/migrations.h"
#include "app/valuation_cache.h"
#include "app/workspace.h"
#include "app/workspace_activity.h"
#include "util/pause_point.h"
#include "util/protected_paths.h"
#include "util/replace_file.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

const char* const kNotOurs = "This backup is not an Corvane workspace this version can open.";
const char* const kDamaged = "This backup is damaged and cannot be restored.";
// A backup another program has opened as its workspace changes under that
// program: its acknowledged writes sit in a log beside the file until they
// are folded in, so a copy of the file as it stands would lack them, and
// could be read half way through a fold.
const char* const kBackupInUse = "This backup is open in another program. Close it there, then restore it.";

// Beside the workspace file: the chosen backup's copy, checked, brought up
// to date and written into the workspace. An earlier build also kept the
// replaced file under a second name while it renamed the copy over it.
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

// Why a chosen file is no backup to restore: one of this workspace's that
// is no longer there (another program's retention removed it since the list
// was shown) is said to be gone.
CommandError unlisted_backup(const fs::path& workspace, const std::string& chosen) {
  std::error_code ec;
  const fs::path wanted(chosen);
  if (wanted.parent_path() == backup_folder(workspace) && !fs::exists(wanted, ec) && !ec)
    return CommandError::invalid(
        "This backup is no longer there: another program removed it when it kept the newest backups. Choose "
        "another one.");
  return CommandError::invalid("Choose one of this workspace's backups.");
}

struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// The restore's copy, open and locked for as long as the restore runs. The
// lock is taken on the file that has the name at that moment: a restore that
// ends removes its copy, and a lock on the removed file would guard nothing.
class RestoreGuard {
 public:
  RestoreGuard() = default;
  RestoreGuard(RestoreGuard&& o) noexcept : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)) {}
  RestoreGuard& operator=(RestoreGuard&&) = delete;
  ~RestoreGuard() {
    if (fd_ < 0) return;
    // Still locked: no one takes the name for a running restore.
    (void)remove_unless_open(path_);
    ::close(fd_);
  }
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }

  static Result<RestoreGuard> take(const fs::path& workspace) {
    RestoreGuard g;
    g.path_ = with_suffix(workspace, kIncoming);
    for (int tries = 0; tries < 10; ++tries) {
      int fd = ::open(g.path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      const bool made = fd >= 0;
      if (!made && errno == EEXIST) fd = ::open(g.path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return restore_failed_error(errno_text(errno));
      pause_point("restore-guard-made");
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return CommandError::invalid(kRestoreRunning);
        if (made) ::unlink(g.path_.c_str());
        // Without the lock another program could neither see this restore
        // nor be kept from starting its own into the same copy.
        if (no_locks_here(err)) return CommandError::database(no_locks_words(workspace));
        return restore_failed_error(errno_text(err));
      }
      struct stat held {
      }, named{};
      if (::fstat(fd, &held) == 0 && ::stat(g.path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev && S_ISREG(held.st_mode)) {
        g.fd_ = fd;
        if (::ftruncate(fd, 0) != 0) return restore_failed_error(errno_text(errno));
        return g;
      }
      ::close(fd);  // removed by the restore that held it: try the new one
    }
    return CommandError::invalid(kRestoreRunning);
  }

 private:
  int fd_ = -1;
  fs::path path_;
};

// The chosen file copied whole into the guard's file, on the disk before
// this returns. Only a regular file is read: it is opened without waiting (a
// pipe put in its place would hold the reader for ever) and without
// following a link. The kernel copies where it can.
Status copy_backup(const fs::path& from, int out) {
  FileHandle in{::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (in.fd < 0) return CommandError::invalid("Cannot open the backup: " + errno_text(errno));
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return CommandError::invalid("Cannot open the backup: " + errno_text(errno));
  if (!S_ISREG(st.st_mode)) return CommandError::invalid("Cannot open the backup: not a regular file.");
  bool by_kernel = true;
  for (;;) {
    const ssize_t n = ::copy_file_range(in.fd, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      by_kernel = false;
      break;
    }
    if (n < 0) return restore_failed_error(errno_text(errno));
    if (n == 0) break;
  }
  if (!by_kernel) {
    if (::lseek(in.fd, 0, SEEK_SET) < 0 || ::lseek(out, 0, SEEK_SET) < 0 || ::ftruncate(out, 0) != 0)
      return restore_failed_error(errno_text(errno));
    std::array<char, 1 << 16> buf{};
    for (;;) {
      const ssize_t n = ::read(in.fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return restore_failed_error(errno_text(errno));
      if (n == 0) break;
      auto written = write_all(out, std::string_view(buf.data(), static_cast<size_t>(n)));
      if (!written.ok()) return restore_failed_error(written.error().message);
    }
  }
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

// A backup file opened as it stands, read-only.
Status open_immutable(const fs::path& file, Connection& out) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(immutable_uri(file).c_str(), &raw,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  out = Connection(raw);  // closes the handle on every road, a failed open too
  if (rc != SQLITE_OK) return CommandError::invalid("Cannot open the backup: " + sql_error_from(raw, rc).message);
  return {};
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
  Connection conn;
  CVZ_TRY_STATUS(open_immutable(file, conn));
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

void remove_log_files(const fs::path& database) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code ec;
    fs::remove(with_suffix(database, suffix), ec);
  }
}

// A new stamp for the restored workspace, other than the one it has.
int32_t fresh_stamp(int32_t current) {
  std::random_device rd;
  for (;;) {
    const auto stamp = static_cast<int32_t>(rd());
    if (stamp != current && stamp != 0) return stamp;
  }
}

// The checked copy made ready to be the workspace: its schema brought up to
// this build's, and the new stamp, so that the pages written into the
// workspace carry both at once. A copy that cannot be brought up to date is
// refused, and the workspace is untouched.
Status ready_copy(Connection& copy, const fs::path& workspace, int32_t stamp) {
  // A scratch file: a crash throws it away, so it keeps no log of its own.
  if (auto e = copy.exec_raw("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA foreign_keys = ON; "
                             "PRAGMA temp_store = MEMORY;"))
    return restore_failed_error(e->message);
  std::optional<fs::path> pre_migration;
  if (auto e = bring_schema_up_to_date(copy, workspace, /*creating=*/false, pre_migration))
    return workspace_error_to_command_error(*e);
  if (auto e = copy.exec_raw("PRAGMA application_id = " + std::to_string(stamp)))
    return restore_failed_error(e->message);
  return {};
}

// The copy's pages written into the live workspace as one write transaction
// of it: readers elsewhere go on reading the state they began with, writers
// wait for the lock and then write into the restored state. The first step
// copies nothing but takes the lock, which is held to the last step; in
// between, the before-restore copy is read through another connection, so
// it holds exactly the state the restore replaces, every acknowledged write
// of it included.
class WriteIntoWorkspace {
 public:
  WriteIntoWorkspace(Connection& copy, Connection& workspace)
      : workspace_(workspace), backup_(sqlite3_backup_init(workspace.raw(), "main", copy.raw(), "main")) {}
  ~WriteIntoWorkspace() {
    if (backup_) sqlite3_backup_finish(backup_);
  }
  WriteIntoWorkspace(const WriteIntoWorkspace&) = delete;
  WriteIntoWorkspace& operator=(const WriteIntoWorkspace&) = delete;

  Status lock() {
    if (!backup_) return restore_failed_error(workspace_.last_error().message);
    return step(0, SQLITE_OK);
  }
  // Done or not, the lock goes with the last step.
  Status write_all() {
    Status st = step(-1, SQLITE_DONE);
    sqlite3_backup_finish(std::exchange(backup_, nullptr));
    return st;
  }

 private:
  // The connection waits for a busy lock as every workspace connection does;
  // a checkpoint or a long write elsewhere gets a few more chances.
  Status step(int pages, int wanted) {
    int rc = SQLITE_OK;
    for (int tries = 0; tries < 5; ++tries) {
      rc = sqlite3_backup_step(backup_, pages);
      if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (rc == wanted) return {};
    // The step leaves no error on the connection to read: another program
    // kept its write lock past the waits, so say what it does, or that the
    // workspace is busy.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (auto words = long_write_words(workspace_.file_path(), std::nullopt)) return *words;
      return CommandError::invalid(kWorkspaceBusy);
    }
    return restore_failed_error(sqlite3_errstr(rc));
  }

  Connection& workspace_;
  sqlite3_backup* backup_;
};

// What this program keeps of the workspace belongs to the replaced state:
// the user signs in again, prepared valuations go, and the next automatic
// backup waits for a change to the restored state.
void forget_replaced_state(AppState& state, OpenWorkspace& ws, Connection& conn, int32_t stamp) {
  (void)take_note_of_restore(state, ws, conn, stamp);
  clear_session(state);
}

// One account as a restore compares it.
struct Account {
  std::string label;  // "Name (username)"
  std::string password_hash;
  bool live = false;  // active, not removed
  bool admin = false;
};

Result<std::map<std::string, Account>> read_accounts(Connection& conn) {
  std::map<std::string, Account> out;
  auto st = conn.query(
      "SELECT u.uuid, u.name, u.username, u.password_hash, u.active = 1 AND u.deleted_at IS NULL, EXISTS (SELECT 1 "
      "FROM user_roles ur JOIN roles r ON r.id = ur.role_id WHERE ur.user_id = u.id AND r.key = 'admin') FROM users u");
  if (!st.ok()) return CommandError::invalid(st.error().message);
  for (;;) {
    auto row = st->step();
    if (!row.ok()) return CommandError::invalid(row.error().message);
    if (!row.value()) return out;
    out[st->text(0)] = Account{st->text(1) + " (" + st->text(2) + ")", st->text(3), st->boolean(4), st->boolean(5)};
  }
}

// The accounts `backup` brings back over `current`.
Result<RestoredUsers> users_brought_back(Connection& backup, Connection& current) {
  CVZ_TRY_ASSIGN(const auto before, read_accounts(backup));
  CVZ_TRY_ASSIGN(const auto now, read_accounts(current));
  RestoredUsers out;
  for (const auto& [uuid, account] : before) {
    if (!account.live) continue;
    const auto it = now.find(uuid);
    if (it == now.end() || !it->second.live)
      out.reactivated.push_back(account.label);
    else if (it->second.password_hash != account.password_hash)
      out.old_passwords.push_back(account.label);
    if (it != now.end() && it->second.live && account.admin && !it->second.admin)
      out.admin_again.push_back(account.label);
  }
  std::sort(out.reactivated.begin(), out.reactivated.end());
  std::sort(out.old_passwords.begin(), out.old_passwords.end());
  std::sort(out.admin_again.begin(), out.admin_again.end());
  return out;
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

Result<RestoredUsers> preview_backup_restore(AppState& state, const std::string& chosen) {
  std::shared_lock lock(state.workspace_mutex);
  const auto ws = state.workspace;
  if (!ws) return CommandError::no_workspace();
  auto listed = listed_backup(ws->path, chosen);
  if (!listed) return unlisted_backup(ws->path, chosen);
  // Read as it stands: no program may open it meanwhile.
  const auto alone = SoleHold::take(*listed);
  if (!alone) return CommandError::invalid(kBackupInUse);
  Connection backup;
  CVZ_TRY_STATUS(open_immutable(*listed, backup));
  PoolError pool_error;
  auto conn = ws->pool->try_get(pool_error);
  if (!conn) return command_error_from_pool(pool_error.last_error);
  return users_brought_back(backup, conn->get());
}

Result<RestoredUsers> restore_workspace_backup(AppState& state, const std::string& chosen, const WriteCheck& restorer) {
  // Held to the end: this program cannot close the workspace under the
  // restore, and the writers' protection of its files stays in place.
  std::shared_lock lock(state.workspace_mutex);
  const auto ws = state.workspace;
  if (!ws) return CommandError::no_workspace();
  // A program that opened the file by another name would not see the
  // restored pages, and its log would write its own over them.
  if (has_another_name(ws->path)) return CommandError::invalid(kWorkspaceHasAnotherName);
  // What a restore killed earlier left beside the workspace goes first.
  recover_interrupted_restore(ws->path);
  std::optional<RestoreGuard> guard;
  auto listed = listed_backup(ws->path, chosen);
  if (!listed) return unlisted_backup(ws->path, chosen);
  CVZ_TRY_ASSIGN(RestoreGuard taken, RestoreGuard::take(ws->path));
  guard.emplace(std::move(taken));
  {
    // Held alone until it is copied, before anything else writes into the
    // backup folder: a program that opens it meanwhile waits, so the copy
    // lacks nothing that program writes.
    const auto alone = SoleHold::take(*listed);
    if (!alone) return CommandError::invalid(kBackupInUse);
    CVZ_TRY_STATUS(copy_backup(*listed, guard->fd()));
  }
  CVZ_TRY_STATUS(check_workspace_copy(guard->path()));

  Connection copy;
  if (auto e = Connection::open(guard->path().string(), false, copy)) return restore_failed_error(e->message);
  const int32_t stamp = fresh_stamp(ws->restore_stamp.load());
  CVZ_TRY_STATUS(ready_copy(copy, ws->path, stamp));
  crash_point("ready");
  pause_point("restore-ready");

  PoolError pool_error;
  auto conn = ws->pool->try_get(pool_error);
  if (!conn) return command_error_from_pool(pool_error.last_error);
  auto reader = ws->pool->try_get(pool_error);
  if (!reader) return command_error_from_pool(pool_error.last_error);
  WriteIntoWorkspace write(copy, conn->get());
  CVZ_TRY_STATUS(write.lock());
  pause_point("restore-locked");
  // Under the write lock nothing changes the state being replaced: who asks
  // may still restore it, and what the answer names is what the restore
  // brings back.
  if (restorer) CVZ_TRY_STATUS(restorer(reader->get()));
  CVZ_TRY_ASSIGN(RestoredUsers brought_back, users_brought_back(copy, reader->get()));
  CVZ_TRY_ASSIGN(const fs::path before, write_new_backup(reader->get(), ws->path, "before-restore"));
  // Its row would go into the state being replaced, where no one sees it;
  // only a restore that fails from here records it.
  if (auto written = write.write_all(); !written.ok()) {
    (void)record_workspace_backup(reader->get(), before, "before-restore");
    return std::move(written).error();
  }
  crash_point("restored");
  forget_replaced_state(state, *ws, conn->get(), stamp);
  // The restored pages are all in the log; folded into the file now rather
  // than by whichever small write comes next.
  (void)conn->get().checkpoint_passive();
  return brought_back;
}

bool restore_running(const fs::path& workspace) {
  FileHandle f{::open(with_suffix(workspace, kIncoming).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) return false;
  return ::flock(f.fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

void recover_interrupted_restore(const fs::path& workspace) {
  remove_partial_backups(workspace);
  remove_abandoned_creates(workspace.parent_path());
  // The copy of a restore that did not finish: a restore that runs holds
  // it, and so does a program that opened it as its workspace (logs and
  // all); it goes while held here, so neither can start on it meanwhile.
  const fs::path incoming = with_suffix(workspace, kIncoming);
  if (is_plain_file(incoming)) {
    FileHandle f{::open(incoming.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    const bool unlocked = f.fd >= 0 && (::flock(f.fd, LOCK_EX | LOCK_NB) == 0 || no_locks_here(errno));
    struct stat held {
    }, named{};
    const bool same = unlocked && ::fstat(f.fd, &held) == 0 && ::lstat(incoming.c_str(), &named) == 0 &&
                      held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (same && remove_unless_open(incoming))
      spdlog::info("removed {}, left by a restore that did not finish", display_path(incoming));
  }
  const fs::path aside = with_suffix(workspace, kAside);
  if (!is_plain_file(aside)) return;
  auto alone = SoleHold::take(aside);
  if (!alone) return;
  if (path_exists(workspace)) {
    // The restored file took the workspace's name; the replaced state is in
    // the before-restore backup.
    spdlog::info("removing {}, left by a restore that did not finish", display_path(aside));
    std::error_code ec;
    fs::remove(aside, ec);
    remove_log_files(aside);
    alone->file_removed();
    return;
  }
  // An earlier build moved the workspace aside before renaming the copy, and
  // stopped in between: the file aside is the workspace.
  spdlog::warn("{} was moved aside by a restore that did not finish; putting it back", display_path(workspace));
  std::error_code ec;
  for (const char* s : {"-wal", "-shm"}) {
    if (is_plain_file(with_suffix(aside, s)) && !path_exists(with_suffix(workspace, s)))
      fs::rename(with_suffix(aside, s), with_suffix(workspace, s), ec);
  }
  fs::rename(aside, workspace, ec);
  if (ec)
    spdlog::error("could not put {} back: {}", display_path(workspace), ec.message());
  else
    alone->file_removed();
}

}  // namespace corvane
