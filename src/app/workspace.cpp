#include "app/workspace.h"

#include <spdlog/spdlog.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "app/auto_backup.h"
#include "app/backup_files.h"
#include "app/backup_restore.h"
#include "app/jobs.h"
#include "app/migrations.h"
#include "app/recent_workspaces.h"
#include "app/valuation_cache.h"
#include "util/clock.h"
#include "util/file_errors.h"
#include "util/pause_point.h"
#include "util/replace_file.h"
#include "util/scratch_files.h"
#include "util/text.h"

namespace corvane {

namespace fs = std::filesystem;

std::string WorkspaceError::message() const {
  switch (kind) {
    case Kind::Database: return "database error: " + text;
    case Kind::Pool: return "connection pool error: " + text;
    case Kind::Migration: return "migration error: " + text;
    case Kind::Integrity: return "integrity check failed: " + text;
    case Kind::Io: return "file error: " + text;
    case Kind::NotAWorkspace: return "This file is not a Corvane workspace, or it is damaged.";
    case Kind::Missing:
    case Kind::NoLocks:
    case Kind::Words: return text;
  }
  return text;
}

namespace {

bool is_damaged_file_code(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }

}  // namespace

WorkspaceError WorkspaceError::database(const SqlError& e) {
  if (e.kind == SqlError::Kind::Engine && is_damaged_file_code(e.code)) return not_a_workspace();
  return {Kind::Database, e.message};
}

WorkspaceError WorkspaceError::pool(const PoolError& e) {
  if (is_damaged_file_code(e.code)) return not_a_workspace();
  std::string t = "timed out waiting for connection";
  if (!e.last_error.empty()) t += ": " + e.last_error;
  return {Kind::Pool, std::move(t)};
}

WorkspaceError WorkspaceError::missing(const fs::path& file) {
  return {Kind::Missing, display_path(file) + " does not exist."};
}

WorkspaceError WorkspaceError::no_locks(const fs::path& file) { return {Kind::NoLocks, no_locks_words(file)}; }

WorkspaceError WorkspaceError::file(const std::error_code& ec) {
  std::string words = write_error_text(ec.value());
  if (words == std::strerror(ec.value())) return io(ec);
  return {Kind::Words, std::move(words)};
}

namespace {

// The marker could not be taken: ENOLCK where the folder keeps no locks; a
// name the user can change, or a folder they may not write to, in words.
// Anything else in the way of the marker (a folder of that name) is the
// system's text: the user chose no such thing.
WorkspaceError marker_error(const std::error_code& ec, const fs::path& path) {
  switch (ec.value()) {
    case ENOLCK: return WorkspaceError::no_locks(path);
    case ENAMETOOLONG:
    case EACCES:
    case EPERM:
    case EROFS: return WorkspaceError::file(ec);
    default: return WorkspaceError::io(ec);
  }
}

}  // namespace

CommandError workspace_error_to_command_error(const WorkspaceError& e) {
  switch (e.kind) {
    case WorkspaceError::Kind::Missing: return CommandError::not_found(e.message());
    case WorkspaceError::Kind::Words: return CommandError::invalid(e.message());
    default: return CommandError::database(e.message());
  }
}

fs::path marker_path_for(const fs::path& workspace) { return workspace_marker_path(workspace); }

std::string display_path(const fs::path& p) { return repair_utf8(p.string()); }

bool is_regular_file_path(const fs::path& p) {
  std::error_code ec;
  return fs::status(p, ec).type() == fs::file_type::regular;
}

bool path_exists(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

bool has_another_name(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && st.st_nlink > 1;
}

std::optional<SqlError> read_restore_stamp(Connection& conn, int32_t& stamp) {
  auto st = conn.query("PRAGMA application_id");
  if (!st.ok()) return conn.last_error();
  bool row = false;
  if (auto e = st->step_raw(row)) return e;
  if (!row) return SqlError::no_rows();
  stamp = static_cast<int32_t>(st->int64(0));
  return std::nullopt;
}

std::optional<SqlError> read_schema_version(Connection& conn, int64_t& version) {
  auto st = conn.prepare("PRAGMA user_version");
  if (!st.ok()) return conn.last_error();
  bool row = false;
  if (auto e = st->step_raw(row)) return e;
  if (!row) return SqlError::no_rows();
  version = st->int64(0);
  return std::nullopt;
}

namespace {

// Only after a session that did not close: reads the whole file.
std::optional<WorkspaceError> check_integrity(Connection& conn) {
  auto st = conn.prepare("PRAGMA integrity_check");
  if (!st.ok()) return WorkspaceError::database(conn.last_error());
  bool row = false;
  if (auto e = st->step_raw(row)) return WorkspaceError::database(*e);
  if (!row) return WorkspaceError::database(SqlError::no_rows());
  std::string finding = st->text(0);
  if (finding != "ok") return WorkspaceError::integrity(std::move(finding));
  return std::nullopt;
}

// The copy an older file gets before its schema changes; its `backups` row
// is written once the migrations have created that table.
std::optional<WorkspaceError> take_pre_migration_copy(Connection& conn, const fs::path& workspace, int64_t version,
                                                      fs::path& copy) {
  std::error_code ec;
  fs::create_directories(backup_folder(workspace), ec);
  if (ec) return WorkspaceError::io(ec);
  auto made = write_new_backup(conn, workspace, "pre-migration-v" + std::to_string(version));
  if (!made.ok()) return WorkspaceError{WorkspaceError::Kind::Database, made.error().message};
  copy = std::move(made).value();
  return std::nullopt;
}

// Before an existing file is handed to the database library: the library
// would take an empty file for a new database and write one, and turn down
// anything else only after the pool's retries. A file with no schema of ours
// is left alone too. A log beside the file, left by a session that did not
// close, may still hold everything the file will hold: the library reads it.
std::optional<WorkspaceError> check_existing_file(const fs::path& path) {
  fs::path log = path;
  log += "-wal";
  std::error_code ec;
  const auto log_bytes = fs::file_size(log, ec);
  if (!ec && log_bytes > 0) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 100> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return WorkspaceError::not_a_workspace();
  static constexpr char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) return WorkspaceError::not_a_workspace();
  auto field = [&](size_t at) {  // big-endian, as the header keeps its numbers
    return (uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) | (uint32_t{header[at + 2]} << 8) |
           uint32_t{header[at + 3]};
  };
  // The schema number (user_version).
  if (field(60) == 0) return WorkspaceError::not_a_workspace();
  // A file cut short: its header counts more pages than it holds. The count
  // holds only while the change counter matches the one it was taken at.
  const uint32_t size_field = (uint32_t{header[16]} << 8) | header[17];
  const uint64_t page_size = size_field == 1 ? 65536 : size_field;
  const uint64_t file_bytes = fs::file_size(path, ec);
  if (!ec && field(24) == field(92) && page_size * field(28) > file_bytes) return WorkspaceError::not_a_workspace();
  return std::nullopt;
}

// The checks and migrations of the file-level open, on one connection of
// the new pool.
std::optional<WorkspaceError> prepare_schema(ConnectionPool& pool, const fs::path& path, bool check,
                                             std::optional<fs::path>& pre_migration_backup) {
  PoolError pool_error;
  auto conn = pool.try_get(pool_error);
  if (!conn) return WorkspaceError::pool(pool_error);
  Connection& c = conn->get();
  pause_point("open-schema");

  if (check) {
    spdlog::warn("{} was not closed cleanly last time; checking its integrity", display_path(path));
    pause_point("integrity-check");
    if (auto e = check_integrity(c)) {
      spdlog::error("integrity check of {} failed: {}", display_path(path), e->text);
      return e;
    }
    spdlog::info("integrity check of {}: ok", display_path(path));
  }
  return bring_schema_up_to_date(c, path, /*creating=*/false, pre_migration_backup);
}

// The log and index of a database whose file is gone: removed when the log
// holds nothing, as the library leaves them when it opens a name that is
// removed under it. A log with pages in it is left for whoever looks.
void remove_empty_companions(const fs::path& path) {
  std::error_code ec;
  const fs::path log = fs::path(path.string() + "-wal");
  const bool log_there = fs::exists(log, ec);
  if (log_there && (fs::file_size(log, ec) != 0 || ec)) return;
  if (log_there) fs::remove(log, ec);
  fs::remove(fs::path(path.string() + "-shm"), ec);
}

bool same_file_node(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The marker of `path` held for an open, with the path naming the same file
// before the take and after it: a remover holds the marker alone while it
// removes, so a file that is there once the marker is held stays there. A
// file removed meanwhile is Missing and its marker goes (unless another
// program holds it); one put in its place is looked at afresh. `left_behind`
// as the take found it.
std::optional<WorkspaceError> hold_for_open(const fs::path& path, const fs::path& marker, OpenMarker& out,
                                            bool& left_behind) {
  for (int tries = 0; tries < 3; ++tries) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
      const int err = errno;
      if (err == ENOENT || err == ENOTDIR) return WorkspaceError::missing(path);
      return WorkspaceError{WorkspaceError::Kind::Words, read_error_text(err, path)};
    }
    pause_point("open-hold");
    OpenMarker::Found found;
    if (const std::error_code ec = OpenMarker::take(marker, out, &found)) return marker_error(ec, path);
    struct stat now {};
    const bool there = ::stat(path.c_str(), &now) == 0;
    if (there && same_file_node(before, now)) {
      left_behind = found.left_behind;
      return std::nullopt;
    }
    out.release();
    if (!there) return WorkspaceError::missing(path);
  }
  return WorkspaceError::missing(path);
}

}  // namespace

