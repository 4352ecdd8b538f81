// What other areas may call of the subcontracts. The rest of
// repo/subcontract/ is the area's own; scripts/check-layers.sh refuses
// another area's include of it.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/subcontract/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to "subcontractors" with membership, then one row per live
// subcontract by reference.
Result<std::vector<SubcontractRow>> load_subcontract_rows(Connection& conn, const Session& s, int32_t project_id);
// Read access with membership on the subcontract's project, then its row,
// terms, lines, certificates and payments as of one moment.
Result<SubcontractDetail> load_subcontract_detail(Connection& conn, const Session& s, int32_t subcontract_id);
Result<ScCertDetail> load_sc_cert_detail(Connection& conn, const Session& s, int32_t cert_id);

// The workspace-wide pool: no project and no version are involved.
// The live entries by name, ASCII case ignored.
Result<std::vector<Subcontractor>> load_subcontractors(Connection& conn, const Session& s);

// Creates (no id) or changes a live entry with its audit row in one
// transaction; returns the entry's id.
Result<int32_t> upsert_subcontractor(Connection& conn, const Session& s, const Subcontractor& entry);

}  // namespace corvane
