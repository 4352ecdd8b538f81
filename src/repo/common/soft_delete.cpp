/*
 * Builds and runs the single UPDATE that stamps a row as deleted, behind two entry points that
 * share one private helper. The lower one takes its table from a closed enum and checks neither
 * access nor version, so its caller does both. The other finds the record's project and the
 * session's write access first, and only then stamps inside the project write.
 */
#include "repo/common/soft_delete.h"

#include <string>
#include <utility>

#include "repo/common/checks.h"
#include "util/clock.h"

namespace corvane {
namespace {

// SQLite cannot bind a table name as a parameter, so the name is joined into the SQL text and has
// to come from these literals.
std::string_view deleted_table_name(DeletedTable table) {
  switch (table) {
    case DeletedTable::Bills: return "bills";
    case DeletedTable::BoqItems: return "boq_items";
    case DeletedTable::CodeTypes: return "code_types";
    case DeletedTable::CodeValues: return "code_values";
    case DeletedTable::EngDeliverables: return "eng_deliverables";
    case DeletedTable::EngStages: return "eng_stages";
    case DeletedTable::EpsNodes: return "eps_nodes";
    case DeletedTable::Expenses: return "expenses";
    case DeletedTable::InspectionRequests: return "inspection_requests";
    case DeletedTable::MeasurementSheets: return "measurement_sheets";
    case DeletedTable::NoticeTemplates: return "notice_templates";
    case DeletedTable::Notices: return "notices";
    case DeletedTable::PeriodPayments: return "period_payments";
    case DeletedTable::Periods: return "periods";
    case DeletedTable::ProductivityLibrary: return "productivity_library";
    case DeletedTable::QuoteLines: return "quote_lines";
    case DeletedTable::QuotePackages: return "quote_packages";
    case DeletedTable::QuoteSuppliers: return "quote_suppliers";
    case DeletedTable::RateAnalyses: return "rate_analyses";
    case DeletedTable::RateLibrary: return "rate_library";
    case DeletedTable::RegisterRows: return "register_rows";
    case DeletedTable::Resources: return "resources";
    case DeletedTable::ScCertificates: return "sc_certificates";
    case DeletedTable::ScPayments: return "sc_payments";
    case DeletedTable::Staff: return "staff";
    case DeletedTable::SubcontractLines: return "subcontract_lines";
    case DeletedTable::Subcontractors: return "subcontractors";
    case DeletedTable::Subcontracts: return "subcontracts";
    case DeletedTable::Udfs: return "udfs";
    case DeletedTable::Variations: return "variations";
  }
  return "bills";
}

// `table` is always one of the fixed names above or of record_table_name.
Status stamp_deleted(Connection& conn, std::string_view table, int32_t id, std::string_view at, DeleteStamp stamp) {
  // ?2 is bound once and serves both time columns, so they cannot differ. With updated_at and
  // live_only set, bills gives "UPDATE bills SET deleted_at = ?2, updated_at = ?2 WHERE id = ?1
  // AND deleted_at IS NULL".
  std::string sql = "UPDATE " + std::string(table) + " SET deleted_at = ?2";
  if (stamp.updated_at) sql += ", updated_at = ?2";
  sql += " WHERE id = ?1";
  // Without this condition, a second deletion would overwrite the time of the first.
  if (stamp.live_only) sql += " AND deleted_at IS NULL";
  // Ask for this only on a table that has a builtin column; on others the statement fails.
  if (stamp.not_builtin) sql += " AND builtin = 0";
  return conn.execute(sql, id, at);
}

}  // namespace

Status mark_deleted(Connection& conn, DeletedTable table, int32_t id, std::string_view at, DeleteStamp stamp) {
  return stamp_deleted(conn, deleted_table_name(table), id, at, stamp);
}

Status soft_delete_record(Connection& conn, const Session& s, RecordTable table, WindowKey module, int32_t id,
                          int32_t version) {
  // The project comes from the record itself, not from the caller, and a failure here returns
  // before anything is written.
  CVZ_TRY_ASSIGN(const int32_t project_id, record_project_for(conn, s, module, Access::Write,
                                                              project_of_record(conn, table, id), "Record not found."));
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    // The default stamp leaves updated_at alone and adds no condition beyond the id.
    return stamp_deleted(conn, record_table_name(table), id, now_timestamp(), {});
  });
  // Only the error is passed on; the value of a successful write is dropped.
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
