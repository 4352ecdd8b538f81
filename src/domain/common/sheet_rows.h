// A user's sheet as rows of texts, for the readers that look for a header by
// its words and then take a few columns under it. Only the cells that say
// something are held: a sheet may put one cell sixteen thousand columns to
// the right of the rest, and a row as wide as the used range would then hold
// every empty column between them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct SheetRow {
  struct Cell {
    uint32_t col = 0;  // counted from the sheet's first used column
    std::string text;  // never empty
  };
  uint32_t number = 0;      // on the sheet, from 1, for messages
  std::vector<Cell> cells;  // by column
  // The columns, counted as the cells' are, of the formulas saved without
  // their results: what such a cell reads as is not its value.
  std::vector<uint32_t> unread = {};
  // The columns of the cells that hold a flag (TRUE or FALSE), by column:
  // an import that reads a flag as empty text tells them by this.
  std::vector<uint32_t> flags = {};
  uint32_t first_col = 0;  // the sheet column (from 0) that column 0 stands for
  // The columns of the formulas whose stored results differ from the
  // formulas as computed, in a workbook that does not ask to be calculated:
  // the cells hold their author's figures, which an import notes.
  std::vector<uint32_t> kept = {};

  // The text in a column; empty when the cell is absent.
  const std::string& at(size_t col) const {
    static const std::string kEmpty;
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& c, size_t k) { return c.col < k; });
    return it != cells.end() && it->col == col ? it->text : kEmpty;
  }
  bool unread_at(size_t col) const { return std::binary_search(unread.begin(), unread.end(), col); }
  bool flag_at(size_t col) const { return std::binary_search(flags.begin(), flags.end(), col); }
  bool kept_at(size_t col) const { return std::binary_search(kept.begin(), kept.end(), col); }
};

using SheetRows = std::vector<SheetRow>;

// The first shown sheet of a workbook, by name, read as rows.
struct SheetTable {
  std::string sheet;
  SheetRows rows;
};

}  // namespace corvane
