/*
 * Marks a record deleted by setting its deletion time, in whichever table the RecordTable value
 * names. The project is read from the record itself and decides both the access check and the
 * version that is locked.
 */
#include "repo/change/soft_delete.h"

#include <string>
#include <utility>

#include "util/clock.h"

namespace corvane {

Status soft_delete_record(Connection& conn, const Session& s, RecordTable table, WindowKey module, int32_t id,
                          int32_t version) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_record(conn, table, id));
  CVZ_TRY_STATUS(require_module_access(conn, s, module, Access::Write, true, project_id));
  // The table name comes from the enum, never from a caller's text.
  const std::string sql = "UPDATE " + std::string(record_table_name(table)) + " SET deleted_at = ?2 WHERE id = ?1";
  auto written = with_project_write(conn, project_id, version,
                                    [&](ProjectWrite&) -> Status { return conn.execute(sql, id, now_timestamp()); });
  // Callers get only success or the error; whatever else the write answered is dropped.
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
