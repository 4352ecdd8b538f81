// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/admin/project_records.h"

namespace corvane {

CVZ_RECORD_DEFINE(ProjectSummary, PROJECT_SUMMARY_FIELDS)
CVZ_RECORD_DEFINE(ProjectMember, PROJECT_MEMBER_FIELDS)
CVZ_RECORD_DEFINE(ProjectHoldings, PROJECT_HOLDINGS_FIELDS)
CVZ_RECORD_DEFINE(EpsNode, EPS_NODE_FIELDS)
CVZ_RECORD_DEFINE(EpsTree, EPS_TREE_FIELDS)
CVZ_RECORD_DEFINE(ProjectInput, PROJECT_INPUT_FIELDS)
CVZ_RECORD_DEFINE(ProjectDefaults, PROJECT_DEFAULTS_FIELDS)

}  // namespace corvane
