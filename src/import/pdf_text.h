// The text of a PDF file, one string per page: each visual line on a line of
// its own with the pieces of that line (the cells of a table row) separated
// by spaces. The one way the program reads PDF text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.h"

namespace corvane {

// Files larger than this are not read at all, as for workbooks.
inline constexpr uint64_t kMaxPdfFileBytes = 512ull << 20;

// The page texts in page order, or the invalid error "Cannot read the file:
// …" or "Cannot read the text of this PDF (…). A scanned PDF needs the AI
// assistant or an Excel copy.". Reading stops silently at the first page that
// cannot be read. The PDF library runs in a child process, so a damaged or
// hostile file ends that child and never the program.
Result<std::vector<std::string>> read_pdf_page_texts(const std::filesystem::path& path);

}  // namespace corvane
