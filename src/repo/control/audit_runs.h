// Stored commercial audit runs: the latest run of a project and the run's
// narrative. load_audit_run itself is declared in reads.h, since other areas
// read runs; run_audit, which creates them, in audit_checks.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "repo/control/reads.h"

namespace corvane {

// Read access to the commercial audit with membership, then the project's
// run of the highest id; none when it has no run.
Result<std::optional<AuditRun>> latest_audit_run(Connection& conn, const Session& s, int32_t project_id);

// Replaces the run's narrative with the text exactly as given. No version and
// no audit event: the narrative is the user's commentary on a stored run.
Status save_audit_narrative(Connection& conn, const Session& s, int32_t run_id, const std::string& text);

}  // namespace corvane
