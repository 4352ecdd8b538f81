// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/files/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(CvzInfo, CVZ_INFO_FIELDS)
CVZ_RECORD_DEFINE(Conflict, CONFLICT_FIELDS)
CVZ_RECORD_DEFINE(MergeReport, MERGE_REPORT_FIELDS)
CVZ_RECORD_DEFINE(BackupInfo, BACKUP_INFO_FIELDS)
CVZ_RECORD_DEFINE(RestoredUsers, RESTORED_USERS_FIELDS)

}  // namespace corvane
