// A project's contractual notices: the list with each notice's time-bar
// worked out for today, drafting from a template, the checked save under the
// project's version lock (which records a sent notice's date in its claim),
// and the soft delete. Other areas read the list through reads.h and meet
// the same access checks as the commands.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/registers/records.h"
#include "repo/registers/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The project of a live notice; "Notice not found." otherwise.
Result<int32_t> notice_project(Connection& conn, int32_t notice_id);

// An unsaved notice: the next number, today's date, the template's fields and
// its body with the project, reference, clause, addressee, sender and subject
// filled in. Writes nothing.
Result<Notice> draft_notice_from_template(Connection& conn, const Session& session, int32_t project_id,
                                          int32_t template_id);

// Checks everything before taking the version; answers the notice's id.
// Callers outside the window (demo data) pass the project's current version.
Result<int32_t> upsert_notice(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              const Notice& notice);

Status delete_notice(Connection& conn, const Session& session, int32_t notice_id, int32_t expected_version);

}  // namespace corvane
