// What other areas may call of the registers and notices. The rest of
// repo/registers/ is the area's own; scripts/check-layers.sh refuses another
// area's include of it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/registers/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to "notices" and membership first; live notices by number
// (text order), each measured against the same today.
Result<std::vector<Notice>> load_notices(Connection& conn, const Session& session, int32_t project_id);

// Read access to "registers" and membership first, then the key ("Unknown
// register."), then the rows evaluated against today.
Result<RegisterView> load_register_view(Connection& conn, const Session& session, int32_t project_id,
                                        std::string_view register_key);

}  // namespace corvane
