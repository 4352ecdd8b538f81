// User-defined fields: extra columns of text, numbers, dates or list choices
// for BoQ items, workspace-wide or of one project. Their values are written by
// the BoQ cell edits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/codes/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

Result<std::vector<Udf>> list_udfs(Connection& conn, const Session& s, int32_t project_id);
Result<int32_t> add_udf(Connection& conn, const Session& s, std::optional<int32_t> project_id, std::string_view name,
                        std::string_view kind, const std::vector<std::string>& options);
Status delete_udf(Connection& conn, const Session& s, int32_t udf_id);

// The options trimmed of white space, blanks dropped, order and duplicates kept.
std::vector<std::string> clean_udf_options(const std::vector<std::string>& options);

}  // namespace corvane
