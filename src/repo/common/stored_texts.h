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
  std::string key;  // of the field in its record, which names it in messages
  TextRule rule;
  // The words naming the field, as the argument reader names it.
  std::string label() const { return rule.label ? std::string(rule.label) : text_label(key); }
};

// Every declared text column, table by table.
const std::vector<StoredText>& stored_texts();

// The declared text of a column, or none where no record declares it.
const StoredText* stored_text(std::string_view table, std::string_view column);

}  // namespace corvane
