// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h) or CVZ_MEASURE_RECORD.
#include "domain/measure/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(Position, POSITION_FIELDS)
CVZ_RECORD_DEFINE(StaffMember, STAFF_MEMBER_FIELDS)
CVZ_RECORD_DEFINE(AttendanceEdit, ATTENDANCE_EDIT_FIELDS)
CVZ_RECORD_DEFINE(AttendanceMonth, ATTENDANCE_MONTH_FIELDS)
CVZ_RECORD_DEFINE(ExpenseRow, EXPENSE_ROW_FIELDS)
CVZ_RECORD_DEFINE(CostCategory, COST_CATEGORY_FIELDS)
CVZ_MEASURE_RECORD_DEFINE(DimLine, DIM_LINE_FIELDS)
CVZ_MEASURE_RECORD_DEFINE(Sheet, SHEET_FIELDS)
CVZ_MEASURE_RECORD_DEFINE(Ir, IR_FIELDS)
CVZ_MEASURE_RECORD_DEFINE(DraftUpdate, DRAFT_UPDATE_FIELDS)
CVZ_MEASURE_RECORD_DEFINE(ImportCount, IMPORT_COUNT_FIELDS)

}  // namespace corvane
