// The stdio driver: one JSON object a line in, one a line out, for scripts
// and integration tests. Standard output carries protocol lines only.
#pragma once

#include <iosfwd>

#include "app/app_state.h"

namespace corvane {

int run_stdio_driver(AppState& state, std::istream& in, std::ostream& out);

}  // namespace corvane
