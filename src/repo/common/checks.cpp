/*
 * Tests arguments against stored rows and text rules before a caller acts on them, and answers a
 * failure as a CommandError in words. The item tests differ mainly in whether an unknown or
 * deleted item passes, so they are not interchangeable. The two record_project_for overloads fix
 * the order of window access, look-up and membership, and the date readers all go through
 * parse_required_date and return the parsed date as text. The queries here only read, so a caller
 * that needs an answer to still hold at its write must run both in one transaction.
 */
#include "repo/common/checks.h"

#include <unordered_set>

#include "util/error.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

Status check_project_item(Connection& conn, int32_t project_id, int32_t item_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM boq_items WHERE id = ?1 AND project_id = ?2 AND "
                                          "deleted_at IS NULL)",
                                          item_id, project_id));
  CVZ_TRY_STATUS(st.expect_row());
  if (!st.boolean(0)) return CommandError::not_found("BOQ item not found.");
  return {};
}

Status check_item_link(Connection& conn, int32_t project_id, int32_t item_id, ItemLinkKind kind,
                       std::optional<int32_t> record_id) {
  // The stored link is asked about first because it may name an item deleted since, which
  // check_project_item would refuse.
  CVZ_TRY_ASSIGN(const bool kept, keeps_item_link(conn, project_id, item_id, kind, record_id));
  if (kept) return {};
  return check_project_item(conn, project_id, item_id);
}

Status refuse_other_projects_item(Connection& conn, int32_t project_id, int32_t item_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM boq_items WHERE id = ?1", item_id));
  CVZ_TRY_ASSIGN(const bool found, st.step());
  // No row passes. The query does not look at deleted_at, so a deleted item of another project is
  // refused like a live one.
  if (found && st.int64(0) != project_id) return CommandError::not_found("BOQ item not found.");
  return {};
}

Status require_project_item(Connection& conn, int32_t project_id, int32_t item_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM boq_items WHERE id = ?1", item_id));
  CVZ_TRY_ASSIGN(const bool found, st.step());
  // Unlike refuse_other_projects_item, an id without a row fails here.
  if (!found || st.int64(0) != project_id) return CommandError::not_found("BOQ item not found.");
  return {};
}

Status refuse_other_projects_items(Connection& conn, int32_t project_id, std::span<const int32_t> item_ids) {
  if (item_ids.empty()) return {};
  // The ids travel as one JSON text, such as [4,7,9], bound to a single parameter. The statement
  // thus stays the same for any number of ids and does not meet the limit on bound parameters.
  std::string list = "[";
  for (size_t k = 0; k < item_ids.size(); ++k) {
    if (k) list.push_back(',');
    list += std::to_string(item_ids[k]);
  }
  list.push_back(']');
  // Ids that no item has match nothing and pass; a single item of another project refuses the
  // whole list, without saying which.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM boq_items WHERE id IN (SELECT value FROM "
                                          "json_each(?1)) AND project_id <> ?2)",
                                          list, project_id));
  CVZ_TRY_STATUS(st.expect_row());
  if (st.boolean(0)) return CommandError::not_found("BOQ item not found.");
  return {};
}

namespace {

// SQL cannot bind a table name as a parameter, so each table has its whole statement written out,
// paired with its refusal.
struct ReferencedTable {
  const char* exists;  // the look-up, by a fixed table name
  const char* missing;
};

ReferencedTable referenced_table(ReferencedRow row) {
  switch (row) {
    case ReferencedRow::User: return {"SELECT EXISTS(SELECT 1 FROM users WHERE id = ?1)", "User not found."};
    case ReferencedRow::Subcontractor:
      return {"SELECT EXISTS(SELECT 1 FROM subcontractors WHERE id = ?1)", "Subcontractor not found."};
    case ReferencedRow::Project: return {"SELECT EXISTS(SELECT 1 FROM projects WHERE id = ?1)", "Project not found."};
    case ReferencedRow::CodeValue:
      return {"SELECT EXISTS(SELECT 1 FROM code_values WHERE id = ?1)", "Code value not found."};
  }
  return {"SELECT 0", "Not found."};
}

}  // namespace

Status check_referenced_row(Connection& conn, ReferencedRow row, int32_t id) {
  const ReferencedTable table = referenced_table(row);
  CVZ_TRY_ASSIGN(Statement st, conn.query(table.exists, id));
  CVZ_TRY_STATUS(st.expect_row());
  if (!st.boolean(0)) return CommandError::database(table.missing);
  return {};
}

