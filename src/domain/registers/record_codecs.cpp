// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/registers/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(ColDef, COL_DEF_FIELDS)
CVZ_RECORD_DEFINE(RegisterDef, REGISTER_DEF_FIELDS)
CVZ_RECORD_DEFINE(RegisterRowInput, REGISTER_ROW_INPUT_FIELDS)
CVZ_RECORD_DEFINE(RegisterRowView, REGISTER_ROW_VIEW_FIELDS)
CVZ_RECORD_DEFINE(RegisterView, REGISTER_VIEW_FIELDS)
CVZ_RECORD_DEFINE(NoticeTemplate, NOTICE_TEMPLATE_FIELDS)
CVZ_RECORD_DEFINE(Notice, NOTICE_FIELDS)

}  // namespace corvane
