// What other areas may call of the schedules: the cash flow, earned value
// and health check views, the list of a project's versions, and the import
// of an XER file as a step of another job. The rest of repo/schedule/ is the
// area's own; scripts/check-layers.sh refuses another area's include of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "app/jobs.h"
#include "auth/session.h"
#include "domain/schedule/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to the cash flow, then the BoQ and the payment applications;
// the forecast month by month with its running totals.
Result<CashFlowView> build_cash_flow_view(Connection& conn, const Session& s, int32_t project_id);

// Read access to the health check, the BoQ and the time distribution. Without
// a schedule id the newest live version is checked; none is not an error.
Result<HealthView> build_health_view(Connection& conn, const Session& s, int32_t project_id,
                                     std::optional<int32_t> schedule_id);

// Read access to the curves with membership, then the earned value of the
// project read at the current month (or the last month with data).
Result<EvView> build_earned_value_view(Connection& conn, const Session& s, int32_t project_id);

// Newest version first; read access to the schedule import and membership.
Result<std::vector<ScheduleRow>> load_schedule_rows(Connection& conn, const Session& s, int32_t project_id);

// The schedule step of the contract-documents job: reads and stores on the
// caller's connection, reporting 50..83; a cancel request does not stop it.
Result<int32_t> import_xer_file(Connection& conn, const Session& s, int32_t project_id,
                                const std::filesystem::path& path, JobContext& ctx);
std::optional<ScheduleRow> find_schedule_row(std::vector<ScheduleRow> rows, int32_t schedule_id);

// The mapping screen, computed afresh from the preferred schedule version and
// the saved mapping.
Result<MappingView> build_mapping_view(Connection& conn, const Session& s, int32_t project_id);

// Checks write access, the way of mapping, then replaces the project's row in
// one versioned write with its audit event.
Status upsert_schedule_mapping(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                               std::string_view map_by, std::string_view code_type, const std::vector<BillMap>& bills);

// Checks write access itself (the contract-documents job calls it too). One
// transaction: the version bump, every bill's rewrite and the audit row.
// Answers the number of bills rewritten.
Result<int32_t> build_curves_from_schedule(Connection& conn, const Session& s, int32_t project_id,
                                           int32_t expected_version);

}  // namespace corvane
