// The payment log: money received against certified applications, and the
// paid status that follows it. An application is paid while its live
// payments cover the amount due on its certificate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "repo/valuation/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Soft-deletes a live payment in its own transaction.
Status remove_payment(Connection& conn, const Session& s, int32_t payment_id, int32_t version);

// Rewrites the application's paid amount from its live payments and moves it
// between certified and paid when they cover, or no longer cover, the amount
// due. Runs inside the caller's transaction; every change of payments, and
// every certification of an application that has payments, goes through it.
Status refresh_payment_status(Connection& conn, const Session& s, int32_t project_id, int32_t period_id);

}  // namespace corvane
