// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/reports/records.h"
#include "domain/reports/report.h"

namespace corvane {

CVZ_RECORD_DEFINE(ReportDef, REPORT_DEF_FIELDS)
CVZ_RECORD_DEFINE(ReportParams, REPORT_PARAMS_FIELDS)
CVZ_RECORD_DEFINE(PageSetup, PAGE_SETUP_FIELDS)
CVZ_RECORD_DEFINE(ReportColumn, REPORT_COLUMN_FIELDS)

}  // namespace corvane
