// The rules of the text columns a record's rows are stored in, taken from the
// record's own declaration of its fields' kinds (util/text_rule.h). The
// argument reader holds a command's record to them; the roads that write
// rows without one (a project file's loader and merge) hold each cell to the
// same rule, found here by table and column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/text_rule.h"

namespace corvane {

struct StoredText {
  std::string table;
  std::string column;
  TextRule rule;
};

// Every declared text column, table by table.
const std::vector<StoredText>& stored_texts();

// The rule of a column, or none where no record declares it.
const TextRule* stored_text_rule(std::string_view table, std::string_view column);

}  // namespace corvane
