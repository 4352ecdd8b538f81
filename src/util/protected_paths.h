// The files no writer of a user's file may replace: an open workspace
// database with its -wal, -shm and -journal files, its ".open" marker and the
// names a restore works under, and its backups folder with everything inside
// it. Replacing the database by a rename would leave the open connections
// writing to a file no name leads to any more, so every later write would be
// lost; the backups are what a restore needs.
//
// The application registers them while a workspace is open; the replacing
// writers (replace_file.h) ask before they write. A destination is compared
// with them as the file system sees it: by device and inode when it exists
// (links, hard links, another spelling of the same path), and by its folder's
// device and inode and its name when it does not exist yet, the name compared
// ignoring letter case where that folder does.
//
// Another program's workspace is not in this one's memory: every program
// holds a lock on the workspace's marker while it has it open (OpenMarker),
// and a destination is also refused when the marker its name belongs to is
// locked: the marker beside the file itself, or beside the database a
// companion's name or a backups folder leads to, by the name given and by
// the real path. The lock goes with the process, so a marker a crash left
// protects nothing. Found by name only: a hard link made elsewhere to
// another program's workspace is not seen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace corvane {

// Keeps `database` and `backups` protected for as long as it lives.
class ProtectedFiles {
 public:
  ProtectedFiles(const std::filesystem::path& database, const std::filesystem::path& backups);
  ~ProtectedFiles();
  ProtectedFiles(const ProtectedFiles&) = delete;
  ProtectedFiles& operator=(const ProtectedFiles&) = delete;

 private:
  uint64_t id_;
};

// The marker ("<workspace>.open") of a workspace this program has open, held
// open with a shared lock until released or dropped.
//
// An open holds the marker before anything reads the workspace, and whoever
// removes a workspace-like file (a backup past its time, a copy a killed run
// left) holds it alone while it does (SoleHold): an open that meets a
// removal waits for it, then finds the file gone, and a file some program
// has open is never removed under it.
class OpenMarker {
 public:
  // What the take found, decided by one taker at a time: of two programs
  // that open the workspace together, the first is alone and the second
  // finds it held.
  struct Found {
    // Another program held the marker: it has the workspace open, or is
    // opening or creating it.
    bool held_elsewhere = false;
    // The marker was there and nobody held it (where the file system keeps
    // no locks: its program is not one of this host that still runs): the
    // last session did not close.
    bool left_behind = false;
  };

  OpenMarker() = default;
  OpenMarker(OpenMarker&& o) noexcept;
  OpenMarker& operator=(OpenMarker&& o) noexcept;
  ~OpenMarker();  // lets go of the lock, leaving the file
  OpenMarker(const OpenMarker&) = delete;
  OpenMarker& operator=(const OpenMarker&) = delete;

  // Creates or opens the marker, waits for a removal or a close that holds
  // it alone, locks it and writes this program's mark into it,
  // "<host>-<pid>" (scratch_owner) and a line end: where the file system
  // keeps no locks, that tells another program whether the marker's program
  // still runs. Programs that open the workspace at once each write from the
  // start, so the text up to the first line end is the last one's. ENOLCK,
  // and nothing made, where the folder keeps none of the database's own
  // locks either: no program could work in the workspace safely there.
  static std::error_code take(const std::filesystem::path& marker, OpenMarker& out, Found* found = nullptr);
  // Removes the marker unless another program holds it too, then lets go.
  void release();
  // Runs `f` while no other program holds the marker, holding it alone for
  // that time (a program opening the workspace meanwhile waits), and answers
  // whether it ran. Where the file system keeps no locks it always runs.
  bool while_alone(const std::function<void()>& f);
  bool taken() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool locked_ = false;
  std::filesystem::path path_;
};

// A workspace-like file (a workspace, a backup, a copy a restore works on)
// held alone for as long as this lives: its marker locked exclusively, which
// no program may hold while it has the file open. Taken without waiting; an
// open that comes meanwhile waits for it, then looks for the file again.
// Removing or renaming such a file, or copying it whole, is done only while
// it is held so.
class SoleHold {
 public:
  // Nullopt when some program holds the marker (has the file open, or is
  // opening or creating it). Where the file system keeps no locks: held
  // unless the marker names a program of this host that still runs
  // (held_open); where no marker may be made (a folder the user may not
  // write to): held, as no program can open the file there either.
  static std::optional<SoleHold> take(const std::filesystem::path& database);
  SoleHold(SoleHold&& o) noexcept;
  SoleHold& operator=(SoleHold&&) = delete;
  SoleHold(const SoleHold&) = delete;
  ~SoleHold();  // lets go; a marker the hold made goes first
  // The file is gone from under its name: its marker goes too, at the end.
  void file_removed() { marker_goes_ = true; }

