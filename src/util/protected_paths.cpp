#include "util/protected_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/pause_point.h"
#include "util/scratch_files.h"
#include "util/text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct Protected {
  fs::path database;
  fs::path backups;
};

struct Registry {
  std::mutex mu;
  std::map<uint64_t, Protected> entries;
  uint64_t next_id = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

// SQLite's companions of a database file, the file itself first; the
// marker that says the workspace is open, which an export written there
// would lose with the workspace's closing; and the restore's copy (and the
// name an earlier build moved the workspace to), which the restore reads
// and the next start deletes.
constexpr const char* kCompanions[] = {"", "-wal", "-shm", "-journal", ".open", ".restoring", ".replaced"};

std::optional<struct stat> stat_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool same_node(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

fs::path folder_of(const fs::path& p) {
  fs::path folder = p.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Whether the database's folder finds a name whatever its letter case: the
// database's own name in other letters leads to the database.
bool folds_case(const fs::path& database, const struct stat& database_st) {
  const std::string name = database.filename().string();
  std::string other = to_upper_full(name);
  if (other == name) other = to_lower_full(name);
  if (other == name) return false;
  const auto st = stat_of(database.parent_path() / other);
  return st && same_node(*st, database_st);
}

// The destination as the checks need it, read once.
struct Destination {
  std::string name;                    // its last part
  std::optional<struct stat> node;     // the file it leads to, when there is one
  std::optional<struct stat> folder;   // the folder it would be made in
  std::optional<fs::path> real_start;  // where to walk up from: the real file or folder
};

Destination read_destination(const fs::path& dest) {
  Destination d;
  d.name = dest.filename().string();
  d.node = stat_of(dest);
  d.folder = stat_of(folder_of(dest));
  // Every link on the way resolved, folders still to be made included: a
  // link may lead into a protected folder from anywhere.
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(d.node ? dest : folder_of(dest), ec), ec);
  if (!ec) d.real_start = std::move(real);
  return d;
}

// Whether `d` names the entry `target` (which need not exist): the same file,
// or the same name in the same folder.
bool names_entry(const Destination& d, const fs::path& target, bool case_folds) {
  const auto target_st = stat_of(target);
  if (d.node && target_st && same_node(*d.node, *target_st)) return true;
  if (!d.folder) return false;
  const auto target_folder = stat_of(folder_of(target));
  if (!target_folder || !same_node(*d.folder, *target_folder)) return false;
  const std::string target_name = target.filename().string();
  if (d.name == target_name) return true;
  return case_folds && to_lower_full(d.name) == to_lower_full(target_name);
}

// Whether the destination lies in `folder`, at any depth, or is the folder.
bool lies_in(const Destination& d, const fs::path& folder) {
  const auto folder_st = stat_of(folder);
  if (!folder_st || !d.real_start) return false;
  for (fs::path p = *d.real_start;; p = p.parent_path()) {
    if (const auto st = stat_of(p); st && same_node(*st, *folder_st)) return true;
    if (p == p.parent_path()) return false;
  }
}

bool is_protected_by(const Destination& d, const Protected& p) {
  const auto database_st = stat_of(p.database);
  const bool case_folds = database_st && folds_case(p.database, *database_st);
  for (const char* suffix : kCompanions) {
    fs::path companion = p.database;
    companion += suffix;
    if (names_entry(d, companion, case_folds)) return true;
  }
  return names_entry(d, p.backups, case_folds) || lies_in(d, p.backups);
}

// Open-file-description locks on the marker's bytes. Unlike flock one can
// be looked at without being taken, so a look never makes a closing program
// believe another still holds it; unlike a process's record lock it stays
// when some other descriptor of the file is closed. The first byte is the
// open workspace's, shared by every program that has it open; the bytes from
// kImportBytes on are the signs of imports, one a project; the bytes from
// kWorkBytes on are the signs of the other long writes, one a kind. A lock
// may lie beyond the end of the file.
constexpr off_t kImportBytes = off_t{1} << 32;
constexpr off_t kWorkBytes = kImportBytes * 2;

off_t work_byte(WorkSign::Work work) { return kWorkBytes + static_cast<off_t>(work); }

struct flock byte_range(short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fl;
}
struct flock open_byte(short type) {
  return byte_range(type, 0, 1);
}

// Whether some open file description other than the caller's own holds a
// lock that `probe` (a write lock) meets; false when the file system keeps
// no locks.
bool lock_met(int fd, struct flock probe) { return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK; }

int open_marker_to_look(const fs::path& marker) {
  const int fd = ::open(marker.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool still_named(int fd, const fs::path& p) {
  struct stat held {};
  const auto named = stat_of(p);
  return ::fstat(fd, &held) == 0 && named && same_node(held, *named);
}

// The first line of the marker: the mark of the program that wrote it last.
std::string marker_mark(int fd) {
  std::array<char, 256> text{};
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  const std::string_view written(text.data(), n > 0 ? static_cast<size_t>(n) : 0);
  return std::string(written.substr(0, written.find('\n')));
}

// Whether some program holds the marker: looked at, not taken.
// Held by a lock, or, where the file system keeps no locks, written by a
// program of this host that still runs: retention, restores and creates must
// not take a file such a program writes into for a crash's leftover.
bool marker_held(const fs::path& marker) {
  const int fd = open_marker_to_look(marker);
  if (fd < 0) return false;
  struct flock probe = open_byte(F_WRLCK);
  bool held = false;
  if (::fcntl(fd, F_OFD_GETLK, &probe) == 0) {
    held = probe.l_type != F_UNLCK;
  } else if (no_locks_here(errno)) {
    held = scratch_owner_running(marker_mark(fd));
  }
  ::close(fd);
  return held;
}

fs::path marker_of(const fs::path& database) { return workspace_marker_path(database); }

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(tail[i]) != lower(suffix[i])) return false;
  }
  return true;
}

// Whether `folder`, "<home>/Backups/<stem>", is the backups folder of a
// workspace in <home> that some program has open.
bool backups_of_open_workspace(const fs::path& folder) {
  const std::string stem = to_lower_full(repair_utf8(folder.filename().string()));
  std::error_code ec;
  fs::directory_iterator it(folder.parent_path().parent_path(), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!ends_with_ignoring_case(name, ".open")) continue;
    const fs::path database = name.substr(0, name.size() - 5);
    if (to_lower_full(repair_utf8(database.stem().string())) == stem && marker_held(it->path())) return true;
  }
  return false;
}

