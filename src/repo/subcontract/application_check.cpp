/*
 * Turns a subcontractor's workbook into claimed lines and compares them with the subcontract's
 * lines, the measured quantities and the BoQ quantities. The path runs from verify_sc_application,
 * which settles the project and the access, through read_sc_application to check_sc_application,
 * which gathers the figures for check_claimed_lines. Nothing is kept between calls.
 * push_subcontracts_to_ipc stands apart: it picks a draft period and hands it to the update that
 * writes.
 */
#include "repo/subcontract/application_check.h"

#include <filesystem>

#include "export/workbook_rows.h"
#include "import/unread_cells.h"
#include "repo/common/rows.h"
#include "repo/measure/reads.h"
#include "repo/subcontract/lines.h"
#include "repo/subcontract/lookup.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

Result<std::vector<ClaimedLine>> read_sc_application(const std::string& path) {
  // The path is lowered before the test, so "Claim.PDF" is refused just like "claim.pdf".
  if (to_lower_full(path).ends_with(".pdf"))
    return CommandError::invalid("Save the application as an Excel workbook to verify it.");
  CVZ_TRY_ASSIGN(const SheetTable table, read_first_sheet_rows(std::filesystem::path(path)));
  const auto header = find_application_columns(table.rows);
  if (!header) return CommandError::invalid("No header row with an item / reference and a quantity column was found.");
  std::vector<ClaimedLine> claims = claimed_lines_under(table.rows, *header);
  // A claim read from a stand-in would be verified as a claim of 0.
  UnreadCells unread;
  const ApplicationColumns& cols = header->columns;
  for (ClaimedLine& claim : claims) {
    // claim.row is an index into table.rows, so the claims can only be looked up in the table they
    // were made from.
    const SheetRow& row = table.rows[claim.row];
    UnreadCells kept;  // not unread: the cells the line's figures were taken from as stored
    // The reference and quantity columns are there whenever a header was found; description and
    // rate may be missing and are then skipped.
    for (const std::optional<size_t> col :
         {std::optional<size_t>(cols.reference), std::optional<size_t>(cols.qty), cols.description, cols.rate}) {
      if (!col) continue;
      unread.check(table.sheet, row, *col);
      // The place is built zero-based from the row's one-based number, and the column is counted
      // from the row's first one: number 12, first_col 1 and column 2 give {11, 3}.
      if (row.kept_at(*col)) kept.add(table.sheet, {row.number - 1, row.first_col + static_cast<uint32_t>(*col)});
    }
    if (!kept.empty()) claim.notes.push_back(kept.places() + ": " + kKeptResultsNote);
  }
  // Asked only after the loop, so unread cells of later claims count as well as those of the
  // first.
  if (auto refused = unread.refusal()) return *refused;
  return claims;
}

Result<std::unordered_map<int32_t, Decimal>> collect_item_quantities(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("SELECT id, qty_s FROM boq_items WHERE project_id = ?1 AND deleted_at IS NULL", project_id));
  std::unordered_map<int32_t, Decimal> out;
  // Stored integers become Decimals here. A deleted item has no entry at all, which differs from
  // an entry of zero.
  CVZ_TRY_STATUS(for_each_row(st, [&] { out[st.int32(0)] = quantity_from_scaled(st.int64(1)); }));
  return out;
}

Result<VerifyReport> check_sc_application(Connection& conn, int32_t project_id, int32_t subcontract_id,
                                          const std::optional<std::string>& cutoff,
                                          const std::vector<ClaimedLine>& claims) {
  Date day = local_today();
  if (cutoff && !trim_ws(*cutoff).empty()) {
    CVZ_TRY_ASSIGN(day, parse_required_date(*cutoff, "Cut-off"));
  }
  // The same day limits the measured sums and goes into the check below, so the two cannot
  // disagree about the cut-off.
  CVZ_TRY_ASSIGN(const auto measured, sum_measured_qty_by_item(conn, project_id, day));
  CVZ_TRY_ASSIGN(const auto lines, load_sc_lines(conn, subcontract_id));
  CVZ_TRY_ASSIGN(const auto item_qty, collect_item_quantities(conn, project_id));
  return check_claimed_lines(claims, ApplicationBasis{lines, measured, item_qty}, day);
}

Result<VerifyReport> verify_sc_application(Connection& conn, const Session& s, int32_t subcontract_id,
                                           const std::optional<std::string>& cutoff, const std::string& path) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const auto claims, read_sc_application(path));
  return check_sc_application(conn, project_id, subcontract_id, cutoff, claims);
}

Result<int32_t> push_subcontracts_to_ipc(Connection& conn, const Session& s, int32_t project_id, int32_t version) {
  int32_t period_id = 0;
  {  // the statement is let go before the writer takes the connection
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id FROM periods WHERE project_id = ?1 AND deleted_at IS NULL AND "
                                            "status = 'draft' ORDER BY no DESC LIMIT 1",
                                            project_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return CommandError::invalid("There is no draft payment application. Start one in Payment applications.");
    // The id is copied out because the row can no longer be read once the statement ends with this
    // block.
    period_id = st.int32(0);
  }
  CVZ_TRY_ASSIGN(const DraftUpdate update, update_draft_from_subcontracts(conn, s, period_id, version));
  return update.items;
}

}  // namespace corvane
