// What other areas may call of administration. The rest of repo/admin/ is
// the area's own; scripts/check-layers.sh refuses another area's include of it.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "auth/session.h"
#include "domain/admin/project_records.h"
#include "domain/reports/records.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Live users; decides whether a workspace still needs its first Administrator.
Result<int32_t> count_users(Connection& conn);

// Creates a project with its settings, contract and owner rows, its audit
// event and the workspace defaults, all in one transaction.
Result<ProjectSummary> insert_project(Connection& conn, const Session& s, const ProjectInput& input);

// One live project by id through the summary query; none when there is no row.
Result<std::optional<ProjectSummary>> read_project_summary(Connection& conn, int32_t project_id);

// The project's audit state: the summary's 16 members, sorted by key.
nlohmann::json project_summary_json(const ProjectSummary& p);

// Read access with membership, then the project; "Project not found.".
Result<ProjectSummary> load_project_summary(Connection& conn, const Session& s, int32_t project_id);

// The four thresholds as cost control computes with them.
struct Thresholds {
  Decimal cpi;
  Decimal spi;
  int64_t vo_age = 0;       // days
  int64_t notice_days = 0;  // days
};

// The project's stored thresholds, each value that cannot be read taking its
// default (0.95, 0.90, 60 days, 28 days). No access check: callers make theirs.
Result<Thresholds> load_thresholds(Connection& conn, int32_t project_id);

// The user's stored page setup; the default one when none is stored or the
// stored text does not read as a whole record.
Result<PageSetup> load_page_setup(Connection& conn, int32_t user_id);

}  // namespace corvane
