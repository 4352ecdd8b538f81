// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/schedule/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(ScheduleRow, SCHEDULE_ROW_FIELDS)
CVZ_RECORD_DEFINE(CheckRow, CHECK_ROW_FIELDS)
CVZ_RECORD_DEFINE(HealthView, HEALTH_VIEW_FIELDS)
CVZ_RECORD_DEFINE(BillMap, BILL_MAP_FIELDS)
CVZ_RECORD_DEFINE(MapOption, MAP_OPTION_FIELDS)
CVZ_RECORD_DEFINE(ScheduleCodeType, SCHEDULE_CODE_TYPE_FIELDS)
CVZ_RECORD_DEFINE(MappingView, MAPPING_VIEW_FIELDS)
CVZ_RECORD_DEFINE(DistRow, DIST_ROW_FIELDS)
CVZ_RECORD_DEFINE(DistView, DIST_VIEW_FIELDS)
CVZ_RECORD_DEFINE(EvRowView, EV_ROW_VIEW_FIELDS)
CVZ_RECORD_DEFINE(EvView, EV_VIEW_FIELDS)
CVZ_RECORD_DEFINE(CashFlowRow, CASH_FLOW_ROW_FIELDS)
CVZ_RECORD_DEFINE(CashFlowView, CASH_FLOW_VIEW_FIELDS)

}  // namespace corvane
