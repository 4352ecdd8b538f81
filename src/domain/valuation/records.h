// The records in which payment applications travel to the front end: the
// status of an application, the valuation bases, the stored values of a past
// certificate (Hist), the certificate summary lines (Lines), the side of a
// valuation (Which), the application list and the application detail. They hold every amount, quantity and percentage
// as the text the front end shows; the valuation engine makes those texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/valuation/terms.h"
#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// The life cycle of a payment application: drafted by the contractor,
// submitted for certification, certified, paid in full.
#define APPLICATION_STATUS_VALUES(V) \
  V(Draft, "draft")                  \
  V(Submitted, "submitted")          \
  V(Certified, "certified")          \
  V(Paid, "paid")
CVZ_ENUM(ApplicationStatus, APPLICATION_STATUS_VALUES)
CVZ_ENUM_LABELS(ApplicationStatus, "Draft", "Submitted", "Certified", "Paid")

// The moves of an application by hand.
#define PERIOD_ACTION_VALUES(V) \
  V(Submit, "submit")           \
  V(Certify, "certify")         \
  V(Reopen, "reopen")
CVZ_ENUM(PeriodAction, PERIOD_ACTION_VALUES)

// What is overdue on an application: its IPA, its IPC or its payment.
#define OVERDUE_VALUES(V) \
  V(Ipa, "ipa")           \
  V(Ipc, "ipc")           \
  V(Payment, "payment")
CVZ_ENUM(Overdue, OVERDUE_VALUES)
CVZ_ENUM_LABELS(Overdue, "IPA", "IPC", "Payment")

// Certified and paid applications carry a certificate, and with it a
// locked certified figure.
constexpr bool is_certified_or_paid(ApplicationStatus s) {
  return s == ApplicationStatus::Certified || s == ApplicationStatus::Paid;
}

// How an item earns its value in a payment application. Items, and bills for
// their items, name one; the contract type gives the rest theirs.
#define VALUATION_BASIS_VALUES(V) \
  V(ProvisionalSum, "ps")         \
  V(ScheduleOfRates, "sor")       \
  V(TimeCharge, "pmc")            \
  V(Engineering, "eng")           \
  V(TimeRelated, "time")          \
  V(Cost, "cost")                 \
  V(Stage, "stage")               \
  V(LumpSum, "lumpsum")           \
  V(Activity, "activity")         \
  V(Remeasure, "remeasure")       \
  V(Milestone, "milestone")
CVZ_ENUM(ValuationBasis, VALUATION_BASIS_VALUES)

// The same for an input record whose reader is written out by hand. The
// header declares the codec; CVZ_DOC_INPUT_RECORD_DEFINE, in the folder's
// record_codecs.cpp, compiles its writer and its type once.
#define CVZ_DOC_INPUT_RECORD(Name, FIELDS, DOCS)                                  \
  struct Name {                                                                   \
    FIELDS(CVZ_REC_MEMBER)                                                        \
  };                                                                              \
  template <>                                                                     \
  struct Codec<Name> {                                                            \
    static void write(::corvane::Json& out, const Name& v);                       \
    static std::optional<std::string> read(const ::corvane::JsonIn& in, Name& v); \
    static std::string ts(::corvane::TsEmitter& e);                               \
    static constexpr const char* (*kDocs)(std::string_view) = DOCS;               \
  };                                                                              \
  CVZ_RECORD_FIELDS(Name, FIELDS)
