// The dashboard of several projects side by side: their figures added
// together, the commentary over them, and the comparison and attention
// tables. Works only on figures already built; reads nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/dashboard/figures.h"
#include "domain/dashboard/records.h"
#include "util/date.h"

namespace corvane {

// What the summary takes of one project's dashboard.
struct ProjectFigures {
  std::string code;
  std::string name;
  Figures figures;
  std::vector<Alert> alerts;
  std::vector<std::string> remarks;
  Decimal ev;
  Decimal ac;
  int32_t project_id = 0;
  int32_t version = 0;
};

// Amounts and counts summed; value % from the sums; CPI from the summed
// earned value and actual cost; no time figures.
Figures combined_figures(const std::vector<const ProjectFigures*>& projects);
ReportTable comparison_table(const std::vector<const ProjectFigures*>& projects, bool mixed_currency);
std::vector<std::string> combined_narrative(const std::vector<const ProjectFigures*>& projects, const Figures& combined,
                                            bool mixed_currency);

// The whole view of two or more projects; `alerts` is the view's list,
// every text already prefixed with its project's code.
DashboardView several_project_view(const std::vector<int32_t>& ids, const std::vector<const ProjectFigures*>& projects,
                                   const Date& cutoff, std::vector<AlertView> alerts, bool mixed_currency);

}  // namespace corvane
