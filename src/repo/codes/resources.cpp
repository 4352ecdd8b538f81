// Resources. A resource is added, listed and deleted; nothing changes it in
// between. Deleting one takes it off every item in the same transaction.
#include "repo/codes/resources.h"

#include "repo/codes/code_types.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {

Result<std::vector<Resource>> list_resources(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  auto st = conn.query(
      "SELECT id, project_id, name, role FROM resources WHERE deleted_at IS NULL AND (project_id IS NULL OR "
      "project_id = ?1) ORDER BY name",
      project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<Resource> resources;
  CVZ_TRY_STATUS(for_each_row(*st, [&] {
    resources.push_back({st->int32(0), st->opt_int32(1), st->text(2), st->text(3)});
  }));
  return resources;
}

Result<int32_t> add_resource(Connection& conn, const Session& s, std::optional<int32_t> project_id,
                             std::string_view name, std::string_view role) {
  CVZ_TRY_STATUS(require_codes_write(conn, s, project_id));
  const std::string now = now_timestamp();
  CVZ_TRY_ASSIGN(const std::string trimmed, require_name(name, "Name"));
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO resources (uuid, project_id, name, role, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
      new_ulid(), project_id, trimmed, trim_ws_copy(role), now));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

Status delete_resource(Connection& conn, const Session& s, int32_t resource_id) {
  // The window access comes first, so a caller without it cannot learn which
  // ids exist; membership needs the resource's project and follows the look-up.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Codes, Access::Write, false, 0));
  std::optional<int32_t> project_id;
  {
    auto st = conn.query("SELECT project_id FROM resources WHERE id = ?1 AND deleted_at IS NULL", resource_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_ASSIGN(const bool row, st->step());
    if (!row) return CommandError::not_found("Resource not found.");
    project_id = st->opt_int32(0);
  }
  CVZ_TRY_STATUS(require_codes_write(conn, s, project_id));
  // The resource and the items' links to it go together or not at all.
  return with_workspace_write(conn, [&]() -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::Resources, resource_id, now_timestamp()));
    return conn.execute("UPDATE boq_items SET resource_id = NULL WHERE resource_id = ?1", resource_id);
  });
}

}  // namespace corvane
