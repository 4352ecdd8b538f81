// The workspace's notice templates: listed with "notices" access alone (no
// project, no membership), saved and deleted with write access. The eight
// built-in rows are never changed or deleted, only copied.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/registers/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Live templates ordered by form, then title (byte order).
Result<std::vector<NoticeTemplate>> load_notice_templates(Connection& conn, const Session& session);

// An absent id creates a template, a present one updates it; answers the id.
// The row and its audit event are committed together.
Result<int32_t> save_notice_template(Connection& conn, const Session& session, const NoticeTemplate& input);

Status delete_notice_template(Connection& conn, const Session& session, int32_t id);

}  // namespace corvane
