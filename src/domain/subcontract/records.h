// The records of the subcontracting side of a project: the subcontractor
// directory, a subcontract's terms, summary row and detail, its lines, its
// certificates and their valued lines, its payments and the quantity edits of
// a certificate. Money, quantities and percentages travel as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// A subcontract is let (active) or retired (closed).
#define SUBCONTRACT_STATUS_VALUES(V) \
  V(Active, "active")                \
  V(Closed, "closed")
CVZ_ENUM(SubcontractStatus, SUBCONTRACT_STATUS_VALUES)
CVZ_ENUM_LABELS(SubcontractStatus, "Active", "Closed")

// The life cycle of a subcontract certificate.
#define SC_CERT_STATUS_VALUES(V) \
  V(Draft, "draft")              \
  V(Submitted, "submitted")      \
  V(Certified, "certified")      \
  V(Paid, "paid")
CVZ_ENUM(ScCertStatus, SC_CERT_STATUS_VALUES)
CVZ_ENUM_LABELS(ScCertStatus, "Draft", "Submitted", "Certified", "Paid")

// The moves of a subcontract certificate; a draft can also be deleted.
#define SC_CERT_ACTION_VALUES(V) \
  V(Submit, "submit")            \
  V(Certify, "certify")          \
  V(Reopen, "reopen")            \
  V(Delete, "delete")
CVZ_ENUM(ScCertAction, SC_CERT_ACTION_VALUES)

// What a payment to a subcontractor is for.
#define SC_PAYMENT_KIND_VALUES(V) \
  V(Advance, "advance")           \
  V(Interim, "interim")           \
  V(Retention, "retention")
CVZ_ENUM(ScPaymentKind, SC_PAYMENT_KIND_VALUES)

const char* subcontract_input_doc(std::string_view key);
const char* subcontract_row_doc(std::string_view key);
const char* sc_line_doc(std::string_view key);
const char* sc_line_input_doc(std::string_view key);
const char* sc_payment_doc(std::string_view key);
const char* sc_qty_edit_doc(std::string_view key);

// One entry of the workspace-wide subcontractor pool.
#define SUBCONTRACTOR_FIELDS(F)                            \
  F(std::optional<int32_t>, id, "id")                      \
  F(std::string, name, "name", Name("Subcontractor name")) \
  F(std::string, trade, "trade", AsSent("Trade"))          \
  F(std::string, contact, "contact", AsSent("Contact"))    \
  F(std::string, phone, "phone", AsSent("Phone"))          \
  F(std::string, email, "email", AsSent("Email"))          \
  F(std::string, cr_no, "crNo", AsSent("CR number"))       \
  F(std::string, vat_no, "vatNo", AsSent("VAT number"))    \
  F(int32_t, rating, "rating")                             \
  F(std::string, notes, "notes", Note("Notes"))
CVZ_RECORD(Subcontractor, SUBCONTRACTOR_FIELDS)

// The commercial terms of one subcontract, read as sent and written as stored.
#define SUBCONTRACT_INPUT_FIELDS(F)                                \
  F(std::optional<int32_t>, id, "id")                              \
  F(int32_t, subcontractor_id, "subcontractorId")                  \
  F(std::string, reference, "ref", Id("Subcontract reference"))    \
  F(std::string, package, "package", AsSent("Package"))            \
  F(std::optional<std::string>, value, "value", Number)            \
  F(std::string, retention_pct, "retentionPct", Number)            \
  F(std::string, retention_limit_pct, "retentionLimitPct", Number) \
  F(std::string, advance_pct, "advancePct", Number)                \
  F(std::string, recovery_pct, "recoveryPct", Number)              \
  F(std::string, vat_pct, "vatPct", Number)                        \
  F(int32_t, pay_days, "payDays")                                  \
  F(std::string, mos_pct, "mosPct", Number)                        \
  F(CodeText<SubcontractStatus>, status, "status", ByBody)
CVZ_RECORD_DOC(SubcontractInput, SUBCONTRACT_INPUT_FIELDS, subcontract_input_doc)