std::optional<WorkspaceError> bring_schema_up_to_date(Connection& c, const fs::path& workspace, bool creating,
                                                      std::optional<fs::path>& pre_migration_backup) {
  int64_t version = 0;
  if (auto e = read_schema_version(c, version)) return WorkspaceError::database(*e);
  // Only a create lays a schema down.
  if (version == 0 && !creating) return WorkspaceError::not_a_workspace();
  if (version > kSchemaVersion) {
    return WorkspaceError::integrity("this workspace was saved by a newer version of Corvane (schema " +
                                     std::to_string(version) + "); please update the app");
  }
  if (version == kSchemaVersion) return std::nullopt;
  // The copy and its record are made under the migration's write lock, once
  // the file is known to be still older there: of several programs opening
  // it at once, the one that migrates takes the one copy. The copy reads the
  // file through a connection of its own, as the lock holder's own cannot
  // copy it while it holds the write.
  std::optional<fs::path> copy;
  std::optional<WorkspaceError> around_failed;
  MigrationAround around;
  around.before = [&](int64_t from) -> std::optional<std::string> {
    if (from < 1) return std::nullopt;
    Connection reader;
    if (auto e = Connection::open(c.file_path(), false, reader)) around_failed = WorkspaceError::database(*e);
    if (!around_failed)
      if (auto e = reader.exec_raw("PRAGMA busy_timeout = " + std::to_string(busy_wait().count())))
        around_failed = WorkspaceError::database(*e);
    fs::path p;
    if (!around_failed) around_failed = take_pre_migration_copy(reader, workspace, from, p);
    if (around_failed) return around_failed->text;
    copy = p;
    return std::nullopt;
  };
  around.after = [&]() -> std::optional<std::string> {
    if (!copy) return std::nullopt;
    auto st = c.prepare("INSERT INTO backups (path, kind, created_at) VALUES (?1, 'pre-migration', ?2)");
    if (!st.ok()) around_failed = WorkspaceError::database(c.last_error());
    bool row = false;
    if (!around_failed) {
      st->bind_all(display_path(*copy), now_timestamp());
      if (auto e = st->step_raw(row)) around_failed = WorkspaceError::database(*e);
    }
    return around_failed ? std::optional<std::string>(around_failed->text) : std::nullopt;
  };
  if (auto e = run_migrations(c, schema_migrations(), around)) {
    if (around_failed) return around_failed;
    return WorkspaceError::migration(e->text());
  }
  // The guard watches the schema as it now stands.
  if (c.write_guard_armed()) c.arm_write_guard();
  pre_migration_backup = std::move(copy);
  return std::nullopt;
}

