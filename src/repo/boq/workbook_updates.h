// The BoQ workbook round trip: writing the BoQ as a workbook (plain, or for
// editing with each item's key in a hidden column) and bringing an edited
// copy back. The way back finds items by their key alone and hands every
// difference to the cell-edit engine as one list, so an update passes the
// same checks as typing in the grid and is undone in one step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "export/boq_workbook.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Every live item of the project, whichever bill it is in (boq, Read).
Result<ItemKeys> load_item_keys(Connection& conn, const Session& session, int32_t project_id);

// Writes the workbook and records the export; no transaction, no version.
Status export_boq_excel(Connection& conn, const Session& session, int32_t project_id, const std::filesystem::path& path,
                        bool for_editing);

// One keyed row of an edited workbook, as read. A column the sheet's header
// lacks is absent, which means "leave as it is": a user who deletes a column
// did not ask to clear it on every item. `qty` and `rate` have their commas
// removed; `remarks` carries the cell's link merged in.
struct UpdateRow {
  std::string sheet;  // where the row stands, for a finding beside it
  uint32_t row = 0;   // 1-based, as the spreadsheet numbers it
  std::string key;
  std::optional<std::string> ref;
  std::optional<std::string> description;
  std::optional<std::string> unit;
  std::optional<std::string> qty;
  std::optional<std::string> rate;
  std::optional<std::string> remarks;
};

// The keyed rows of every sheet, in workbook order; "Cannot read the
// workbook: …" or the no-keys message when there are none.
Result<std::vector<UpdateRow>> read_boq_update_rows(const std::filesystem::path& path);

Result<UpdateSummary> apply_boq_updates(Connection& conn, const Session& session, int32_t project_id,
                                        int32_t expected_version, const std::vector<UpdateRow>& rows);
// The cell edits the workbook would make, made by nothing: what a window
// shows or asks about before the update itself. A row the update would be
// refused for is a finding beside its row, and its cells are not listed.
Result<UpdatePreview> preview_boq_updates(Connection& conn, const Session& session, int32_t project_id,
                                          const std::filesystem::path& path);
// The command's road: the workbook read in full, then the update.
Result<UpdateSummary> import_boq_updates(Connection& conn, const Session& session, int32_t project_id,
                                         int32_t expected_version, const std::filesystem::path& path);

// Equal by value when both read as numbers (1.50 equals 1.5, empty equals 0),
// else byte for byte.
bool numbers_equal(std::string_view workbook, std::string_view stored);

}  // namespace corvane
