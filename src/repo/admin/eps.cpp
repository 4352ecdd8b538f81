#include "repo/admin/eps.h"

#include <set>

#include "repo/admin/projects.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane {

namespace {

Status require_write(Connection& conn, const Session& s) {
  return require_module_access(conn, s, WindowKey::Projects, Access::Write, false, 0);
}

nlohmann::json parent_json(std::optional<int32_t> parent_id) {
  return parent_id ? nlohmann::json(*parent_id) : nlohmann::json(nullptr);
}

// The stored parent link, read whether or not the node is deleted.
Result<std::optional<int32_t>> parent_of(Connection& conn, int32_t id) {
  auto st = conn.query("SELECT parent_id FROM eps_nodes WHERE id = ?1", id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->checked_opt_int32(0);
}

// Behind the last live sibling under the parent (NULL: the top level).
Result<int32_t> next_position(Connection& conn, std::optional<int32_t> parent_id) {
  auto st = conn.query("SELECT COALESCE(MAX(sort), -1) + 1 FROM eps_nodes WHERE parent_id IS ?1 AND deleted_at IS NULL",
                       parent_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->checked_int32(0);
}

template <class... A>
Result<int64_t> count(Connection& conn, const std::string& sql, const A&... args) {
  auto st = conn.query(sql, args...);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->int64(0);
}

// Walks up from the target; meeting the moved node means the target lies
// inside it.
Status check_not_inside(Connection& conn, int32_t moved, int32_t target) {
  std::set<int32_t> seen;
  std::optional<int32_t> current = target;
  while (current && seen.insert(*current).second) {
    if (*current == moved) return CommandError::invalid("A node cannot be moved inside itself.");
    CVZ_TRY_ASSIGN(current, parent_of(conn, *current));
  }
  return {};
}

}  // namespace

Result<EpsTree> get_eps_tree(Connection& conn, const Session& s) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, false, 0));
  EpsTree tree;
  {
    auto st =
        conn.query("SELECT id, parent_id, name, sort FROM eps_nodes WHERE deleted_at IS NULL ORDER BY sort, name");
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
      EpsNode n;
      CVZ_TRY_ASSIGN(n.id, st->checked_int32(0));
      CVZ_TRY_ASSIGN(n.parent_id, st->checked_opt_int32(1));
      n.name = st->text(2);
      CVZ_TRY_ASSIGN(n.sort, st->checked_int32(3));
      tree.nodes.push_back(std::move(n));
      return {};
    }));
  }
  CVZ_TRY_ASSIGN(tree.projects, list_project_summaries(conn, s));
  return tree;
}

Result<EpsNode> add_eps_node(Connection& conn, const Session& s, std::optional<int32_t> parent_id,
                             std::string_view name) {
  CVZ_TRY_STATUS(require_write(conn, s));
  CVZ_TRY_ASSIGN(const std::string trimmed, require_text(name, "Name"));
  // The checks and the writes share one transaction, so the parent cannot
  // vanish between them and the change never lands without its audit row.
  return with_workspace_write(conn, [&]() -> Result<EpsNode> {
    if (parent_id) CVZ_TRY_STATUS(check_eps_node(conn, *parent_id));
    CVZ_TRY_ASSIGN(const int32_t sort, next_position(conn, parent_id));
    const std::string now = now_timestamp();
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO eps_nodes (uuid, parent_id, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
        new_ulid(), parent_id, trimmed, sort, now));
    const auto id = static_cast<int32_t>(conn.last_insert_rowid());
    CVZ_TRY_STATUS(audit_event(conn, s.user_id, std::nullopt, "eps_node", id, "create", std::nullopt,
                               nlohmann::json{{"name", trimmed}, {"parentId", parent_json(parent_id)}}));
    return EpsNode{id, parent_id, trimmed, sort};
  });
}

Status rename_eps_node(Connection& conn, const Session& s, int32_t id, std::string_view name) {
  CVZ_TRY_STATUS(require_write(conn, s));
  return with_workspace_write(conn, [&]() -> Status {
    CVZ_TRY_STATUS(check_eps_node(conn, id));
    CVZ_TRY_ASSIGN(const std::string trimmed, require_text(name, "Name"));
    std::string before;
    {
      auto st = conn.query("SELECT name FROM eps_nodes WHERE id = ?1", id);
      if (!st.ok()) return std::move(st).error();
      CVZ_TRY_STATUS(st->expect_row());
      before = st->text(0);
    }
    CVZ_TRY_STATUS(
        conn.execute("UPDATE eps_nodes SET name = ?2, updated_at = ?3 WHERE id = ?1", id, trimmed, now_timestamp()));
    return audit_event(conn, s.user_id, std::nullopt, "eps_node", id, "rename", nlohmann::json{{"name", before}},
                       nlohmann::json{{"name", trimmed}});
  });
}

Status move_eps_node(Connection& conn, const Session& s, int32_t id, std::optional<int32_t> parent_id) {
  CVZ_TRY_STATUS(require_write(conn, s));
  return with_workspace_write(conn, [&]() -> Status {
    CVZ_TRY_STATUS(check_eps_node(conn, id));
    if (parent_id) {
      CVZ_TRY_STATUS(check_eps_node(conn, *parent_id));
      CVZ_TRY_STATUS(check_not_inside(conn, id, *parent_id));
    } else {
      CVZ_TRY_ASSIGN(const auto present, parent_of(conn, id));
      if (!present) return {};  // already top-level: nothing to do
    }
    CVZ_TRY_ASSIGN(const int32_t sort, next_position(conn, parent_id));
    CVZ_TRY_STATUS(conn.execute("UPDATE eps_nodes SET parent_id = ?2, sort = ?3, updated_at = ?4 WHERE id = ?1", id,
                                parent_id, sort, now_timestamp()));
    return audit_event(conn, s.user_id, std::nullopt, "eps_node", id, "move", std::nullopt,
                       nlohmann::json{{"parentId", parent_json(parent_id)}});
  });
}

Status delete_eps_node(Connection& conn, const Session& s, int32_t id) {
  CVZ_TRY_STATUS(require_write(conn, s));
  return with_workspace_write(conn, [&]() -> Status {
    CVZ_TRY_STATUS(check_eps_node(conn, id));
    CVZ_TRY_ASSIGN(const int64_t contents,
                   count(conn,
                         "SELECT (SELECT COUNT(*) FROM eps_nodes WHERE parent_id = ?1 AND deleted_at IS NULL) + "
                         "(SELECT COUNT(*) FROM projects WHERE eps_node_id = ?1 AND deleted_at IS NULL)",
                         id));
    if (contents > 0) return CommandError::invalid("Only an empty EPS node can be deleted.");
    CVZ_TRY_ASSIGN(const int64_t top_level,
                   count(conn, "SELECT COUNT(*) FROM eps_nodes WHERE parent_id IS NULL AND deleted_at IS NULL"));
    CVZ_TRY_ASSIGN(const int64_t is_top, count(conn, "SELECT parent_id IS NULL FROM eps_nodes WHERE id = ?1", id));
    if (is_top != 0 && top_level < 2) return CommandError::invalid("The last top-level EPS node cannot be deleted.");
    const std::string now = now_timestamp();
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::EpsNodes, id, now, {.updated_at = true}));
    return audit_event(conn, s.user_id, std::nullopt, "eps_node", id, "delete");
  });
}

}  // namespace corvane
