/*
 * Finds an application's project with one query by its id, which checks no access itself.
 */
#include "repo/valuation/periods.h"

namespace corvane {

Result<int32_t> period_project_id(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM periods WHERE id = ?1", period_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.int32(0);
}

}  // namespace corvane
