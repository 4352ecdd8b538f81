// One commercial register of one project as every reader sees it. Cost
// control, the dashboard, reports, workbooks and backups call it with their
// own connection and session and meet the same access check as the command.
#pragma once

#include <cstdint>
#include <string_view>

#include "auth/session.h"
#include "domain/registers/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to "registers" and membership first, then the key ("Unknown
// register."), then the rows evaluated against today.
Result<RegisterView> load_register_view(Connection& conn, const Session& session, int32_t project_id,
                                        std::string_view register_key);

}  // namespace corvane
