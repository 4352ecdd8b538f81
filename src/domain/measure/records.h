// A project's manpower and actual cost as the front end and the back end
// exchange them: positions, staff, attendance cell edits and the month grid;
// expenses and their cost categories. Codes that are checked against the
// typed text (a position's unit, an expense's status) travel as CodeText, so a
// wrong word reaches the writer and gets its own message.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// The list takes a macro V and applies it to each pair of C++ name and text, so the same list can
// be expanded in different ways and a unit is added in one place. The name alone, without
// parentheses, is what gets handed on, because the preprocessor expands such a macro only when
// arguments follow it. The expense statuses have a separate label list that must keep the order of
// their values; the units have none, so there is no second list to keep in step.
#define POSITION_UNIT_VALUES(V) V(Day, "day") V(Week, "week") V(Month, "month")
// Has to come before the Position record, whose unit field is a CodeText<PositionUnit>.
// POSITION_FIELDS is only text until CVZ_RECORD_ARRAY expands it, so it is the place of that
// expansion, not of the #define, that decides which names must already be declared.
CVZ_ENUM(PositionUnit, POSITION_UNIT_VALUES)

#define EXPENSE_STATUS_VALUES(V) V(Draft, "draft") V(Approved, "approved") V(Rejected, "rejected") V(Paid, "paid")
CVZ_ENUM(ExpenseStatus, EXPENSE_STATUS_VALUES)
CVZ_ENUM_LABELS(ExpenseStatus, "Draft", "Approved", "Rejected", "Paid")

#define POSITION_FIELDS(F)                               \
  F(std::optional<int32_t>, id, "id")                    \
  F(std::string, title, "title", Name("Position title")) \
  F(CodeText<PositionUnit>, unit, "unit", ByBody)        \
  F(std::string, rate, "rate", Number)                   \
  F(std::optional<int32_t>, item_id, "itemId")
CVZ_RECORD_ARRAY(Position, POSITION_FIELDS)

#define STAFF_MEMBER_FIELDS(F)                        \
  F(std::optional<int32_t>, id, "id")                 \
  F(std::string, name, "name", Name)                  \
  F(std::string, id_no, "idNo", Id)                   \
  F(int32_t, position_id, "positionId")               \
  F(std::optional<std::string>, start, "start", Date) \
  F(std::optional<std::string>, end, "end", Date)
CVZ_RECORD_ARRAY(StaffMember, STAFF_MEMBER_FIELDS)

inline const char* attendance_edit_docs(std::string_view key) {
  // The member is a plain std::string and not an optional, so the struct has no separate state for
  // "absent": the empty text carries that meaning. The comparison is with the JSON key, and a key
  // without a text gives nullptr. The month record has a "units" key too, with another meaning,
  // which is why each record has a lookup of its own.
  return key == "units" ? "Empty = no attendance." : nullptr;
}
// Each entry gives the type, the C++ member, the JSON key and, for some, an extra argument. Member
// and key are written separately, staff_id beside "staffId", so renaming the member leaves the
// exchanged format alone, while changing the key changes what the front end must send. Staff id
// and date together say which cell is meant, and units is the content for it, kept as text so that
// a wrong number can still be held here.
#define ATTENDANCE_EDIT_FIELDS(F)    \
  F(int32_t, staff_id, "staffId")    \
  F(std::string, date, "date", Date) \
  F(std::string, units, "units", Number)
// The codec bodies come from the CVZ_RECORD_DEFINE line in record_codecs.cpp, which must name the
// same field list. That line does not mention the lookup function, so the documentation is
// attached here only. A record declared in this way without its line there would leave the codec's
// functions undefined at link time.
CVZ_RECORD_ARRAY_DOC(AttendanceEdit, ATTENDANCE_EDIT_FIELDS, &attendance_edit_docs)

// Staff id (as text) to day to units; position id (as text) to the month's value.
using StaffUnits = std::map<std::string, std::map<std::string, std::string>>;
using PositionValues = std::map<std::string, std::string>;

