#include "util/protected_paths.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
  std::error_code ec;
  fs::path real = fs::canonical(d.node ? dest : folder_of(dest), ec);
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

}  // namespace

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

bool is_protected_destination(const fs::path& dest) {
  std::vector<Protected> entries;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    for (const auto& [id, entry] : r.entries) entries.push_back(entry);
  }
  if (entries.empty()) return false;
  const Destination d = read_destination(dest);
  for (const Protected& p : entries)
    if (is_protected_by(d, p)) return true;
  return false;
}

}  // namespace corvane
