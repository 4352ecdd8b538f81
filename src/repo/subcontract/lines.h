// The lines of a subcontract: the one writer of a line (by hand or from a
// BoQ item with an optional split), the line commands, the reader, and the
// assignment of many BoQ items at once.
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

// Checks and fills one line and inserts or updates it; returns its id. The
// caller holds the transaction and has checked the subcontract, its project,
// access and the version. Writes no audit event.
Result<int32_t> write_sc_line(Connection& conn, int32_t subcontract_id, int32_t project_id, const ScLineInput& line);

// The subcontract's live lines by sort, then id, with their items' ref and rate.
Result<std::vector<ScLine>> load_sc_lines(Connection& conn, int32_t subcontract_id);

// One line under the version lock; no audit event.
Result<int32_t> save_sc_line(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                             const ScLineInput& line);

// Soft-deletes a line that no live certificate holds a quantity for.
Status delete_sc_line(Connection& conn, const Session& s, int32_t line_id, int32_t version);

// One line per non-summary item, in the order given, all with one split, in
// one transaction with one audit event; returns the number of lines.
Result<int32_t> assign_items_to_subcontract(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                                            const std::vector<int32_t>& item_ids,
                                            const std::optional<std::string>& split_pct,
                                            const std::optional<std::string>& split_qty);

}  // namespace corvane
