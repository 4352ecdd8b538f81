// Item references and descriptions for the windows that link records to
// items. A site engineer links an IR to an item without any right to the BoQ,
// so this read is allowed by the linking window's own right and carries no
// quantity, rate or amount.
#include "repo/boq/item_choices.h"
#include "repo/boq/reads.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/module_keys.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"

namespace corvane {

namespace {

// Each window with the records that link its items, which keep naming a
// deleted item; the subcontract window lists live items only.
struct LinkingWindow {
  WindowKey key;
  const char* linked;  // ids of the items the window's live records link to (?1 the project), or null
};

constexpr std::array<LinkingWindow, 6> kItemLinkingWindows = {{
    {WindowKey::Measurement,
     "SELECT item_id FROM inspection_requests WHERE project_id = ?1 AND deleted_at IS NULL UNION "
     "SELECT item_id FROM measurement_sheets WHERE project_id = ?1 AND deleted_at IS NULL"},
    {WindowKey::Attendance, "SELECT item_id FROM positions WHERE project_id = ?1 AND deleted_at IS NULL"},
    {WindowKey::Expenses, "SELECT item_id FROM expenses WHERE project_id = ?1 AND deleted_at IS NULL"},
    {WindowKey::MilestonePayments, "SELECT item_id FROM milestones WHERE project_id = ?1 AND deleted_at IS NULL"},
    {WindowKey::EngineeringBill, "SELECT boq_item_id FROM eng_stages WHERE project_id = ?1 AND deleted_at IS NULL"},
    {WindowKey::Subcontractors, nullptr},
}};

// Live items first, in bill then item order; the deleted ones still linked after them.
std::string item_choices_query(const char* linked) {
  std::string sql =
      "SELECT i.id, i.bill_id, b.no || ' ' || b.name, i.parent_id, i.ref, i.description, i.unit, i.is_summary, "
      "(i.deleted_at IS NOT NULL OR b.deleted_at IS NOT NULL) AS gone "
      "FROM boq_items i JOIN bills b ON b.id = i.bill_id WHERE i.project_id = ?1 AND "
      "((i.deleted_at IS NULL AND b.deleted_at IS NULL)";
  if (linked) sql += std::string(" OR i.id IN (") + linked + ")";
  sql += ") ORDER BY gone, b.sort, b.id, i.sort, i.id";
  return sql;
}

}  // namespace

Result<std::vector<ItemChoice>> load_item_choices(Connection& conn, const Session& s, int32_t project_id,
                                                  const std::string& window) {
  const std::optional<WindowKey> key = enum_from_text<WindowKey>(window);
  if (!key) return CommandError::invalid("Unknown window.");
  const auto it = std::find_if(kItemLinkingWindows.begin(), kItemLinkingWindows.end(),
                               [&](const LinkingWindow& w) { return w.key == *key; });
  if (it == kItemLinkingWindows.end())
    return CommandError::invalid("This window does not link its records to BoQ items.");
  CVZ_TRY_STATUS(require_module_access(conn, s, *key, Access::Read, true, project_id));
  // An administrator passes membership of any id: a project that is not there is said so.
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  CVZ_TRY_ASSIGN(Statement st, conn.query(item_choices_query(it->linked), project_id));
  std::vector<ItemChoice> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    CVZ_TRY_ASSIGN(const int32_t bill, st.checked_int32(1));
    CVZ_TRY_ASSIGN(const std::optional<int32_t> parent, st.checked_opt_int32(3));
    out.push_back(
        {id, bill, st.text(2), parent, st.text(4), st.text(5), st.text(6), st.int64(7) != 0, st.int64(8) != 0});
    return {};
  }));
  return out;
}

Result<ItemLinks> count_item_links(Connection& conn, const Session& s, int32_t project_id,
                                   const std::vector<int32_t>& ids) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  // An administrator passes membership of any id: a project that is not there is said so.
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("WITH RECURSIVE gone(id) AS ("
                 "SELECT i.id FROM json_each(?2) j JOIN boq_items i ON i.id = j.value "
                 "WHERE i.project_id = ?1 AND i.deleted_at IS NULL "
                 "UNION SELECT i.id FROM boq_items i JOIN gone g ON i.parent_id = g.id WHERE i.deleted_at IS NULL) "
                 "SELECT (SELECT COUNT(*) FROM expenses WHERE project_id = ?1 AND deleted_at IS NULL AND "
                 "item_id IN gone), "
                 "(SELECT COUNT(*) FROM inspection_requests WHERE project_id = ?1 AND deleted_at IS NULL AND "
                 "item_id IN gone), "
                 "(SELECT COUNT(*) FROM measurement_sheets WHERE project_id = ?1 AND deleted_at IS NULL AND "
                 "item_id IN gone), "
                 "(SELECT COUNT(*) FROM positions WHERE project_id = ?1 AND deleted_at IS NULL AND item_id IN gone), "
                 "(SELECT COUNT(*) FROM milestones WHERE project_id = ?1 AND deleted_at IS NULL AND "
                 "item_id IN gone), "
                 "(SELECT COUNT(*) FROM eng_stages WHERE project_id = ?1 AND deleted_at IS NULL AND "
                 "boq_item_id IN gone)",
                 project_id, nlohmann::json(ids).dump()));
  CVZ_TRY_STATUS(st.expect_row());
  ItemLinks out;
  CVZ_TRY_ASSIGN(out.expenses, st.checked_int32(0));
  CVZ_TRY_ASSIGN(out.inspection_requests, st.checked_int32(1));
  CVZ_TRY_ASSIGN(out.measurement_sheets, st.checked_int32(2));
  CVZ_TRY_ASSIGN(out.positions, st.checked_int32(3));
  CVZ_TRY_ASSIGN(out.milestones, st.checked_int32(4));
  CVZ_TRY_ASSIGN(out.engineering_stages, st.checked_int32(5));
  return out;
}

Result<std::unordered_map<int32_t, std::string>> deleted_item_refs(Connection& conn, int32_t project_id,
                                                                   const std::vector<int32_t>& ids) {
  std::unordered_map<int32_t, std::string> out;
  if (ids.empty()) return out;
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT i.id, i.ref FROM boq_items i JOIN bills b ON b.id = i.bill_id "
                                          "WHERE i.project_id = ?1 AND i.id IN (SELECT value FROM json_each(?2)) "
                                          "AND (i.deleted_at IS NOT NULL OR b.deleted_at IS NOT NULL)",
                                          project_id, nlohmann::json(ids).dump()));
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    out.emplace(id, st.text(1));
    return {};
  }));
  return out;
}

}  // namespace corvane
