// A bill of quantities read from a PDF into an import preview, and the one
// entry that reads a BoQ file of either kind by its extension.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "import/boq_lines.h"
#include "import/import_preview.h"
#include "util/result.h"

namespace corvane {

// Rows, bills and findings from recognised lines. Headings with a child
// become summary rows; items are checked against their printed amount; bills
// are summed in order of first appearance. Never fails; `page_count` only
// appears in the finding for a document without items.
ImportPreview build_pdf_boq_preview(const std::vector<PdfBoqLine>& lines, uint64_t page_count);

// A file whose extension is "pdf" in any case is read as PDF text, any other
// as a workbook; the reader's error text comes back as an invalid error.
Result<BoqDocument> read_boq_document(const std::filesystem::path& path);
Result<ImportPreview> preview_boq_file(const std::filesystem::path& path);

}  // namespace corvane
