// The look-up every operation on one subcontract starts with, before any
// access check, and the text of a stored percentage.
#pragma once

#include <cstdint>
#include <string>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

inline constexpr const char* kSubcontractNotFound = "Subcontract not found.";

// The project of a live subcontract; "Subcontract not found." otherwise.
Result<int32_t> lookup_subcontract_project(Connection& conn, int32_t subcontract_id);

// A ×10,000 column as decimal text without trailing zeros (125000 gives 12.5).
std::string read_pct_text(const Statement& st, int col);

}  // namespace corvane
