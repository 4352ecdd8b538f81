/*
 * Reads, checks, saves and deletes a project's inspection requests for a session. A save has two
 * halves: the check turns the given text into a CheckedIr without writing, and the store writes
 * that result inside a ProjectWrite already open. The upsert joins the two for one request, while
 * the workbook import calls them itself to put many rows into one write. Neither half checks
 * access, so whoever calls them must have done so.
 */
#include "repo/measure/inspections.h"

#include <nlohmann/json.hpp>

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

Result<std::vector<Ir>> load_inspection_requests(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Measurement, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT id, no, item_id, location, qty_s, status, date, approved_date, remarks "
                            "FROM inspection_requests WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY date, no",
                            project_id));
  std::vector<Ir> out;
  // The numbers given to st are places in the SELECT list, counted from 0, and the braces fill Ir
  // in its field order, so a column added or moved must change in all three. item_id may be NULL,
  // hence the optional read.
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    CVZ_TRY_ASSIGN(const std::optional<int32_t> item, st.checked_opt_int32(2));
    out.push_back({id, st.text(1), item, st.text(3), format_scaled(st.int64(4)), st.text(5), st.text(6), st.opt_text(7),
                   st.text(8)});
    return {};
  }));
  return out;
}

Result<CheckedIr> check_inspection_request(Connection& conn, int32_t project_id, const Ir& ir) {
  CheckedIr out;
  out.ir = ir;
  out.no = trim_ws_copy(ir.no);
  if (out.no.empty()) return CommandError::invalid("IR number is required.");
  if (!enum_from_text<IrStatus>(ir.status))
    return CommandError::invalid("Status must be submitted, approved or rejected.");
  if (ir.item_id)
    CVZ_TRY_STATUS(check_item_link(conn, project_id, *ir.item_id, ItemLinkKind::InspectionRequests, ir.id));
  CVZ_TRY_ASSIGN(out.date, parse_date_input(ir.date, "IR date"));
  CVZ_TRY_ASSIGN(out.approved, parse_optional_date_input(ir.approved_date, "Approval date"));
  // Needs the parsed date, so it follows it. An approved request dated 2024-03-05 without an
  // approval date gets 2024-03-05 here; a submitted or rejected one stays without. out.ir is left
  // as given, so the audit image still has no approval date.
  if (ir.status == enum_text(IrStatus::Approved) && !out.approved) out.approved = out.date;
  CVZ_TRY_ASSIGN(const Decimal qty, parse_number_input(ir.qty, "Quantity"));
  CVZ_TRY_ASSIGN(out.qty_s, scale_quantity_or_error(qty, "Quantity"));
  out.location = trim_ws_copy(ir.location);
  return out;
}

Result<int32_t> store_inspection_request(ProjectWrite& w, const Session& s, const CheckedIr& c) {
  Connection& conn = w.conn;
  const Ir& ir = c.ir;
  const std::string now = now_timestamp();
  int32_t id = 0;
  if (ir.id) {
    id = *ir.id;
    CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::InspectionRequests, id));
    // The id comes from the caller and the UPDATE filters by id alone, so this check is what keeps
    // a save from changing another project's request.
    if (owner != w.project_id) return CommandError::not_found("IR not found.");
    CVZ_TRY_STATUS(conn.execute(
        "UPDATE inspection_requests SET no = ?2, item_id = ?3, location = ?4, qty_s = ?5, status = ?6, date = ?7, "
        "approved_date = ?8, remarks = ?9, updated_at = ?10 WHERE id = ?1",
        id, c.no, ir.item_id, c.location, c.qty_s, ir.status, c.date, c.approved, ir.remarks, now));
  } else {
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO inspection_requests (uuid, project_id, no, item_id, location, qty_s, status, date, "
        "approved_date, remarks, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)",
        new_ulid(), w.project_id, c.no, ir.item_id, c.location, c.qty_s, ir.status, c.date, c.approved, ir.remarks,
        now));
    // Read before the audit call, as a further insert on this connection would replace the rowid.
    id = static_cast<int32_t>(conn.last_insert_rowid());
  }
  CVZ_TRY_STATUS(w.audit(s, "inspection_request", id, ir.id ? "update" : "create", std::nullopt,
                         nlohmann::json(to_json_value(ir))));
  return id;
}

Result<int32_t> upsert_inspection_request(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                          const Ir& ir) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Measurement, Access::Write, true, project_id));
  // Runs ahead of with_project_write, so a request that fails its checks is refused before a
  // project write starts.
  CVZ_TRY_ASSIGN(const CheckedIr checked, check_inspection_request(conn, project_id, ir));
  return with_project_write(conn, project_id, version,
                            [&](ProjectWrite& w) { return store_inspection_request(w, s, checked); });
}

Status delete_inspection_request(Connection& conn, const Session& s, int32_t id, int32_t version) {
  // The caller names only the request, so its project is looked up first and then serves both the
  // access check and the version check.
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::Measurement, Access::Write,
                                    project_of_record(conn, RecordTable::InspectionRequests, id), "Record not found."));
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::InspectionRequests, id, now_timestamp()));
    // Deleted sheets too, so no sheet ever points to a deleted request.
    CVZ_TRY_STATUS(conn.execute("UPDATE measurement_sheets SET ir_id = NULL WHERE ir_id = ?1", id));
    return w.audit(s, "inspection_request", id, "delete");
  }));
  return {};
}

}  // namespace corvane
