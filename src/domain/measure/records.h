// A project's manpower and actual cost as the front end and the back end
// exchange them: positions, staff, attendance cell edits and the month grid;
// expenses and their cost categories. Codes that are checked against the
// typed text (a position's unit, an expense's status) travel as text, so a
// wrong word reaches the writer and gets its own message; their values are
// listed as enumerations for the front end's selects.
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

#define POSITION_UNIT_VALUES(V) V(Day, "day") V(Week, "week") V(Month, "month")
CVZ_ENUM(PositionUnit, POSITION_UNIT_VALUES)

#define EXPENSE_STATUS_VALUES(V) V(Draft, "draft") V(Approved, "approved") V(Rejected, "rejected") V(Paid, "paid")
CVZ_ENUM(ExpenseStatus, EXPENSE_STATUS_VALUES)

#define POSITION_FIELDS(F)            \
  F(std::optional<int32_t>, id, "id") \
  F(std::string, title, "title")      \
  F(std::string, unit, "unit")        \
  F(std::string, rate, "rate")        \
  F(std::optional<int32_t>, item_id, "itemId")
CVZ_RECORD_ARRAY(Position, POSITION_FIELDS)

#define STAFF_MEMBER_FIELDS(F)                  \
  F(std::optional<int32_t>, id, "id")           \
  F(std::string, name, "name")                  \
  F(std::string, id_no, "idNo")                 \
  F(int32_t, position_id, "positionId")         \
  F(std::optional<std::string>, start, "start") \
  F(std::optional<std::string>, end, "end")
CVZ_RECORD_ARRAY(StaffMember, STAFF_MEMBER_FIELDS)

inline const char* attendance_edit_docs(std::string_view key) {
  return key == "units" ? "Empty = no attendance." : nullptr;
}
#define ATTENDANCE_EDIT_FIELDS(F) \
  F(int32_t, staff_id, "staffId") \
  F(std::string, date, "date")    \
  F(std::string, units, "units")
CVZ_RECORD_ARRAY_DOC(AttendanceEdit, ATTENDANCE_EDIT_FIELDS, &attendance_edit_docs)

// Staff id (as text) to day to units; position id (as text) to the month's value.
using StaffUnits = std::map<std::string, std::map<std::string, std::string>>;
using PositionValues = std::map<std::string, std::string>;

inline const char* attendance_month_docs(std::string_view key) {
  if (key == "units") return "staff id → (date → units).";
  if (key == "values") return "Value of the month per position (units × rate).";
  return nullptr;
}
#define ATTENDANCE_MONTH_FIELDS(F)                 \
  F(std::vector<Position>, positions, "positions") \
  F(std::vector<StaffMember>, staff, "staff")      \
  F(StaffUnits, units, "units")                    \
  F(PositionValues, values, "values")
CVZ_RECORD_DOC(AttendanceMonth, ATTENDANCE_MONTH_FIELDS, &attendance_month_docs)

#define EXPENSE_ROW_FIELDS(F)                           \
  F(std::optional<int32_t>, id, "id")                   \
  F(std::optional<int32_t>, item_id, "itemId")          \
  F(std::string, cost_category, "costCategory")         \
  F(std::string, description, "description")            \
  F(std::string, vendor, "vendor")                      \
  F(std::string, doc_ref, "docRef")                     \
  F(std::string, date, "date")                          \
  F(std::optional<std::string>, budget, "budget")       \
  F(std::string, actual, "actual")                      \
  F(std::optional<std::string>, remaining, "remaining") \
  F(std::string, status, "status")
CVZ_RECORD_ARRAY(ExpenseRow, EXPENSE_ROW_FIELDS)

#define COST_CATEGORY_FIELDS(F) \
  F(std::string, key, "key")    \
  F(std::string, name, "name")
CVZ_RECORD(CostCategory, COST_CATEGORY_FIELDS)

}  // namespace corvane
