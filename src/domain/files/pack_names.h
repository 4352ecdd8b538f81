// Names inside a project backup pack: user text (a project code, a register
// name, a report title, a subcontract's reference and firm) made safe to be a
// folder or file name in any unzip tool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr size_t kSafeNameLength = 80;

// Letters and digits of any script and " -_.()" stay; every other character
// becomes "_"; white space is trimmed from both ends; the first 80 characters
// are kept. A result that is empty or only dots is "_": "." and ".." as a
// folder would climb out of the pack's top folder when unzipped.
std::string safe_file_name(std::string_view text);

// At least two digits: 1 is "01", 123 is "123".
std::string two_digit_number(int64_t n);

// Entry names made unique in list order: a repeated "x.xlsx" becomes
// "x (2).xlsx", "x (3).xlsx" …, so no two workbooks share a file.
void number_repeated_names(std::vector<std::string>& names);

}  // namespace corvane
