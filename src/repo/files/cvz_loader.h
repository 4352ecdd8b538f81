// Writing one table of a project file into the workspace, inside the
// caller's transaction: every row gets an id of this workspace, its links are
// translated through the id maps filled so far, and in a merge a row is
// matched to the target project's row with the same uuid and updated, kept,
// or reported as a conflict by the two rows' updated_at.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/files/records.h"
#include "domain/files/snapshot.h"
#include "repo/files/cvz_snapshot.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct CvzImportContext {
  CvzImportContext(Connection& c, int64_t target, bool merging) : conn(c), project_id(target), merge(merging) {
    report.project_id = static_cast<int32_t>(target);
  }

  MergeReport report;
  Connection& conn;
  // Per workspace (or file) table: the file's id of a row → its id here.
  std::map<std::string, std::unordered_map<int64_t, int64_t>, std::less<>> id_maps;
  std::set<std::string, std::less<>> force_uuids;
  std::set<int64_t> locked_periods;
  int64_t project_id = 0;
  bool merge = false;

  // Links the schema declares no foreign key for, set once every table is
  // loaded: the row written, and the file's id it referred to.
  struct Relink {
    std::string table, column, target;
    int64_t row = 0;
    int64_t old_ref = 0;
  };
  std::vector<Relink> relinks;
};

SqlParam json_cell_to_sql(const JsonIn& cell);

std::optional<int64_t> lookup_new_id(const CvzImportContext& ctx, std::string_view table, int64_t old_id);

// Loads the rows of the file table `file_table` (a known name).
Status import_table_rows(CvzImportContext& ctx, const std::string& file_table, const TableData& data);

// Points the undeclared links of the rows written (an item's variation, a
// package's recommended supplier) at the rows they name here, or null.
Status relink_undeclared(CvzImportContext& ctx);

// Loads every known table of `tables` in loading order, row by row.
Status load_all_tables(CvzImportContext& ctx, const std::map<std::string, TableData>& tables);

}  // namespace corvane
