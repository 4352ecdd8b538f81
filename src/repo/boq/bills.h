// Bills of a project's BoQ and their numbering rules: creation, changes,
// deletion of empty bills and their order. Bill changes are audited but are
// not edit-log actions, so they cannot be undone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "repo/boq/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Every reference a rule gives begins with its prefix and separator, so
// neither may hold a control character: "Prefix contains a control
// character." or "Separator contains a control character.".
Status check_rule_texts(std::string_view prefix, std::string_view separator);
Status validate_bill_input(const BillInput& input);
// Stores the rule (prefix trimmed) or, without one, removes the bill's rule.
Status save_id_rule(Connection& conn, int32_t bill_id, const std::optional<IdRuleDto>& rule);
// The project of a live bill; "Bill not found." otherwise.
Result<int32_t> project_of_bill(Connection& conn, int32_t bill_id);
Result<int32_t> next_bill_sort(Connection& conn, int32_t project_id);

// Writes a validated bill, its rule and its audit event inside the caller's
// transaction (after the version lock); returns the new bill id. `sort`, when
// given, is the bill's place: a caller adding many bills counts them on
// itself, as looking each up reads every bill of the project.
Result<int32_t> write_new_bill(Connection& conn, const Session& session, int32_t project_id, const BillInput& input,
                               std::optional<int32_t> sort = std::nullopt);

// The whole creation flow in its own transaction, answered with the view.
Result<BoqView> insert_bill(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                            const BillInput& input);
Result<BoqView> update_bill(Connection& conn, const Session& session, int32_t bill_id, int32_t expected_version,
                            const BillInput& input);
Result<BoqView> delete_bill(Connection& conn, const Session& session, int32_t bill_id, int32_t expected_version);
Result<BoqView> move_bill(Connection& conn, const Session& session, int32_t bill_id, int32_t expected_version,
                          int32_t direction);

}  // namespace corvane
