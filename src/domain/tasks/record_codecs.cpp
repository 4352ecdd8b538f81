// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/tasks/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(QsTask, QS_TASK_FIELDS)
CVZ_RECORD_DEFINE(AgendaEntry, AGENDA_ENTRY_FIELDS)
CVZ_RECORD_DEFINE(CalendarView, CALENDAR_VIEW_FIELDS)
CVZ_RECORD_DEFINE(ForensicRow, FORENSIC_ROW_FIELDS)
CVZ_RECORD_DEFINE(ForensicView, FORENSIC_VIEW_FIELDS)
CVZ_RECORD_DEFINE(ConsolidatedRow, CONSOLIDATED_ROW_FIELDS)
CVZ_RECORD_DEFINE(ConsolidatedView, CONSOLIDATED_VIEW_FIELDS)

}  // namespace corvane
