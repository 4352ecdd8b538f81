// Commands of a subcontract's certificates and payments: the certificate
// view, opening the next one, its quantities and values, its life cycle, the
// payments, and the certificate workbook.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/subcontract/certificates.h"
#include "repo/subcontract/payments.h"

namespace corvane {

// Carries a subcontract certificate from its opening through its edits and status changes to its
// workbook, and handles the payments beside it. Two kinds of id are in use: opening a certificate
// and saving a payment name the subcontract, since the new record has no id yet, while the other
// commands name the existing record by its own id. A caller must therefore not send a certificate
// id where subcontractId is asked for. Changes to stored data carry a version; the view and the
// export do not.
#define GET_SC_CERT_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetScCertArgs, GET_SC_CERT_ARGS)

#define START_SC_CERT_ARGS(F)                 \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(std::string, cutoff, "cutoff", Date)
CVZ_ARGS(StartScCertArgs, START_SC_CERT_ARGS)

#define SET_SC_CERT_QUANTITIES_ARGS(F) \
  F(int32_t, id, "id")                 \
  F(int32_t, version, "version")       \
  F(std::vector<ScQtyEdit>, edits, "edits")
CVZ_ARGS(SetScCertQuantitiesArgs, SET_SC_CERT_QUANTITIES_ARGS)

#define SET_SC_CERT_VALUES_ARGS(F)          \
  F(int32_t, id, "id")                      \
  F(int32_t, version, "version")            \
  F(std::string, mos, "mos", Number)        \
  F(std::string, ded, "ded", Number)        \
  F(std::string, ded_note, "dedNote", Note) \
  F(std::string, reference, "reference", Id)
CVZ_ARGS(SetScCertValuesArgs, SET_SC_CERT_VALUES_ARGS)

#define TRANSITION_SC_CERT_ARGS(F)                    \
  F(int32_t, id, "id")                                \
  F(int32_t, version, "version")                      \
  F(CodeText<ScCertAction>, action, "action", ByBody) \
  F(std::optional<std::string>, on, "on", Date)
CVZ_ARGS(TransitionScCertArgs, TRANSITION_SC_CERT_ARGS)

#define SAVE_SC_PAYMENT_ARGS(F)               \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(ScPayment, payment, "payment")
CVZ_ARGS(SaveScPaymentArgs, SAVE_SC_PAYMENT_ARGS)

#define DELETE_SC_PAYMENT_ARGS(F) \
  F(int32_t, id, "id")            \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteScPaymentArgs, DELETE_SC_PAYMENT_ARGS)

#define EXPORT_SC_CERT_EXCEL_ARGS(F) \
  F(int32_t, id, "id")               \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportScCertExcelArgs, EXPORT_SC_CERT_EXCEL_ARGS)

namespace {

Result<ScCertDetail> cmd_get_sc_cert(CommandContext& ctx, const GetScCertArgs& a) {
  return load_sc_cert_detail(ctx.db(), ctx.user(), a.id);
}

// The cutoff is a plain string here, not an optional, so the handler has no separate case for a
// certificate opened without one.
Result<int32_t> cmd_start_sc_cert(CommandContext& ctx, const StartScCertArgs& a) {
  return open_next_sc_cert(ctx.db(), ctx.user(), a.subcontract_id, a.version, a.cutoff);
}

// Quantities have their own command, apart from the certificate's money values, so either set can
// be changed without sending the other. All edits of one request go over in a single call.
Status cmd_set_sc_cert_quantities(CommandContext& ctx, const SetScCertQuantitiesArgs& a) {
  return apply_sc_cert_quantities(ctx.db(), ctx.user(), a.id, a.version, a.edits);
}

// The amounts mos and ded stay decimal text, so no floating-point rounding enters here. All four
// values are plain strings: the handler cannot tell a field left out from an empty one, and two of
// them swapped in this call would still compile.
Status cmd_set_sc_cert_values(CommandContext& ctx, const SetScCertValuesArgs& a) {
  return apply_sc_cert_values(ctx.db(), ctx.user(), a.id, a.version, a.mos, a.ded, a.ded_note, a.reference);
}

// One command covers the whole life cycle, with the action choosing the move. A new kind of move
// therefore needs a new ScCertAction code rather than another handler. The date is optional and
// goes on empty when the caller gives none.
Status cmd_transition_sc_cert(CommandContext& ctx, const TransitionScCertArgs& a) {
  return apply_sc_cert_transition(ctx.db(), ctx.user(), a.id, a.version, a.action, a.on);
}

// The payment's own fields travel inside ScPayment; only the owning subcontract and the version
// stand beside it.
Result<int32_t> cmd_save_sc_payment(CommandContext& ctx, const SaveScPaymentArgs& a) {
  return save_sc_payment(ctx.db(), ctx.user(), a.subcontract_id, a.version, a.payment);
}

// Goes by the payment's id alone, without the subcontract id that the save needs.
Status cmd_delete_sc_payment(CommandContext& ctx, const DeleteScPaymentArgs& a) {
  return delete_sc_payment(ctx.db(), ctx.user(), a.id, a.version);
}

// The result is a file at the given path, so success comes back as a bare status with no data.
Status cmd_export_sc_cert_excel(CommandContext& ctx, const ExportScCertExcelArgs& a) {
  return export_sc_cert_workbook(ctx.db(), ctx.user(), a.id, a.path);
}

}  // namespace

void add_subcontract_certificate_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_get_sc_cert>("get_sc_cert", Gate::Session, "One subcontract certificate in full.").reading());
  t.push_back(command<&cmd_start_sc_cert>("start_sc_cert", Gate::Session, "Opens the next subcontract certificate."));
  t.push_back(command<&cmd_set_sc_cert_quantities>("set_sc_cert_quantities", Gate::Session,
                                                   "Sets quantities of a subcontract certificate."));
  t.push_back(command<&cmd_set_sc_cert_values>(
      "set_sc_cert_values", Gate::Session,
      "Sets materials on site, deductions, their note and the reference of a subcontract certificate."));
  t.push_back(command<&cmd_transition_sc_cert>("transition_sc_cert", Gate::Session,
                                               "Moves a subcontract certificate to its next status."));
  t.push_back(command<&cmd_save_sc_payment>("save_sc_payment", Gate::Session, "Records a subcontract payment."));
  t.push_back(command<&cmd_delete_sc_payment>("delete_sc_payment", Gate::Session, "Deletes a subcontract payment."));
  // Marked as reading although it writes a file: the mark concerns the stored data, which the
  // export leaves as it is.
  t.push_back(command<&cmd_export_sc_cert_excel>("export_sc_cert_excel", Gate::Session,
                                                 "Writes the subcontract certificate workbook to path.")
                  .reading());
}

}  // namespace corvane
