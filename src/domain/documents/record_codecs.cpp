// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/documents/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(FromDocsInput, FROM_DOCS_INPUT_FIELDS)

}  // namespace corvane
