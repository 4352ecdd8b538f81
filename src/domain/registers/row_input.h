// A register row as typed, turned into what is stored: one normalised text
// per entered column, checked by the column's kind, and the row's key date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/registers/records.h"
#include "util/result.h"

namespace corvane {

// The entered columns in the definition's order: computed columns, unknown
// keys and blank values dropped, each value trimmed and normalised by its
// kind. The first value that breaks its kind's rule is the error.
Result<RegisterValues> normalise_register_values(const RegisterDef& def, const RegisterValues& values);

// Empty, or exactly one of the register's statuses: "Choose a status.".
Status check_register_status(const RegisterDef& def, const std::string& status);

// The value of the register's first entered date column, if it has one.
std::optional<std::string> register_key_date(const RegisterDef& def, const RegisterValues& normalised);

// The prefix and n, at least three digits: R-001, PO-1000.
std::string format_register_ref(std::string_view prefix, int64_t n);

}  // namespace corvane
