// What other areas may call of the registers and notices. The rest of
// repo/registers/ is the area's own; scripts/check-layers.sh refuses another
// area's include of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// The writers other areas fill registers and notices through; they pass the
// project's current version on each call.
Result<int32_t> upsert_register_row(Connection& conn, const Session& session, int32_t project_id,
                                    int32_t expected_version, std::string_view register_key,
                                    const RegisterRowInput& row);
Result<std::vector<NoticeTemplate>> load_notice_templates(Connection& conn, const Session& session);
Result<Notice> draft_notice_from_template(Connection& conn, const Session& session, int32_t project_id,
                                          int32_t template_id);
Result<int32_t> upsert_notice(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              const Notice& notice);

}  // namespace corvane
