// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/valuation/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(Lines, LINES_FIELDS)
CVZ_RECORD_DEFINE(PeriodSummary, PERIOD_SUMMARY_FIELDS)
CVZ_RECORD_DEFINE(PeriodsView, PERIODS_VIEW_FIELDS)
CVZ_RECORD_DEFINE(PeriodItem, PERIOD_ITEM_FIELDS)
CVZ_RECORD_DEFINE(PeriodBill, PERIOD_BILL_FIELDS)
CVZ_RECORD_DEFINE(PeriodDetail, PERIOD_DETAIL_FIELDS)
CVZ_RECORD_DEFINE(ProposedItem, PROPOSED_ITEM_FIELDS)
CVZ_RECORD_DEFINE(MovedValue, MOVED_VALUE_FIELDS)
CVZ_RECORD_DEFINE(MovedLine, MOVED_LINE_FIELDS)
CVZ_RECORD_DEFINE(ShiftedApplication, SHIFTED_APPLICATION_FIELDS)
CVZ_RECORD_DEFINE(IssuedItems, ISSUED_ITEMS_FIELDS)
CVZ_RECORD_DEFINE(MovedItem, MOVED_ITEM_FIELDS)
CVZ_RECORD_DEFINE(IssuedChange, ISSUED_CHANGE_FIELDS)
CVZ_RECORD_DEFINE(PeriodPatch, PERIOD_PATCH_FIELDS)
CVZ_RECORD_DEFINE(Payment, PAYMENT_FIELDS)
CVZ_RECORD_DEFINE(BasisRow, BASIS_ROW_FIELDS)

}  // namespace corvane