std::optional<WorkspaceError> open_workspace_file(const fs::path& path, WorkspaceFile& out) {
  const fs::path marker = marker_path_for(path);
  // A marker this program took for its own create is no sign of a crash,
  // even where the file system keeps no locks to tell; a marker another
  // program holds is its open, not a session that ended without closing.
  const bool took_marker = !out.marker.taken();
  bool unclean = false;
  if (took_marker) {
    if (auto e = hold_for_open(path, marker, out.marker, unclean)) return e;
    pause_point("open-held");
  }
  std::shared_ptr<ConnectionPool> pool;
  // Any failure from here drops the pool, closing its connections, and lets
  // the marker go as it was found: one a crash left stays for the next open.
  // A file another program removed meanwhile is said to be gone, and the
  // empty log and index the library made beside its name go too.
  const auto failed = [&](WorkspaceError e) {
    pool.reset();
    if (!path_exists(path)) {
      e = WorkspaceError::missing(path);
      remove_empty_companions(path);
    }
    if (took_marker && unclean) out.marker = OpenMarker();
    if (took_marker && !unclean) out.marker.release();
    return e;
  };
  // The database library would block for ever reading a FIFO or a terminal.
  if (!is_regular_file_path(path)) return failed(WorkspaceError::io("not a regular file"));
  if (auto e = check_existing_file(path)) return failed(*e);

  PoolError pool_error;
  pool = ConnectionPool::build(path.string(), PoolSettings{}, pool_error);
  if (!pool) return failed(WorkspaceError::pool(pool_error));
  std::optional<fs::path> copy;
  if (auto e = prepare_schema(*pool, path, unclean, copy)) return failed(*e);
  // Removed by another program while it was read: the connections hold a
  // file no name leads to, which nobody else would ever see again.
  if (!path_exists(path)) return failed(WorkspaceError::missing(path));

  out.path = path;
  out.marker_path = marker;
  out.pre_migration_backup = std::move(copy);
  out.pool = std::move(pool);
  out.recovered_from_unclean_shutdown = unclean;
  return std::nullopt;
}

