// The takeover workbook: its five sheets with their column labels and one
// sample row each, in one table that both the template writer and the reader
// follow, so the two cannot disagree; one sheet read back as rows of texts by
// label; and the small helpers the import takes each row's values with.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_preview.h"
#include "import/workbook_reader.h"
#include "util/error.h"
#include "util/result.h"

namespace corvane {

struct TakeoverColumn {
  std::string_view label;
  std::string_view sample;     // the template's example value
  std::string_view also = {};  // an earlier heading the reader still binds to the label
};

struct TakeoverSheet {
  std::string_view name;
  std::span<const TakeoverColumn> columns;  // in template order
  std::string_view window;                  // where the user finds the records the rows become
};

// In the order the import takes them: payments name certificates of the first
// sheet, and costs may name BoQ items the variations created.
extern const std::array<TakeoverSheet, 5> TAKEOVER_SHEETS;
inline constexpr size_t kIpcSheet = 0;
inline constexpr size_t kPaymentSheet = 1;
inline constexpr size_t kVariationSheet = 2;
inline constexpr size_t kCostSheet = 3;
inline constexpr size_t kPoolSheet = 4;

// One data row: the text of every label the header row bound.
using TakeoverRow = std::map<std::string, std::string, std::less<>>;

// The column's text; empty when the header did not bind it.
std::string row_text(const TakeoverRow& row, std::string_view label);
// "0" when missing or blank, else the text without its commas.
std::string row_amount_text(const TakeoverRow& row, std::string_view label);
// YYYY-MM-DD when the text reads as a sheet date, else nothing.
std::optional<std::string> row_date_text(std::string_view text);
// A status or category word as the import compares it: trimmed, ASCII
// letters lower-cased.
std::string row_word(std::string_view text);

// A cell as the takeover reads it. Date cells give their serial number,
// counted from 1899-12-30 whatever the workbook's date system; errors and
// flags as error_or_flag_text gives them, so an amount or date check refuses
// them rather than reading a blank.
std::string takeover_cell_text(const CellValue& cell, bool date1904);

// The data rows of a sheet, in order; a row's index plus 2 is its reported
// number.
struct TakeoverRows {
  std::vector<TakeoverRow> rows;
};

// The sheet's data rows (blank rows left out), or none when the workbook has
// no such sheet. A formula cell saved without its result in a data row's
// bound column refuses the sheet, and so the takeover, naming every such
// cell (UnreadCells). A hidden sheet, and each such cell outside the rows'
// bound cells (a heading, say), become a finding in `findings`, when given.
// Refuses, in words that name them, a workbook that holds none of the
// template's sheets: it would take nothing over without a word.
Status require_takeover_sheet(const std::filesystem::path& path);
// The cells read, the rows and the findings are charged to `budget` (the
// run's, across its sheets) or to the reading's own; past it, its refusal.
Result<TakeoverRows> read_takeover_sheet(const std::filesystem::path& path, const TakeoverSheet& sheet,
                                         std::vector<ImportFinding>* findings = nullptr,
                                         ImportBudget* budget = nullptr);

// The fix of a refused row.
inline constexpr std::string_view kCorrectTheRow =
    "Correct the row and import again; rows already imported are not duplicated.";
// Appends the finding on row `index` of the sheet.
void push_row_finding(std::vector<ImportFinding>& findings, std::string_view sheet, size_t index, std::string text,
                      std::string_view fix = kCorrectTheRow);
// Appends the finding on an imported row that gave a value the import could
// not keep as given: the text names both values, the fix where to check.
void push_row_change(std::vector<ImportFinding>& findings, const TakeoverSheet& sheet, size_t index, std::string text);
std::string writer_error_text(const CommandError& error);
// The name a writer's words give a value, beside the label of the column it
// came from.
struct WriterLabel {
  std::string_view words;
  std::string_view column;
};
// The writer's words on a refused row with what the cell they name held
// (with_cell_value): 'Gross must be a number; the cell holds "n/a".'
std::string writer_error_text(const CommandError& error, const TakeoverRow& row, std::span<const WriterLabel> labels);

}  // namespace corvane