// Declared inline because several source files include this header, and a plain function would be
// defined once in each of them. The keys are matched as texts, so the compiler does not tie them
// to the field list below: rename a key there and its description is lost without an error. The
// returned pointers are to string literals, which live as long as the program, so nobody has to
// free them.
inline const char* attendance_month_docs(std::string_view key) {
  // JSON object keys are texts, so the numeric ids are written out in both maps. The maps
  // therefore sort by characters and not by number: "12" comes before "7".
  if (key == "units") return "staff id → (date → units).";
  // This is the shape MonthValues::written returns. Three days of 1 unit at a rate of 0.335 add up
  // to 1.005 and are written as "1.01"; rounding each day to 0.34 first would have made it 1.02.
  if (key == "values") return "Value of the month per position (units × rate).";
  // An id in `units` need not be found in `staff`, so whoever shows the grid has to look in both
  // lists before treating an id as unknown.
  if (key == "deletedStaff") return "Deleted staff members whose days are in `units`, to name them by.";
  // The same holds for `values`: a position's title comes from `positions` or from this list. A
  // deleted position without a value in the month has no place here.
  if (key == "deletedPositions") return "Deleted positions with a value in `values`, to name them by.";
  // The keys "positions" and "staff" end up here and carry no description.
  return nullptr;
}
// StaffUnits and PositionValues are aliases for a reason: the preprocessor splits macro arguments
// at each comma outside parentheses and does not know about angle brackets, so a
// std::map<std::string, std::string> written directly in F would arrive as two arguments.
// std::vector<Position> has no comma and can stand as it is. A new field with a two-parameter
// template needs an alias in the same way.
#define ATTENDANCE_MONTH_FIELDS(F)                           \
  F(std::vector<Position>, positions, "positions")           \
  F(std::vector<StaffMember>, staff, "staff")                \
  F(StaffUnits, units, "units")                              \
  F(PositionValues, values, "values")                        \
  F(std::vector<StaffMember>, deleted_staff, "deletedStaff") \
  F(std::vector<Position>, deleted_positions, "deletedPositions")
// Current and deleted entries share the record types Position and StaffMember, and neither has a
// field that marks deletion. Which list an entry stands in is the only sign of it, so joining the
// lists would lose that fact. Both types have to be declared above this point, because the struct
// made here holds vectors of them.
CVZ_RECORD_DOC(AttendanceMonth, ATTENDANCE_MONTH_FIELDS, &attendance_month_docs)

#define EXPENSE_ROW_FIELDS(F)                                   \
  F(std::optional<int32_t>, id, "id")                           \
  F(std::optional<int32_t>, item_id, "itemId")                  \
  F(std::string, cost_category, "costCategory", Id)             \
  F(std::string, description, "description", Note)              \
  F(std::string, vendor, "vendor", Name("Vendor"))              \
  F(std::string, doc_ref, "docRef", Id("Doc ref"))              \
  F(std::string, date, "date", Date)                            \
  F(std::optional<std::string>, budget, "budget", Number)       \
  F(std::string, actual, "actual", Number)                      \
  F(std::optional<std::string>, remaining, "remaining", Number) \
  F(CodeText<ExpenseStatus>, status, "status", ByBody)
CVZ_RECORD_ARRAY(ExpenseRow, EXPENSE_ROW_FIELDS)

#define COST_CATEGORY_FIELDS(F) \
  F(std::string, key, "key")    \
  F(std::string, name, "name")
CVZ_RECORD(CostCategory, COST_CATEGORY_FIELDS)

// Records whose reader refuses the way the front end's JSON library words it:
// present keys are read first (a wrong type is named before a missing key),
// then the first missing required key in declared order; the array form must
// hold exactly one element per field. TYPE_DOC (or nullptr) documents the type
// in the bindings.
#define CVZ_MS_COUNT(type, name, key, ...) +1
#define CVZ_MS_READ_PRESENT(type, name, key, ...)                     \
  if (auto it = in.find(key); it != in.end()) {                       \
    if (auto e = ::corvane::Codec<type>::read(*it, v.name)) return e; \
  }
