// The rows of the measurement and subcontract reports, one mapper per table:
// each takes a loader's records and gives the cells as the report prints them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/measure/records.h"
#include "domain/subcontract/records.h"

namespace corvane {

// BoQ item id to its reference, as map_item_refs makes it.
using ItemRefs = std::unordered_map<int32_t, std::string>;

// "Item" is empty for a request or sheet without an item, or whose item is
// not among `refs` (where a deleted item's reference is marked "(deleted)").
std::vector<std::vector<std::string>> irs_rows(const std::vector<Ir>& irs, const ItemRefs& refs);
std::vector<std::vector<std::string>> sheets_rows(const std::vector<Sheet>& sheets, const ItemRefs& refs);
// Rejected expenses (status exactly "rejected") are left out; a category
// shows its name.
std::vector<std::vector<std::string>> expenses_rows(const std::vector<ExpenseRow>& expenses,
                                                    const std::vector<CostCategory>& categories);
std::vector<std::vector<std::string>> subcontracts_rows(const std::vector<SubcontractRow>& subcontracts);
// The certificates of one subcontract in the detail's order; "Net" is the
// certificate's own, not the cumulative one.
std::vector<std::vector<std::string>> sc_certificate_rows(const SubcontractDetail& detail);

}  // namespace corvane
