#include "domain/change/variation_records.h"

namespace corvane {

const char* variation_row_doc(std::string_view key) {
  return key == "ageDays" ? "Days pending (to today) while the VO is pending." : nullptr;
}

const char* variation_header_doc(std::string_view key) { return key == "integration" ? "separate | same" : nullptr; }

const char* vo_line_doc(std::string_view key) { return key == "mode" ? "add | omit | rate" : nullptr; }

}  // namespace corvane
