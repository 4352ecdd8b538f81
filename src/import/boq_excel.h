// A bill of quantities read from a workbook into an import preview: each
// sheet's header row is found by its words, the rows under it become import
// rows of the sheet's bill or of the bill their bill cell names, each sheet
// is one bill of the preview, cell links and HYPERLINK formulas are carried
// into the remarks, and odd values and totals that do not agree become
// findings. A sheet without quantities and rates is a summary: its bill
// totals are kept apart and nothing of it is imported. A hidden sheet is no
// bill: it is left out with a finding. Nothing is saved here.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_preview.h"
#include "import/workbook_links.h"
#include "import/workbook_reader.h"
#include "util/result.h"

namespace corvane {

enum class BoqRole { Bill, Ref, Description, Unit, Qty, Rate, Amount, Remarks, Key };
inline constexpr size_t kBoqRoleCount = 9;

struct BoqHeader {
  uint32_t row = 0;                                            // index in the sheet's values rectangle
  std::array<std::optional<uint32_t>, kBoqRoleCount> columns;  // rectangle columns, by role

  std::optional<uint32_t> column(BoqRole role) const { return columns[static_cast<size_t>(role)]; }
};

// The first of the rectangle's first 40 rows that names a description and at
// least three roles in all.
std::optional<BoqHeader> find_boq_header_row(const CellRange& values);
// trim_ws, quicker for the many texts that begin and end with an ASCII
// character other than white space.
std::string_view trim_cell_text(std::string_view s);
std::string cell_to_text(const CellValue& value);
// The same text as a view: into the cell for texts, else into `held`, which
// must outlive the view.
std::string_view cell_text_view(const CellValue& value, std::string& held);
// Commas removed and trimmed, the text reads as a floating-point number.
bool is_number_text(std::string_view text);
// "{text} — {link}", or just one of them when the other says it already.
std::string merge_cell_link_text(std::string_view text, std::string_view link);

// A sheet's name in quotes as words give it, cut short past 40 bytes: a
// name may be long in a format that sets no bound on it.
std::string quoted_sheet(const std::string& name);
// The sentence that names the hidden sheets an import left out, for words
// that say nothing was found: ' The hidden sheet "Bill 1" was left out: …'
// with a leading space, or nothing for none.
std::string hidden_sheets_left_out(const std::vector<std::string>& sheets);

// The preview, or the invalid error "Cannot read the workbook: …", "No BOQ
// rows were found. …" or, past the reader's budget for the whole workbook
// (its rows and findings counted in), "This workbook is too large to import:
// …". The no-rows words name the hidden sheets left out. When no sheet gave
// a row and some sheet could not be read, the error names the first such
// sheet and why: 'The sheet "Bill 2" cannot be read (…); open the workbook
// …'. A sheet that cannot be read among sheets that give rows is a finding.
// `budget`, when given, stands for the reading's own (tests give a small one).
Result<BoqDocument> read_boq_workbook_document(const std::filesystem::path& path, ImportBudget* budget = nullptr);
Result<ImportPreview> read_boq_workbook(const std::filesystem::path& path);
// The entry for the BoQ editor's preview command.
inline Result<ImportPreview> preview_boq_workbook(const std::filesystem::path& path) { return read_boq_workbook(path); }

}  // namespace corvane
