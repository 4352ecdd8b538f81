// Provisional and prime-cost sums: which BoQ items are sums, the statement of
// the sums at a cut-off, and the instructions that spend them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/change/sum_records.h"
#include "repo/change/reads.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Whether an item is a sum, from its effective basis, its bill's kind and the
// texts of the item and its bill. Pure; the patterns are compiled once.
bool is_sum_item(std::string_view basis, std::string_view bill_kind, std::string_view description,
                 std::string_view bill_name);
// Whether a sum is a prime-cost sum rather than a provisional one: by the
// item's description when it names one kind only, by its bill's name when
// the description names neither; a text naming both kinds gives a
// provisional sum.
bool is_prime_cost(std::string_view description, std::string_view bill_name);

// The project's live instructions by date, then reference.
Result<std::vector<Instruction>> load_ps_instructions(Connection& conn, const Session& s, int32_t project_id);

// Creates (no id) or changes an instruction; answers its id.
Result<int32_t> upsert_ps_instruction(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                      const Instruction& in);

Status delete_ps_instruction(Connection& conn, const Session& s, int32_t id, int32_t version);

}  // namespace corvane