namespace {

Status write_creation_details(Connection& c, const NewWorkspace& details) {
  auto st =
      c.prepare("UPDATE workspace SET name = ?1, country = ?2, default_currency = ?3, updated_at = ?4 WHERE id = 1");
  if (!st.ok()) return workspace_error_to_command_error(WorkspaceError::database(c.last_error()));
  st->bind_all(trim_ws_copy(details.name), details.country, details.currency, now_timestamp());
  bool row = false;
  if (auto e = st->step_raw(row)) return workspace_error_to_command_error(WorkspaceError::database(*e));
  return {};
}

// A new workspace is built whole under a name of this program's own beside
// its path, "<name>.<host>-<pid>.creating" (util/scratch_files.h), locked
// while it is built, and given the path only if no other file has it: a
// create killed half way leaves nothing under the name, and the next create
// in the folder, or the next start, removes the scratch file.
constexpr std::string_view kBuilding = ".creating";

fs::path scratch_of(const fs::path& path) {
  fs::path p = path;
  p += "." + scratch_owner() + std::string(kBuilding);
  return p;
}

void remove_with_logs(const fs::path& p) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    fs::path f = p;
    f += suffix;
    fs::remove(f, ec);
  }
}

// What the name of a create's scratch file tells: the workspace it is built
// for and the mark of its builder.
struct ScratchName {
  std::string workspace;
  std::string owner;
};

