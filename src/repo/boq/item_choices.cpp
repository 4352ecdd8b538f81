// Item references and descriptions for the windows that link records to
// items. A site engineer links an IR to an item without any right to the BoQ,
// so this read is allowed by the linking window's own right and carries no
// quantity, rate or amount.
#include "repo/boq/item_choices.h"
#include "repo/boq/reads.h"

#include <algorithm>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/module_keys.h"
#include "repo/common/checks.h"
#include "repo/common/item_links.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/json_text.h"

namespace corvane {

namespace {

// A window names its records' items by these choices when one of the kinds
// that link to items is its own.
bool links_items(WindowKey window) {
  // load_item_choices refuses a window without a source here, before item_choices_query would
  // build a query whose list of linked items is empty.
  return std::any_of(kItemLinkSources.begin(), kItemLinkSources.end(),
                     [&](const ItemLinkSource& source) { return source.window == window; });
}

// Live items first, in bill then item order; then the deleted ones the
// window's live records still link to.
std::string item_choices_query(WindowKey window) {
  std::string linked;
  // One window may own several kinds of link, so their queries are joined into one list. The
  // live_links of each source must give a column named item_id; UNION drops the repeats when
  // several records link to the same item.
  for (const ItemLinkSource& source : kItemLinkSources) {
    if (source.window != window) continue;
    if (!linked.empty()) linked += " UNION ";
    linked += "SELECT item_id FROM (" + std::string(source.live_links) + ")";
  }
  // An item is gone when either it or its bill is deleted. The flag is 0 or 1, so ordering by it
  // puts live items first, and b.id keeps the items of two bills with equal sorts from mixing. The
  // project condition stands outside the OR, so a linked item of another project is not listed
  // either. load_item_choices reads these columns by position: a change to their order must be
  // made there too.
  return "SELECT i.id, i.bill_id, b.no || ' ' || b.name, i.parent_id, i.ref, i.description, i.unit, i.is_summary, "
         "(i.deleted_at IS NOT NULL OR b.deleted_at IS NOT NULL) AS gone "
         "FROM boq_items i JOIN bills b ON b.id = i.bill_id WHERE i.project_id = ?1 AND "
         "((i.deleted_at IS NULL AND b.deleted_at IS NULL) OR i.id IN (" +
         linked + ")) ORDER BY gone, b.sort, b.id, i.sort, i.id";
}

// Gives a reference, so count_item_links can write each count straight into its field. A new kind
// needs its own case here; without one its count would be written to expenses.
int32_t& links_of(ItemLinks& links, ItemLinkKind kind) {
  switch (kind) {
    case ItemLinkKind::Expenses: return links.expenses;
    case ItemLinkKind::InspectionRequests: return links.inspection_requests;
    case ItemLinkKind::MeasurementSheets: return links.measurement_sheets;
    case ItemLinkKind::Positions: return links.positions;
    case ItemLinkKind::Milestones: return links.milestones;
    case ItemLinkKind::EngineeringStages: return links.engineering_stages;
    case ItemLinkKind::SubcontractLines: return links.subcontract_lines;
    case ItemLinkKind::RateAnalyses: return links.rate_analyses;
    case ItemLinkKind::QuotationLines: return links.quotation_lines;
    case ItemLinkKind::SumInstructions: return links.sum_instructions;
    case ItemLinkKind::VariationLines: return links.variation_lines;
    case ItemLinkKind::VariationItems: return links.variation_items;
    case ItemLinkKind::TimeDistribution: return links.time_distribution;
  }
  return links.expenses;  // not reached: every kind is named above
}

}  // namespace

Result<std::vector<ItemChoice>> load_item_choices(Connection& conn, const Session& s, int32_t project_id,
                                                  const std::string& window) {
  // The key is settled first because the right checked below is that of the window itself, not of
  // the BoQ.
  const std::optional<WindowKey> key = enum_from_text<WindowKey>(window);
  if (!key) return CommandError::invalid("Unknown window.");
  if (!links_items(*key)) return CommandError::invalid("This window does not link its records to BoQ items.");
  CVZ_TRY_STATUS(require_module_access(conn, s, *key, Access::Read, true, project_id));
  // An administrator passes membership of any id: a project that is not there is said so.
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  // The SQL text is put together from the enumerator and kItemLinkSources, never from the caller's
  // text; the project id is bound.
  CVZ_TRY_ASSIGN(Statement st, conn.query(item_choices_query(*key), project_id));
  std::vector<ItemChoice> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    CVZ_TRY_ASSIGN(const int32_t bill, st.checked_int32(1));
    // Empty for a top-level item, whose parent_id is null.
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
  // Starts from the given ids that are live items of this project and adds live sub-items level by
  // level; a deleted sub-item ends the descent on its branch. UNION, unlike UNION ALL, drops ids
  // already found: with 7 a sub-item of 5, the ids [5, 7] give 5 and 7 once each, and a loop of
  // parent links comes to an end.
  std::string sql =
      "WITH RECURSIVE gone(id) AS ("
      "SELECT i.id FROM json_each(?2) j JOIN boq_items i ON i.id = j.value "
      "WHERE i.project_id = ?1 AND i.deleted_at IS NULL "
      "UNION SELECT i.id FROM boq_items i JOIN gone g ON i.parent_id = g.id WHERE i.deleted_at IS NULL) SELECT ";
  // One subselect for each source, in table order, so that column k of the single row belongs to
  // kItemLinkSources[k]. With no ids the set is empty and each count is 0.
  for (std::size_t k = 0; k < kItemLinkSources.size(); ++k) {
    if (k > 0) sql += ", ";
    sql += "(SELECT COUNT(*) FROM (" + std::string(kItemLinkSources[k].live_links) + ") WHERE item_id IN gone)";
  }
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, project_id, dump_json(nlohmann::json(ids))));
  CVZ_TRY_STATUS(st.expect_row());
  ItemLinks out;
  // Must walk the table in the same order as the loop that built the columns, or counts would go
  // to the wrong kinds.
  for (std::size_t k = 0; k < kItemLinkSources.size(); ++k) {
    CVZ_TRY_ASSIGN(links_of(out, kItemLinkSources[k].kind), st.checked_int32(static_cast<int>(k)));
  }
  return out;
}

