// The stdio driver: one JSON object a line in, one a line out, for scripts
// and integration tests. Standard output carries protocol lines only.
#pragma once

#include <functional>
#include <iosfwd>

#include "app/app_state.h"

namespace corvane {

int run_stdio_driver(AppState& state, std::istream& in, std::ostream& out);

// Runs `close` once, between two commands and never during one (waiting for
// the running one to answer), and stops the driver from starting another.
// Later calls do nothing. For the end of input and for a signal that ends the
// program while the driver waits for a line.
void close_stdio_driver(const std::function<void()>& close);

}  // namespace corvane
