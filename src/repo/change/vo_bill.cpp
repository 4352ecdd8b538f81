/*
 * Looks up a live bill by project and kind and inserts one only when none exists, so the search,
 * the sort number and the insert belong to one transaction of the caller.
 */
#include "repo/change/vo_bill.h"

#include "util/clock.h"
#include "util/ulid.h"

namespace corvane {

Result<int32_t> find_or_create_bill(Connection& conn, int32_t project_id, const std::string& kind,
                                    const std::string& no, const std::string& name) {
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id FROM bills WHERE project_id = ?1 AND kind = ?2 "
                                            "AND deleted_at IS NULL ORDER BY sort LIMIT 1",
                                            project_id, kind));
    CVZ_TRY_ASSIGN(const bool found, st.step());
    // A bill that is found keeps its own number and name; `no` and `name` serve a new bill only.
    if (found) return st.int32(0);
  }
  // Live sorts 0, 1 and 4 give 5; with no live bill MAX is NULL and the result is 0.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COALESCE(MAX(sort), -1) + 1 FROM bills "
                                          "WHERE project_id = ?1 AND deleted_at IS NULL",
                                          project_id));
  CVZ_TRY_STATUS(st.expect_row());
  const int64_t sort = st.int64(0);
  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO bills (uuid, project_id, no, name, kind, sort, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
                   new_ulid(), project_id, no, name, kind, sort, now_timestamp()));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

}  // namespace corvane
