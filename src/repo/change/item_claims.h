// Whether a BoQ item has been claimed: a live payment application, whatever
// its status, holds a non-zero applied or certified quantity for it. Items
// built from approved variations or engineering stages are only taken out
// again while they are not.
#pragma once

#include <cstdint>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

Result<bool> item_claimed_in_application(Connection& conn, int32_t item_id);

}  // namespace corvane
