// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "app/app_info.h"
#include "app/jobs.h"
#include "app/modules.h"
#include "app/workspace_records.h"

namespace corvane {

CVZ_RECORD_DEFINE(AppInfo, APP_INFO_FIELDS)
CVZ_RECORD_DEFINE(JobProgress, JOB_PROGRESS_FIELDS)
CVZ_RECORD_DEFINE(StageDef, STAGE_DEF_FIELDS)
CVZ_RECORD_DEFINE(ModuleDef, MODULE_DEF_FIELDS)
CVZ_RECORD_DEFINE(ModuleCatalogue, MODULE_CATALOGUE_FIELDS)
CVZ_RECORD_DEFINE(WorkspaceInfo, WORKSPACE_INFO_FIELDS)
CVZ_RECORD_DEFINE(WorkspaceStatus, WORKSPACE_STATUS_FIELDS)

}  // namespace corvane
