/*
 * Keeps a project's measurement sheets and adds up what they measure. Quantities are stored as
 * scaled integers in qty_s: the writer computes one from the dimension lines, the list formats it
 * back to text, and the sum reads it as a Decimal. The writers check access first and change rows
 * inside with_project_write, which takes the caller's version. The sum joins two sources, sheets
 * and inspection requests, and takes a request's own quantity only when no live sheet is linked to
 * it.
 */
#include "repo/measure/sheets.h"

#include <nlohmann/json.hpp>

#include "domain/measure/dim_lines.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {

Result<std::vector<Sheet>> load_measurement_sheets(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Measurement, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT id, no, item_id, location, dims, qty_s, status, date, ir_id "
                            "FROM measurement_sheets WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY date, no",
                            project_id));
  std::vector<Sheet> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    CVZ_TRY_ASSIGN(const int32_t item, st.checked_int32(2));
    CVZ_TRY_ASSIGN(const std::optional<int32_t> ir, st.checked_opt_int32(8));
    out.push_back({id, st.text(1), item, st.text(3), read_dim_lines(st.text_view(4)), format_scaled(st.int64(5)),
                   st.text(6), st.text(7), ir});
    return {};
  }));
  return out;
}

// Whatever can be decided from the input, with the item and request links, is checked before the
// transaction opens; only the check that an existing sheet belongs to the project waits until
// inside it.
Result<int32_t> upsert_measurement_sheet(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                         const Sheet& sheet) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Measurement, Access::Write, true, project_id));
  const std::string no = trim_ws_copy(sheet.no);
  if (no.empty()) return CommandError::invalid("Sheet number is required.");
  if (!enum_from_text<SheetStatus>(sheet.status)) return CommandError::invalid("Unknown status.");
  CVZ_TRY_STATUS(check_item_link(conn, project_id, sheet.item_id, ItemLinkKind::MeasurementSheets, sheet.id));
  if (sheet.ir_id) {
    // A request of another project is answered as not found, so a sheet can link only to a request
    // of its own project.
    CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::InspectionRequests, *sheet.ir_id));
    if (owner != project_id) return CommandError::not_found("IR not found.");
  }
  CVZ_TRY_ASSIGN(const std::string date, parse_date_input(sheet.date, "Sheet date"));
  // The result holds either a message for the user or the quantity. The message must be ruled out
  // first, because std::get throws on the wrong alternative.
  DimResult computed = sheet_quantity(sheet.dims);
  if (auto* message = std::get_if<std::string>(&computed)) return CommandError::invalid(*message);
  const Decimal qty = std::get<Decimal>(computed);
  CVZ_TRY_ASSIGN(const int64_t qty_s, scale_quantity_or_error(qty, "Quantity"));
  // The lines are stored from the same input the quantity was computed from, so dims and qty_s
  // agree in the row.
  const std::string dims = write_dim_lines_json(sheet.dims);
  const std::string location = trim_ws_copy(sheet.location);

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (sheet.id) {
      id = *sheet.id;
      // The UPDATE below matches by id alone, so this comparison is what keeps a sheet of another
      // project from being changed.
      CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::MeasurementSheets, id));
      if (owner != project_id) return CommandError::not_found("Sheet not found.");
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE measurement_sheets SET no = ?2, item_id = ?3, location = ?4, dims = ?5, qty_s = ?6, status = ?7, "
          "date = ?8, ir_id = ?9, updated_at = ?10 WHERE id = ?1",
          id, no, sheet.item_id, location, dims, qty_s, sheet.status, date, sheet.ir_id, now));
    } else {
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO measurement_sheets (uuid, project_id, no, item_id, location, dims, qty_s, status, date, ir_id, "
          "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)",
          new_ulid(), project_id, no, sheet.item_id, location, dims, qty_s, sheet.status, date, sheet.ir_id, now));
      // Read straight after the insert, since a later insert on this connection would replace the
      // value.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    const nlohmann::json after = {{"no", sheet.no}, {"qty", format_decimal(qty)}, {"status", sheet.status}};
    CVZ_TRY_STATUS(w.audit(s, "measurement_sheet", id, sheet.id ? "update" : "create", std::nullopt, after));
    return id;
  });
}

// The caller names only the sheet, so its project is looked up first; the access check and the
// version lock both need it. The row stays and is only marked. A request linked to it can then
// count with its own quantity again in sum_measured_qty_by_item.
Status delete_measurement_sheet(Connection& conn, const Session& s, int32_t id, int32_t version) {
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::Measurement, Access::Write,
                                    project_of_record(conn, RecordTable::MeasurementSheets, id), "Record not found."));
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::MeasurementSheets, id, now_timestamp()));
    return w.audit(s, "measurement_sheet", id, "delete");
  }));
  return {};
}

// A sheet counts when it is approved and dated on or before the cut-off, or when its live request
// was approved by then and the sheet is not rejected. For example, a sheet neither approved nor
// rejected, whose request was approved on 10 March, counts for a cut-off of 10 March but not of 9
// March. Items with nothing measured have no entry in the map.
Result<std::unordered_map<int32_t, Decimal>> sum_measured_qty_by_item(Connection& conn, int32_t project_id,
                                                                      const Date& cutoff) {
  // SQL compares this with the date columns as text, so both must be written in the same sortable
  // form.
  const std::string day = cutoff.to_string();
  std::unordered_map<int32_t, Decimal> out;
  auto add_rows = [&](Statement& st) -> Status {
    // A new key starts from zero, and both queries add into the same map, so one item can gather
    // quantities from sheets and requests.
    return for_each_row(st, [&] { out[st.int32(0)] += quantity_from_scaled(st.int64(1)); });
  };
  // A sheet whose IR is deleted counts as a sheet without IR.
  CVZ_TRY_ASSIGN(
      Statement sheets,
      conn.query("SELECT s.item_id, s.qty_s FROM measurement_sheets s "
                 "LEFT JOIN inspection_requests ir ON ir.id = s.ir_id AND ir.deleted_at IS NULL "
                 "WHERE s.project_id = ?1 AND s.deleted_at IS NULL AND ("
                 "(s.status = 'approved' AND s.date <= ?2) OR "
                 "(ir.id IS NOT NULL AND ir.status = 'approved' AND COALESCE(ir.approved_date, ir.date) <= ?2 "
                 "AND s.status != 'rejected'))",
                 project_id, day));
  CVZ_TRY_STATUS(add_rows(sheets));
  // The sub-select is not correlated, so it is built once (sheets have no
  // index on ir_id).
  CVZ_TRY_ASSIGN(Statement irs,
                 conn.query("SELECT item_id, qty_s FROM inspection_requests WHERE project_id = ?1 AND deleted_at IS "
                            "NULL AND item_id IS NOT NULL AND status = 'approved' AND COALESCE(approved_date, date) <= "
                            "?2 AND id NOT IN (SELECT ir_id FROM measurement_sheets WHERE project_id = ?1 AND "
                            "deleted_at IS NULL AND ir_id IS NOT NULL)",
                            project_id, day));
  // A request with a live sheet is left out whatever that sheet's status, so its quantity is not
  // counted twice. The filter on null ir_id in the sub-select is needed: with a single null in the
  // list, NOT IN would be true for no row.
  CVZ_TRY_STATUS(add_rows(irs));
  return out;
}

}  // namespace corvane
