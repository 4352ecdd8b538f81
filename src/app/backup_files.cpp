#include "app/backup_files.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "util/date.h"

#include "util/clock.h"
#include "util/pause_point.h"
#include "util/protected_paths.h"
#include "util/scratch_files.h"
#include "util/text.h"

namespace corvane {

namespace fs = std::filesystem;

fs::path backup_folder(const fs::path& workspace) {
  // A bare file name has an empty parent: the folder is relative to the current one.
  const fs::path parent = workspace.parent_path();
  const fs::path name = workspace.filename();
  std::string stem = "Workspace";
  if (!name.empty() && name != "." && name != "..") stem = repair_utf8(name.stem().string());
  return parent / "Backups" / stem;
}

namespace {

constexpr std::string_view kPartial = ".partial";

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// The copy's file while it is written: its final name, the writer's mark and
// ".partial". Each program writes under a name of its own, so a clean-up on
// a file system without locks can tell from the name alone whether the
// writer is gone.
fs::path partial_of(const fs::path& dest) {
  fs::path partial = dest;
  partial += "." + scratch_owner() + std::string(kPartial);
  return partial;
}

bool name_taken(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// What a partial copy's name tells: the backup it is for and the mark of its
// writer (empty in the names of earlier builds, "<backup name>.partial").
struct PartialName {
  std::string backup;
  std::string owner;
};

std::optional<PartialName> read_partial_name(std::string_view name) {
  for (std::string_view suffix : {".partial", ".partial-journal"}) {
    if (!name.ends_with(suffix)) continue;
    const std::string_view stem = name.substr(0, name.size() - suffix.size());
    if (parse_backup_file_name(std::string(stem), 0)) return PartialName{std::string(stem), {}};
    const size_t ext = stem.rfind(".cvzdb.");
    if (ext == std::string_view::npos) return std::nullopt;
    const std::string backup(stem.substr(0, ext + 6));
    if (!parse_backup_file_name(backup, 0)) return std::nullopt;
    return PartialName{backup, std::string(stem.substr(ext + 7))};
  }
  return std::nullopt;
}

// Whether some copy, of any program, is being written (or was left) for the
// backup name `dest`.
bool partial_taken(const fs::path& dest) {
  const std::string wanted = dest.filename().string();
  std::error_code ec;
  fs::directory_iterator it(dest.parent_path(), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const auto partial = read_partial_name(it->path().filename().string());
    if (partial && partial->backup == wanted) return true;
  }
  return false;
}

// "<stamp>-<kind>.cvzdb", then "-2", "-3" ... before the extension.
fs::path backup_name(const fs::path& folder, const std::string& base, int n) {
  return folder / (n == 1 ? base + ".cvzdb" : base + "-" + std::to_string(n) + ".cvzdb");
}

}  // namespace

fs::path make_backup_path(const fs::path& workspace, const std::string& kind) {
  const fs::path folder = backup_folder(workspace);
  const std::string base = local_stamp_for_file_name() + "-" + kind;
  fs::path candidate = backup_name(folder, base, 1);
  for (int n = 2; name_taken(candidate) || partial_taken(candidate); ++n) candidate = backup_name(folder, base, n);
  return candidate;
}

namespace {

bool same_file(int fd, const fs::path& p) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(p.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// A file of the backup folder, open and locked (flock, exclusive) for as
// long as this lives. Another program's start removes only the unfinished
// copies nobody holds (remove_partial_backups), so a copy being written
// holds its file from before the first page until after the rename.
class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(HeldFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  HeldFile& operator=(HeldFile&&) = delete;
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

  // The copy's file, made here and nowhere else: a name another copy has
  // taken is `taken`, and no two copies ever share a file. Where the file
  // system keeps no locks the file is held unlocked (a start elsewhere
  // cannot tell it from a copy being written, and leaves it). A file a
  // clean-up removed before the lock came is given up and the name is free
  // again: `taken` too.
  static std::optional<SqlError> take_new(const fs::path& p, HeldFile& out, bool& taken) {
    taken = false;
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) {
        taken = true;
        return std::nullopt;
      }
      return os_error(errno);
    }
    if (::flock(fd, LOCK_EX) != 0 && !no_locks_here(errno)) {
      const int err = errno;
      ::close(fd);
      ::unlink(p.c_str());
      return os_error(err);
    }
    if (!same_file(fd, p)) {
      ::close(fd);
      taken = true;
      return std::nullopt;
    }
    out.fd_ = fd;
    return std::nullopt;
  }

