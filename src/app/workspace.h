// The open workspace and opening, creating and closing workspace files: the
// file checks, the connection pool, the integrity check after an unclean
// shut-down, the copy taken before migrating, the marker file and the recent list.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/pool.h"
#include "util/protected_paths.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

class JobHub;
class ValuationCache;  // app/valuation_cache.h

struct AutoBackupState {
  std::mutex mu;
  int64_t last_fingerprint = 0;
  std::chrono::steady_clock::time_point last_backup_at{};
};

struct OpenWorkspace {
  std::filesystem::path path;
  std::filesystem::path marker_path;
  OpenMarker marker;
  std::optional<std::filesystem::path> pre_migration_backup;
  std::shared_ptr<ConnectionPool> pool;
  bool recovered_from_unclean_shutdown = false;
  std::shared_ptr<JobHub> jobs;
  AutoBackupState auto_backup;
  std::shared_ptr<ValuationCache> valuation_cache;
  // Keeps the writers of users' files off this file and its backups while
  // anything still holds the workspace.
  std::optional<ProtectedFiles> protection;
  // The restore stamp the file held when this program last looked: another
  // program's restore changes it, and the next call here notices.
  std::atomic<int32_t> restore_stamp{0};
};

// The answer to a create of a file that another program has open.
inline constexpr char kWorkspaceIsOpen[] = "This workspace is open. Choose another file.";
// The answer to a create that another program's create of the same path,
// at the same moment, came before: the file did not exist when it began.
inline constexpr char kWorkspaceCreatedElsewhere[] =
    "Another program created this workspace at the same moment. Open it, or choose another file.";

// The answer to an open of, or a restore into, a workspace file that has a
// second name (a hard link). SQLite keeps its log beside the name it was
// given, so programs that open one file by two names write two logs into it:
// each loses the other's writes, and the file is damaged.
inline constexpr char kWorkspaceHasAnotherName[] =
    "This workspace file also has another name. Open it by one name only.";

// The answer to a create in a backups folder ("<x>/Backups/<y>" beside a
// workspace <x>/<y>.cvzdb): a file there would be listed among that
// workspace's backups, and could be restored over it.
inline constexpr char kBackupsHoldBackupsOnly[] = "Choose another folder: a backups folder holds backups only.";

// Why a workspace file could not be opened. Shown as one text: the variant's
// prefix followed by the inner error's own text.
struct WorkspaceError {
  // NotAWorkspace has a text of its own and no inner text; Missing, NoLocks
  // and Words are their text alone.
  enum class Kind { Database, Pool, Migration, Integrity, Io, NotAWorkspace, Missing, NoLocks, Words };
  Kind kind = Kind::Database;
  std::string text;
  std::string message() const;

  // A file that is not a database, or is damaged, is NotAWorkspace.
  static WorkspaceError database(const SqlError& e);
  static WorkspaceError pool(const PoolError& e);
  static WorkspaceError not_a_workspace() { return {Kind::NotAWorkspace, {}}; }
  static WorkspaceError migration(std::string t) { return {Kind::Migration, std::move(t)}; }
  static WorkspaceError integrity(std::string t) { return {Kind::Integrity, std::move(t)}; }
  static WorkspaceError io(const std::error_code& ec) { return {Kind::Io, ec.message()}; }
  static WorkspaceError io(std::string t) { return {Kind::Io, std::move(t)}; }
  // "{path} does not exist.": not there, or removed before the open
  // held it.
  static WorkspaceError missing(const std::filesystem::path& file);
  // "The folder … does not support file locks.", the workspace's folder.
  static WorkspaceError no_locks(const std::filesystem::path& file);
  // A failure the user can put right by choosing again, in the words of the
  // file writers (util/file_errors.h); any other keeps "file error: " and
  // the system's text.
  static WorkspaceError file(const std::error_code& ec);
};

// `database` with the error's text as the message; a missing file is
// `notFound` and words for the user to choose again are `invalid`.
CommandError workspace_error_to_command_error(const WorkspaceError& e);