// Whether `spelling` is a workspace's file, or one of its companions, with
// its marker held by some program.
bool companion_of_open_workspace(const fs::path& spelling) {
  const std::string name = spelling.filename().string();
  for (std::string_view suffix : kCompanions) {
    if (name.size() <= suffix.size() || !ends_with_ignoring_case(name, suffix)) continue;
    fs::path marker = spelling;
    marker.replace_filename(name.substr(0, name.size() - suffix.size()) + ".open");
    if (marker_held(marker)) return true;
  }
  return false;
}

// The check across programs, by name: see the header.
bool open_in_some_program(const fs::path& dest, const Destination& d) {
  if (companion_of_open_workspace(dest)) return true;
  if (!d.real_start) return false;
  const fs::path real = d.node ? *d.real_start : *d.real_start / d.name;
  if (companion_of_open_workspace(real)) return true;
  for (fs::path p = real; p != p.parent_path(); p = p.parent_path()) {
    const std::string above = p.parent_path().filename().string();
    if (above.size() == 7 && ends_with_ignoring_case(above, "Backups") && backups_of_open_workspace(p)) return true;
  }
  return false;
}

}  // namespace

OpenMarker::OpenMarker(OpenMarker&& o) noexcept : fd_(o.fd_), locked_(o.locked_), path_(std::move(o.path_)) {
  o.fd_ = -1;
}

OpenMarker& OpenMarker::operator=(OpenMarker&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    locked_ = o.locked_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

OpenMarker::~OpenMarker() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// The byte of the marker that one taker at a time holds while it tells
// whether another program holds the marker: without it, two programs
// opening a workspace left by a crash would each find the other and both
// take the other's open for the session before.
constexpr off_t kDecidingByte = 1;

int set_lock_waiting(int fd, struct flock fl) {
  int rc = 0;
  while ((rc = ::fcntl(fd, F_OFD_SETLKW, &fl)) != 0 && errno == EINTR) {
  }
  return rc;
}

// Whether the database's own locks (record locks, which SQLite takes on the
// workspace and its shared-memory file) work where `fd` lies.
bool record_locks_work(int fd, int& err) {
  struct flock probe = open_byte(F_WRLCK);
  if (::fcntl(fd, F_GETLK, &probe) == 0) return true;
  err = errno;
  return !no_locks_here(err);
}

}  // namespace

