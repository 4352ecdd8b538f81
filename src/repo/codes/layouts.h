// Saved grid layouts (personal or shared in a project) and saved filters
// (personal, in every project). The back end keeps their JSON texts as given
// and checks only their outer shape.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/codes/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The user's own layouts of the window, from any project, and those shared in this project.
Result<std::vector<Layout>> list_layouts(Connection& conn, const Session& s, int32_t project_id,
                                         std::string_view window);
// Saves over the layout with `layout.id`, else adds one; returns its id.
Result<int32_t> save_layout(Connection& conn, const Session& s, int32_t project_id, const Layout& layout);
Status delete_layout(Connection& conn, const Session& s, int32_t project_id, int32_t layout_id);

Result<std::vector<SavedFilter>> list_filters(Connection& conn, const Session& s);
Result<int32_t> save_filter(Connection& conn, const Session& s, const SavedFilter& filter);
Status delete_filter(Connection& conn, const Session& s, int32_t filter_id);

}  // namespace corvane
