// Reading rate analyses: a project's list and one analysis opened with its
// lines, each built up afresh from the stored lines (nothing computed is
// stored). The reports read the list through load_rate_analysis_rows.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "domain/pricing/rate_analysis_records.h"
#include "domain/pricing/rate_buildup.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The lines of one analysis in stored order (sort, then id), each as the front
// end sees it and as the build-up takes it. Looks at the lines only.
Result<std::vector<std::pair<AnalysisLine, LineFigures>>> load_analysis_lines(Connection& conn, int32_t analysis_id);

// The project of a live analysis; "Rate analysis not found." otherwise.
Result<int32_t> project_of_analysis(Connection& conn, int32_t analysis_id);

// Read access to rate_analysis with membership, then the project's live
// analyses by item order, newest version first; the lines of all of them are
// read in one query.
Result<std::vector<AnalysisRow>> load_rate_analysis_rows(Connection& conn, const Session& session, int32_t project_id);

// The analysis must be live (tested before access); only its own lines are built up.
Result<AnalysisDetail> load_rate_analysis_detail(Connection& conn, const Session& session, int32_t analysis_id);

}  // namespace corvane
