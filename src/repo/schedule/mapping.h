// The mapping of a project's bills to its schedule: one row per project that
// names the way of mapping (WBS nodes or the values of one activity-code type)
// and, per bill, its keys. The mapping names no schedule version; its keys are
// matched against whichever version is preferred when it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/schedule/records.h"
#include "repo/schedule/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct ScheduleMapping {
  MapBy map_by = MapBy::Wbs;
  std::string code_type;
  std::vector<BillMap> bills;  // sorted by bill id
};

// A project without a row reads as ("wbs", "", none); a stored map that cannot
// be read counts as no bill maps. No access check of its own.
Result<ScheduleMapping> load_schedule_mapping(Connection& conn, int32_t project_id);

// The bill maps of a stored map text; none when the text is not an object of
// string arrays.
std::vector<BillMap> parse_schedule_map(std::string_view text);

}  // namespace corvane