std::optional<ScratchName> read_scratch_name(const std::string& name) {
  if (!name.ends_with(kBuilding)) return std::nullopt;
  const std::string stem = name.substr(0, name.size() - kBuilding.size());
  const size_t ext = to_lower_full(stem).rfind(".cvzdb.");
  if (ext == std::string::npos || ext == 0) return std::nullopt;
  ScratchName out{stem.substr(0, ext + 6), stem.substr(ext + 7)};
  if (out.owner.empty()) return std::nullopt;
  return out;
}

}  // namespace

void remove_abandoned_creates(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  std::vector<std::pair<fs::path, ScratchName>> found;
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    auto scratch = read_scratch_name(it->path().filename().string());
    std::error_code type_ec;
    if (!scratch || !it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    found.emplace_back(it->path(), std::move(*scratch));
  }
  for (const auto& [p, scratch] : found) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Its builder holds it while it runs; where nothing can be locked the
    // name tells whether the builder is gone.
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool abandoned = unlocked || (no_locks_here(errno) && scratch_owner_gone(scratch.owner));
    if (abandoned) {
      spdlog::info("removing {}, left by a create that did not finish", display_path(p));
      remove_with_logs(p);
      // The marker that create took, when no file took the name: held alone
      // while it goes, so a create or an open of the name meanwhile keeps it.
      const fs::path workspace = p.parent_path() / scratch.workspace;
      if (!path_exists(workspace) && path_exists(marker_path_for(workspace))) {
        if (auto hold = SoleHold::take(workspace); hold && !path_exists(workspace)) hold->file_removed();
      }
    }
    ::close(fd);
  }
}

namespace {

// The claim of a new workspace file: the marker first, so that another
// program that finds the name taken, or comes to make it too, can tell it is
// being made and leaves it alone; then the workspace built whole and moved
// to its name, by this program or not at all. `lost` when another program's
// create had the name first.
struct NewFileClaim {
  OpenMarker marker;
  bool marker_was_there = false;
};

Status claim_new_workspace(const fs::path& path, const NewWorkspace& details, NewFileClaim& claim, bool& lost) {
  lost = false;
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return workspace_error_to_command_error(WorkspaceError::file(ec));
  }
  const fs::path marker = marker_path_for(path);
  OpenMarker::Found found;
  if (const std::error_code ec = OpenMarker::take(marker, claim.marker, &found))
    return workspace_error_to_command_error(marker_error(ec, path));
  // Another program has the file open, or is making it.
  if (found.held_elsewhere) {
    claim.marker = OpenMarker();
    lost = true;
    return CommandError::invalid(kWorkspaceCreatedElsewhere);
  }
  claim.marker_was_there = found.left_behind;
  const auto give_up = [&] {
    if (!claim.marker_was_there) claim.marker.release();
    claim.marker = OpenMarker();
  };
  remove_abandoned_creates(path.parent_path());
  const fs::path scratch = scratch_of(path);
  // A database file holds password hashes: readable by its owner only, and
  // SQLite gives its -wal and -shm files the same mode.
  const int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    give_up();
    return workspace_error_to_command_error(WorkspaceError::file(std::error_code(err, std::generic_category())));
  }
  // Held while it is built; where nothing can be locked its name tells.
  (void)::flock(fd, LOCK_EX);
  pause_point("create-claimed");
  const auto failed = [&](Status st) {
    ::close(fd);
    remove_with_logs(scratch);
    give_up();
    return st;
  };
  {
    Connection c;
    if (auto e = Connection::open(scratch.string(), true, c))
      return failed(workspace_error_to_command_error(WorkspaceError::database(*e)));
    if (auto e = init_connection(c)) return failed(workspace_error_to_command_error(WorkspaceError::database(*e)));
    std::optional<fs::path> no_copy;
    if (auto e = bring_schema_up_to_date(c, path, /*creating=*/true, no_copy))
      return failed(workspace_error_to_command_error(*e));
    if (Status st = write_creation_details(c, details); !st.ok()) return failed(st);
  }  // closed: the log folded into the file and removed
  if (const int err = move_to_new_name(scratch, path)) {
    // Another program made the file since it was looked for: its create.
    lost = err == EEXIST;
    return failed(
        lost ? CommandError::invalid(kWorkspaceCreatedElsewhere)
             : workspace_error_to_command_error(WorkspaceError::file(std::error_code(err, std::generic_category()))));
  }
  ::close(fd);
  pause_point("create-named");
  return {};
}