std::error_code OpenMarker::take(const fs::path& marker, OpenMarker& out, Found* found) {
  const std::string content = scratch_owner() + "\n";
  const auto failed = [](int fd) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    return std::error_code(err, std::generic_category());
  };
  for (int tries = 0; tries < 10; ++tries) {
    bool made = true;
    int fd = ::open(marker.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
      made = false;
      fd = ::open(marker.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile
    }
    if (fd < 0) return failed(fd);
    if (int err = 0; !record_locks_work(fd, err)) {
      if (made) ::unlink(marker.c_str());
      ::close(fd);
      return std::error_code(no_locks_here(err) ? ENOLCK : err, std::generic_category());
    }
    // A file system without such locks (some network shares) still opens
    // the workspace: the marker is then a plain file, seen by no other
    // program's writers, and removed at the close as it always was.
    const bool locked = set_lock_waiting(fd, byte_range(F_WRLCK, kDecidingByte, 1)) == 0;
    if (!locked && !no_locks_here(errno)) return failed(fd);
    // Waits for a remover or a closing program that holds it alone.
    if (locked && set_lock_waiting(fd, open_byte(F_RDLCK)) != 0) return failed(fd);
    // The last program to close removes the marker while it holds it alone,
    // and so does a remover; a lock on the removed file would be seen by
    // nobody.
    if (!still_named(fd, marker)) {
      ::close(fd);
      continue;
    }
    if (locked) pause_point("open-deciding");
    const std::string before = made ? std::string() : marker_mark(fd);
    const bool elsewhere =
        locked ? lock_met(fd, open_byte(F_WRLCK)) : !made && before != scratch_owner() && scratch_owner_running(before);
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
      return failed(fd);
    if (locked) {
      struct flock done = byte_range(F_UNLCK, kDecidingByte, 1);
      (void)::fcntl(fd, F_OFD_SETLK, &done);
    }
    if (found) *found = Found{elsewhere, !made && !elsewhere};
    out = OpenMarker();
    out.fd_ = fd;
    out.locked_ = locked;
    out.path_ = marker;
    return {};
  }
  return std::make_error_code(std::errc::resource_unavailable_try_again);
}

