// Joining the typeset pieces of a report into one PDF: the pieces' pages in
// order, each stamped with its page counter, one document information
// dictionary, and text extraction mended for Arabic ligatures.
#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace corvane {

struct PdfInfo {
  std::string title;
  std::string author;
};

// `counters` hold one page per page of the pieces, in the same order and of
// the same size: page k of them is laid over page k of the whole.
Result<std::string> merge_report_pdfs(const std::vector<std::string>& pieces, const std::vector<std::string>& counters,
                                      const PdfInfo& info);

}  // namespace corvane
