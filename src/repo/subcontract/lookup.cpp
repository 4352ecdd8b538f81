/*
 * Finds the project that owns a live subcontract, which callers need for their access check, and
 * formats stored percentages. A deleted subcontract gives the same error as an unknown id.
 */
#include "repo/subcontract/lookup.h"

#include "util/error.h"
#include "util/numbers.h"

namespace corvane {

Result<int32_t> lookup_subcontract_project(Connection& conn, int32_t subcontract_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM subcontracts WHERE id = ?1 AND deleted_at IS NULL",
                                          subcontract_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found(kSubcontractNotFound);
  return st.int32(0);
}

std::string read_pct_text(const Statement& st, int col) { return format_scaled(st.int64(col)); }

}  // namespace corvane
