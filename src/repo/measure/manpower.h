// A project's manpower: positions (a title with a rate per day, week or
// month, optionally valuing a BoQ item) and the staff members who hold them.
// Each writer validates, then runs its own transaction under the version lock.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Inserts a position without an id, updates the one named; answers its id.
Result<int32_t> upsert_position(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                const Position& position);
// Inserts a staff member without an id, updates the one named; answers its id.
Result<int32_t> upsert_staff_member(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                    const StaffMember& staff);
// Soft-deletes a live staff member; the attendance rows stay and no audit
// event is written.
Status delete_staff_member(Connection& conn, const Session& s, int32_t staff_id, int32_t version);

}  // namespace corvane