Result<int32_t> record_project_for(Connection& conn, const Session& s, WindowKey module, Access access,
                                   Result<int32_t> project, std::string_view missing) {
  // Membership is left out of this call, as the project may be unknown until the look-up's result
  // is opened below. Opening it earlier would let "not found" reach a caller without access to the
  // window.
  CVZ_TRY_STATUS(require_module_access(conn, s, module, access, false, 0));
  if (!project.ok()) return project;
  CVZ_TRY_ASSIGN(const bool member, is_project_member(conn, s, *project));
  if (!member) return CommandError::not_found(std::string(missing));
  return project;
}

Result<std::optional<int32_t>> record_project_for(Connection& conn, const Session& s, WindowKey module, Access access,
                                                  Result<std::optional<int32_t>> project, std::string_view missing) {
  CVZ_TRY_STATUS(require_module_access(conn, s, module, access, false, 0));
  // A failed look-up and a workspace-wide record both go back as they came.
  if (!project.ok() || !project.value()) return project;
  // The plain id selects the overload above, which repeats the window test and adds the membership
  // test.
  CVZ_TRY_STATUS(record_project_for(conn, s, module, access, **project, missing));
  return project;
}

Status check_project_exists(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM projects WHERE id = ?1)", project_id));
  CVZ_TRY_STATUS(st.expect_row());
  if (!st.boolean(0)) return CommandError::not_found("Project not found.");
  return {};
}

Result<std::vector<int32_t>> distinct_project_ids(Connection& conn, const std::vector<int32_t>& project_ids) {
  std::vector<int32_t> out;
  std::unordered_set<int32_t> seen;
  for (const int32_t id : project_ids) {
    // The insert reports false for an id already seen, so [5, 3, 5] becomes [5, 3].
    if (seen.insert(id).second) out.push_back(id);
  }
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COUNT(*) FROM projects"));
  CVZ_TRY_STATUS(st.expect_row());
  // Compared after repeats are dropped: with two projects, [1, 1, 2] passes and [1, 2, 3] is
  // refused. Passing does not show that the ids exist, since none is looked up here.
  if (static_cast<int64_t>(out.size()) > st.int64(0)) {
    return CommandError::invalid("The list names more projects than this workspace has.");
  }
  return out;
}

Result<std::string> parse_date_input(std::string_view text, std::string_view label) {
  CVZ_TRY_ASSIGN(const Date d, parse_required_date(text, label));
  return d.to_string();
}

Result<std::optional<std::string>> parse_optional_date_input(const std::optional<std::string>& text,
                                                             std::string_view label) {
  // The trimming here only decides whether the text is blank; the text itself goes on as sent.
  if (!text || trim_ws(*text).empty()) return std::optional<std::string>();
  CVZ_TRY_ASSIGN(std::string d, parse_date_input(*text, label));
  return std::optional<std::string>(std::move(d));
}

Result<std::optional<std::string>> parse_optional_date(const std::optional<std::string>& text, std::string_view label) {
  if (!text) return std::optional<std::string>();
  const std::string_view trimmed = trim_ws(*text);
  if (trimmed.empty()) return std::optional<std::string>();
  // Stored dates are always YYYY-MM-DD, so text order is date order.
  CVZ_TRY_ASSIGN(const Date d, parse_required_date(trimmed, label));
  return std::optional<std::string>(d.to_string());
}

Status check_whole_line(std::string_view text, std::string_view label) {
  if (holds_control_character(text))
    return CommandError::invalid(std::string(label) + " contains a control character.");
  return {};
}

// The trimmed part alone is tested, so this suits a caller that stores the text trimmed; one that
// stores it as sent needs check_whole_line.
Status check_one_line(std::string_view text, std::string_view label) { return check_whole_line(trim_ws(text), label); }

Status check_max_length(std::string_view text, size_t max, std::string_view label) {
  // Characters are counted, not bytes, and exactly `max` passes: with 200, a text of 200 two-byte
  // letters is accepted and one of 201 is refused.
  if (count_scalars(text) > max)
    return CommandError::invalid(std::string(label) + " is too long (" + std::to_string(max) + " characters at most).");
  return {};
}

}  // namespace corvane