Result<std::unordered_map<int32_t, std::string>> deleted_item_refs(Connection& conn, int32_t project_id,
                                                                   const std::vector<int32_t>& ids) {
  std::unordered_map<int32_t, std::string> out;
  // Nothing asked, nothing to look up: the empty map is returned without a query.
  if (ids.empty()) return out;
  // An item under a deleted bill is included even if it is not marked deleted itself. Ids that are
  // live, unknown or of another project are simply absent from the map, so absence does not prove
  // that an item exists.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT i.id, i.ref FROM boq_items i JOIN bills b ON b.id = i.bill_id "
                                          "WHERE i.project_id = ?1 AND i.id IN (SELECT value FROM json_each(?2)) "
                                          "AND (i.deleted_at IS NOT NULL OR b.deleted_at IS NOT NULL)",
                                          project_id, dump_json(nlohmann::json(ids))));
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    out.emplace(id, st.text(1));
    return {};
  }));
  return out;
}

Result<BillLinks> count_bill_links(Connection& conn, const Session& s, int32_t bill_id) {
  // The project is taken from the bill's own record, so the right is checked on the project the
  // bill belongs to.
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_record(conn, RecordTable::Bills, bill_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  // Only variations have a deletion mark to leave out: with three variations on the bill, one of
  // them deleted, the first count is 2. Engineering settings are a yes or no, hence EXISTS instead
  // of a count.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT (SELECT COUNT(*) FROM variations WHERE project_id = ?1 AND bill_id = ?2 "
                            "AND deleted_at IS NULL), "
                            "(SELECT COUNT(*) FROM time_distribution WHERE project_id = ?1 AND bill_id = ?2), "
                            "EXISTS(SELECT 1 FROM eng_settings WHERE project_id = ?1 AND bill_id = ?2)",
                            project_id, bill_id));
  CVZ_TRY_STATUS(st.expect_row());
  BillLinks out;
  CVZ_TRY_ASSIGN(out.variations, st.checked_int32(0));
  CVZ_TRY_ASSIGN(out.distribution_months, st.checked_int32(1));
  out.engineering = st.boolean(2);
  return out;
}

// Refuses only an item known to be deleted, by itself or with its bill. An unknown id or one of
// another project passes, so a caller that needs the item to exist must check that separately.
Status refuse_deleted_item(Connection& conn, int32_t project_id, int32_t item_id) {
  CVZ_TRY_ASSIGN(const auto gone, deleted_item_refs(conn, project_id, {item_id}));
  if (const auto g = gone.find(item_id); g != gone.end())
    return CommandError::not_found("BOQ item " + g->second + " was deleted.");
  return {};
}

}  // namespace corvane
