// The records of quotation packages as the front end sees them: a package, its
// suppliers with their comparison totals, its lines with every supplier's rate,
// the package list's rows and the price edits of the rate grid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// Where a package of quotations stands.
#define PACKAGE_STATUS_VALUES(V) \
  V(Open, "open")                \
  V(Awarded, "awarded")          \
  V(Closed, "closed")
// The list macro keeps each status beside its text, while the labels on the next line are a
// separate list in the same order. A new status needs an entry in both.
CVZ_ENUM(PackageStatus, PACKAGE_STATUS_VALUES)
CVZ_ENUM_LABELS(PackageStatus, "Open", "Awarded", "Closed")

// `id` absent creates a package; `recommended` is only kept on a saved package.
#define PACKAGE_INPUT_FIELDS(F)                        \
  F(std::optional<int32_t>, id, "id")                  \
  F(std::string, name, "name", Name)                   \
  F(std::string, notes, "notes", Note)                 \
  F(CodeText<PackageStatus>, status, "status", ByBody) \
  F(std::optional<int32_t>, recommended, "recommended")
CVZ_RECORD(PackageInput, PACKAGE_INPUT_FIELDS)

#define PACKAGE_ROW_FIELDS(F)                                \
  F(int32_t, id, "id")                                       \
  F(std::string, name, "name")                               \
  F(PackageStatus, status, "status")                         \
  F(int32_t, suppliers, "suppliers")                         \
  F(int32_t, lines, "lines")                                 \
  F(std::optional<std::string>, lowest, "lowest")            \
  F(std::optional<std::string>, lowest_total, "lowestTotal") \
  F(std::optional<std::string>, recommended, "recommended")
CVZ_RECORD(PackageRow, PACKAGE_ROW_FIELDS)

#define SUPPLIER_INPUT_FIELDS(F)                                 \
  F(std::optional<int32_t>, id, "id")                            \
  F(std::string, name, "name", Name)                             \
  F(std::optional<int32_t>, subcontractor_id, "subcontractorId") \
  F(std::string, discount_pct, "discountPct", Number)            \
  F(std::string, notes, "notes", Note)
CVZ_RECORD(SupplierInput, SUPPLIER_INPUT_FIELDS)

#define SUPPLIER_VIEW_FIELDS(F)            \
  F(SupplierInput, input, "input")         \
  F(std::string, quoted, "quoted")         \
  F(std::string, plugged, "plugged")       \
  F(std::string, normalised, "normalised") \
  F(int32_t, plugs, "plugs")               \
  F(bool, lowest, "lowest")
CVZ_RECORD(SupplierView, SUPPLIER_VIEW_FIELDS)

inline const char* quote_line_doc(std::string_view key) {
  // The key is the text name from the field list, not the member name. If "rates" is renamed there
  // but not here, the note is lost without a compile error, because unmatched keys answer null.
  return key == "rates" ? "Read-only: rates by supplier (in supplier order) and the lowest one." : nullptr;
}

// Rates belong to suppliers by position, not by id: rates[2] goes with the third supplier, so
// reordering one list without the other puts prices under the wrong name. Both ids are optional,
// and code that reads a line has to cope with either being absent.
#define QUOTE_LINE_FIELDS(F)                                          \
  F(std::optional<int32_t>, id, "id")                                 \
  F(std::optional<int32_t>, item_id, "itemId")                        \
  F(std::optional<std::string>, item_ref, "itemRef", Ignored)         \
  F(std::string, description, "description", Note)                    \
  F(std::string, unit, "unit", Id(20))                                \
  F(std::string, qty, "qty", Number)                                  \
  F(std::vector<std::optional<std::string>>, rates, "rates", Ignored) \
  F(std::optional<int32_t>, lowest, "lowest")                         \
  F(std::optional<std::string>, boq_rate, "boqRate", Ignored)
// The function that supplies the field notes is passed by name, so it has to be declared above
// this line.
CVZ_RECORD_DOC(QuoteLine, QUOTE_LINE_FIELDS, quote_line_doc)

#define PACKAGE_VIEW_FIELDS(F)                         \
  F(PackageInput, package, "package")                  \
  F(std::vector<SupplierView>, suppliers, "suppliers") \
  F(std::vector<QuoteLine>, lines, "lines")
CVZ_RECORD(PackageView, PACKAGE_VIEW_FIELDS)

inline const char* price_edit_doc(std::string_view key) { return key == "rate" ? "Blank = not priced." : nullptr; }

// One edit addresses one cell of the grid. Unlike the optional ids of QuoteLine and SupplierInput,
// both ids here are plain integers, so an edit can only name a line and a supplier that already
// have one. Going by id also keeps the edit independent of supplier order.
#define PRICE_EDIT_FIELDS(F)            \
  F(int32_t, line_id, "lineId")         \
  F(int32_t, supplier_id, "supplierId") \
  F(std::optional<std::string>, rate, "rate", Number)
// Blank and zero are different prices. In compare_quotes a missing rate is plugged at the line's
// highest rate, while a rate of 0 counts as quoted and can become the line's lowest.
CVZ_RECORD_DOC(PriceEdit, PRICE_EDIT_FIELDS, price_edit_doc)

inline const char* quote_adoption_doc(std::string_view key) {
  // These keys repeat the texts in the field list below and have to change together with them.
  if (key == "adopted") return "The BoQ rates written.";
  if (key == "skipped")
    return "The priced lines' items deleted from the BoQ since, each marked (deleted): not adopted.";
  return nullptr;
}

// What one adoption did: the rates it wrote, and the lines it went past.
#define QUOTE_ADOPTION_FIELDS(F) \
  F(int32_t, adopted, "adopted") \
  F(std::vector<std::string>, skipped, "skipped")
// One result can carry both outcomes, since deleted items are reported beside the rates written.
// `adopted` is a count but `skipped` is a list of texts covering priced lines only, so the two
// together can fall short of the package's number of lines.
CVZ_RECORD_DOC(QuoteAdoption, QUOTE_ADOPTION_FIELDS, quote_adoption_doc)

}  // namespace corvane