// A create that fails once the file has its name takes away what it made,
// so the same path can be tried again: only while no other program has
// opened the file meanwhile. A marker that was there before stays.
void remove_new_workspace(const fs::path& path, OpenMarker& marker, bool marker_was_there) {
  (void)marker.while_alone([&] { remove_with_logs(path); });
  if (!marker_was_there) marker.release();
  marker = OpenMarker();
}

// "<x>/Backups/<y>", the backups folder of a workspace <x>/<y>.cvzdb that is
// there, or any folder within one: a workspace made there would be listed
// among that workspace's backups, and could be restored over it. Asked of
// the path as given and of the real one, every link on the way resolved: a
// link elsewhere may lead into a backups folder, and a link inside one out.
bool folder_lies_in_backups(const fs::path& file) {
  std::error_code ec;
  for (fs::path folder = file.parent_path(); folder.has_parent_path() && folder != folder.parent_path();
       folder = folder.parent_path()) {
    const fs::path above = folder.parent_path();
    if (to_lower_full(above.filename().string()) != "backups") continue;
    const std::string stem = to_lower_full(folder.filename().string());
    fs::directory_iterator it(above.parent_path(), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
      const fs::path name = it->path().filename();
      if (to_lower_full(name.extension().string()) == ".cvzdb" && to_lower_full(name.stem().string()) == stem)
        return true;
    }
    ec.clear();
  }
  return false;
}

bool lies_in_backups_folder(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return false;
  if (folder_lies_in_backups(absolute.lexically_normal())) return true;
  const fs::path real = fs::weakly_canonical(absolute, ec);
  return !ec && folder_lies_in_backups(real);
}

std::shared_ptr<OpenWorkspace> make_open_workspace(AppState& state, WorkspaceFile file) {
  auto ws = std::make_shared<OpenWorkspace>();
  ws->path = std::move(file.path);
  ws->marker_path = std::move(file.marker_path);
  ws->marker = std::move(file.marker);
  ws->pre_migration_backup = std::move(file.pre_migration_backup);
  ws->pool = std::move(file.pool);
  ws->recovered_from_unclean_shutdown = file.recovered_from_unclean_shutdown;
  ws->protection.emplace(ws->path, backup_folder(ws->path));
  ws->jobs = std::make_shared<JobHub>(state.emitter, ws->pool);
  if (state.keep_valuations) ws->valuation_cache = std::make_shared<ValuationCache>();
  // The first automatic backup waits for a change after this moment.
  PoolError pool_error;
  auto conn = ws->pool->try_get(pool_error);
  ws->auto_backup.last_fingerprint = conn ? read_change_fingerprint(conn->get()) : 0;
  int32_t stamp = 0;
  if (conn && !read_restore_stamp(conn->get(), stamp)) ws->restore_stamp = stamp;
  ws->auto_backup.last_backup_at = std::chrono::steady_clock::now();
  return ws;
}

