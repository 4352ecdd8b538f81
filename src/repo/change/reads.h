// What other areas may call of variations, sums, milestones and the
// engineering bill. The rest of repo/change/ is the area's own;
// scripts/check-layers.sh refuses another area's include of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/change/eng_records.h"
#include "domain/change/milestone_records.h"
#include "domain/change/sum_records.h"
#include "domain/change/variation_records.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The project's live variations by date, then reference (plain text order),
// each valued from its current lines. Checks read access to the window, with
// membership, whoever calls.
Result<std::vector<VariationRow>> load_variation_rows(Connection& conn, const Session& s, int32_t project_id);
// One live variation as its project's list shows it, with its lines.
Result<VariationDetail> load_variation_detail(Connection& conn, const Session& s, int32_t variation_id);
// Every live variation of the project with its lines, in list order, from one listing.
Result<std::vector<VariationDetail>> load_variation_details(Connection& conn, const Session& s, int32_t project_id);

// One sum of a project as the finder returns it.
struct SumItem {
  int32_t item_id = 0;
  std::string reference;
  std::string description;
  std::string bill;  // the bill's name
  Decimal qty;
  Decimal rate;
  bool prime_cost = false;
};

// The live, non-summary sums of a project in BoQ order (bill sort, then item
// sort). Checks no access: its callers do. "Not found." without a contract row.
Result<std::vector<SumItem>> load_sum_items(Connection& conn, int32_t project_id);

// The statement of the sums at `cutoff` (absent or blank: today): the live
// sums, then those deleted from the BoQ that live instructions are still
// against, marked `deleted` and allowing nothing. Checks read access to the
// sums window with membership, whoever calls.
Result<std::vector<SumRow>> load_ps_statement(Connection& conn, const Session& s, int32_t project_id,
                                              const std::optional<std::string>& cutoff);

// The live milestones by planned date (undated first), then number as text.
Result<std::vector<Milestone>> load_milestones(Connection& conn, const Session& s, int32_t project_id);

// The engineering-services bill at a cut-off (absent or blank: today). Needs
// read access to the engineering bill and membership, whoever calls. Writes
// nothing but the project's settings row with the defaults when it has none;
// opens no transaction.
Result<EngView> load_eng_view(Connection& conn, const Session& s, int32_t project_id,
                              const std::optional<std::string>& cutoff);

// The writers the takeover import drives a variation with; each bumps the
// project version and answers no version.
// Creates (no id) or changes a header; answers the variation's id.
Result<int32_t> upsert_variation_header(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                        const VariationHeader& header);
// Adds (no id) or changes a line; answers the line's id.
Result<int32_t> upsert_vo_line(Connection& conn, const Session& s, int32_t variation_id, int32_t version,
                               const VoLineRow& line);
// submit, withdraw, approve, reject, reopen or delete, on the date given
// (blank or none: today).
Status apply_vo_transition(Connection& conn, const Session& s, int32_t variation_id, int32_t version,
                           const CodeText<VoAction>& action, const std::optional<std::string>& on);

// Creates (no id) or changes a provisional-sum instruction; answers its id.
Result<int32_t> upsert_ps_instruction(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                      const Instruction& in);

}  // namespace corvane
