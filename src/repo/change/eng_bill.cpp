/*
 * Prices a project's stages as BoQ items inside one project write. For each stage the item it
 * remembers is rewritten if still live; otherwise a new one is inserted and its id stored on the
 * stage, so a second build updates the same rows. The ids handled on the way are gathered in a
 * kept list, and the closing sweep reads that list to decide which other items of the bill go. The
 * sweep therefore has to run last.
 */
#include "repo/change/eng_bill.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "repo/change/eng_view.h"
#include "repo/change/item_claims.h"
#include "repo/change/vo_bill.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Whether a record is live in the project's tables; any failure of the
// look-up counts as not live, as the build then makes what it needs afresh.
bool live_record(Connection& conn, RecordTable table, int32_t id) { return project_of_record(conn, table, id).ok(); }

// "ENG." and the position from 1, at least two digits.
std::string stage_ref(size_t position) {
  // Position 0 gives ENG.01 and position 99 gives ENG.100. The buffer holds the 20 digits of the
  // largest 64-bit value and the terminator.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%02zu", position + 1);
  return std::string("ENG.") + digits;
}

// A remembered bill that is no longer live is replaced, and the settings are pointed at the
// replacement so the next build starts from it.
Result<int32_t> engineering_bill(Connection& conn, int32_t project_id, const std::optional<int32_t>& remembered) {
  if (remembered && live_record(conn, RecordTable::Bills, *remembered)) return *remembered;
  CVZ_TRY_ASSIGN(const int32_t bill, find_or_create_bill(conn, project_id, "eng", "ENG", "Engineering services"));
  CVZ_TRY_STATUS(conn.execute("UPDATE eng_settings SET bill_id = ?2 WHERE project_id = ?1", project_id, bill));
  CVZ_TRY_STATUS(conn.execute("UPDATE bills SET pay = 'eng' WHERE id = ?1", bill));
  return bill;
}

// Soft-deletes the bill's live items that are neither kept nor claimed.
Status sweep_bill(Connection& conn, int32_t bill, const std::vector<int32_t>& kept, const std::string& now) {
  // The ids are collected before anything is deleted, so the query is finished by the time its
  // table changes.
  std::vector<int32_t> others;
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT id FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL", bill));
    while (true) {
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      const int32_t id = st.int32(0);
      if (std::find(kept.begin(), kept.end(), id) == kept.end()) others.push_back(id);
    }
  }
  for (const int32_t id : others) {
    CVZ_TRY_ASSIGN(const bool claimed, item_claimed_in_application(conn, id));
    if (!claimed) CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::BoqItems, id, now));
  }
  return {};
}

}  // namespace

// Write access to both windows is required, because the build starts from the stages but changes
// BoQ items.
Status build_eng_bill(Connection& conn, const Session& s, int32_t project_id, int32_t version) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::EngineeringBill, Access::Write, true, project_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const EngView view, load_eng_view(conn, s, project_id, std::nullopt));
  CVZ_TRY_ASSIGN(const Decimal fee, parse_number_input(view.fee, "Fee"));
  if (fee <= Decimal(0)) return CommandError::invalid("Set the fee first.");
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_ASSIGN(const int32_t bill, engineering_bill(conn, project_id, view.bill_id));
    const std::string now = now_timestamp();
    std::vector<int32_t> kept;
    for (size_t p = 0; p < view.stages.size(); ++p) {
      const StageRow& stage = view.stages[p];
      CVZ_TRY_ASSIGN(const Decimal amount, parse_number_input(stage.amount, ""));
      // The whole amount becomes the rate of a single unit: 1500.50 is stored as rate_s 15005000
      // against a qty_s of 10000, which is a quantity of 1.
      CVZ_TRY_ASSIGN(const int64_t rate_s, scale_quantity_or_error(amount, "Amount"));
      if (stage.boq_item_id && live_record(conn, RecordTable::BoqItems, *stage.boq_item_id)) {
        // The item's ref and sort are left alone, so a stage that has moved keeps the reference it
        // was first given.
        CVZ_TRY_STATUS(conn.execute(
            "UPDATE boq_items SET description = ?2, rate_s = ?3, qty_s = 10000, unit = 'stage', basis = 'eng', "
            "updated_at = ?4 WHERE id = ?1",
            *stage.boq_item_id, stage.name, rate_s, now));
        kept.push_back(*stage.boq_item_id);
        continue;
      }
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, basis, sort, "
          "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 'stage', 10000, ?6, 'eng', ?7, ?8, ?8)",
          new_ulid(), project_id, bill, stage_ref(p), stage.name, rate_s, static_cast<int64_t>(p) * 10, now));
      const auto item = static_cast<int32_t>(conn.last_insert_rowid());
      // Without this link the next build would not recognise the item and would insert another for
      // the same stage.
      CVZ_TRY_STATUS(conn.execute("UPDATE eng_stages SET boq_item_id = ?2 WHERE id = ?1", *stage.id, item));
      kept.push_back(item);
    }
    CVZ_TRY_STATUS(sweep_bill(conn, bill, kept, now));
    const nlohmann::json after{{"stages", view.stages.size()}};
    return w.audit(s, "eng_bill", bill, "build", std::nullopt, after);
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