// Caller holds open_close_mutex.
void close_locked(AppState& state, const fs::path& spared = {}) {
  clear_session(state);
  run_auto_backup(state, /*on_close=*/true, std::chrono::steady_clock::now(), spared);

  std::shared_ptr<OpenWorkspace> ws;
  {
    std::unique_lock lock(state.workspace_mutex);
    ws = std::move(state.workspace);
    state.workspace.reset();
  }
  if (!ws) return;
  // Out of the slot, nothing new can start on this workspace; the rest runs
  // without the lock so a job that is winding down can never wait on it.
  if (ws->jobs) ws->jobs->shutdown();
  {
    PoolError ignored;
    if (auto conn = ws->pool->try_get(ignored)) (void)conn->get().exec_raw("PRAGMA wal_checkpoint(TRUNCATE);");
  }
  // Another program that still has the workspace open keeps the marker.
  ws->marker.release();
  ws.reset();
}

}  // namespace

void close_workspace_db(AppState& state, const fs::path& spared) {
  std::lock_guard serial(state.open_close_mutex);
  close_locked(state, spared);
}

namespace {

bool is_open_workspace(AppState& state, const fs::path& path) {
  std::shared_lock lock(state.workspace_mutex);
  if (!state.workspace) return false;
  std::error_code ec;
  return state.workspace->path == path || fs::equivalent(state.workspace->path, path, ec);
}

// A path that could never be a workspace file, whatever it holds: a folder,
// or a name too long for the file system.
Status check_path_itself(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENAMETOOLONG ? CommandError::invalid(kFileNameTooLong) : Status{};
  if (S_ISDIR(st.st_mode)) return CommandError::invalid(kChooseAFile);
  return {};
}

}  // namespace

Status open_workspace_db(AppState& state, const fs::path& path, const std::optional<NewWorkspace>& create) {
  std::lock_guard serial(state.open_close_mutex);
  CVZ_TRY_STATUS(check_path_itself(path));
  // Open here or in another program, or being made by one (its marker
  // held, the file not there yet).
  const auto held_words = [&] { return path_exists(path) ? kWorkspaceIsOpen : kWorkspaceCreatedElsewhere; };
  if (create && is_open_workspace(state, path)) return CommandError::invalid(kWorkspaceIsOpen);
  if (create && held_open(path)) return CommandError::invalid(held_words());
  // The writers' own refusal: a workspace's files and its backups are not
  // for a new file either. A create that another program began since the
  // look above is told so.
  if (create && (is_protected_destination(path) || lies_in_backups_folder(path))) {
    if (held_open(path)) return CommandError::invalid(held_words());
    return CommandError::invalid(lies_in_backups_folder(path) ? kBackupsHoldBackupsOnly : kOpenWorkspaceRefusal);
  }
  // Either file might be read half way through; the restore says when it is done.
  if (!create && restore_running(path)) return CommandError::invalid(kRestoreRunning);
  if (!create && has_another_name(path)) return CommandError::invalid(kWorkspaceHasAnotherName);
  // Whether this create makes the file is settled before anything is
  // closed: the loser of two creates keeps the workspace it had open.
  NewFileClaim claim;
  Status claimed;
  if (create && !path_exists(path)) {
    pause_point("create-checked");
    bool lost = false;
    claimed = claim_new_workspace(path, *create, claim, lost);
    if (lost) return claimed;
  }
  close_locked(state);
  CVZ_TRY_STATUS(claimed);
  if (create && !claim.marker.taken())
    return CommandError::database("file error: a file with this name already exists");

  WorkspaceFile file;
  if (create) file.marker = std::move(claim.marker);
  // A created file is whole by now, and opened as any other.
  if (auto e = open_workspace_file(path, file)) {
    file.pool.reset();
    if (create) remove_new_workspace(path, file.marker, claim.marker_was_there);
    return workspace_error_to_command_error(*e);
  }

  auto ws = make_open_workspace(state, std::move(file));
  {
    std::unique_lock lock(state.workspace_mutex);
    state.workspace = std::move(ws);
  }
  {
    std::lock_guard lock(state.startup_error_mutex);
    state.startup_error.reset();
  }
  record_recent_workspace(state.config_dir, display_path(path));
  return {};
}

}  // namespace corvane
