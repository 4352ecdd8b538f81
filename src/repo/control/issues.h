// The issues of a project: the users' update of one issue, and the raising
// run that brings the table into line with the thresholds and the state of
// the project's commercial records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/session.h"
#include "repo/control/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// "Issue not found.", write access to the issues window, then the status
// (`open` with an assignee is stored as `assigned`; any other word is
// refused). Status, assignee and note are replaced together with their audit
// event in one transaction; a closing state keeps its first closing time.
Status update_issue(Connection& conn, const Session& s, int32_t issue_id, const std::string& status,
                    std::optional<int32_t> assignee_id, const std::string& note);

// Write access to the issues window, the thresholds, then each source read
// with the caller's access (a source that cannot be read raises nothing and
// its issues are left as they are). New keys are inserted open, raised keys
// refreshed (resolved ones reopened), and the open or assigned issues of the
// sources read that no longer hold are resolved, all in one transaction under
// one timestamp. Answers the number of issues created.
Result<int32_t> raise_issues(Connection& conn, const Session& s, int32_t project_id);

}  // namespace corvane
