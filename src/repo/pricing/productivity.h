// The workspace's productivity library, kept under the rate-analysis window.
// It belongs to no project: no version, no audit; each write is one statement,
// and an id that names no entry is no error.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/pricing/rate_analysis_records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Live entries by activity in byte order.
Result<std::vector<Productivity>> list_productivity(Connection& conn, const Session& session);
// Answers the id saved: the one given, or the new entry's.
Result<int32_t> save_productivity(Connection& conn, const Session& session, const Productivity& entry);
Status delete_productivity(Connection& conn, const Session& session, int32_t id);

}  // namespace corvane
