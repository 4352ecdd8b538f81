/*
 * Looks up doc texts for the variation records by key. Keys must match the quoted names in the
 * field lists, "ageDays" and not age_days; one renamed only there loses its text and gets null.
 */
#include "domain/change/variation_records.h"

namespace corvane {

const char* variation_row_doc(std::string_view key) {
  if (key == "ageDays") return "Days pending (to today) while the VO is pending.";
  if (key == "createdDeleted") return "Lines whose item, made on approval, was deleted from the BoQ since.";
  if (key == "billLabel") return "The bill for added work by number and name, marked (deleted) when deleted since.";
  return nullptr;
}

const char* variation_header_doc(std::string_view key) { return key == "integration" ? "separate | same" : nullptr; }

const char* vo_line_doc(std::string_view key) { return key == "mode" ? "add | omit | rate" : nullptr; }

}  // namespace corvane
