// Saved layouts and filters. Each command runs one statement; a layout or a
// filter that is not the caller's to see is treated as absent.
#include "repo/codes/layouts.h"

#include <nlohmann/json.hpp>

#include "repo/codes/code_types.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/ulid.h"

namespace corvane {

namespace {

Status require_layout_access(Connection& conn, const Session& s, int32_t project_id) {
  return require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id);
}

bool is_json(const std::string& text) { return !parse_json(text, false).is_discarded(); }

// An object whose member `rules` is an array; nothing else is looked at.
bool is_filter_rules(const std::string& text) {
  const auto parsed = parse_json(text, false);
  if (parsed.is_discarded() || !parsed.is_object()) return false;
  auto rules = parsed.find("rules");
  return rules != parsed.end() && rules->is_array();
}

}  // namespace

Result<std::vector<Layout>> list_layouts(Connection& conn, const Session& s, int32_t project_id,
                                         std::string_view window) {
  CVZ_TRY_STATUS(require_layout_access(conn, s, project_id));
  auto st = conn.query(
      "SELECT id, name, window, project_id IS NOT NULL AND user_id IS NULL, columns, group1, group2, sort, filters "
      "FROM layouts WHERE window = ?1 AND (user_id = ?2 OR (project_id = ?3 AND user_id IS NULL)) ORDER BY name",
      window, s.user_id, project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<Layout> layouts;
  CVZ_TRY_STATUS(for_each_row(*st, [&] {
    layouts.push_back({st->int32(0), st->text(1), st->text(2), st->boolean(3), st->text(4), st->opt_text(5),
                       st->opt_text(6), st->text(7), st->text(8)});
  }));
  return layouts;
}

Result<int32_t> save_layout(Connection& conn, const Session& s, int32_t project_id, const Layout& layout) {
  CVZ_TRY_STATUS(require_layout_access(conn, s, project_id));
  if (!is_json(layout.columns) || !is_json(layout.sort) || !is_json(layout.filters))
    return CommandError::invalid("Invalid layout.");
  CVZ_TRY_ASSIGN(const std::string name, require_name(layout.name, "Layout name"));
  const std::string now = now_timestamp();
  if (layout.id) {
    // The window, owner and project of a saved layout never change.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE layouts SET name = ?2, columns = ?3, group1 = ?4, group2 = ?5, sort = ?6, filters = ?7, "
                     "updated_at = ?8 WHERE id = ?1 AND (user_id = ?9 OR (user_id IS NULL AND project_id = ?10))",
                     *layout.id, name, layout.columns, layout.group1, layout.group2, layout.sort, layout.filters, now,
                     s.user_id, project_id));
    if (conn.changes() == 0) return CommandError::not_found("Layout not found.");
    return *layout.id;
  }
  const std::optional<int32_t> owner = layout.shared ? std::nullopt : std::optional<int32_t>(s.user_id);
  // An administrator passes the access test for any project id. The project
  // is looked for by the statement that stores the layout, so one deleted by
  // another program a moment before is refused in words, not by the table.
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO layouts (uuid, user_id, project_id, window, name, columns, group1, group2, sort, filters, "
      "created_at, updated_at) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11 "
      "WHERE EXISTS(SELECT 1 FROM projects WHERE id = ?3)",
      new_ulid(), owner, project_id, layout.window, name, layout.columns, layout.group1, layout.group2, layout.sort,
      layout.filters, now));
  // Refused as the table's link would refuse it, in words.
  if (conn.changes() == 0) return CommandError::database("Project not found.");
  return static_cast<int32_t>(conn.last_insert_rowid());
}

Status delete_layout(Connection& conn, const Session& s, int32_t project_id, int32_t layout_id) {
  CVZ_TRY_STATUS(require_layout_access(conn, s, project_id));
  CVZ_TRY_STATUS(
      conn.execute("DELETE FROM layouts WHERE id = ?1 AND (user_id = ?2 OR (user_id IS NULL AND project_id = ?3))",
                   layout_id, s.user_id, project_id));
  // A layout that is not there (or not the caller's) is said so, not deleted in silence.
  if (conn.changes() == 0) return CommandError::not_found("Layout not found.");
  return {};
}

Result<std::vector<SavedFilter>> list_filters(Connection& conn, const Session& s) {
  auto st = conn.query("SELECT id, name, rules FROM filters WHERE user_id = ?1 ORDER BY name", s.user_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<SavedFilter> filters;
  CVZ_TRY_STATUS(for_each_row(*st, [&] { filters.push_back({st->int32(0), st->text(1), st->text(2)}); }));
  return filters;
}

Result<int32_t> save_filter(Connection& conn, const Session& s, const SavedFilter& filter) {
  if (!is_filter_rules(filter.rules)) return CommandError::invalid("Invalid filter.");
  CVZ_TRY_ASSIGN(const std::string name, require_name(filter.name, "Filter name"));
  const std::string now = now_timestamp();
  if (filter.id) {
    // Another user's filter, or none, is left alone and said so.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE filters SET name = ?2, rules = ?3, updated_at = ?4 WHERE id = ?1 AND user_id = ?5",
                     *filter.id, name, filter.rules, now, s.user_id));
    if (conn.changes() == 0) return CommandError::not_found("Filter not found.");
    return *filter.id;
  }
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO filters (uuid, user_id, name, rules, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
      new_ulid(), s.user_id, name, filter.rules, now));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

Status delete_filter(Connection& conn, const Session& s, int32_t filter_id) {
  CVZ_TRY_STATUS(conn.execute("DELETE FROM filters WHERE id = ?1 AND user_id = ?2", filter_id, s.user_id));
  if (conn.changes() == 0) return CommandError::not_found("Filter not found.");
  return {};
}

}  // namespace corvane
