// Resources: the responsible persons to whom BoQ items are assigned,
// workspace-wide or of one project.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/codes/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

Result<std::vector<Resource>> list_resources(Connection& conn, const Session& s, int32_t project_id);
Result<int32_t> add_resource(Connection& conn, const Session& s, std::optional<int32_t> project_id,
                             std::string_view name, std::string_view role);
// Clears the resource from every item that points to it, in any project.
Status delete_resource(Connection& conn, const Session& s, int32_t resource_id);

}  // namespace corvane
