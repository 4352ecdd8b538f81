// Checking a subcontractor's application workbook against its subcontract,
// and carrying the subcontracts' certified quantities into the project's
// latest draft payment application.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth/session.h"
#include "domain/subcontract/application_check.h"
#include "domain/subcontract/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The claimed lines of the application's first sheet, in row order; every
// failure is `invalid`. A ".pdf" path is refused before anything is opened.
Result<std::vector<ClaimedLine>> read_sc_application(const std::string& path);

// Each live BoQ item of the project with its quantity.
Result<std::unordered_map<int32_t, Decimal>> collect_item_quantities(Connection& conn, int32_t project_id);

// The claims against the subcontract's lines and what the project measured by
// the cut-off (today's local date when absent or blank). The caller has found
// the subcontract's project and checked access.
Result<VerifyReport> check_sc_application(Connection& conn, int32_t project_id, int32_t subcontract_id,
                                          const std::optional<std::string>& cutoff,
                                          const std::vector<ClaimedLine>& claims);

// Finds the subcontract and checks read access before the file is opened, so
// that the command cannot be used to look into files by someone who may not
// see the subcontract. Reads only.
Result<VerifyReport> verify_sc_application(Connection& conn, const Session& s, int32_t subcontract_id,
                                           const std::optional<std::string>& cutoff, const std::string& path);

// Runs the subcontract draft update on the project's live draft application
// with the highest number; answers the number of BoQ items written.
Result<int32_t> push_subcontracts_to_ipc(Connection& conn, const Session& s, int32_t project_id, int32_t version);

}  // namespace corvane
