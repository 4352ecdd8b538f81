// A report document cut into pieces of at most a given number of table rows,
// each typeset on its own: the engine keeps tens of megabytes per document
// whatever is freed, and several small documents lay out in parallel.
#pragma once

#include <cstddef>
#include <vector>

#include "domain/reports/report.h"

namespace corvane {

// Cuts fall between rows and between blocks. A table cut in two keeps its
// labels in every piece, its total in the last one, and its bold rows
// counted within each piece. Headings, texts and field lists count as one
// row each; the title belongs to the first piece (the caller prints it there).
std::vector<ReportDoc> cut_report(const ReportDoc& doc, std::size_t rows_per_chunk);

}  // namespace corvane
