// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/codes/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(CodeValue, CODE_VALUE_FIELDS)
CVZ_RECORD_DEFINE(CodeType, CODE_TYPE_FIELDS)
CVZ_RECORD_DEFINE(Udf, UDF_FIELDS)
CVZ_RECORD_DEFINE(Resource, RESOURCE_FIELDS)
CVZ_RECORD_DEFINE(Baseline, BASELINE_FIELDS)
CVZ_RECORD_DEFINE(BaselineDiff, BASELINE_DIFF_FIELDS)
CVZ_RECORD_DEFINE(Layout, LAYOUT_FIELDS)
CVZ_RECORD_DEFINE(SavedFilter, SAVED_FILTER_FIELDS)

}  // namespace corvane
