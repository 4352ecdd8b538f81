// Item counts behind the questions of the codes window's deletions. A value
// deleted from a workspace-wide type leaves every project's items at once,
// so the question says how many it reaches before anything goes.
#include "repo/codes/code_uses.h"

#include <array>
#include <optional>
#include <string>

#include "repo/common/checks.h"
#include "util/error.h"

namespace corvane {

namespace {

struct CodeUseQuery {
  std::string_view what;
  const char* owner;  // the record's project, no row when it is gone
  const char* items;  // live items that carry it
  std::string_view missing;
};

constexpr std::array<CodeUseQuery, 4> kCodeUseQueries = {{
    {"codeType", "SELECT project_id FROM code_types WHERE id = ?1 AND deleted_at IS NULL",
     "SELECT COUNT(*) FROM boq_item_codes c JOIN boq_items i ON i.id = c.item_id "
     "WHERE c.type_id = ?1 AND i.deleted_at IS NULL",
     "Code type not found."},
    {"codeValue",
     "SELECT t.project_id FROM code_values v JOIN code_types t ON t.id = v.type_id "
     "WHERE v.id = ?1 AND v.deleted_at IS NULL AND t.deleted_at IS NULL",
     "SELECT COUNT(*) FROM boq_item_codes c JOIN boq_items i ON i.id = c.item_id "
     "WHERE c.value_id = ?1 AND i.deleted_at IS NULL",
     "Code value not found."},
    {"udf", "SELECT project_id FROM udfs WHERE id = ?1 AND deleted_at IS NULL",
     "SELECT COUNT(*) FROM udf_values u JOIN boq_items i ON i.id = u.item_id "
     "WHERE u.udf_id = ?1 AND i.deleted_at IS NULL",
     "Field not found."},
    {"resource", "SELECT project_id FROM resources WHERE id = ?1 AND deleted_at IS NULL",
     "SELECT COUNT(*) FROM boq_items WHERE resource_id = ?1 AND deleted_at IS NULL", "Resource not found."},
}};

}  // namespace

Result<int32_t> count_code_uses(Connection& conn, const Session& s, std::string_view what, int32_t id) {
  const CodeUseQuery* q = nullptr;
  for (const auto& c : kCodeUseQueries)
    if (c.what == what) q = &c;
  if (!q) return CommandError::invalid("Choose a code type, a code value, a field or a resource.");
  auto owner = [&]() -> Result<std::optional<int32_t>> {
    CVZ_TRY_ASSIGN(Statement st, conn.query(q->owner, id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return CommandError::not_found(std::string(q->missing));
    return st.opt_int32(0);
  }();
  CVZ_TRY_STATUS(record_project_for(conn, s, WindowKey::Codes, Access::Read, std::move(owner), q->missing));
  CVZ_TRY_ASSIGN(Statement st, conn.query(q->items, id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.checked_int32(0);
}

}  // namespace corvane
