// The refusal that keeps an issued certificate's breakdown whole: an item a
// certified or paid application values is omitted by a variation, never
// deleted from under the certificate. (Nor does it become a heading: the
// guard of figures sent out refuses that of every write, repo/issued_guard.cpp.)
#include "repo/boq/issued_items.h"

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "repo/common/holds_quantity.h"
#include "util/json_text.h"

namespace corvane {

namespace {

Status refuse_issued(Connection& conn, std::span<const int32_t> item_ids, std::string_view why) {
  if (item_ids.empty()) return {};
  const std::string ids = dump_json(nlohmann::json(std::vector<int32_t>(item_ids.begin(), item_ids.end())));
  // A row of zeros values nothing: the breakdown shows no amount for it.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT i.ref, i.description, p.no FROM json_each(?1) j "
                                          "JOIN period_quantities q ON q.boq_item_id = j.value "
                                          "JOIN periods p ON p.id = q.period_id AND p.deleted_at IS NULL "
                                          "AND p.status IN ('certified', 'paid') "
                                          "JOIN boq_items i ON i.id = j.value "
                                          "WHERE " CVZ_HOLDS_QUANTITY_SQL("q") " "
                                                                               "ORDER BY j.key, p.no DESC LIMIT 1",
                                          ids));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return {};
  std::string name = st.text(0);
  if (name.empty()) name = st.text(1);
  return CommandError::invalid("Item " + name + " is valued in IPC " + std::to_string(st.int64(2)) + "; " +
                               std::string(why));
}

}  // namespace

Status refuse_items_issued(Connection& conn, std::span<const int32_t> item_ids) {
  return refuse_issued(conn, item_ids, "omit it by a variation instead.");
}

}  // namespace corvane
