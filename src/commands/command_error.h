// The wire form of a CommandError: {"kind", "message"} plus "currentVersion"
// for a conflict and "issued" (what would move) for a change to figures sent
// out, as every driver sends it.
#pragma once

#include <nlohmann/json.hpp>

#include "util/error.h"

namespace corvane {

const char* error_kind_name(ErrorKind kind);
nlohmann::ordered_json command_error_to_json(const CommandError& e);

}  // namespace corvane
