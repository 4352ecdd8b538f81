/*
 * Returns the doc text of one key per record, and null for other keys.
 */
#include "domain/change/eng_records.h"

namespace corvane {

const char* stage_row_doc(std::string_view key) { return key == "amount" ? "Read-only." : nullptr; }

const char* deliverable_row_doc(std::string_view key) {
  return key == "status" ? "Read-only at the cut-off." : nullptr;
}

}  // namespace corvane
