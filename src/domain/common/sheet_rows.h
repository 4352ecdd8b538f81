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

  // The text in a column; empty when the cell is absent.
  const std::string& at(size_t col) const {
    static const std::string kEmpty;
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& c, size_t k) { return c.col < k; });
    return it != cells.end() && it->col == col ? it->text : kEmpty;
  }
};

using SheetRows = std::vector<SheetRow>;

}  // namespace corvane
