// The rules the writers of several areas share: a linked BoQ item must be a
// live item of the same project, and a business date is read leniently but
// stored as YYYY-MM-DD.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "repo/common/item_links.h"
#include "repo/project_write.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// "BOQ item not found." unless the item is live and of the project. Any bill,
// basis or summary item passes.
Status check_project_item(Connection& conn, int32_t project_id, int32_t item_id);

// The link of a record to an item, as a save of the record sends it: a live
// item of the project, or the item the stored record `record_id` of that kind
// links to already, which may have been deleted since. A record whose item
// was deleted so saves without losing its link; no record takes a deleted
// item anew. "BOQ item not found." otherwise.
Status check_item_link(Connection& conn, int32_t project_id, int32_t item_id, ItemLinkKind kind,
                       std::optional<int32_t> record_id);

// "BOQ item not found." when the item is one of another project. Where a
// record only carries an item id back (a view's read-only member), an id no
// item has, or a deleted item of the project, links nothing and passes.
Status refuse_other_projects_item(Connection& conn, int32_t project_id, int32_t item_id);
// "BOQ item not found." unless an item of the project has the id (one deleted
// since included: a record read back names the item it was linked to).
Status require_project_item(Connection& conn, int32_t project_id, int32_t item_id);

// The same for a list of items, looked up at once: "BOQ item not found." when
// any of them is an item of another project.
Status refuse_other_projects_items(Connection& conn, int32_t project_id, std::span<const int32_t> item_ids);

// A row an argument names whose only test is the database's foreign key.
enum class ReferencedRow { User, Subcontractor, Project, CodeValue };
// Whether a row of the table has the id, a deleted one included, as the
// foreign key counts it; checked before the statement that stores the id so
// the refusal is in words ("User not found.", "Subcontractor not found.",
// "Project not found.", "Code value not found."), nothing is written, and the
// kind stays `database`, the kind of the database's own refusal.
Status check_referenced_row(Connection& conn, ReferencedRow row, int32_t id);

// "Project not found." unless a project row has the id. Administrators pass
// the membership test for any id, so a read of a project that never existed
// would otherwise answer an empty list.
Status check_project_exists(Connection& conn, int32_t project_id);

// A list of projects with each id once, where it first appears: a project
// asked for twice counts once. More distinct ids than the workspace has
// projects cannot all be projects, and is refused before any is looked up.
Result<std::vector<int32_t>> distinct_project_ids(Connection& conn, const std::vector<int32_t>& project_ids);

// The access test of a command that names a record by its id alone, in an
// order that tells nothing of records one may not see: the window's access
// first (the same refusal for any id), then the record (`project` is the
// lookup of its project, `missing` its not-found answer), then membership of
// that project, which a non-member fails with that same not-found answer.
// Answers the record's project.
Result<int32_t> record_project_for(Connection& conn, const Session& s, WindowKey module, Access access,
                                   Result<int32_t> project, std::string_view missing);
// The same for a record that may belong to the workspace rather than to a
// project (no project: no membership to test).
Result<std::optional<int32_t>> record_project_for(Connection& conn, const Session& s, WindowKey module, Access access,
                                                  Result<std::optional<int32_t>> project, std::string_view missing);

// A one-line text (a reference, a party's name, a title that names one
// thing) holds no control character, white space around it aside as it is
// stored trimmed: "{label} contains a control character." otherwise, the
// words every identifier argument is refused in.
Status check_one_line(std::string_view text, std::string_view label);
// The same for a line stored as sent, white space around it included: all of
// it is looked at.
Status check_whole_line(std::string_view text, std::string_view label);
// "{label} is too long ({max} characters at most)." past `max` characters.
Status check_max_length(std::string_view text, size_t max, std::string_view label);
// The bound of a one-line text that has none of its own: a name, a reference.
inline constexpr size_t kMaxLineText = 200;

// A required date: trimmed, one- or two-digit month and day accepted, a real
// calendar date; "{label} must be a date (YYYY-MM-DD)." otherwise. Answers
// the date written back as YYYY-MM-DD.
Result<std::string> parse_date_input(std::string_view text, std::string_view label);
// Absent, null or blank is no date; anything else as parse_date_input.
Result<std::optional<std::string>> parse_optional_date_input(const std::optional<std::string>& text,
                                                             std::string_view label);
// Absent, or blank after trimming: absent. Otherwise a real calendar date,
// returned as YYYY-MM-DD; else "{label} must be a date (YYYY-MM-DD).".
Result<std::optional<std::string>> parse_optional_date(const std::optional<std::string>& text, std::string_view label);

}  // namespace corvane
