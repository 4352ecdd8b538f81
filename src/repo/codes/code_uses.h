// How many live BoQ items a code type, code value, user-defined field or
// resource is on: what a deletion would strip, said before it is confirmed.
#pragma once

#include <cstdint>
#include <string_view>

#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// `what` is "codeType", "codeValue", "udf" or "resource". Needs Read on the
// codes window, with membership when the record belongs to a project; counts
// the live items of every project the record reaches.
Result<int32_t> count_code_uses(Connection& conn, const Session& s, std::string_view what, int32_t id);

}  // namespace corvane
