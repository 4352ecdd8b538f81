// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "import/import_preview.h"

namespace corvane {

CVZ_RECORD_DEFINE(ImportBill, IMPORT_BILL_FIELDS)
CVZ_RECORD_DEFINE(ImportFinding, IMPORT_FINDING_FIELDS)
CVZ_RECORD_DEFINE(ImportRowRead, IMPORT_ROW_READ_FIELDS)
CVZ_RECORD_DEFINE(ImportPreview, IMPORT_PREVIEW_FIELDS)

}  // namespace corvane