#define CVZ_MS_READ_MISSING(type, name, key, ...)                               \
  if (!::corvane::record_detail::is_optional<type>::value && !in.contains(key)) \
    return std::string("missing field `") + key + "`";
#define CVZ_MS_READ_ELEMENT(type, name, key, ...) \
  if (auto e = ::corvane::Codec<type>::read(in[index++], v.name)) return e;
// The header declares the codec; CVZ_MEASURE_RECORD_DEFINE, in the folder's
// record_codecs.cpp, compiles it once.
#define CVZ_MEASURE_RECORD(Name, FIELDS, TYPE_DOC)                                \
  struct Name {                                                                   \
    FIELDS(CVZ_REC_MEMBER)                                                        \
    bool operator==(const Name&) const = default;                                 \
  };                                                                              \
  template <>                                                                     \
  struct Codec<Name> {                                                            \
    static constexpr size_t kFieldCount = 0 FIELDS(CVZ_MS_COUNT);                 \
    static constexpr const char* kTypeDoc = TYPE_DOC;                             \
    static void write(::corvane::Json& out, const Name& v);                       \
    static ::corvane::Json write_moved(Name&& v);                                 \
    static std::optional<std::string> read(const ::corvane::JsonIn& in, Name& v); \
    static std::string ts(::corvane::TsEmitter& e);                               \
  };                                                                              \
  CVZ_RECORD_FIELDS(Name, FIELDS)
