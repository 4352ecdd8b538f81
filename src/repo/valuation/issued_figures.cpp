// Keeping an issued certificate's figures with its application. They are
// valued once, as the views value the application at that moment, and read
// back as stored from then on (see the ledger) until a reopen clears them.
#include "repo/valuation/reads.h"

#include "domain/valuation/issued.h"
#include "domain/valuation/ledger.h"
#include "repo/valuation/inputs.h"

namespace corvane {

Status keep_issued_certificates(Connection& conn, int32_t project_id) {
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS (SELECT 1 FROM periods WHERE project_id = ?1 AND "
                                            "deleted_at IS NULL AND status IN ('certified', 'paid'))",
                                            project_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (!st.boolean(0)) return {};
  }
  CVZ_TRY_ASSIGN(ValuationInputs in, read_valuation_inputs(conn, project_id));
  const PreparedValuation v(std::move(in));
  for (const auto& [k, figures] : certificates_to_keep(v.in.periods, v.lines, v.in.original_sum, v.rates)) {
    CVZ_TRY_ASSIGN(const std::string text, issued_json(figures));
    CVZ_TRY_STATUS(conn.execute("UPDATE periods SET issued = ?2 WHERE id = ?1", v.in.rows[k].id, text));
  }
  return {};
}

}  // namespace corvane
