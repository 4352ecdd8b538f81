#include "repo/common/item_links.h"

#include <string>

namespace corvane {

// Every kind has its row, in the order of the kinds, so a kind is found by
// its number and none can be left out.
constexpr bool sources_follow_kinds() {
  for (std::size_t i = 0; i < kItemLinkSources.size(); ++i)
    if (static_cast<std::size_t>(kItemLinkSources[i].kind) != i) return false;
  return static_cast<std::size_t>(ItemLinkKind::TimeDistribution) + 1 == kItemLinkSources.size();
}
static_assert(sources_follow_kinds(), "kItemLinkSources must list every ItemLinkKind in order");

const ItemLinkSource& item_link_source(ItemLinkKind kind) { return kItemLinkSources[static_cast<std::size_t>(kind)]; }

Result<bool> keeps_item_link(Connection& conn, int32_t project_id, int32_t item_id, ItemLinkKind kind,
                             std::optional<int32_t> record_id) {
  if (!record_id) return false;
  const std::string sql = "SELECT EXISTS(SELECT 1 FROM (" + std::string(item_link_source(kind).live_links) +
                          ") r JOIN boq_items i ON i.id = r.item_id WHERE r.id = ?2 AND r.item_id = ?3 AND "
                          "i.project_id = ?1)";
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, project_id, *record_id, item_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

}  // namespace corvane
