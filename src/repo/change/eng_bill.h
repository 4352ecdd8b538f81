// The engineering bill's items: one BoQ item per stage, priced at the stage's
// amount, in the project's engineering bill; the bill's other items go
// unless a payment application has claimed them.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

Status build_eng_bill(Connection& conn, const Session& s, int32_t project_id, int32_t version);

}  // namespace corvane
