/*
 * Keeps the engineering settings and the stages that split the fee. A stage is priced by its share
 * unless an imported schedule left it a fixed amount, and the saves here decide when that amount
 * stops applying: a new fee clears it on all of the project's stages, a new share on the one
 * stage. Inputs are parsed and access is checked before the project write opens. Stages added here
 * start without a BoQ item.
 */
#include "repo/change/eng_stages.h"

#include <array>
#include <optional>
#include <string_view>

#include "repo/change/item_claims.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// share_s is a percentage with four decimal places held as an integer, so 100000 is 10 %.
struct TemplateStage {
  std::string_view name;
  int64_t share_s;
};
// The shares add up to 1000000, which is 100 %, and an edit has to keep that sum. The array size
// must follow the list: with fewer entries than the size, the rest would be inserted as stages
// with no name and a share of 0.
constexpr std::array<TemplateStage, 6> kStageTemplate = {{
    {"Concept design", 100000},
    {"Schematic design", 150000},
    {"Design development", 250000},
    {"Construction documents", 300000},
    {"Tender", 100000},
    {"Construction stage", 100000},
}};

Result<int64_t> live_stage_count(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("SELECT COUNT(*) FROM eng_stages WHERE project_id = ?1 AND deleted_at IS NULL", project_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.int64(0);
}

// Fails if the stage does not exist, so the caller has to establish that first. A stage without an
// item answers an empty optional, which is not an error.
Result<std::optional<int32_t>> stage_item(Connection& conn, int32_t stage_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT boq_item_id FROM eng_stages WHERE id = ?1", stage_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.checked_opt_int32(0);
}

}  // namespace

// Saving the same fee again leaves imported amounts in place, because the scaled values are
// compared and not the text: 100,000 and 100000.00 are the same fee.
Status save_eng_settings(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                         const EngSettingsInput& in) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::EngineeringBill, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const Decimal fee, parse_number_input(in.fee, "Fee"));
  CVZ_TRY_ASSIGN(const int64_t fee_c, scale_money_or_error(fee, "Fee"));
  CVZ_TRY_ASSIGN(const int64_t sub_s, parse_percent(in.sub_pct, "Earned on submission"));
  CVZ_TRY_ASSIGN(const int64_t appr_s, parse_percent(in.appr_pct, "Earned on approval"));
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    // Makes sure the project has a settings row, as the statements below read and update it but
    // would not create it.
    CVZ_TRY_STATUS(conn.execute("INSERT OR IGNORE INTO eng_settings (project_id) VALUES (?1)", project_id));
    // A schedule's stage amounts added up to the fee they were kept with; a
    // new fee is split by the shares again.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE eng_stages SET amount_c = NULL WHERE project_id = ?1 AND amount_c IS NOT NULL "
                     "AND ?2 <> (SELECT fee_c FROM eng_settings WHERE project_id = ?1)",
                     project_id, fee_c));
    // Must follow the clearing of the amounts. If the new fee were stored first, the comparison
    // above would find no difference and the old amounts would stay.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE eng_settings SET fee_c = ?2, earn_on_submission_pct_s = ?3, earn_on_approval_pct_s = ?4 "
                     "WHERE project_id = ?1",
                     project_id, fee_c, sub_s, appr_s));
    // The audit entry holds the figures as typed, not their scaled values.
    const nlohmann::json after{{"appr", in.appr_pct}, {"fee", in.fee}, {"sub", in.sub_pct}};
    return w.audit(s, "eng_settings", project_id, "update", std::nullopt, after);
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

// Only live stages stand in the way, so a project whose stages have all been deleted can take the
// template again. No amounts are set, which leaves the shares to split whatever fee the project
// has.
Status apply_stage_template(Connection& conn, const Session& s, int32_t project_id, int32_t version) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::EngineeringBill, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const int64_t live, live_stage_count(conn, project_id));
  if (live > 0)
    return CommandError::invalid("The template is for a new engineering bill; this one already has stages.");
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    const std::string now = now_timestamp();
    int64_t sort = 0;
    for (const auto& stage : kStageTemplate) {
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, sort, created_at, updated_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                       new_ulid(), project_id, stage.name, stage.share_s, sort++, now));
    }
    return {};
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

// Adds a stage when no id is given and edits it otherwise, answering the id in both cases. The BoQ
// item sent with the stage is checked but not written by either statement.
Result<int32_t> save_stage(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                           const StageRow& stage) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::EngineeringBill, Access::Write, true, project_id));
  const std::string name = trim_ws_copy(stage.name);
  if (name.empty()) return CommandError::invalid("Stage name is required.");
  CVZ_TRY_ASSIGN(const int64_t share_s, parse_percent(stage.share_pct, "Share"));
  return with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Result<int32_t> {
    // The item is the bill's to set; an id no item of the project has is
    // refused, looked for inside the write it guards.
    if (stage.boq_item_id) CVZ_TRY_STATUS(require_project_item(conn, project_id, *stage.boq_item_id));
    const std::string now = now_timestamp();
    if (stage.id) {
      CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::EngStages, *stage.id));
      // Access was checked for the project the caller named, so a stage of another project is
      // answered as not found.
      if (owner != project_id) return CommandError::not_found("Stage not found.");
      // A changed share rules the stage's amount again; a rename keeps the
      // amount its schedule gave it.
      CVZ_TRY_STATUS(
          conn.execute("UPDATE eng_stages SET name = ?2, share_pct_s = ?3, amount_c = CASE WHEN share_pct_s "
                       "= ?3 THEN amount_c END, updated_at = ?4 WHERE id = ?1",
                       *stage.id, name, share_s, now));
      return *stage.id;
    }
    // Deleted stages count, so positions are never reused.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT COALESCE(MAX(sort), -1) + 1 FROM eng_stages WHERE project_id = ?1", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    // The first stage gets 0. After an import that used 100 to 102, the next stage gets 103.
    const int64_t sort = st.int64(0);
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, sort, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                     new_ulid(), project_id, name, share_s, sort, now));
    return static_cast<int32_t>(conn.last_insert_rowid());
  });
}

// A claimed stage is refused before the write opens, since its item has to remain for the payment
// application. Setting its share to 0 is the same treatment an import gives claimed stages.
Status delete_stage(Connection& conn, const Session& s, int32_t id, int32_t version) {
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::EngineeringBill, Access::Write,
                                    project_of_record(conn, RecordTable::EngStages, id), "Record not found."));
  // Read after the project look-up, which has already refused an id that names no stage.
  CVZ_TRY_ASSIGN(const std::optional<int32_t> item, stage_item(conn, id));
  if (item) {
    CVZ_TRY_ASSIGN(const bool claimed, item_claimed_in_application(conn, *item));
    if (claimed) {
      return CommandError::invalid(
          "This stage has been claimed in a payment application. Set its share to 0 instead of deleting it.");
    }
  }
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    const std::string now = now_timestamp();
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::EngStages, id, now));
    // The item goes in the same write as its stage, so the BoQ does not go on showing a price for
    // a deleted stage until the next build.
    if (item) CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::BoqItems, *item, now));
    return {};
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
