// Items an issued certificate values. A certified or paid application keeps
// its breakdown item by item, so such an item leaves the BoQ by a variation
// that omits it, never by a deletion that would take it out of the breakdown.
// (That it stays an item with its own figures, never becoming a heading, the
// guard of figures sent out holds for every write.)
#pragma once

#include <cstdint>
#include <span>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Refuses, naming the first item in the order given and the latest issued
// application that values it: "Item 1.1 is valued in IPC 2; omit it by a
// variation instead.". An item valued only by drafts or submitted
// applications passes.
Status refuse_items_issued(Connection& conn, std::span<const int32_t> item_ids);

}  // namespace corvane
