// The draft update of a payment application from the project's own records:
// each source builds one applied-quantity edit per item it values and hands
// the list to the quantity writer, which holds the version lock, the status
// gates and the audit trail.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "domain/valuation/records.h"
#include "repo/measure/reads.h"
#include "repo/valuation/period_quantities.h"
#include "repo/valuation/reads.h"
#include "util/date.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The applied cumulative quantity of one item, rounded half away from zero
// to 4 places and written without trailing zeros.
QtyEdit applied_qty_edit(int32_t item_id, const Decimal& qty);

// Writes the edits when there are any and answers their number with the
// version the write set; an empty list writes nothing, compares no version
// and answers the version as 0. An edit below the quantity the latest
// certificate certified of its item is written at that quantity, and the
// item is answered among those kept.
// `exact` gives the values to the cent some edited quantities stand for.
Result<DraftUpdate> write_draft_edits(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                      std::vector<QtyEdit> edits, ExactValues exact = {});

// Each answers the number of items written, as write_draft_edits does.
Result<DraftUpdate> update_draft_from_measurement(Connection& conn, const Session& s, int32_t period_id,
                                                  int32_t version);
Result<DraftUpdate> update_draft_from_cost_plus(Connection& conn, const Session& s, int32_t period_id, int32_t version);
Result<DraftUpdate> update_draft_from_time_charge(Connection& conn, const Session& s, int32_t period_id,
                                                  int32_t version);
Result<DraftUpdate> update_draft_from_ps(Connection& conn, const Session& s, int32_t period_id, int32_t version);
Result<DraftUpdate> update_draft_from_milestones(Connection& conn, const Session& s, int32_t period_id,
                                                 int32_t version);
Result<DraftUpdate> update_draft_from_engineering(Connection& conn, const Session& s, int32_t period_id,
                                                  int32_t version);

}  // namespace corvane
