/*
 * Gives the doc text for a milestone's "value" key and null for any other.
 */
#include "domain/change/sum_records.h"

#include "domain/change/milestone_records.h"

namespace corvane {

const char* milestone_doc(std::string_view key) {
  if (key == "value") {
    return "Read-only: value of the linked item and its applied / certified quantity in the\n   * latest "
           "application.";
  }
  return nullptr;
}

}  // namespace corvane
