// The text of a document handed to the assistant: PDF pages and workbook
// sheets marked so that the model can say where a figure stands, plain text
// taken as it is, and the whole cut to a fixed number of characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.h"

namespace corvane {

// Characters (Unicode scalar values, not bytes) of document or context text
// that one request may carry.
inline constexpr size_t AI_TEXT_LIMIT = 60000;

// The first `limit` characters of a UTF-8 text; a shorter text is kept whole.
std::string cut_to_characters(std::string text, size_t limit);

// The kind is chosen from the lower-cased ending (".pdf"; ".xlsx", ".xls",
// ".xlsm", ".ods"; anything else is plain text); the file is opened under the
// path as given. At most AI_TEXT_LIMIT characters, with no mark at the cut.
Result<std::string> read_document_text(const std::string& path);

}  // namespace corvane
