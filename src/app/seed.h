// The rows a new workspace starts with, written right after the SQL of the
// second migration inside the same transaction.
#pragma once

#include <string>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Writes the seven system roles with their access per window, the single
// workspace row and the EPS root. Every timestamp column gets `now`. The first
// failing statement ends the step with its database error.
Status seed_workspace(Connection& conn, const std::string& now);

}  // namespace corvane
