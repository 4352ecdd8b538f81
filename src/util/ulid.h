// ULIDs: 48-bit millisecond time + 80 random bits in Crockford base32 (26
// characters), monotonic within one millisecond.
#pragma once

#include <string>

namespace corvane {

std::string new_ulid();

}  // namespace corvane
