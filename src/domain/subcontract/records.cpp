/*
 * Supplies the field descriptions of the subcontract records and turns three of them into JSON
 * values with sorted keys. Each doc function looks a key up in its own small table through
 * find_doc, and each conversion goes through sorted_value.
 */
#include "domain/subcontract/records.h"

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

// Keys of one record mapped to their descriptions; nullptr where there is none.
struct Doc {
  // Holds the JSON name of the field, such as "boqRate", not the C++ member name; a key spelled
  // otherwise finds nothing.
  std::string_view key;
  const char* text;
};
// The table size is deduced, so an entry can be added without keeping a count. The returned text
// is a string literal and outlives the call.
template <size_t N>
const char* find_doc(const Doc (&docs)[N], std::string_view key) {
  for (const auto& d : docs) {
    if (d.key == key) return d.text;
  }
  return nullptr;
}

// The record written as an object whose keys sort, as the audit trail keeps them.
template <class T>
nlohmann::json sorted_value(const T& v) {
  // The default nlohmann::json keeps object members in a std::map, so the order of field
  // declarations does not show in the result.
  return nlohmann::json(to_json_value(v));
}

}  // namespace

const char* subcontract_input_doc(std::string_view key) {
  static const Doc docs[] = {{"value", "Blank = the sum of the lines."}};
  return find_doc(docs, key);
}
const char* subcontract_row_doc(std::string_view key) {
  static const Doc docs[] = {{"overdue", "Certified, not fully paid and past the payment days."}};
  return find_doc(docs, key);
}
const char* sc_line_doc(std::string_view key) {
  static const Doc docs[] = {{"boqRate", "BOQ rate of the linked item (to compare with the agreed rate)."}};
  return find_doc(docs, key);
}
const char* sc_line_input_doc(std::string_view key) {
  static const Doc docs[] = {{"qty", "Blank with a BOQ item = from the split (or the whole item)."},
                             {"rate", "Blank with a BOQ item = the BOQ rate."}};
  return find_doc(docs, key);
}
const char* sc_payment_doc(std::string_view key) {
  static const Doc docs[] = {{"type", "advance | interim | retention"}};
  return find_doc(docs, key);
}
const char* sc_qty_edit_doc(std::string_view key) {
  // One sentence runs across both entries, so they need to be changed together.
  static const Doc docs[] = {{"qtyCum", "Cumulative quantity …"}, {"thisQty", "… or this certificate's quantity."}};
  return find_doc(docs, key);
}

nlohmann::json subcontractor_to_value(const Subcontractor& s) { return sorted_value(s); }
nlohmann::json subcontract_input_to_value(const SubcontractInput& in) { return sorted_value(in); }
nlohmann::json sc_payment_to_value(const ScPayment& p) { return sorted_value(p); }

}  // namespace corvane
