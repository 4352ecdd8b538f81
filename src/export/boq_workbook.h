// The BoQ workbook: one sheet per bill with live formulas for every amount
// and bill total, and a "Summary" sheet tying the bill totals together. The
// copy for editing carries each item's key in a hidden column, which is how
// an edited copy finds its items again when it comes back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain/boq/records.h"
#include "util/result.h"

namespace corvane {

// Item id to item key (the item's uuid).
using ItemKeys = std::unordered_map<int32_t, std::string>;

inline constexpr std::string_view kItemKeyHeading = "Corvane item key (do not edit)";

// Writes the workbook at `path`, replacing any file there. The workbook is
// written beside it under a temporary name and renamed over it only once
// complete, so a failure leaves the user's file as it was. `keys` present
// gives the copy for editing. Errors read "Could not write the workbook: …".
Status write_boq_workbook(const BoqView& view, std::string_view title, const std::filesystem::path& path,
                          const ItemKeys* keys);

// The hyperlink target a remark is exported with: its first word (quotes,
// brackets, commas and semicolons trimmed) that starts with "http://",
// "https://" or "www.", the last given "https://" in front.
std::optional<std::string> remark_link_target(std::string_view remarks);

}  // namespace corvane
