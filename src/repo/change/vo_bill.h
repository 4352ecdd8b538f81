// The bill that receives items built elsewhere (approved variations, the
// engineering-services stages): the project's live bill of that kind with
// the lowest sort, made after the last live bill on first use.
#pragma once

#include <cstdint>
#include <string>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Runs inside the caller's transaction. A new bill gets no numbering rule.
Result<int32_t> find_or_create_bill(Connection& conn, int32_t project_id, const std::string& kind,
                                    const std::string& no, const std::string& name);

}  // namespace corvane
