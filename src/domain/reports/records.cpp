// Documentation texts and defaults of the report records.
#include "domain/reports/records.h"

namespace corvane {

// The key is matched against the JSON name, not the C++ member; null means the field has no text.
const char* report_def_doc(std::string_view key) {
  if (key == "module") return "The window whose access the report needs.";
  if (key == "period") return "Asks for a payment application.";
  if (key == "arabic") return "Has an Arabic edition.";
  return nullptr;
}

const char* page_setup_doc(std::string_view key) {
  if (key == "paper") return " a4 | a3 | us-letter";
  if (key == "orientation") return " auto (from the report) | portrait | landscape";
  if (key == "logo") return " A PNG / JPG / SVG file printed in the header.";
  if (key == "lang") return " en | ar";
  return nullptr;
}

// Values follow the order of PAGE_SETUP_FIELDS, so a field moved or inserted there must be matched
// here: neighbouring texts such as company, header and footer would swap without a compile error.
PageSetup default_page_setup() { return PageSetup{"a4", "auto", 15, "", "", "", std::nullopt, "en"}; }

}  // namespace corvane
