// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/control/audit.h"
#include "domain/control/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(AuditFinding, AUDIT_FINDING_FIELDS)
CVZ_RECORD_DEFINE(AuditRun, AUDIT_RUN_FIELDS)
CVZ_RECORD_DEFINE(ThresholdsDto, THRESHOLDS_DTO_FIELDS)
CVZ_RECORD_DEFINE(CvrRow, CVR_ROW_FIELDS)
CVZ_RECORD_DEFINE(CvrView, CVR_VIEW_FIELDS)
CVZ_RECORD_DEFINE(CostRow, COST_ROW_FIELDS)
CVZ_RECORD_DEFINE(CostReportView, COST_REPORT_VIEW_FIELDS)
CVZ_RECORD_DEFINE(IssueRow, ISSUE_ROW_FIELDS)

}  // namespace corvane
