// Curves from the schedule: each mapped bill's monthly cost in the preferred
// schedule version becomes its monthly percentages.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "repo/schedule/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {}  // namespace corvane
