// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/subcontract/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(Subcontractor, SUBCONTRACTOR_FIELDS)
CVZ_RECORD_DEFINE(SubcontractInput, SUBCONTRACT_INPUT_FIELDS)
CVZ_RECORD_DEFINE(SubcontractRow, SUBCONTRACT_ROW_FIELDS)
CVZ_RECORD_DEFINE(ScLine, SC_LINE_FIELDS)
CVZ_RECORD_DEFINE(ScLineInput, SC_LINE_INPUT_FIELDS)
CVZ_RECORD_DEFINE(ScCertRow, SC_CERT_ROW_FIELDS)
CVZ_RECORD_DEFINE(ScCertLine, SC_CERT_LINE_FIELDS)
CVZ_RECORD_DEFINE(ScCertDetail, SC_CERT_DETAIL_FIELDS)
CVZ_RECORD_DEFINE(ScPayment, SC_PAYMENT_FIELDS)
CVZ_RECORD_DEFINE(ScQtyEdit, SC_QTY_EDIT_FIELDS)
CVZ_RECORD_DEFINE(SubcontractDetail, SUBCONTRACT_DETAIL_FIELDS)
CVZ_RECORD_DEFINE(VerifyLine, VERIFY_LINE_FIELDS)
CVZ_RECORD_DEFINE(VerifyReport, VERIFY_REPORT_FIELDS)

}  // namespace corvane
