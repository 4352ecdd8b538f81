// Not built yet: subcontract certificates and payments. The rows and argument records are
// final, so the front end's bindings are; each command answers "This command is not available yet." once its arguments
// are read and its gate passed. The area that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/subcontract/records.h"

namespace corvane {

#define GET_SC_CERT_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetScCertArgs, GET_SC_CERT_ARGS)

#define START_SC_CERT_ARGS(F)                 \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(std::string, cutoff, "cutoff")
CVZ_ARGS(StartScCertArgs, START_SC_CERT_ARGS)

#define SET_SC_CERT_QUANTITIES_ARGS(F) \
  F(int32_t, id, "id")                 \
  F(int32_t, version, "version")       \
  F(Json, edits, "edits")
CVZ_ARGS(SetScCertQuantitiesArgs, SET_SC_CERT_QUANTITIES_ARGS)

#define SET_SC_CERT_VALUES_ARGS(F)    \
  F(int32_t, id, "id")                \
  F(int32_t, version, "version")      \
  F(std::string, mos, "mos")          \
  F(std::string, ded, "ded")          \
  F(std::string, ded_note, "dedNote") \
  F(std::string, reference, "reference")
CVZ_ARGS(SetScCertValuesArgs, SET_SC_CERT_VALUES_ARGS)

#define TRANSITION_SC_CERT_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")   \
  F(std::string, action, "action") \
  F(std::optional<std::string>, on, "on")
CVZ_ARGS(TransitionScCertArgs, TRANSITION_SC_CERT_ARGS)

#define SAVE_SC_PAYMENT_ARGS(F)               \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(AnyObject, payment, "payment")
CVZ_ARGS(SaveScPaymentArgs, SAVE_SC_PAYMENT_ARGS)

#define DELETE_SC_PAYMENT_ARGS(F) \
  F(int32_t, id, "id")            \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteScPaymentArgs, DELETE_SC_PAYMENT_ARGS)

#define PUSH_SUBCONTRACTS_TO_IPC_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")
CVZ_ARGS(PushSubcontractsToIpcArgs, PUSH_SUBCONTRACTS_TO_IPC_ARGS)

#define VERIFY_SC_APPLICATION_ARGS(F)             \
  F(int32_t, subcontract_id, "subcontractId")     \
  F(std::optional<std::string>, cutoff, "cutoff") \
  F(std::string, path, "path")
CVZ_ARGS(VerifyScApplicationArgs, VERIFY_SC_APPLICATION_ARGS)

#define EXPORT_SC_CERT_EXCEL_ARGS(F) \
  F(int32_t, id, "id")               \
  F(std::string, path, "path")
CVZ_ARGS(ExportScCertExcelArgs, EXPORT_SC_CERT_EXCEL_ARGS)

void add_pending_subcontract_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      pending<GetScCertArgs, ScCertDetail>("get_sc_cert", Gate::Session, "One subcontract certificate in full."));
  t.push_back(
      pending<StartScCertArgs, int32_t>("start_sc_cert", Gate::Session, "Opens the next subcontract certificate."));
  t.push_back(pending<SetScCertQuantitiesArgs, void>("set_sc_cert_quantities", Gate::Session,
                                                     "Sets quantities of a subcontract certificate."));
  t.push_back(pending<SetScCertValuesArgs, void>(
      "set_sc_cert_values", Gate::Session,
      "Sets materials on site, deductions, their note and the reference of a subcontract certificate."));
  t.push_back(pending<TransitionScCertArgs, void>("transition_sc_cert", Gate::Session,
                                                  "Moves a subcontract certificate to its next status."));
  t.push_back(pending<SaveScPaymentArgs, int32_t>("save_sc_payment", Gate::Session, "Records a subcontract payment."));
  t.push_back(pending<DeleteScPaymentArgs, void>("delete_sc_payment", Gate::Session, "Deletes a subcontract payment."));
  t.push_back(pending<PushSubcontractsToIpcArgs, int32_t>(
      "push_subcontracts_to_ipc", Gate::Session,
      "Carries certified subcontract values into the draft payment application."));
  t.push_back(pending<VerifyScApplicationArgs, Unbuilt<"VerifyReport">>(
      "verify_sc_application", Gate::Session,
      "Checks a subcontractor's application workbook against the subcontract."));
  t.push_back(pending<ExportScCertExcelArgs, void>("export_sc_cert_excel", Gate::Session,
                                                   "Writes the subcontract certificate workbook to path."));
}

}  // namespace corvane
