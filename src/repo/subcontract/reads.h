// What other areas may call of the subcontracts. The rest of
// repo/subcontract/ is the area's own; scripts/check-layers.sh refuses
// another area's include of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// A new subcontract's terms from the project's defaults.
Result<SubcontractInput> build_subcontract_defaults(Connection& conn, const Session& s, int32_t project_id);
Result<int32_t> upsert_subcontract(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                                   const SubcontractInput& input);
Result<int32_t> assign_items_to_subcontract(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                                            const std::vector<int32_t>& item_ids,
                                            const std::optional<std::string>& split_pct,
                                            const std::optional<std::string>& split_qty);
// The certificate writers, each under the project's version lock.
Result<int32_t> open_next_sc_cert(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                                  const std::string& cutoff);
Status apply_sc_cert_quantities(Connection& conn, const Session& s, int32_t cert_id, int32_t version,
                                const std::vector<ScQtyEdit>& edits);
Status apply_sc_cert_transition(Connection& conn, const Session& s, int32_t cert_id, int32_t version,
                                const CodeText<ScCertAction>& action, const std::optional<std::string>& on);

}  // namespace corvane
