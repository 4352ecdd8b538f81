// Writing one table of a project file into the workspace, inside the
// caller's transaction: every row gets an id of this workspace, its links are
// translated through the id maps filled so far, and in a merge a row is
// matched to the target project's row with the same uuid and updated, kept,
// or reported as a conflict by the two rows' updated_at.
//
// A file's ids mean rows of that file only. A link cell is taken only as a
// JSON integer, and only through the id maps: any other value leaves its row
// out with a warning, and an id the maps do not know is null where the column
// allows it (a link to a row the file does not carry) and leaves the row out
// where it does not. No cell of a file ever names a row of the workspace by
// itself. Once everything is loaded, every row the load wrote or linked to is
// checked to be the target project's (or a row of a workspace-wide directory)
// before the caller commits.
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

inline constexpr const char* kWritesOutsideProject =
    "This project file would change data outside its project, so nothing was written.";

struct CvzImportContext {
  CvzImportContext(Connection& c, int64_t target, std::string target_uuid, bool merging)
      : conn(c), project_id(target), project_uuid(std::move(target_uuid)), merge(merging) {
    report.project_id = static_cast<int32_t>(target);
  }

  MergeReport report;
  Connection& conn;
  // Per workspace (or file) table: the file's id of a row → its id here.
  std::map<std::string, std::unordered_map<int64_t, int64_t>, std::less<>> id_maps;
  std::set<std::string, std::less<>> force_uuids;
  // Applications submitted, certified or paid here: a merge leaves them,
  // their quantities and their payments as they are.
  std::set<int64_t> locked_periods;
  // Those of them whose payments the file would change, said once each.
  std::set<int64_t> payments_kept;
  // Applications a merge wrote as drafts that the file shows further on:
  // moved after loading only as their life cycle moves them.
  struct HeldMove {
    int64_t period = 0;
    std::string status, submitted_at, certified_at;  // as the file has them
  };
  std::vector<HeldMove> held_moves;
  int64_t project_id = 0;
  // A file row whose uuid another project's row holds is written under a
  // uuid made from its own and this one, and found by it again next time.
  std::string project_uuid;
  bool merge = false;
  // A copy within the workspace keeps its texts whole; a file's are cut to
  // the editing limits.
  bool keep_texts_whole = false;
  // Workspace tables of the directories (subcontractors, notice templates,
  // workspace-wide codes) the user may write, to which a merge may add the
  // rows the workspace lacks. A directory row found here is never rewritten.
  std::set<std::string, std::less<>> writable_shared;

  // Links set once every table is loaded (a parent in the same table, an
  // item's variation, a package's recommended supplier): the row written, and
  // the file's id it referred to. A row that was updated keeps its own link
  // when the file's target is not here.
  struct Relink {
    std::string table, column, target;
    int64_t row = 0;
    int64_t old_ref = 0;
    bool keep_unresolved = false;
  };
  std::vector<Relink> relinks;

  // Ids of the rows written, by workspace table, for the final check.
  std::map<std::string, std::vector<int64_t>, std::less<>> written;
  // The file tables a row was added to, changed or removed from: the
  // records whose windows the user must be able to write.
  std::set<std::string, std::less<>> tables_written;

  // A merge's record of what became of each file row with an id, by
  // workspace table and file id, so rows without identity that hang from it
  // follow it: a row matched here stands for the rows compared under it (its
  // root: itself, or the matched row it hangs from), a row written new takes
  // its children new, a row kept as it was here keeps its children too.
  struct Root {
    std::string uuid, label, local, incoming;
    bool forced = false;
  };
  struct Fate {
    enum class Kind { Inserted, Matched, Kept } kind = Kind::Inserted;
    int32_t root = -1;  // into roots, for Matched and Kept
  };
  std::vector<Root> roots;
  std::map<std::string, std::unordered_map<int64_t, Fate>, std::less<>> fates;
};

SqlParam json_cell_to_sql(const JsonIn& cell);

std::optional<int64_t> lookup_new_id(const CvzImportContext& ctx, std::string_view table, int64_t old_id);
const CvzImportContext::Fate* fate_of(const CvzImportContext& ctx, std::string_view table, int64_t old_id);
void record_id(CvzImportContext& ctx, std::string_view table, int64_t old_id, int64_t new_id);

// Loads the rows of the file table `file_table` (a known name): all of them,
// or those at the positions `rows`, in that order.
Status import_table_rows(CvzImportContext& ctx, const std::string& file_table, const TableData& data);
Status import_table_rows(CvzImportContext& ctx, const std::string& file_table, const TableData& data,
                         const std::vector<size_t>& rows);

// In a merge, the rows of a child table without identity of their own (an
// application's quantities, an item's codes, a schedule's relationships),
// parent by parent. They follow the row they hang from: a parent new here
// gets the file's rows; a matched parent's rows are compared with the file's,
// and when they differ the workspace's stay and a conflict under the
// parent's uuid is reported, unless that uuid is forced, which replaces them.
Status merge_child_rows(CvzImportContext& ctx, const std::string& file_table, const TableData& data);

// Points the links set after loading at the rows they name here, or null.
Status relink_undeclared(CvzImportContext& ctx);

// Loads every known table of `tables` in loading order, row by row.
Status load_all_tables(CvzImportContext& ctx, const std::map<std::string, TableData>& tables);

// The last step before the caller commits: every row written, and every row
// the id maps point at, belongs to the target project or is a row of a
// workspace-wide directory; otherwise kWritesOutsideProject.
Status check_rows_in_project(CvzImportContext& ctx);

}  // namespace corvane
