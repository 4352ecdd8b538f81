// A subcontract's terms: the proposal for a new one from the project's
// contract settings, the save under a unique reference, and the delete of a
// subcontract without certificates.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "domain/subcontract/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access with membership; the next SC-nnn and the project's terms.
Result<SubcontractInput> build_subcontract_defaults(Connection& conn, const Session& s, int32_t project_id);

// Checks the terms, then inserts (no id) or updates in a transaction of its
// own under the version lock, with an audit event; returns the id.
Result<int32_t> upsert_subcontract(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                                   const SubcontractInput& input);

// Soft-deletes a subcontract that has no live certificate.
Status delete_subcontract(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version);

}  // namespace corvane