  // A file no program holds, locked so that no copy starts in it before it
  // is removed; nullopt when a copy holds it, or when the file system keeps
  // no locks (`no_locks` then) and nothing can be told. A name with no file
  // is nobody's.
  static std::optional<HeldFile> take_if_abandoned(const fs::path& p, bool& no_locks) {
    no_locks = false;
    HeldFile f;
    f.fd_ = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (f.fd_ < 0) return errno == ENOENT ? std::optional<HeldFile>(std::move(f)) : std::nullopt;
    if (::flock(f.fd_, LOCK_EX | LOCK_NB) != 0) {
      no_locks = no_locks_here(errno);
      return std::nullopt;
    }
    if (!same_file(f.fd_, p)) return std::nullopt;
    return f;
  }

  static SqlError os_error(int err) { return SqlError{SqlError::Kind::Other, 0, 0, std::strerror(err)}; }

 private:
  int fd_ = -1;
};

// The online copy into `dest`, which must not exist yet.
std::optional<SqlError> copy_pages(Connection& source, const fs::path& dest) {
  Connection target;
  // A new file under a temporary name that no other connection opens: it
  // needs no locks, and so goes on in a backups folder that keeps none. A
  // failed copy is thrown away, so it needs no rollback journal either, only
  // its pages on the disk before the rename.
  if (auto e = Connection::open(dest.string(), true, target, "unix-none")) return e;
  if (auto e = target.exec_raw("PRAGMA busy_timeout = " + std::to_string(busy_wait().count()) +
                               "; PRAGMA journal_mode = OFF"))
    return e;
  // Each step would otherwise read a fresh snapshot, and the copy starts over
  // whenever another connection has committed since the last step: under a
  // steady writer a large workspace might never finish. One read transaction
  // held across the steps pins the snapshot; writers in WAL mode carry on.
  const bool own_read = !source.in_transaction();
  if (own_read) {
    if (auto e = source.exec_raw("BEGIN DEFERRED; SELECT count(*) FROM sqlite_schema;")) return e;
  }
  sqlite3_backup* backup = sqlite3_backup_init(target.raw(), "main", source.raw(), "main");
  if (!backup) {
    SqlError e = target.last_error();
    if (own_read) (void)source.exec_raw("ROLLBACK");
    return e;
  }
  int rc = SQLITE_OK;
  do {
    rc = sqlite3_backup_step(backup, 100);
  } while (rc == SQLITE_OK);
  // A busy or locked step ends the copy; finish reports the step's error.
  sqlite3_backup_finish(backup);
  if (own_read) (void)source.exec_raw("ROLLBACK");
  if (rc != SQLITE_DONE) return sql_error_from(target.raw(), rc);
  return std::nullopt;
}

}  // namespace

namespace {

// The copy into the partial file, then moved to `dest`, or to the next free
// name of the same second when another program's copy took `dest`
// meanwhile. A copy that fails takes its partial file away. Answers where it
// went.
Result<fs::path> copy_held(Connection& source, const fs::path& dest, const fs::path& partial) {
  std::error_code ec;
  if (auto e = copy_pages(source, partial)) {
    fs::remove(partial, ec);
    return command_error_from_sql(*e);
  }
  crash_point("backup-copied");
  // The name without its clash suffix, "<stamp>-<kind>", and its number.
  std::string base = dest.stem().string();
  int first = 1;
  if (const size_t dash = base.rfind('-'); dash != std::string::npos) {
    const std::string_view digits = std::string_view(base).substr(dash + 1);
    if (all_digits(digits) && std::from_chars(digits.data(), digits.data() + digits.size(), first).ec == std::errc())
      base.resize(dash);
    else
      first = 1;
  }
  for (int n = first; n < first + 1000; ++n) {
    const fs::path to = backup_name(dest.parent_path(), base, n);
    // A name another copy is being written for is that copy's.
    if (n != first && partial_taken(to)) continue;
    const int err = move_to_new_name(partial, to);
    if (err == 0) return to;
    if (err != EEXIST) {
      fs::remove(partial, ec);
      return command_error_from_sql(HeldFile::os_error(err));
    }
  }
  fs::remove(partial, ec);
  return command_error_from_sql(HeldFile::os_error(EEXIST));
}

}  // namespace

std::optional<SqlError> copy_database(Connection& source, const fs::path& dest) {
  const fs::path partial = partial_of(dest);
  HeldFile held;
  bool taken = false;
  if (auto e = HeldFile::take_new(partial, held, taken)) return e;
  if (taken) return HeldFile::os_error(EEXIST);
  std::error_code ec;
  if (auto e = copy_pages(source, partial)) {
    fs::remove(partial, ec);
    return e;
  }
  if (const int err = move_to_new_name(partial, dest)) {
    fs::remove(partial, ec);
    return HeldFile::os_error(err);
  }
  return std::nullopt;
}

Result<fs::path> write_new_backup(Connection& source, const fs::path& workspace, const std::string& kind) {
  std::error_code ec;
  fs::create_directories(backup_folder(workspace), ec);
  if (ec) return CommandError::database("Cannot create the backup folder: " + ec.message());
  // Another program (or thread) may name its copy in the same second: the
  // name belongs to whoever gives it to a finished copy first.
  for (int tries = 0; tries < 100; ++tries) {
    const fs::path dest = make_backup_path(workspace, kind);
    const fs::path partial = partial_of(dest);
    HeldFile held;
    bool taken = false;
    if (auto e = HeldFile::take_new(partial, held, taken)) return command_error_from_sql(*e);
    if (taken) continue;
    pause_point("backup-copying");
    return copy_held(source, dest, partial);
  }
  return command_error_from_sql(HeldFile::os_error(EEXIST));
}

Result<fs::path> create_workspace_backup(Connection& conn, const fs::path& workspace, const std::string& kind) {
  CVZ_TRY_ASSIGN(const fs::path file, write_new_backup(conn, workspace, kind));
  if (Status recorded = record_workspace_backup(conn, file, kind); !recorded.ok()) {
    // Refused rather than failed (another program restored the workspace
    // under it, the user lost the right): the copy goes with the row.
    if (recorded.error().kind != ErrorKind::Database) (void)remove_unless_open(file);
    return std::move(recorded).error();
  }
  return file;
}

Status record_workspace_backup(Connection& conn, const fs::path& file, const std::string& kind) {
  const std::string row_kind = kind == "manual" || kind == "pre-migration" ? kind : std::string("auto");
  return conn.execute("INSERT INTO backups (path, kind, created_at) VALUES (?1, ?2, ?3)", repair_utf8(file.string()),
                      row_kind, now_timestamp());
}

namespace {

// "YYYY-MM-DD_HHMMSS" or the older "YYYY-MM-DD_HHMM" as "YYYY-MM-DD HH:MM:SS".
std::optional<std::string> read_name_time(std::string_view t) {
  if ((t.size() != 17 && t.size() != 15) || t[10] != '_' || !all_digits(t.substr(11))) return std::nullopt;
  if (!Date::parse_iso(t.substr(0, 10))) return std::nullopt;
  const std::string_view hh = t.substr(11, 2), mm = t.substr(13, 2);
  const std::string_view ss = t.size() == 17 ? t.substr(15, 2) : std::string_view("00");
  if (hh > "23" || mm > "59" || ss > "60") return std::nullopt;
  return std::string(t.substr(0, 10)) + " " + std::string(hh) + ":" + std::string(mm) + ":" + std::string(ss);
}

// "auto-2" is the second "auto" file of one second: the suffix is no kind.
std::string without_clash_suffix(std::string kind) {
  const size_t dash = kind.rfind('-');
  if (dash != std::string::npos && dash > 0 && all_digits(std::string_view(kind).substr(dash + 1))) kind.resize(dash);
  return kind;
}

}  // namespace

std::optional<BackupInfo> parse_backup_file_name(const fs::path& entry, uint64_t size_bytes) {
  const std::string name = repair_utf8(entry.filename().string());
  static constexpr std::string_view kExt = ".cvzdb";
  if (!name.ends_with(kExt)) return std::nullopt;
  const std::string_view stem = std::string_view(name).substr(0, name.size() - kExt.size());
  const size_t underscore = stem.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  size_t end = underscore + 1;
  while (end < stem.size() && stem[end] >= '0' && stem[end] <= '9') ++end;
  auto created = read_name_time(stem.substr(0, end));
  if (!created) return std::nullopt;
  std::string_view rest = stem.substr(end);
  while (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
  std::string kind = rest.empty() ? std::string("auto") : without_clash_suffix(std::string(rest));
  return BackupInfo{repair_utf8(entry.string()), name, std::move(*created), std::move(kind),
                    static_cast<int64_t>(size_bytes / 1024)};
}

std::vector<BackupInfo> list_workspace_backups(const fs::path& workspace) {
  std::vector<BackupInfo> out;
  std::error_code ec;
  fs::directory_iterator it(backup_folder(workspace), ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
    uint64_t size = it->file_size(entry_ec);
    if (entry_ec) size = 0;
    if (auto info = parse_backup_file_name(it->path(), size)) out.push_back(std::move(*info));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const BackupInfo& a, const BackupInfo& b) { return a.created > b.created; });
  return out;
}

void remove_partial_backups(const fs::path& workspace) {
  std::error_code ec;
  fs::directory_iterator it(backup_folder(workspace), ec);
  if (ec) return;
  std::vector<std::pair<fs::path, std::string>> leftovers;  // and the writer's mark
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
    if (auto partial = read_partial_name(it->path().filename().string()))
      leftovers.emplace_back(it->path(), std::move(partial->owner));
  }
  for (const auto& [p, owner] : leftovers) {
    // A journal goes with its copy: both stay while a copy is being written.
    fs::path partial = p;
    if (const std::string name = p.filename().string(); name.ends_with("-journal"))
      partial.replace_filename(name.substr(0, name.size() - std::string_view("-journal").size()));
    bool no_locks = false;
    const auto held = HeldFile::take_if_abandoned(partial, no_locks);
    // Where nothing can be locked, a copy whose writer is gone is abandoned.
    const bool abandoned = held || (no_locks && !owner.empty() && scratch_owner_gone(owner));
    if (!abandoned) {
      spdlog::info("leaving {}: a backup is being written", repair_utf8(p.string()));
      continue;
    }
    // Removed while held alone, as every file that might be opened as a
    // workspace is: one some program has open stays.
    auto alone = SoleHold::take(partial);
    if (!alone) {
      spdlog::info("leaving {}: it is open in another program", repair_utf8(p.string()));
      continue;
    }
    spdlog::info("removing {}, left by a backup that did not finish", repair_utf8(p.string()));
    if (fs::remove(p, ec) && p == partial) alone->file_removed();
  }
}

int64_t read_change_fingerprint(Connection& conn) {
  auto st = conn.prepare(
      "SELECT (SELECT COALESCE(MAX(id), 0) FROM audit_events) + (SELECT COALESCE(MAX(id), 0) FROM edit_log) "
      "+ (SELECT COALESCE(SUM(version), 0) FROM projects)");
  if (!st.ok()) return 0;
  auto row = st->step();
  if (!row.ok() || !row.value()) return 0;
  return st->int64(0);
}

}  // namespace corvane
