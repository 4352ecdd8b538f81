// Writing rate analyses: a new analysis as the item's next numbered version
// (empty or copied), its header, its lines one at a time, deletions, and the
// adoption of the analysed rate into the BoQ item. Every write takes the
// project's version lock; only creation and adoption leave an audit row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/session.h"
#include "domain/pricing/rate_analysis_records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// A source that is not an analysis of the project (deleted ones count) gives
// an empty analysis rather than an error. Answers the new analysis's id.
Result<int32_t> create_rate_analysis(Connection& conn, const Session& session, int32_t project_id,
                                     int32_t expected_version, int32_t item_id, std::optional<int32_t> source_id);

struct AnalysisHeader {
  std::string title, markup_pct, notes;
};
Status save_rate_analysis(Connection& conn, const Session& session, int32_t analysis_id, int32_t expected_version,
                          const AnalysisHeader& header);

// Adds the line (no id) or updates it; answers its id. An id that is not a line
// of this analysis is "Line not found." and nothing is written.
Result<int32_t> upsert_analysis_line(Connection& conn, const Session& session, int32_t analysis_id,
                                     int32_t expected_version, const AnalysisLine& line);

Status delete_rate_analysis_line(Connection& conn, const Session& session, int32_t line_id, int32_t expected_version);
// The lines stay with the deleted analysis.
Status delete_rate_analysis(Connection& conn, const Session& session, int32_t analysis_id, int32_t expected_version);

// Writes the analysed rate into the item as one undoable BoQ edit, then stamps
// the analysis and audits, each on its own after that edit has committed.
Status adopt_rate_analysis(Connection& conn, const Session& session, int32_t analysis_id, int32_t expected_version);

}  // namespace corvane
