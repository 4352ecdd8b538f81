// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "repo/assistant/particulars.h"
#include "repo/assistant/prompts.h"

namespace corvane {

CVZ_RECORD_DEFINE(AiParticular, AI_PARTICULAR_FIELDS)
CVZ_RECORD_DEFINE(AiRate, AI_RATE_FIELDS)

}  // namespace corvane
