#include "repo/change/item_claims.h"

namespace corvane {

Result<bool> item_claimed_in_application(Connection& conn, int32_t item_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM period_quantities pq "
                                          "JOIN periods p ON p.id = pq.period_id WHERE pq.boq_item_id = ?1 "
                                          "AND p.deleted_at IS NULL AND (pq.sub_qty_s != 0 OR pq.appr_qty_s != 0))",
                                          item_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

}  // namespace corvane
