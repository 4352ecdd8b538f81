// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/pricing/quote_records.h"
#include "domain/pricing/rate_analysis_records.h"
#include "domain/pricing/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(PackageInput, PACKAGE_INPUT_FIELDS)
CVZ_RECORD_DEFINE(PackageRow, PACKAGE_ROW_FIELDS)
CVZ_RECORD_DEFINE(SupplierInput, SUPPLIER_INPUT_FIELDS)
CVZ_RECORD_DEFINE(SupplierView, SUPPLIER_VIEW_FIELDS)
CVZ_RECORD_DEFINE(QuoteLine, QUOTE_LINE_FIELDS)
CVZ_RECORD_DEFINE(QuoteAdoption, QUOTE_ADOPTION_FIELDS)
CVZ_RECORD_DEFINE(PackageView, PACKAGE_VIEW_FIELDS)
CVZ_RECORD_DEFINE(PriceEdit, PRICE_EDIT_FIELDS)
CVZ_RECORD_DEFINE(Productivity, PRODUCTIVITY_FIELDS)
CVZ_RECORD_DEFINE(AnalysisRow, ANALYSIS_ROW_FIELDS)
CVZ_RECORD_DEFINE(AnalysisLine, ANALYSIS_LINE_FIELDS)
CVZ_RECORD_DEFINE(AnalysisDetail, ANALYSIS_DETAIL_FIELDS)
CVZ_RECORD_DEFINE(TenderBill, TENDER_BILL_FIELDS)
CVZ_RECORD_DEFINE(TenderView, TENDER_VIEW_FIELDS)
CVZ_RECORD_DEFINE(LibraryRate, LIBRARY_RATE_FIELDS)
CVZ_RECORD_DEFINE(Candidate, CANDIDATE_FIELDS)
CVZ_RECORD_DEFINE(Suggestion, SUGGESTION_FIELDS)

}  // namespace corvane
