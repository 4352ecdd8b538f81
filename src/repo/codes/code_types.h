// Code types and code values: the classifications of BoQ items, workspace-wide
// or of one project, and the two rules that every name of this area shares.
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

// Trimmed of Unicode white space, 1 to 120 code points; else
// "{label} is required (120 characters at most).".
Result<std::string> require_name(std::string_view text, std::string_view label);

// The project of a live code type (none when workspace-wide); "Code type not found.".
Result<std::optional<int32_t>> code_type_project(Connection& conn, int32_t type_id);

// Write access to `codes`, with membership of the record's project when it has one.
Status require_codes_write(Connection& conn, const Session& s, std::optional<int32_t> project_id);

Result<std::vector<CodeType>> list_code_types(Connection& conn, const Session& s, int32_t project_id);
Result<int32_t> add_code_type(Connection& conn, const Session& s, std::optional<int32_t> project_id,
                              std::string_view name);
Status rename_code_type(Connection& conn, const Session& s, int32_t type_id, std::string_view name);
Status delete_code_type(Connection& conn, const Session& s, int32_t type_id);

Result<int32_t> add_code_value(Connection& conn, const Session& s, int32_t type_id, std::optional<int32_t> parent_id,
                               std::string_view code, std::string_view description);
Status update_code_value(Connection& conn, const Session& s, int32_t value_id, std::string_view code,
                         std::string_view description);
Status delete_code_value(Connection& conn, const Session& s, int32_t value_id);

}  // namespace corvane
