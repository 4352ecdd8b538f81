// A project's subcontracts with their summaries, and one subcontract in full.
// Nothing of a summary is stored: it is derived from the terms, lines,
// certificates and payments on every call.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/subcontract/records.h"
#include "domain/subcontract/valuation.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access with membership, then one row per live subcontract by ref.
Result<std::vector<SubcontractRow>> load_subcontract_rows(Connection& conn, const Session& s, int32_t project_id);

// The interim payments made against one certificate.
Decimal sc_interim_paid(const ScValuationInputs& in, int32_t cert_id);

// The retention of the latest certified or paid certificate less every live
// release; negative when the releases exceed it.
Decimal sc_retention_held(const ScValuationInputs& in, const std::vector<ScCertValuation>& values);

// The summary of one subcontract, deleted or not; no access check.
Result<SubcontractRow> build_subcontract_row(Connection& conn, int32_t subcontract_id);

// The look-up, read access with membership on the subcontract's project,
// then its row, terms, lines, certificates and payments, read as of one
// moment so the row and the certificates agree.
Result<SubcontractDetail> load_subcontract_detail(Connection& conn, const Session& s, int32_t subcontract_id);

}  // namespace corvane