#define CVZ_DOC_INPUT_RECORD_DEFINE(Name, FIELDS)                                                      \
  void Codec<Name>::write(::corvane::Json& out, const Name& v) {                                       \
    out = ::corvane::Json::object();                                                                   \
    FIELDS(CVZ_REC_WRITE)                                                                              \
  }                                                                                                    \
  std::string Codec<Name>::ts(::corvane::TsEmitter& e) {                                               \
    static constexpr ::corvane::record_detail::TsField kFields[] = {FIELDS(CVZ_REC_TS_FIELD){}};       \
    return ::corvane::record_detail::ts_interface(e, {#Name, kFields, std::size(kFields) - 1, kDocs}); \
  }

const char* period_summary_doc(std::string_view key);
const char* qty_edit_doc(std::string_view key);
const char* period_values_doc(std::string_view key);
const char* periods_view_doc(std::string_view key);
const char* period_item_doc(std::string_view key);
const char* payment_doc(std::string_view key);

// The side of a valuation: applied (the contractor's claim) or certified.
#define WHICH_VALUES(V) \
  V(Applied, "sub")     \
  V(Certified, "appr")
CVZ_ENUM_TEXTS(Which, WHICH_VALUES)

// Also read as an object with the side as its single member valued null.
template <>
struct Codec<Which> : EnumCodec<Which> {
  static std::optional<std::string> read(const JsonIn& in, Which& w);
  static std::string ts(TsEmitter& e);
};

// Stored values of an imported (history-only) certificate, kept as typed.
#define HIST_FIELDS(F)                              \
  F(std::string, work_done, "wd", Number)           \
  F(std::string, variations, "vo", Number)          \
  F(std::string, claims, "claims", Number)          \
  F(std::string, materials_on_site, "mos", Number)  \
  F(std::string, gross, "gross", Number)            \
  F(std::string, retention, "ret", Number)          \
  F(std::string, advance_recovery, "adv", Number)   \
  F(std::string, deductions, "ded", Number)         \
  F(std::optional<std::string>, net, "net", Number) \
  F(std::optional<std::string>, vat, "vat", Number)

struct Hist {
  HIST_FIELDS(CVZ_REC_MEMBER)
  bool operator==(const Hist&) const = default;
};

// Object form (unknown keys skipped, net and vat may be absent) or an array
// of exactly the ten members in declaration order.
template <>
struct Codec<Hist> {
  static void write(Json& out, const Hist& v);
  static std::optional<std::string> read(const JsonIn& in, Hist& v);
  static std::string ts(TsEmitter& e);
};
CVZ_RECORD_FIELDS(Hist, HIST_FIELDS)

// The stored text of the hist column: nothing when it is not a readable
// record (wrong shape, a key twice, trailing text).
std::optional<Hist> parse_hist_json(std::string_view text);
// The compact text stored in the hist column, keys in declaration order.
std::string write_hist_json(const Hist& h);
// The audit snapshot: the same members, kept sorted by key.
nlohmann::json hist_to_json_value(const Hist& h);

// The twelve certificate summary lines as money texts, under the letters
// the certificate prints them with.
#define LINES_FIELDS(F)                      \
  F(std::string, work_done, "a")             \
  F(std::string, variations, "b")            \
  F(std::string, materials_on_site, "c")     \
  F(std::string, gross_value, "d")           \
  F(std::string, retention_held, "e")        \
  F(std::string, advance_recovered, "f")     \
  F(std::string, previous_certificates, "g") \
  F(std::string, net_to_date, "hc")          \
  F(std::string, net_this_certificate, "h")  \
  F(std::string, vat, "i")                   \
  F(std::string, amount_due, "j")            \
  F(std::string, other_deductions, "k")
CVZ_RECORD(Lines, LINES_FIELDS)

#define PERIOD_SUMMARY_FIELDS(F)                                   \
  F(int32_t, id, "id")                                             \
  F(int32_t, no, "no")                                             \
  F(std::string, cutoff, "cutoff")                                 \
  F(ApplicationStatus, status, "status")                           \
  F(bool, hist_only, "histOnly")                                   \
  F(std::string, ipc_ref, "ipcRef")                                \
  F(std::string, ipa_due, "ipaDue")                                \
  F(std::optional<std::string>, submitted_at, "submittedAt")       \
  F(std::optional<std::string>, ipc_due, "ipcDue")                 \
  F(std::optional<std::string>, certified_at, "certifiedAt")       \
  F(std::optional<std::string>, pay_due, "payDue")                 \
  F(std::optional<std::string>, paid_at, "paidAt")                 \
  F(std::string, applied, "applied")                               \
  F(std::optional<std::string>, certified, "certified")            \
  F(std::string, gross_applied, "grossApplied")                    \
  F(std::optional<std::string>, gross_certified, "grossCertified") \
  F(std::string, paid, "paid")                                     \
  F(std::string, outstanding, "outstanding")                       \
  F(std::vector<Overdue>, overdue, "overdue")                      \
  F(std::optional<int32_t>, days_to_pay, "daysToPay")              \
  F(std::string, currency, "currency")
CVZ_RECORD_DOC(PeriodSummary, PERIOD_SUMMARY_FIELDS, period_summary_doc)

#define PERIODS_VIEW_FIELDS(F)                      \
  F(int32_t, project_id, "projectId")               \
  F(int32_t, version, "version")                    \
  F(std::string, currency, "currency")              \
  F(Terms, terms, "terms")                          \
  F(std::string, original_sum, "originalSum")       \
  F(std::vector<PeriodSummary>, periods, "periods") \
  F(std::string, next_cutoff, "nextCutoff")
CVZ_RECORD_DOC(PeriodsView, PERIODS_VIEW_FIELDS, periods_view_doc)

// The basis is the item's effective one as stored.
#define PERIOD_ITEM_FIELDS(F)                                 \
  F(int32_t, item_id, "itemId")                               \
  F(int32_t, bill_id, "billId")                               \
  F(std::optional<int32_t>, parent_id, "parentId")            \
  F(std::string, reference, "ref")                            \
  F(std::string, description, "description")                  \
  F(std::string, unit, "unit")                                \
  F(bool, is_summary, "isSummary")                            \
  F(bool, is_vo, "isVo")                                      \
  F(CodeText<ValuationBasis>, basis, "basis")                 \
  F(std::string, boq_qty, "boqQty")                           \
  F(std::string, rate, "rate")                                \
  F(std::string, boq_amount, "boqAmount")                     \
  F(std::string, previous_applied, "prevSub")                 \
  F(std::string, applied, "sub")                              \
  F(std::string, applied_value, "subValue")                   \
  F(std::string, previous_certified, "prevAppr")              \
  F(std::string, certified, "appr")                           \
  F(std::string, certified_value, "apprValue")                \
  F(std::optional<std::string>, applied_percent, "subPct")    \
  F(std::optional<std::string>, certified_percent, "apprPct") \
  F(std::optional<std::string>, flag, "flag")
CVZ_RECORD_DOC(PeriodItem, PERIOD_ITEM_FIELDS, period_item_doc)

#define PERIOD_BILL_FIELDS(F)        \
  F(int32_t, bill_id, "billId")      \
  F(std::string, no, "no")           \
  F(std::string, name, "name")       \
  F(std::string, boq, "boq")         \
  F(std::string, applied, "applied") \
  F(std::string, certified, "certified")
CVZ_RECORD(PeriodBill, PERIOD_BILL_FIELDS)

#define PERIOD_DETAIL_FIELDS(F)                                         \
  F(int32_t, version, "version")                                        \
  F(PeriodSummary, summary, "summary")                                  \
  F(std::optional<int32_t>, previous_id, "previousId")                  \
  F(std::vector<PeriodItem>, items, "items")                            \
  F(Lines, applied, "applied")                                          \
  F(Lines, certified, "certified")                                      \
  F(std::string, materials_on_site, "mos")                              \
  F(std::optional<std::string>, materials_on_site_certified, "mosAppr") \
  F(std::optional<std::string>, other_deductions, "ded")                \
  F(std::string, notes, "notes")                                        \
  F(std::optional<Hist>, hist, "hist")                                  \
  F(std::string, original_sum, "originalSum")                           \
  F(Terms, terms, "terms")                                              \
  F(std::vector<PeriodBill>, bills, "bills")
CVZ_RECORD(PeriodDetail, PERIOD_DETAIL_FIELDS)

// One quantity entry of one item on one side. Object form, or an array of
// exactly the five members.
#define QTY_EDIT_FIELDS(F)                          \
  F(int32_t, item_id, "itemId")                     \
  F(Which, which, "which")                          \
  F(std::optional<std::string>, qty, "qty", Number) \
  F(std::optional<std::string>, pct, "pct", Number) \
  F(std::optional<std::string>, this_period, "thisPeriod", Number)
CVZ_DOC_INPUT_RECORD(QtyEdit, QTY_EDIT_FIELDS, qty_edit_doc)

// An item's quantity or rate as a writer proposes it, for the question
// before the write; an absent one stays as it is.
#define PROPOSED_ITEM_FIELDS(F)                     \
  F(int32_t, item_id, "itemId")                     \
  F(std::optional<std::string>, qty, "qty", Number) \
  F(std::optional<std::string>, rate, "rate", Number)
CVZ_RECORD(ProposedItem, PROPOSED_ITEM_FIELDS)

// An item or heading of an application sent out whose value to date a
// write would move, on the side its amount due is shown on: a certified or
// paid application's certified side, as reopening would value it; a
// submitted one's applied side where that moves, else its certified side.
#define MOVED_VALUE_FIELDS(F)                \
  F(int32_t, item_id, "itemId")              \
  F(std::string, reference, "ref")           \
  F(std::string, description, "description") \
  F(bool, is_summary, "isSummary")           \
  F(Which, which, "which")                   \
  F(std::string, amount, "amount")           \
  F(std::string, new_amount, "newAmount")
CVZ_RECORD(MovedValue, MOVED_VALUE_FIELDS)

// The lines of a certificate a question names: those a write can move
// while no item's value and no amount due moves (an item coming into or out
// of a variation moves its value between work done and variations), and the
// retention held, which a limit on the contract sum moves with no item.
#define WORK_LINE_VALUES(V) \
  V(WorkDone, "a")          \
  V(Variations, "b")        \
  V(Retention, "e")
CVZ_ENUM(WorkLine, WORK_LINE_VALUES)

// One such line of an application as the write would move it, on the side
// its amount due is shown.
#define MOVED_LINE_FIELDS(F)       \
  F(WorkLine, line, "line")        \
  F(std::string, amount, "amount") \
  F(std::string, new_amount, "newAmount")
CVZ_RECORD(MovedLine, MOVED_LINE_FIELDS)

// A bill whose total in an application moves because an item left it or
// came into it, on the side its amount due is shown: the lines and the
// amount due can stay while the bill totals the application shows do not.
#define MOVED_BILL_FIELDS(F)       \
  F(int32_t, bill_id, "billId")    \
  F(std::string, no, "no")         \
  F(std::string, name, "name")     \
  F(std::string, amount, "amount") \
  F(std::string, new_amount, "newAmount")
CVZ_RECORD(MovedBill, MOVED_BILL_FIELDS)

// An application past draft that values a proposed item and how its amount
// due would move: applied for a submitted one, certified (as reopening would
// value it) for a certified or paid one. A write refused for what it moves
// also gives a submitted application's certified amount due, still being
// worked on, the items and headings whose value moves, and, where neither
// they nor its amounts due move, the lines that do, and the totals of the
// bills an item left or came into; the question before a proposed figure
// leaves them out.
#define SHIFTED_APPLICATION_FIELDS(F)                                       \
  F(int32_t, period_id, "periodId")                                         \
  F(int32_t, no, "no")                                                      \
  F(ApplicationStatus, status, "status")                                    \
  F(std::string, ipc_ref, "ipcRef")                                         \
  F(std::string, amount, "amount")                                          \
  F(std::string, new_amount, "newAmount")                                   \
  F(std::string, change, "change")                                          \
  F(std::optional<std::string>, certified_amount, "certifiedAmount")        \
  F(std::optional<std::string>, new_certified_amount, "newCertifiedAmount") \
  F(std::vector<MovedValue>, values, "values")                              \
  F(std::vector<MovedLine>, lines, "lines")                                 \
  F(std::vector<MovedBill>, bills, "bills")
CVZ_RECORD(ShiftedApplication, SHIFTED_APPLICATION_FIELDS)

// What the question before a write of item figures needs of a project's
// applications: the items any certified or paid application holds a
// quantity or amount of (those a deletion is refused for), and whether any
// application has gone past draft.
#define ISSUED_ITEMS_FIELDS(F)                 \
  F(std::vector<int32_t>, item_ids, "itemIds") \
  F(bool, sent_out, "sentOut")
CVZ_RECORD(IssuedItems, ISSUED_ITEMS_FIELDS)

// An item whose value or place in an application already sent out a write
// would change: its BOQ ID and description as they stand after the write
// (before it, for an item the write deletes).
#define MOVED_ITEM_FIELDS(F)       \
  F(int32_t, item_id, "itemId")    \
  F(std::string, reference, "ref") \
  F(std::string, description, "description")
CVZ_RECORD(MovedItem, MOVED_ITEM_FIELDS)

// What a refused write would have moved, for the question before it is sent
// again confirmed: the items in BoQ order (none when only the terms or the
// contract sum move what a submitted application shows), and the
// applications sent out that it moves with their amounts due before and
// after, in application order; the project's currency before and after
// where the write changes it (what a submitted application shows is
// relabelled); and the fingerprint of all that, which the
// call sent again confirmed carries back (util/write_confirmation.h).
#define ISSUED_CHANGE_FIELDS(F)                                    \
  F(std::vector<MovedItem>, items, "items")                        \
  F(std::vector<ShiftedApplication>, applications, "applications") \
  F(std::optional<std::string>, currency, "currency")              \
  F(std::optional<std::string>, new_currency, "newCurrency")       \
  F(std::string, fingerprint, "fingerprint")
CVZ_RECORD(IssuedChange, ISSUED_CHANGE_FIELDS)

// What an edit of one application changed, for the window to apply in
// place: the items edited with the summaries above them, their bills'
// totals, and the application's summary, certificate lines and header values.
#define PERIOD_PATCH_FIELDS(F)                                          \
  F(int32_t, version, "version")                                        \
  F(PeriodSummary, summary, "summary")                                  \
  F(std::vector<PeriodItem>, items, "items")                            \
  F(std::vector<PeriodBill>, bills, "bills")                            \
  F(Lines, applied, "applied")                                          \
  F(Lines, certified, "certified")                                      \
  F(std::string, materials_on_site, "mos")                              \
  F(std::optional<std::string>, materials_on_site_certified, "mosAppr") \
  F(std::optional<std::string>, other_deductions, "ded")                \
  F(std::string, notes, "notes")                                        \
  F(std::string, next_cutoff, "nextCutoff")
CVZ_RECORD(PeriodPatch, PERIOD_PATCH_FIELDS)

// The header values of an application; an absent member leaves the stored
// value as it is. Object form, or an array of exactly the six members.
#define PERIOD_VALUES_FIELDS(F)                                                 \
  F(std::optional<std::string>, cutoff, "cutoff", Date)                         \
  F(std::optional<std::string>, materials_on_site, "mos", Number)               \
  F(std::optional<std::string>, materials_on_site_certified, "mosAppr", Number) \
  F(std::optional<std::string>, other_deductions, "ded", Number)                \
  F(std::optional<std::string>, ipc_ref, "ipcRef", Id)                          \
  F(std::optional<std::string>, notes, "notes", Note)
CVZ_DOC_INPUT_RECORD(PeriodValues, PERIOD_VALUES_FIELDS, period_values_doc)

// One payment received against an application.
#define PAYMENT_FIELDS(F)                \
  F(int32_t, id, "id")                   \
  F(int32_t, period_id, "periodId")      \
  F(std::string, date, "date")           \
  F(std::string, amount, "amount")       \
  F(std::string, reference, "reference") \
  F(std::string, currency, "currency")
CVZ_RECORD_DOC(Payment, PAYMENT_FIELDS, payment_doc)

// One row of the valuation-basis summary of a project.
#define BASIS_ROW_FIELDS(F)                  \
  F(ValuationBasis, key, "key")              \
  F(std::string, explanation, "explanation") \
  F(int32_t, items, "items")                 \
  F(std::string, amount, "amount")
CVZ_RECORD(BasisRow, BASIS_ROW_FIELDS)

}  // namespace corvane
