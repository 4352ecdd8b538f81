// Item references and descriptions for the windows that link records to
// items. A site engineer links an IR to an item without any right to the BoQ,
// so this read is allowed by the linking window's own right and carries no
// quantity, rate or amount.
#include "repo/boq/item_choices.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/module_keys.h"
#include "repo/common/rows.h"

namespace corvane {

namespace {

constexpr std::array<WindowKey, 4> kItemLinkingWindows = {WindowKey::Measurement, WindowKey::Attendance,
                                                          WindowKey::Expenses, WindowKey::Subcontractors};

constexpr const char* kItemChoicesQuery =
    "SELECT i.id, i.bill_id, b.no || ' ' || b.name, i.parent_id, i.ref, i.description, i.unit, i.is_summary "
    "FROM boq_items i "
    "JOIN bills b ON b.id = i.bill_id WHERE i.project_id = ?1 AND i.deleted_at IS NULL AND b.deleted_at IS NULL "
    "ORDER BY b.sort, b.id, i.sort, i.id";

}  // namespace

Result<std::vector<ItemChoice>> load_item_choices(Connection& conn, const Session& s, int32_t project_id,
                                                  const std::string& window) {
  const std::optional<WindowKey> key = enum_from_text<WindowKey>(window);
  if (!key) return CommandError::invalid("Unknown window.");
  if (std::find(kItemLinkingWindows.begin(), kItemLinkingWindows.end(), *key) == kItemLinkingWindows.end())
    return CommandError::invalid("This window does not link its records to BoQ items.");
  CVZ_TRY_STATUS(require_module_access(conn, s, *key, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(Statement st, conn.query(kItemChoicesQuery, project_id));
  std::vector<ItemChoice> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    CVZ_TRY_ASSIGN(const int32_t bill, st.checked_int32(1));
    CVZ_TRY_ASSIGN(const std::optional<int32_t> parent, st.checked_opt_int32(3));
    out.push_back({id, bill, st.text(2), parent, st.text(4), st.text(5), st.text(6), st.int64(7) != 0});
    return {};
  }));
  return out;
}

}  // namespace corvane
