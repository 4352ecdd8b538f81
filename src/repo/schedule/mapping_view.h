// The mapping screen, computed afresh on every call from the preferred
// schedule version and the saved mapping.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "domain/schedule/records.h"
#include "repo/schedule/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {}  // namespace corvane
