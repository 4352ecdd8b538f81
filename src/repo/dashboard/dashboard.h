// The cost dashboard of one project at a cut-off, the view of one or several
// projects built from it, and the user's section layout. Nothing of it is
// stored: every request recomputes it from the other areas' reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "domain/dashboard/combined.h"
#include "domain/dashboard/records.h"
#include "repo/dashboard/reads.h"
#include "util/date.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct ProjectDashboard : ProjectFigures {
  std::vector<DashSection> sections;                            // attention to other
  std::vector<std::pair<int32_t, std::string>> period_cutoffs;  // every period, as stored
};

// Access to the dashboard and the BoQ, then every source reduced to the
// cut-off. A source the user may not read counts as empty; a database
// failure of any source ends the call.
Result<ProjectDashboard> build_project_dashboard(Connection& conn, const Session& s, int32_t project_id,
                                                 const Date& cutoff);

// The stored layout; the default (the whole catalogue) without one or when
// the stored text does not read as a layout.
Result<SectionLayout> load_section_layout(Connection& conn, int32_t user_id);
// Every key must be one of the catalogue's ("Unknown section."); stored as given.
Status save_section_layout(Connection& conn, int32_t user_id, const SectionLayout& layout);

// The view of build_dashboard written to a workbook at `path`, as the user's
// layout chooses the sheets; an `exports` row after.
Status export_dashboard(Connection& conn, const Session& s, const std::vector<int32_t>& project_ids,
                        const std::optional<std::string>& cutoff, const std::string& path);

}  // namespace corvane
