// The claim of a payment milestone: the linked item's BoQ quantity written
// into the current application through its own quantity writer, as the draft
// update from milestones does for every milestone at once.
#include <optional>
#include <string>
#include <utility>

#include "repo/boq/reads.h"
#include "repo/project_write.h"
#include "repo/valuation/period_quantities.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// The highest-numbered live application in the status a claim goes to.
Result<std::optional<int32_t>> claim_target(Connection& conn, int32_t project_id, Which which) {
  auto st = conn.query(
      "SELECT id FROM periods WHERE project_id = ?1 AND deleted_at IS NULL AND status = ?2 ORDER BY no DESC LIMIT 1",
      project_id, which == Which::Applied ? "draft" : "submitted");
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(const bool row, st->step());
  if (!row) return std::optional<int32_t>();
  CVZ_TRY_ASSIGN(const int32_t id, st->checked_int32(0));
  return std::optional<int32_t>(id);
}

}  // namespace

Status claim_milestone(Connection& conn, const Session& s, int32_t id, int32_t version, Which which, bool confirm) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_record(conn, RecordTable::Milestones, id));
  // Only someone who may see the milestones learns anything about this one;
  // the write itself keeps the applications' own access rule.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::MilestonePayments, Access::Read, true, project_id));
  std::optional<int32_t> item_id;
  bool evidenced = false;
  {
    auto st = conn.query("SELECT item_id, achieved_date, evidence || evidence_ref FROM milestones WHERE id = ?1", id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    CVZ_TRY_ASSIGN(item_id, st->checked_opt_int32(0));
    evidenced = !st->is_null(1) && !trim_ws(st->text_view(2)).empty();
  }
  if (!item_id) return CommandError::invalid("Link the milestone to its BOQ item first.");
  CVZ_TRY_STATUS(refuse_deleted_item(conn, project_id, *item_id));
  if (which == Which::Applied && !confirm && !evidenced) {
    return CommandError::invalid("CONFIRM: This milestone is not recorded as achieved with evidence. Claim it anyway?");
  }
  CVZ_TRY_ASSIGN(const std::optional<int32_t> target, claim_target(conn, project_id, which));
  if (!target) {
    return CommandError::invalid(which == Which::Applied
                                     ? "There is no draft application to claim in. Start one in Payment applications."
                                     : "There is no submitted application to certify in.");
  }
  std::string qty;
  {
    auto st = conn.query("SELECT qty_s FROM boq_items WHERE id = ?1", *item_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    qty = format_scaled(st->int64(0));
  }
  const QtyEdit edit{*item_id, which, qty, std::nullopt, std::nullopt};
  auto written = write_period_quantities(conn, s, *target, version, {edit});
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
