// A register written as a workbook at the path the user chose, and logged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The view's access check and errors first; the export log row is written
// only after the file is complete, and its failure is ignored.
Status export_register(Connection& conn, const Session& session, int32_t project_id, std::string_view register_key,
                       const std::string& path);

}  // namespace corvane
