// Find and replace over the text columns of a project's items, handed to the
// cell-edit engine as one multi-cell edit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The cell with every occurrence of `find` replaced, left to right and
// without overlap; none when nothing matches. Without `match_case` the
// lower-cased forms are compared and the matched stretches of the cell's own
// text are replaced, so the text around them keeps its case and bytes.
std::optional<std::string> replace_in_cell(std::string_view cell, std::string_view find, std::string_view replace,
                                           bool match_case, bool whole_cell);

// replace_in_cell with its search prepared once, for many cells.
class CellReplacer {
 public:
  CellReplacer(std::string_view find, std::string_view replace, bool match_case, bool whole_cell);
  std::optional<std::string> operator()(std::string_view cell);

 private:
  std::string find_, replace_;
  bool match_case_, whole_cell_;
  std::string lowered_find_;  // the find text lowered, when case does not count
  std::u32string needle_;     // the same as code points
  std::string scratch_;       // a lowered ASCII cell, reused from cell to cell
};

Result<ReplaceResult> find_replace_boq(Connection& conn, const Session& session, int32_t project_id,
                                       int32_t expected_version, const FindReplace& request);

}  // namespace corvane
