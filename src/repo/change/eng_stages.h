// The writes of the engineering-services bill window: the fee and earning
// percentages, the default stages of a new bill, stages and deliverables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/session.h"
#include "domain/change/eng_records.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The texts as typed; the audit keeps them so.
struct EngSettingsInput {
  std::string fee, sub_pct, appr_pct;
};
Status save_eng_settings(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                         const EngSettingsInput& in);

// Six stages from concept design to the construction stage, totalling 100 %,
// for a project without live stages.
Status apply_stage_template(Connection& conn, const Session& s, int32_t project_id, int32_t version);

// Only the id, name and share of the row are used. Answers the stage's id.
Result<int32_t> save_stage(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                           const StageRow& stage);
// Deletes the stage with its item, unless the item has been claimed.
Status delete_stage(Connection& conn, const Session& s, int32_t id, int32_t version);

// The input rules of a deliverable, in the order they are checked.
struct CheckedDeliverable {
  std::string name;
  Decimal weight;
  std::optional<std::string> planned, submitted, approved;  // YYYY-MM-DD
  std::optional<Decimal> override_pct;
  std::string transmittal_ref;
};
Result<CheckedDeliverable> validate_deliverable(const DeliverableRow& d);

// Every field but status and earnedPct is used. Answers the deliverable's id.
Result<int32_t> save_deliverable(Connection& conn, const Session& s, int32_t version, const DeliverableRow& d);
Status delete_deliverable(Connection& conn, const Session& s, int32_t id, int32_t version);

}  // namespace corvane
