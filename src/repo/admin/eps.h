// The enterprise project structure: the tree of nodes in which a workspace
// files its projects. Nodes belong to no project and carry no version.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "auth/session.h"
#include "domain/admin/project_records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Every live node, and the live projects the session may see.
Result<EpsTree> get_eps_tree(Connection& conn, const Session& s);

// Each change commits together with its audit event.
Result<EpsNode> add_eps_node(Connection& conn, const Session& s, std::optional<int32_t> parent_id,
                             std::string_view name);
Status rename_eps_node(Connection& conn, const Session& s, int32_t id, std::string_view name);
// No parent: to the top level.
Status move_eps_node(Connection& conn, const Session& s, int32_t id, std::optional<int32_t> parent_id);
Status delete_eps_node(Connection& conn, const Session& s, int32_t id);

}  // namespace corvane
