// Baselines: frozen copies of a project's bill of quantities. The first live
// baseline of a project becomes its contract baseline, whose rows give the
// original contract sum of the BoQ totals and the valuation.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/codes/records.h"
#include "domain/valuation/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

Result<std::vector<Baseline>> list_baselines(Connection& conn, const Session& s, int32_t project_id);
// Copies every live item of every live bill with its amount; returns the new id.
Result<int32_t> create_baseline(Connection& conn, const Session& s, int32_t project_id, std::string_view name);
Status set_contract_baseline(Connection& conn, const Session& s, int32_t project_id, int32_t baseline_id);
Status delete_baseline(Connection& conn, const Session& s, int32_t project_id, int32_t baseline_id);
// The question before delete_baseline, with its figures, and nothing
// written: what the deletion would move of the applications sent out, as
// its refusal of kind `issued` would name it, fingerprint included; no
// applications and no fingerprint when nothing sent out moves.
Result<IssuedChange> delete_baseline_question(Connection& conn, const Session& s, int32_t project_id,
                                              int32_t baseline_id);

// The baseline's rows against the live BoQ, item by item.
Result<std::vector<BaselineDiff>> compare_baseline(Connection& conn, const Session& s, int32_t project_id,
                                                   int32_t baseline_id);

}  // namespace corvane
