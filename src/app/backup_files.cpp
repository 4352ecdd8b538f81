#include "app/backup_files.h"

#include <sqlite3.h>

#include "util/clock.h"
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

fs::path make_backup_path(const fs::path& workspace, const std::string& kind) {
  const fs::path folder = backup_folder(workspace);
  const std::string base = local_stamp_for_file_name() + "-" + kind;
  fs::path candidate = folder / (base + ".cvzdb");
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = folder / (base + "-" + std::to_string(n) + ".cvzdb");
  }
  return candidate;
}

std::optional<SqlError> copy_database(Connection& source, const fs::path& dest) {
  Connection target;
  if (auto e = Connection::open(dest.string(), true, target)) return e;
  if (auto e = target.exec_raw("PRAGMA busy_timeout = 5000")) return e;
  sqlite3_backup* backup = sqlite3_backup_init(target.raw(), "main", source.raw(), "main");
  if (!backup) return target.last_error();
  int rc = SQLITE_OK;
  do {
    rc = sqlite3_backup_step(backup, 100);
  } while (rc == SQLITE_OK);
  // A busy or locked step ends the copy; finish reports the step's error.
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return sql_error_from(target.raw(), rc);
  return std::nullopt;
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
