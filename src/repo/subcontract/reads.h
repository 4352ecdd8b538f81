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
Result<SubcontractDetail> load_subcontract_detail(Connection& conn, const Session& s, int32_t subcontract_id);
Result<ScCertDetail> load_sc_cert_detail(Connection& conn, const Session& s, int32_t cert_id);

}  // namespace corvane
