// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/boq/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(IdRuleDto, ID_RULE_DTO_FIELDS)
CVZ_RECORD_DEFINE(BillRow, BILL_ROW_FIELDS)
CVZ_RECORD_DEFINE(ItemRow, ITEM_ROW_FIELDS)
CVZ_RECORD_DEFINE(ItemChoice, ITEM_CHOICE_FIELDS)
CVZ_RECORD_DEFINE(ItemLinks, ITEM_LINKS_FIELDS)
CVZ_RECORD_DEFINE(BoqTotals, BOQ_TOTALS_FIELDS)
CVZ_RECORD_DEFINE(BoqView, BOQ_VIEW_FIELDS)
CVZ_RECORD_DEFINE(BoqPatch, BOQ_PATCH_FIELDS)
CVZ_RECORD_DEFINE(UpdateSummary, UPDATE_SUMMARY_FIELDS)
CVZ_RECORD_DEFINE(ReplaceResult, REPLACE_RESULT_FIELDS)
CVZ_RECORD_DEFINE(CellEdit, CELL_EDIT_FIELDS)
CVZ_RECORD_DEFINE(NewItem, NEW_ITEM_FIELDS)
CVZ_RECORD_DEFINE(FindReplace, FIND_REPLACE_FIELDS)
CVZ_RECORD_DEFINE(BillInput, BILL_INPUT_FIELDS)
CVZ_RECORD_DEFINE(ImportRow, IMPORT_ROW_FIELDS)

}  // namespace corvane
