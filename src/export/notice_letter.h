// A notice's letter as a minimal word-processing package: three deflated
// members holding the body as one Arial 11 pt paragraph per line on an A4
// page. Everything is built in memory; the caller writes the bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/clock.h"
#include "util/result.h"

namespace corvane {

// The body's lines: a line ends at each line feed (a carriage return just
// before it goes with it); text after the last line feed is a line only when
// it is not empty.
std::vector<std::string_view> letter_lines(std::string_view body);

// "<w:p/>" for an empty or white-space line, else one run holding the line
// escaped (&, <, >, " in that order). Characters that XML 1.0 does not allow
// (most control characters) are left out, so every word processor opens the
// file.
std::string word_paragraph_xml(std::string_view line);

std::string letter_document_xml(std::string_view body);

// The zip archive's bytes: "[Content_Types].xml", "_rels/.rels" and
// "word/document.xml", all stamped with `now`.
Result<std::string> notice_letter_archive(std::string_view body, SystemTime now);

}  // namespace corvane
