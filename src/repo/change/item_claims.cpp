/*
 * Asks the database with a single EXISTS query, joined to the applications so that quantities of a
 * deleted one do not count.
 */
#include "repo/change/item_claims.h"

#include "repo/common/holds_quantity.h"

namespace corvane {

Result<bool> item_claimed_in_application(Connection& conn, int32_t item_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM period_quantities pq "
                                          "JOIN periods p ON p.id = pq.period_id WHERE pq.boq_item_id = ?1 "
                                          "AND p.deleted_at IS NULL AND " CVZ_HOLDS_QUANTITY_SQL("pq") ")",
                                          item_id));
  // EXISTS answers one row, 0 or 1, so a missing row is an error.
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

}  // namespace corvane