// The summary of one subcontract with its running totals; never stored.
#define SUBCONTRACT_ROW_FIELDS(F)                          \
  F(int32_t, id, "id")                                     \
  F(std::string, reference, "ref")                         \
  F(std::string, package, "package")                       \
  F(int32_t, subcontractor_id, "subcontractorId")          \
  F(std::string, subcontractor, "subcontractor")           \
  F(SubcontractStatus, status, "status")                   \
  F(std::string, value, "value")                           \
  F(std::string, lines_value, "linesValue")                \
  F(std::string, certified, "certified")                   \
  F(std::string, paid, "paid")                             \
  F(std::string, retention_held, "retentionHeld")          \
  F(std::string, advance_paid, "advancePaid")              \
  F(std::optional<std::string>, latest_cert, "latestCert") \
  F(bool, overdue, "overdue")
CVZ_RECORD_DOC(SubcontractRow, SUBCONTRACT_ROW_FIELDS, subcontract_row_doc)

// One stored line with its amount, split and the linked item's reference and rate.
#define SC_LINE_FIELDS(F)                              \
  F(int32_t, id, "id")                                 \
  F(std::optional<int32_t>, boq_item_id, "boqItemId")  \
  F(std::optional<std::string>, item_ref, "itemRef")   \
  F(std::string, sub_item_code, "subItemCode")         \
  F(std::string, description, "description")           \
  F(std::string, unit, "unit")                         \
  F(std::string, qty, "qty")                           \
  F(std::string, rate, "rate")                         \
  F(std::string, amount, "amount")                     \
  F(std::optional<std::string>, split_pct, "splitPct") \
  F(std::optional<std::string>, split_qty, "splitQty") \
  F(std::optional<std::string>, boq_rate, "boqRate")
CVZ_RECORD_DOC(ScLine, SC_LINE_FIELDS, sc_line_doc)

// One line as a caller submits it; blanks of a linked line come from its item.
#define SC_LINE_INPUT_FIELDS(F)                                \
  F(std::optional<int32_t>, id, "id")                          \
  F(std::optional<int32_t>, boq_item_id, "boqItemId")          \
  F(std::string, sub_item_code, "subItemCode", Id)             \
  F(std::string, description, "description", Note)             \
  F(std::string, unit, "unit", Id(20))                         \
  F(std::optional<std::string>, qty, "qty", Number)            \
  F(std::optional<std::string>, rate, "rate", Number)          \
  F(std::optional<std::string>, split_pct, "splitPct", Number) \
  F(std::optional<std::string>, split_qty, "splitQty", Number)
CVZ_RECORD_DOC(ScLineInput, SC_LINE_INPUT_FIELDS, sc_line_input_doc)

// One certificate as a summary row with the headline amounts of its valuation.
#define SC_CERT_ROW_FIELDS(F)                                    \
  F(int32_t, id, "id")                                           \
  F(int32_t, no, "no")                                           \
  F(std::string, cutoff, "cutoff")                               \
  F(ScCertStatus, status, "status")                              \
  F(std::string, reference, "reference")                         \
  F(std::optional<std::string>, submitted_date, "submittedDate") \
  F(std::optional<std::string>, certified_date, "certifiedDate") \
  F(std::string, gross, "gross")                                 \
  F(std::string, retention, "retention")                         \
  F(std::string, recovery, "recovery")                           \
  F(std::string, net_cum, "netCum")                              \
  F(std::string, net, "net")                                     \
  F(std::string, vat, "vat")                                     \
  F(std::string, due, "due")                                     \
  F(std::string, paid, "paid")
CVZ_RECORD(ScCertRow, SC_CERT_ROW_FIELDS)

// One line of a subcontract as valued on one certificate.
#define SC_CERT_LINE_FIELDS(F)               \
  F(int32_t, line_id, "lineId")              \
  F(std::string, reference, "reference")     \
  F(std::string, description, "description") \
  F(std::string, unit, "unit")               \
  F(std::string, line_qty, "lineQty")        \
  F(std::string, rate, "rate")               \
  F(std::string, prev_qty, "prevQty")        \
  F(std::string, qty_cum, "qtyCum")          \
  F(std::string, this_qty, "thisQty")        \
  F(std::string, amount_cum, "amountCum")    \
  F(bool, over, "over")                      \
  F(bool, deleted, "deleted")
