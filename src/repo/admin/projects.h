// Projects: the input check, creation (with the workspace defaults applied
// in the same transaction), reading, updating under the version lock, soft
// deletion, and the project's members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/admin/project_records.h"
#include "repo/admin/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The input after its check: code and name trimmed, currency upper-cased,
// parties trimmed, dates as YYYY-MM-DD.
struct CheckedProjectInput : ProjectInput {};

// Trimmed text of 1 to 200 characters: "{label} is required." or
// "{label} is too long (200 characters at most).".
Result<std::string> require_text(std::string_view text, std::string_view label);

// A live EPS node, else "EPS node not found.".
Status check_eps_node(Connection& conn, int32_t node_id);

Result<CheckedProjectInput> validate_project_input(Connection& conn, const ProjectInput& input);

// The one query every reader of project summaries shares; callers append
// their own condition, which begins with a blank.
extern const std::string kProjectSummaryQuery;

// Maps one row of the summary query.
Result<ProjectSummary> map_project_row(const Statement& st);
// The live projects the session may see, ordered by code.
Result<std::vector<ProjectSummary>> list_project_summaries(Connection& conn, const Session& s);

// Copies the stored workspace defaults into a project's terms and precedence;
// joins the caller's transaction. Nothing happens when none are stored.
Status apply_project_defaults(Connection& conn, const Session& s, int32_t project_id);

Result<ProjectSummary> update_project(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                      const ProjectInput& input);
// What the deletion of a project takes with it; read access to projects, with membership.
Result<ProjectHoldings> load_project_holdings(Connection& conn, const Session& s, int32_t project_id);
// Soft-deletes a project. Once any of its applications has been sent out,
// `confirm` must be the project's code, typed, or nothing happens.
Status delete_project(Connection& conn, const Session& s, int32_t project_id,
                      const std::optional<std::string>& confirm);
Result<int32_t> project_version_of(Connection& conn, const Session& s, int32_t project_id);

// Members, ordered by the user's name; users marked deleted are left out.
Result<std::vector<ProjectMember>> load_project_members(Connection& conn, const Session& s, int32_t project_id);
// Replaces the members: the caller's own row stays as it was, a listed user
// who is a member already keeps the role held, every other listed user
// becomes "member". A replacement that would leave a project with an owner
// without one is refused.
Status set_project_members(Connection& conn, const Session& s, int32_t project_id,
                           const std::vector<int32_t>& user_ids);

}  // namespace corvane