 private:
  SoleHold() = default;
  int fd_ = -1;
  bool locked_ = false;
  bool marker_goes_ = false;
  std::filesystem::path marker_;
};

// Removes `database` with its -wal, -shm and -journal files and its marker,
// while holding it alone: false, and nothing removed, when some program has
// it open. Every remover of a workspace-like file goes through here.
bool remove_unless_open(const std::filesystem::path& database);

// "<file>.open" beside the real file `database` leads to, every link on the
// way resolved: programs that open one workspace through different links, or
// through none, all hold the same marker, and whoever asks about the real
// file finds it.
std::filesystem::path workspace_marker_path(const std::filesystem::path& database);

// Whether a lock failed with `err` because the file system keeps no locks
// (some network shares): work that only guards itself with the lock may go on
// without it, as the marker does.
bool no_locks_here(int err);

// "The folder … does not support file locks.", naming the real folder of
// `file`: where the database's own locks fail, no program can work in a
// workspace there safely.
std::string no_locks_words(const std::filesystem::path& file);

// Whether some program (this one included) has `database` open as its
// workspace: the marker beside it is locked or, where the file system keeps
// no locks, names a program of this host that still runs. A look only, for a
// refusal in words: a remover holds the file instead (SoleHold).
bool held_open(const std::filesystem::path& database);

// The sign a program holds while a long write of it runs on a workspace, for
// the writers of other programs that wait on that write's lock to say why:
// a lock on one byte of the workspace's marker for the work it does. An
// import into a project has that project's byte (0 for a project the import
// makes); copying a project and adding the demo projects have one byte each.
// Nothing is held where the marker is missing or the file system keeps no
// locks.
class WorkSign {
 public:
  enum class Work { Copy, Demo };
  WorkSign() = default;
  WorkSign(WorkSign&& o) noexcept;
  WorkSign& operator=(WorkSign&& o) noexcept;
  WorkSign(const WorkSign&) = delete;
  ~WorkSign();
  // An import into `project_id`.
  static WorkSign take(const std::filesystem::path& database, int32_t project_id);
  static WorkSign take(const std::filesystem::path& database, Work work);
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  static WorkSign take_byte(const std::filesystem::path& database, int64_t byte);
  int fd_ = -1;
};
using ImportSign = WorkSign;

// Whether some program holds the import sign of `project_id` of the workspace
// `database`, or with nullopt the sign of any of its projects.
bool import_sign_held(const std::filesystem::path& database, std::optional<int32_t> project_id);
bool work_sign_held(const std::filesystem::path& database, WorkSign::Work work);

// What the write transactions this thread begins (util/sqlite.h) are for
// while it lives: each shows itself with its WorkSign as long as it holds
// the write lock. Set by a command that may write for a long time, for the
// length of its body; a body runs on one thread from start to end.
class LongWrite {
 public:
  struct Mark {
    std::optional<WorkSign::Work> work;  // none: an import
    int32_t project_id = 0;
  };
  explicit LongWrite(int32_t import_project_id) : previous_(current_) {
    current_ = Mark{std::nullopt, import_project_id};
  }
  explicit LongWrite(WorkSign::Work work) : previous_(current_) { current_ = Mark{work, 0}; }
  ~LongWrite() { current_ = previous_; }
  LongWrite(const LongWrite&) = delete;
  LongWrite& operator=(const LongWrite&) = delete;

  // The sign for a write that has just taken the lock of `database`.
  static WorkSign sign_for(const std::filesystem::path& database);

 private:
  static inline thread_local std::optional<Mark> current_;
  std::optional<Mark> previous_;
};

// Whether writing `dest` would replace a protected file, or put a file into a
// protected folder, of this program's open workspace or another's.
bool is_protected_destination(const std::filesystem::path& dest);

}  // namespace corvane
