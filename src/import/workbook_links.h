// Cell links of OOXML workbooks. The sheet values carry no links, so they are
// read straight from the archive's parts: the workbook lists its sheets, the
// relationships parts resolve ids to targets, and each sheet's hyperlink
// elements name a cell. Reading never fails: whatever cannot be read gives
// fewer links, and the import carries on without them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// Zero-based sheet coordinates: row, column.
using CellPosition = std::pair<uint32_t, uint32_t>;
using SheetLinks = std::map<CellPosition, std::string>;
// Sheet name (as the workbook spells it) -> links of that sheet.
using WorkbookLinks = std::map<std::string, SheetLinks>;
// Relationship id -> target.
using Relationships = std::map<std::string, std::string>;

WorkbookLinks read_xlsx_hyperlinks(const std::filesystem::path& path);
Relationships read_relationships(std::string_view xml);
// "A1" is (0, 0); '$' signs are ignored; nothing for anything else.
std::optional<CellPosition> parse_cell_ref(std::string_view text);

}  // namespace corvane