CVZ_RECORD(ScCertLine, SC_CERT_LINE_FIELDS)

// One certificate opened in full.
#define SC_CERT_DETAIL_FIELDS(F)              \
  F(ScCertRow, summary, "summary")            \
  F(int32_t, subcontract_id, "subcontractId") \
  F(std::string, mos, "mos")                  \
  F(std::string, ded, "ded")                  \
  F(std::string, ded_note, "dedNote")         \
  F(std::string, a, "a")                      \
  F(std::string, b, "b")                      \
  F(std::string, c, "c")                      \
  F(std::string, ret, "ret")                  \
  F(std::string, adv, "adv")                  \
  F(std::string, rec, "rec")                  \
  F(std::string, ded_cum, "dedCum")           \
  F(std::string, prev_net, "prevNet")         \
  F(std::vector<ScCertLine>, lines, "lines")  \
  F(bool, editable, "editable")               \
  F(int32_t, version, "version")
CVZ_RECORD(ScCertDetail, SC_CERT_DETAIL_FIELDS)

// One payment to a subcontractor: an advance, an interim payment or a
// release of retention.
#define SC_PAYMENT_FIELDS(F)                       \
  F(std::optional<int32_t>, id, "id")              \
  F(CodeText<ScPaymentKind>, kind, "type", ByBody) \
  F(std::string, date, "date", Date)               \
  F(std::string, amount, "amount", Number)         \
  F(std::optional<int32_t>, cert_id, "certId")     \
  F(std::string, reference, "ref", Id)
CVZ_RECORD_DOC(ScPayment, SC_PAYMENT_FIELDS, sc_payment_doc)

// The quantity of one line on one certificate: cumulative, or this certificate's own.
#define SC_QTY_EDIT_FIELDS(F)                              \
  F(int32_t, line_id, "lineId")                            \
  F(std::optional<std::string>, qty_cum, "qtyCum", Number) \
  F(std::optional<std::string>, this_qty, "thisQty", Number)
CVZ_RECORD_DOC(ScQtyEdit, SC_QTY_EDIT_FIELDS, sc_qty_edit_doc)

// One subcontract in full.
#define SUBCONTRACT_DETAIL_FIELDS(F)                      \
  F(SubcontractRow, row, "row")                           \
  F(SubcontractInput, terms, "terms")                     \
  F(std::vector<ScLine>, lines, "lines")                  \
  F(std::vector<ScCertRow>, certificates, "certificates") \
  F(std::vector<ScPayment>, payments, "payments")
CVZ_RECORD(SubcontractDetail, SUBCONTRACT_DETAIL_FIELDS)

// One claimed line of a subcontractor's application with what the checks found.
#define VERIFY_LINE_FIELDS(F)                                \
  F(std::string, reference, "reference")                     \
  F(std::string, description, "description")                 \
  F(std::string, claimed_qty, "claimedQty")                  \
  F(std::optional<std::string>, claimed_rate, "claimedRate") \
  F(std::optional<std::string>, line_qty, "lineQty")         \
  F(std::optional<std::string>, agreed_rate, "agreedRate")   \
  F(std::optional<std::string>, measured, "measured")        \
  F(std::vector<std::string>, findings, "findings")          \
  F(std::string, at_risk, "atRisk")
CVZ_RECORD(VerifyLine, VERIFY_LINE_FIELDS)

// A subcontractor's application checked against the subcontract; `findings`
// counts the findings of all lines.
#define VERIFY_REPORT_FIELDS(F)                \
  F(std::string, cutoff, "cutoff")             \
  F(std::vector<VerifyLine>, lines, "lines")   \
  F(std::string, claimed, "claimed")           \
  F(std::string, verified, "verified")         \
  F(std::string, total_at_risk, "totalAtRisk") \
  F(int32_t, findings, "findings")
CVZ_RECORD(VerifyReport, VERIFY_REPORT_FIELDS)

// The input as received, as a JSON value with its keys sorted, for the audit trail.
nlohmann::json subcontractor_to_value(const Subcontractor& s);
nlohmann::json subcontract_input_to_value(const SubcontractInput& in);
nlohmann::json sc_payment_to_value(const ScPayment& p);

}  // namespace corvane