#define CVZ_MEASURE_RECORD_DEFINE(Name, FIELDS)                                                                    \
  void Codec<Name>::write(::corvane::Json& out, const Name& v) {                                                   \
    out = ::corvane::Json::object();                                                                               \
    FIELDS(CVZ_REC_WRITE)                                                                                          \
  }                                                                                                                \
  ::corvane::Json Codec<Name>::write_moved(Name&& v) {                                                             \
    ::corvane::Json out(::corvane::Json::value_t::object);                                                         \
    auto& members = out.get_ref<::corvane::Json::object_t&>();                                                     \
    members.reserve(kFieldCount);                                                                                  \
    FIELDS(CVZ_REC_MOVE)                                                                                           \
    return out;                                                                                                    \
  }                                                                                                                \
  std::optional<std::string> Codec<Name>::read(const ::corvane::JsonIn& in, Name& v) {                             \
    if (in.is_object()) {                                                                                          \
      FIELDS(CVZ_MS_READ_PRESENT)                                                                                  \
      FIELDS(CVZ_MS_READ_MISSING)                                                                                  \
      return std::nullopt;                                                                                         \
    }                                                                                                              \
    if (!in.is_array()) return "invalid type: " + ::corvane::json_type_name(in) + ", expected struct " #Name;      \
    if (in.size() < kFieldCount)                                                                                   \
      return "invalid length " + std::to_string(in.size()) + ", expected struct " #Name " with " +                 \
             std::to_string(kFieldCount) + " elements";                                                            \
    size_t index = 0;                                                                                              \
    FIELDS(CVZ_MS_READ_ELEMENT)                                                                                    \
    if (in.size() > kFieldCount)                                                                                   \
      return "invalid length " + std::to_string(in.size()) + ", expected fewer elements in array";                 \
    return std::nullopt;                                                                                           \
  }                                                                                                                \
  std::string Codec<Name>::ts(::corvane::TsEmitter& e) {                                                           \
    static constexpr ::corvane::record_detail::TsField kFields[] = {FIELDS(CVZ_REC_TS_FIELD){}};                   \
    return ::corvane::record_detail::ts_interface(e, {#Name, kFields, std::size(kFields) - 1, nullptr, kTypeDoc}); \
  }

#define MEASUREMENT_SHEET_STATUS_VALUES(V) \
  V(Draft, "draft") V(Submitted, "submitted") V(Approved, "approved") V(Rejected, "rejected")
CVZ_ENUM(SheetStatus, MEASUREMENT_SHEET_STATUS_VALUES)
CVZ_ENUM_LABELS(SheetStatus, "Draft", "Submitted", "Approved", "Rejected")

#define IR_STATUS_VALUES(V) V(Submitted, "submitted") V(Approved, "approved") V(Rejected, "rejected")
CVZ_ENUM(IrStatus, IR_STATUS_VALUES)
CVZ_ENUM_LABELS(IrStatus, "Submitted", "Approved", "Rejected")

// One line of a taking-off: five texts multiplied, kept as the user typed them.
#define DIM_LINE_FIELDS(F)           \
  F(std::string, desc, "desc", Note) \
  F(std::string, n, "n", Number)     \
  F(std::string, l, "l", Number)     \
  F(std::string, w, "w", Number)     \
  F(std::string, h, "h", Number)     \
  F(std::string, factor, "factor", Number)
CVZ_MEASURE_RECORD(DimLine, DIM_LINE_FIELDS,
                   "One dimension line of a measurement sheet: n \u00d7 l \u00d7 w \u00d7 h \u00d7 factor (blank = 1, "
                   "except n).")

// A measurement sheet; `qty` is computed at every save, whatever is sent.
#define SHEET_FIELDS(F)                              \
  F(std::optional<int32_t>, id, "id")                \
  F(std::string, no, "no", Id)                       \
  F(int32_t, item_id, "itemId")                      \
  F(std::string, location, "location", Name)         \
  F(std::vector<DimLine>, dims, "dims")              \
  F(std::string, qty, "qty", Ignored)                \
  F(CodeText<SheetStatus>, status, "status", ByBody) \
  F(std::string, date, "date", Date)                 \
  F(std::optional<int32_t>, ir_id, "irId")
CVZ_MEASURE_RECORD(Sheet, SHEET_FIELDS, nullptr)

#define IR_FIELDS(F)                                                 \
  F(std::optional<int32_t>, id, "id")                                \
  F(std::string, no, "no", Id)                                       \
  F(std::optional<int32_t>, item_id, "itemId")                       \
  F(std::string, location, "location", Name)                         \
  F(std::string, qty, "qty", Number)                                 \
  F(CodeText<IrStatus>, status, "status", ByBody)                    \
  F(std::string, date, "date", Date)                                 \
  F(std::optional<std::string>, approved_date, "approvedDate", Date) \
  F(std::string, remarks, "remarks", Note)
CVZ_MEASURE_RECORD(Ir, IR_FIELDS, nullptr)

// The sources a draft payment application is refreshed from.
#define DRAFT_SOURCE_VALUES(V)  \
  V(Measurement, "measurement") \
  V(CostPlus, "costPlus")       \
  V(TimeCharge, "timeCharge")   \
  V(ProvisionalSums, "ps")      \
  V(Milestones, "milestones")   \
  V(Engineering, "engineering") \
  V(Subcontracts, "subcontracts")
CVZ_ENUM(DraftSource, DRAFT_SOURCE_VALUES)

#define DRAFT_UPDATE_FIELDS(F)   \
  F(int32_t, version, "version") \
  F(int32_t, items, "items")     \
  F(std::vector<int32_t>, kept, "kept")
CVZ_MEASURE_RECORD(DraftUpdate, DRAFT_UPDATE_FIELDS,
                   "Which draft update to run: \"measurement\" | \"costPlus\" | \"timeCharge\" | \"ps\" | "
                   "\"milestones\" | \"engineering\" | \"subcontracts\". Returns the new\n * project version, the "
                   "number of items updated and the items\n * kept at the quantity certified, which the source "
                   "put below it.")

#define IMPORT_COUNT_FIELDS(F) \
  F(int32_t, added, "added")   \
  F(int32_t, updated, "updated")
CVZ_MEASURE_RECORD(ImportCount, IMPORT_COUNT_FIELDS, nullptr)

}  // namespace corvane
