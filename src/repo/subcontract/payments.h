// What the contractor pays a subcontractor: advances, interim payments
// against certified certificates and releases of retention. Every change
// re-derives which certified certificates are paid.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "domain/subcontract/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Creates (no id) or edits a live payment of the subcontract; returns its id.
Result<int32_t> save_sc_payment(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                                const ScPayment& payment);

// Soft-deletes a live payment.
Status delete_sc_payment(Connection& conn, const Session& s, int32_t payment_id, int32_t version);

// Moves each certified or paid certificate of the subcontract to paid when
// its interim payments reach an amount due above zero, else to certified.
// Runs inside the caller's transaction, after anything that moves a figure.
Status refresh_sc_cert_paid_status(Connection& conn, int32_t subcontract_id);

}  // namespace corvane
