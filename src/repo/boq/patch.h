// The patch that answers a change to a project's items, valued from figures
// kept in memory between changes (domain/boq/figures.h). Figures are kept per
// workspace file and project for the state one change left, named by the
// project's stamp (id, version, last write time); a change that starts from
// that state and leaves every item where it was brings them forward from the
// items it changed. Any other state values the project afresh, so a write
// made by any other path (or another process) is never missed: it raises the
// version the figures are named by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/boq/figures.h"
#include "domain/boq/records.h"
#include "repo/boq/view.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The project's uuid, version and last write time, which every write changes.
struct ProjectStamp {
  std::string uuid;
  int32_t version = 0;
  std::string updated_at;
  bool operator==(const ProjectStamp&) const = default;
};
Result<ProjectStamp> read_project_stamp(Connection& conn, int32_t project_id);

// One committed write to a project's items, as its patch needs it.
struct ItemsWrite {
  ProjectStamp before;           // read before the write began
  ProjectStamp after;            // read inside the write, after its version bump
  std::vector<int32_t> changed;  // the items whose values it may have changed
  bool moved = false;            // whether it may have moved, removed or restored items
};

// Puts what of a view or a patch depends on every item (the bills, the
// totals, the shared BOQ IDs) from the project's figures, with the undo and
// redo flags of `user_id`.
template <class Answer>
Status put_project_figures(Connection& conn, int32_t user_id, int32_t project_id, const BoqFigures& figures,
                           Answer& out) {
  CVZ_TRY_ASSIGN(out.bills, load_bill_rows(conn, project_id, figures.tallies()));
  CVZ_TRY_ASSIGN(const std::optional<Decimal> baseline, boq_baseline_original(conn, project_id));
  CVZ_TRY_ASSIGN(out.totals, contract_totals(figures.contract_sums(), baseline));
  out.duplicates = figures.duplicates();
  CVZ_TRY_ASSIGN(const UndoRedoFlags flags, load_undo_redo_flags(conn, project_id, user_id));
  out.can_undo = flags.can_undo;
  out.can_redo = flags.can_redo;
  return {};
}

// Keeps figures of the whole project valued from reads made in one read
// transaction of the connection's own, named by the stamp read in that same
// transaction, so the next change starts from them; figures already kept for
// a later version of the project stay.
void keep_read_figures(Connection& conn, int32_t project_id, ProjectStamp stamp, BoqFigures figures);

// Brings the kept figures forward to the state the write left, or drops them
// when they cannot be; for writes that answer with the whole view.
void follow_items_write(Connection& conn, int32_t project_id, const ItemsWrite& write);

// The slice of the BoQ after the write, as build_boq_patch answers it (the
// touched items with their ancestors, those no longer live, every bill, the
// totals, the shared BOQ IDs and the undo and redo flags), with `written` as
// its version.
Result<BoqPatch> patch_after_items_write(Connection& conn, int32_t user_id, int32_t project_id, const ItemsWrite& write,
                                         const std::vector<int32_t>& touched, bool reload, int32_t written);

}  // namespace corvane
