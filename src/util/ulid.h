// ULIDs: 48-bit millisecond time + 80 random bits in Crockford base32 (26
// characters), monotonic within one millisecond.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

std::string new_ulid();

// A ULID-shaped text (26 characters) made from `seed` alone: the same seed
// always gives the same text, and different seeds differ in all but a
// vanishing share of cases. For a row that must be found again from what it
// was made from; not a secret and not proof against crafted seeds.
std::string ulid_from(std::string_view seed);

}  // namespace corvane
