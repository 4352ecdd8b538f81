// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "repo/takeover/reads.h"

namespace corvane {

CVZ_RECORD_DEFINE(TakeoverSummary, TAKEOVER_SUMMARY_FIELDS)

}  // namespace corvane
