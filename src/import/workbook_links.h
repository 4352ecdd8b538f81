// Cell links of OOXML workbooks, read with a sheet's cells: the sheet's
// relationships part resolves ids to targets, and its hyperlink elements name
// a cell. Reading never fails: whatever cannot be read gives fewer links, and
// the import carries on without them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "import/workbook_reader.h"

namespace corvane {

class XmlStream;
class ZipArchive;

// Relationship id -> target.
using Relationships = std::map<std::string, std::string>;

Relationships read_relationships(std::string_view xml);
// The relationships part that belongs to an archive member.
std::string relationships_part_of(std::string_view member);
// A part's relationships, for resolving its links: none when the part is
// missing, not UTF-8 or larger than link parts may be.
Relationships read_link_relationships(ZipArchive& zip, std::string_view rels_member);
// At the Start of a hyperlink element: its cell's link goes into `links` (a
// later link of a cell wins). The stored target, or nullptr when the element
// names no cell or no target.
const std::string* add_hyperlink(const XmlStream& x, const Relationships& rels, SheetLinks& links);
// "A1" is (0, 0); '$' signs are ignored; nothing for anything else.
std::optional<CellPosition> parse_cell_ref(std::string_view text);

}  // namespace corvane
