// The column rules are gathered from the records by walking their fields
// once: a field's key, written in the column's style ("methodOfMeasurement"
// is method_of_measurement), names its column. A key that names no column of
// the table (a figure stored scaled, say) is never asked for.
#include "repo/common/stored_texts.h"

#include <optional>
#include <type_traits>

#include "domain/admin/project_records.h"
#include "domain/boq/records.h"
#include "domain/codes/records.h"
#include "domain/pricing/quote_records.h"
#include "domain/registers/records.h"
#include "domain/subcontract/records.h"
#include "domain/valuation/terms.h"

namespace corvane {

namespace {

std::string column_of_key(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') {
      out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

template <class T>
struct is_plain_text : std::is_same<T, std::string> {};
template <>
struct is_plain_text<std::optional<std::string>> : std::true_type {};

// The plain texts of a record (codes are read by their own lists and nested
// records stored in rows of their own).
template <class R>
void add_record(std::vector<StoredText>& out, std::string_view table) {
  R sample{};
  RecordFields<R>::each(sample, [&](std::string_view key, auto& field, auto... rule) {
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (sizeof...(rule) == 1 && is_plain_text<F>::value) {
      const TextRule r = (rule, ...);
      const std::string column = column_of_key(key);
      for (const auto& s : out)
        if (s.table == table && s.column == column) return;  // the first record to declare it holds
      out.push_back({std::string(table), column, std::string(key), r});
    }
  });
}

std::vector<StoredText> gather() {
  std::vector<StoredText> out;
  // An item's columns are named apart from its keys where they differ.
  for (const char* key : {"ref", "unit", "section", "description", "remarks", "activityCode"})
    out.push_back({"boq_items", column_of_key(key), key, item_cell_rule(key)});
  add_record<BillInput>(out, "bills");
  add_record<ProjectInput>(out, "projects");
  add_record<Terms>(out, "contracts");
  add_record<SubcontractInput>(out, "subcontracts");
  add_record<Subcontractor>(out, "subcontractors");
  add_record<CodeType>(out, "code_types");
  add_record<CodeValue>(out, "code_values");
  add_record<ScLineInput>(out, "subcontract_lines");
  add_record<SupplierInput>(out, "quote_suppliers");
  add_record<PackageInput>(out, "quote_packages");
  add_record<RegisterRowInput>(out, "register_rows");
  return out;
}

}  // namespace

const std::vector<StoredText>& stored_texts() {
  static const std::vector<StoredText> kTexts = gather();
  return kTexts;
}

const StoredText* stored_text(std::string_view table, std::string_view column) {
  for (const auto& s : stored_texts())
    if (s.table == table && s.column == column) return &s;
  return nullptr;
}

}  // namespace corvane
