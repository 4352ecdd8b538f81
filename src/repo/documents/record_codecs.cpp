// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "repo/documents/reads.h"

namespace corvane {

CVZ_RECORD_DEFINE(StoredReport, STORED_REPORT_FIELDS)

}  // namespace corvane