void OpenMarker::release() {
  if (fd_ < 0) return;
  // Made exclusive only when no other program holds it; the change is made
  // whole or not at all, so the shared lock stays until the close.
  struct flock fl = open_byte(F_WRLCK);
  if (!locked_ || (::fcntl(fd_, F_OFD_SETLK, &fl) == 0 && still_named(fd_, path_))) {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  ::close(fd_);
  fd_ = -1;
}

bool OpenMarker::while_alone(const std::function<void()>& f) {
  if (fd_ < 0) return false;
  if (locked_) {
    struct flock alone = open_byte(F_WRLCK);
    if (::fcntl(fd_, F_OFD_SETLK, &alone) != 0) return false;
    if (!still_named(fd_, path_)) {
      struct flock shared = open_byte(F_RDLCK);
      (void)::fcntl(fd_, F_OFD_SETLK, &shared);
      return false;
    }
  }
  f();
  if (locked_) {
    // Back to the shared lock, in one step.
    struct flock shared = open_byte(F_RDLCK);
    (void)::fcntl(fd_, F_OFD_SETLK, &shared);
  }
  return true;
}

std::optional<SoleHold> SoleHold::take(const fs::path& database) {
  const fs::path marker = marker_of(database);
  for (int tries = 0; tries < 10; ++tries) {
    SoleHold hold;
    hold.marker_ = marker;
    bool made = false;
    hold.fd_ = ::open(marker.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (hold.fd_ < 0 && errno == ENOENT) {
      // Made to be locked: an open that comes now waits for it.
      hold.fd_ = ::open(marker.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      made = hold.fd_ >= 0;
      if (hold.fd_ < 0 && errno == EEXIST) continue;
      // A folder no marker can be made in: no program can open the file as
      // its workspace either, so nobody holds it.
      if (hold.fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) return hold;
    }
    if (hold.fd_ < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(hold.fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    struct flock alone = open_byte(F_WRLCK);
    if (::fcntl(hold.fd_, F_OFD_SETLK, &alone) != 0) {
      if (!no_locks_here(errno)) return std::nullopt;  // some program holds it
      // Nothing can be locked here: the marker's text tells, as it tells an
      // open. A marker made only to be locked would tell nothing.
      if (made) {
        ::unlink(marker.c_str());
        ::close(std::exchange(hold.fd_, -1));
        return hold;
      }
      if (scratch_owner_running(marker_mark(hold.fd_))) return std::nullopt;
      return hold;
    }
    if (!still_named(hold.fd_, marker)) continue;
    hold.locked_ = true;
    hold.marker_goes_ = made;
    pause_point("held-alone");
    return hold;
  }
  return std::nullopt;
}

SoleHold::SoleHold(SoleHold&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), locked_(o.locked_), marker_goes_(o.marker_goes_), marker_(std::move(o.marker_)) {}

SoleHold::~SoleHold() {
  if (fd_ < 0) return;
  // Still held: nobody has opened the file on the strength of this marker.
  if (marker_goes_ && (!locked_ || still_named(fd_, marker_))) ::unlink(marker_.c_str());
  ::close(fd_);
}

bool remove_unless_open(const fs::path& database) {
  auto hold = SoleHold::take(database);
  if (!hold) return false;
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path f = database;
    f += suffix;
    fs::remove(f, ec);
  }
  hold->file_removed();
  return true;
}

ProtectedFiles::ProtectedFiles(const fs::path& database, const fs::path& backups) {
  std::error_code ec;
  Protected entry{fs::absolute(database, ec), {}};
  if (ec) entry.database = database;
  entry.backups = fs::absolute(backups, ec);
  if (ec) entry.backups = backups;
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  id_ = r.next_id++;
  r.entries.emplace(id_, std::move(entry));
}

ProtectedFiles::~ProtectedFiles() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  r.entries.erase(id_);
}

fs::path workspace_marker_path(const fs::path& database) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(database, ec), ec);
  if (ec || real.empty()) real = database;
  real += ".open";
  return real;
}

std::string no_locks_words(const fs::path& file) {
  return "The folder " + repair_utf8(workspace_marker_path(file).parent_path().string()) +
         " does not support file locks.";
}

bool no_locks_here(int err) { return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS; }

bool held_open(const fs::path& database) { return marker_held(marker_of(database)); }

WorkSign::WorkSign(WorkSign&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

WorkSign& WorkSign::operator=(WorkSign&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

WorkSign::~WorkSign() { release(); }

void WorkSign::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

WorkSign WorkSign::take_byte(const fs::path& database, int64_t byte) {
  WorkSign sign;
  // Only a marker that is there: the sign must not leave a file behind.
  const int fd = ::open(marker_of(database).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return sign;
  struct flock fl = byte_range(F_RDLCK, byte, 1);
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    ::close(fd);
    return sign;
  }
  sign.fd_ = fd;
  return sign;
}

WorkSign WorkSign::take(const fs::path& database, int32_t project_id) {
  if (project_id < 0) return WorkSign();
  return take_byte(database, kImportBytes + project_id);
}

WorkSign WorkSign::take(const fs::path& database, Work work) { return take_byte(database, work_byte(work)); }

WorkSign LongWrite::sign_for(const fs::path& database) {
  if (!current_) return WorkSign();
  if (current_->work) return WorkSign::take(database, *current_->work);
  return WorkSign::take(database, current_->project_id);
}

bool import_sign_held(const fs::path& database, std::optional<int32_t> project_id) {
  const int fd = open_marker_to_look(marker_of(database));
  if (fd < 0) return false;
  const bool held = project_id ? *project_id >= 0 && lock_met(fd, byte_range(F_WRLCK, kImportBytes + *project_id, 1))
                               : lock_met(fd, byte_range(F_WRLCK, kImportBytes, kImportBytes));
  ::close(fd);
  return held;
}

bool work_sign_held(const fs::path& database, WorkSign::Work work) {
  const int fd = open_marker_to_look(marker_of(database));
  if (fd < 0) return false;
  const bool held = lock_met(fd, byte_range(F_WRLCK, work_byte(work), 1));
  ::close(fd);
  return held;
}

bool is_protected_destination(const fs::path& dest) {
  std::vector<Protected> entries;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    for (const auto& [id, entry] : r.entries) entries.push_back(entry);
  }
  const Destination d = read_destination(dest);
  for (const Protected& p : entries)
    if (is_protected_by(d, p)) return true;
  return open_in_some_program(dest, d);
}

}  // namespace corvane
