// The nine built-in commercial registers. Their keys, labels, kinds, options
// and statuses are fixed: other areas (cost report, notices, dashboard) read
// rows by these names, and the table's order is the register list's order
// everywhere.
#pragma once

#include <array>
#include <string_view>

#include "domain/registers/records.h"
#include "util/error.h"

namespace corvane {

inline constexpr size_t kRegisterCount = 9;

// risk, claims, bonds, tenders, clarifications, dayworks, contra,
// commitments, priceadj, in that order.
const std::array<RegisterDef, kRegisterCount>& register_defs();
#define REGISTER_DEFS (::corvane::register_defs())

// Exact match, case-sensitive, no trimming; nullptr when none.
const RegisterDef* find_register_def(std::string_view key);

// "Unknown register.", the answer to any key find_register_def does not know.
CommandError unknown_register_error();

}  // namespace corvane
