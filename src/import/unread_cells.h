// A formula cell saved without its result (SheetData::uncached_formulas)
// holds nothing an import can read: taken as empty, or as the stand-in its
// writer stored (0, an empty text), it would be stored as 0 or as nothing
// without a word. So every cell an import takes from a sheet (a figure, a
// date, a key, a text it stores) is checked here, and any such cell refuses
// the whole import, before anything is stored, in words that name the sheet
// and the cells and say how to mend the file. Only the BoQ preview, whose
// findings the user reads before saving, takes a text cell with a finding
// instead. One rule, so the imports cannot come to differ in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/sheet_rows.h"
#include "import/workbook_reader.h"
#include "util/error.h"

namespace corvane {

// How the file is mended: a spreadsheet program computes every formula on
// saving and stores the results.
inline constexpr char kStoreResultsFix[] =
    "Open the workbook in a spreadsheet program and save it, so the results are stored.";

// What an import says of the cells whose stored results differ from their
// formulas in a workbook that does not ask to be calculated (a book left
// uncalculated on purpose; SheetData::kept_results): the stored figures are
// the author's.
inline constexpr char kKeptResultsNote[] =
    "Stored results differ from their formulas as computed here; the workbook does not ask to be calculated, so the "
    "stored figures are read as its author's.";
inline constexpr char kKeptResultsFix[] =
    "If the formulas' figures are meant, calculate the workbook in a spreadsheet program, save it and import it again.";

// The cells an import met that hold a formula without a stored result, in
// the order met. The first few are named; the others are counted.
class UnreadCells {
 public:
  // Notes the cell (sheet coordinates) when it is one of the sheet's
  // formulas without a stored result; answers whether it is.
  bool check(std::string_view sheet, const SheetData& data, CellPosition cell);
  // The same for a cell of a row read as texts, by its column.
  bool check(std::string_view sheet, const SheetRow& row, size_t col);
  void add(std::string_view sheet, CellPosition cell);

  bool empty() const { return count_ == 0; }
  uint64_t count() const { return count_; }
  // "Bill 2 cells D7 and D9", "Bill 1 cell F2; Bill 2 cell F4",
  // "Rates cells C2, C3, … C11 and 40 more".
  std::string places() const;
  // "Formula without a stored result, so its value cannot be read." or the
  // same of several.
  std::string what() const;
  // "{places}: {what} {fix}".
  std::string text() const;
  // The invalid error in those words; nothing when no cell was met.
  std::optional<CommandError> refusal() const;

 private:
  struct Sheet {
    std::string name;
    std::vector<CellPosition> cells;  // the named ones
  };
  std::vector<Sheet> sheets_;
  uint64_t count_ = 0;
};

// The rows an import walks, counted from the values' first row: to the last
// that holds a value or, below it, a formula without a stored result, which
// holds no value, so the values' rectangle may end above it. None for a
// sheet without values.
uint32_t rows_to_read(const SheetData& data);

}  // namespace corvane
