// The project's price-adjustment weights a, b, c, d, kept in the
// register's settings row; the view reads them back for every Pn.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Write access first, then each weight a number (labelled a–d), none
// negative, their sum exactly 1; stored with the scale each was typed with.
Status set_price_weights(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                         const std::array<std::string, 4>& weights);

}  // namespace corvane