// The details of a new workspace, already checked by the caller.
struct NewWorkspace {
  std::string name;
  std::string country;
  std::string currency;
};

// What the file-level work of an open hands back: the first fields of OpenWorkspace.
struct WorkspaceFile {
  std::filesystem::path path;
  std::filesystem::path marker_path;
  OpenMarker marker;
  std::optional<std::filesystem::path> pre_migration_backup;
  std::shared_ptr<ConnectionPool> pool;
  bool recovered_from_unclean_shutdown = false;
};

// "<file name>.open" beside the workspace file (the real file, when the path
// goes through links: workspace_marker_path); present while a program has it
// open, and locked by each program that has (OpenMarker): the last to close
// removes it.
std::filesystem::path marker_path_for(const std::filesystem::path& workspace);
// A path as text for the user: characters that cannot be shown become U+FFFD.
std::string display_path(const std::filesystem::path& p);
// A path exists when its metadata can be read.
bool path_exists(const std::filesystem::path& p);
// Whether the file `p` leads to has more than one name (st_nlink > 1).
bool has_another_name(const std::filesystem::path& p);

// The restore stamp a restore writes into the workspace (the database
// header's application id): it changes with every restore.
std::optional<SqlError> read_restore_stamp(Connection& conn, int32_t& stamp);

// PRAGMA user_version of the connection's database.
std::optional<SqlError> read_schema_version(Connection& conn, int64_t& version);

// Migrates the database on `c` to this build's schema; an older one first
// gets a "pre-migration-v<N>" copy among the backups of `workspace`, recorded
// once migrated. A database with no schema is refused unless `creating`, and
// a newer one always.
std::optional<WorkspaceError> bring_schema_up_to_date(Connection& c, const std::filesystem::path& workspace,
                                                      bool creating,
                                                      std::optional<std::filesystem::path>& pre_migration_backup);

// Holds the marker, then checks the file, builds the pool, checks and
// migrates the file (a create has taken the marker already, in
// `out.marker`). The marker is held before anything reads the file, and the
// path must then still name the file it named before (device and inode):
// one removed meanwhile is Missing, and nothing is made for it, no file, no
// log. The integrity check runs after a session that did not close, told by
// the take (OpenMarker::Found): a marker nobody held, found by the first of
// the programs that open the file together. A file that is not a workspace
// of ours is refused before anything is written to it. On failure the pool
// is dropped and the marker is as it was: one a crash left stays.
std::optional<WorkspaceError> open_workspace_file(const std::filesystem::path& path, WorkspaceFile& out);

// Closes what is open, then opens (or, with `create`, creates) the file and
// installs it in `state`. On failure nothing is open; a failed create leaves
// no file behind. Refused in words before anything is closed: a path that
// names a folder or too long a name, creating over the open workspace, among
// a workspace's files or in a backups folder (links resolved), opening a
// file while a restore writes into it, and opening a file that has another
// name (kWorkspaceHasAnotherName). A create builds the file whole under
// another name and gives it the path exclusively, before it closes
// anything: of two programs creating one path, one creates it and the other
// is told kWorkspaceCreatedElsewhere, touching nothing and keeping the workspace it
// had open; a create killed half way leaves nothing under the path, and its
// leftovers go at the next create in that folder or the next start
// (remove_abandoned_creates).
Status open_workspace_db(AppState& state, const std::filesystem::path& path, const std::optional<NewWorkspace>& create);

// Removes from `folder` the files of creates whose program is gone: the
// unfinished "<name>.cvzdb.<host>-<pid>.creating" with its logs, and the
// marker that create took, when no file took the name and nobody holds it.
void remove_abandoned_creates(const std::filesystem::path& folder);

// Signs the user out and closes the open workspace, if any. The closing
// backup's retention pass leaves `spared` alone (see run_auto_backup). Never
// fails.
void close_workspace_db(AppState& state, const std::filesystem::path& spared = {});

}  // namespace corvane
