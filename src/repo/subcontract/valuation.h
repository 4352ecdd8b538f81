// Reading what a subcontract stores for its valuation, and valuing all its
// live certificates in one pass. No access check: callers make it.
#pragma once

#include <cstdint>
#include <vector>

#include "domain/subcontract/valuation.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Terms, live lines, certificates and payments; "Not found." without a row.
Result<ScValuationInputs> load_sc_valuation_inputs(Connection& conn, int32_t subcontract_id);

// The cumulative quantities one certificate holds, by line.
Result<ScCertQuantities> load_sc_cert_quantities(Connection& conn, int32_t cert_id);

// One valuation per certificate of the inputs, in their order.
Result<std::vector<ScCertValuation>> value_sc_certificates(Connection& conn, const ScValuationInputs& in);

}  // namespace corvane
