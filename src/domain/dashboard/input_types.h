// The dashboard's five kinds of manual input (early warnings, anticipated
// variations, areas of concern, remarks, other information) defined once, as
// constant data: each type's table, its fields with their kinds and columns,
// and the fields an uploaded row is matched on. The loader, the list, the
// workbook and every write work from these definitions alone, so the table
// and column names that reach SQL text come only from here.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

// The keys of the input types, as the commands take them.
#define DASHBOARD_INPUT_KIND_VALUES(V)               \
  V(EarlyWarnings, "early_warnings")                 \
  V(AnticipatedVariations, "anticipated_variations") \
  V(Concerns, "concerns")                            \
  V(Remarks, "remarks")                              \
  V(OtherInfo, "other_info")
CVZ_ENUM(DashboardInputKind, DASHBOARD_INPUT_KIND_VALUES)

// What an input field holds; it decides the column's stored form and the
// field's text form.
#define KIND_VALUES(V) \
  V(Text, "text")      \
  V(Long, "long")      \
  V(Date, "date")      \
  V(Money, "money")    \
  V(Pct, "pct")        \
  V(Int, "int")        \
  V(Select, "select")
CVZ_ENUM(Kind, KIND_VALUES)

// One field. `column` stays on the back end.
struct InputField {
  std::string_view key;
  std::string_view label;
  Kind kind = Kind::Text;
  std::span<const std::string_view> options;  // Select only
  std::string_view column;
};

// One input type. The front end sees key, label and fields; the table, the
// matching rules and the reference prefix stay here.
struct InputType {
  std::string_view key;
  std::string_view label;
  std::string_view table;
  std::span<const InputField> fields;
  std::span<const std::string_view> match_on;
  std::span<const std::string_view> match_fallback;
  std::string_view ref_prefix;  // of a new row without a reference; empty: none

  // Catalogue entries are told apart by their key.
  bool operator==(const InputType& o) const { return key == o.key; }
};

template <>
struct Codec<InputField> {
  static void write(Json& out, const InputField& v);
  static std::optional<std::string> read(const JsonIn& in, InputField& v);
  static std::string ts(TsEmitter& e);
};
template <>
struct Codec<InputType> {
  static void write(Json& out, const InputType& v);
  static std::optional<std::string> read(const JsonIn& in, InputType& v);
  static std::string ts(TsEmitter& e);
};

inline constexpr size_t kInputTypeCount = 5;

// In catalogue order: early_warnings, anticipated_variations, concerns,
// remarks, other_info.
const std::array<InputType, kInputTypeCount>& input_types();

// The entry whose key equals `key` exactly; "Unknown input type." otherwise.
Result<const InputType*> parse_input_type(std::string_view key);

// Field key → text, as the front end or a workbook row supplies it.
using InputValues = std::map<std::string, std::string>;

// One stored row with every field of its type as text.
#define INPUT_ROW_FIELDS(F) \
  F(int64_t, id, "id")      \
  F(InputValues, values, "values")
CVZ_RECORD(InputRow, INPUT_ROW_FIELDS)

// Each type's rows by type key.
using InputRowsByType = std::map<std::string, std::vector<InputRow>>;

#define INPUTS_VIEW_FIELDS(F)               \
  F(std::vector<InputType>, types, "types") \
  F(InputRowsByType, rows, "rows")
inline const char* inputs_view_doc(std::string_view key) {
  if (key == "rows") return "Each input type's rows, by type key, in ascending id.";
  return nullptr;
}
CVZ_RECORD_DOC(InputsView, INPUTS_VIEW_FIELDS, inputs_view_doc)

// What an upload does, or did, to one input type.
#define UPLOAD_SUMMARY_FIELDS(F)      \
  F(DashboardInputKind, kind, "kind") \
  F(std::string, label, "label")      \
  F(int32_t, new_rows, "new")         \
  F(int32_t, updates, "updates")      \
  F(bool, hidden_sheet, "hiddenSheet")
inline const char* upload_summary_doc(std::string_view key) {
  if (key == "hiddenSheet")
    return "The type's sheet is hidden in the workbook: its rows were read all the same, which the user is told.";
  return nullptr;
}
CVZ_RECORD_DOC(UploadSummary, UPLOAD_SUMMARY_FIELDS, upload_summary_doc)

}  // namespace corvane
