// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/change/eng_records.h"
#include "domain/change/milestone_records.h"
#include "domain/change/sum_records.h"
#include "domain/change/variation_records.h"

namespace corvane {

CVZ_RECORD_DEFINE(DeliverableRow, DELIVERABLE_ROW_FIELDS)
CVZ_RECORD_DEFINE(StageRow, STAGE_ROW_FIELDS)
CVZ_RECORD_DEFINE(EngView, ENG_VIEW_FIELDS)
CVZ_RECORD_DEFINE(Milestone, MILESTONE_FIELDS)
CVZ_RECORD_DEFINE(SumRow, SUM_ROW_FIELDS)
CVZ_RECORD_DEFINE(Instruction, INSTRUCTION_FIELDS)
CVZ_RECORD_DEFINE(VariationRow, VARIATION_ROW_FIELDS)
CVZ_RECORD_DEFINE(VoLineRow, VO_LINE_ROW_FIELDS)
CVZ_RECORD_DEFINE(VariationDetail, VARIATION_DETAIL_FIELDS)
CVZ_RECORD_DEFINE(VariationHeader, VARIATION_HEADER_FIELDS)

}  // namespace corvane
