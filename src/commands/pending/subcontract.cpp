// Not built yet: subcontractors, subcontracts, their certificates and payments. The rows and argument records are
// final, so the front end's bindings are; each command answers "This command is not available yet." once its arguments
// are read and its gate passed. The area that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define SAVE_SUBCONTRACTOR_ARGS(F) F(AnyObject, subcontractor, "subcontractor")
CVZ_ARGS(SaveSubcontractorArgs, SAVE_SUBCONTRACTOR_ARGS)

#define DELETE_SUBCONTRACTOR_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteSubcontractorArgs, DELETE_SUBCONTRACTOR_ARGS)

#define LIST_SUBCONTRACTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListSubcontractsArgs, LIST_SUBCONTRACTS_ARGS)

#define GET_SUBCONTRACT_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetSubcontractArgs, GET_SUBCONTRACT_ARGS)

#define SUBCONTRACT_DEFAULTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(SubcontractDefaultsArgs, SUBCONTRACT_DEFAULTS_ARGS)

#define SAVE_SUBCONTRACT_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, subcontract, "subcontract")
CVZ_ARGS(SaveSubcontractArgs, SAVE_SUBCONTRACT_ARGS)

#define DELETE_SUBCONTRACT_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteSubcontractArgs, DELETE_SUBCONTRACT_ARGS)

#define SAVE_SC_LINE_ARGS(F)                  \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(AnyObject, line, "line")
CVZ_ARGS(SaveScLineArgs, SAVE_SC_LINE_ARGS)

#define ASSIGN_SC_ITEMS_ARGS(F)                        \
  F(int32_t, subcontract_id, "subcontractId")          \
  F(int32_t, version, "version")                       \
  F(std::vector<int32_t>, item_ids, "itemIds")         \
  F(std::optional<std::string>, split_pct, "splitPct") \
  F(std::optional<std::string>, split_qty, "splitQty")
CVZ_ARGS(AssignScItemsArgs, ASSIGN_SC_ITEMS_ARGS)

#define DELETE_SC_LINE_ARGS(F) \
  F(int32_t, id, "id")         \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteScLineArgs, DELETE_SC_LINE_ARGS)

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
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"Subcontractor">>>("list_subcontractors", Gate::Session,
                                                                     "The subcontractor directory."));
  t.push_back(pending<SaveSubcontractorArgs, int32_t>("save_subcontractor", Gate::Session, "Saves a subcontractor."));
  t.push_back(
      pending<DeleteSubcontractorArgs, void>("delete_subcontractor", Gate::Session, "Deletes a subcontractor."));
  t.push_back(pending<ListSubcontractsArgs, std::vector<Unbuilt<"SubcontractRow">>>("list_subcontracts", Gate::Session,
                                                                                    "The project's subcontracts."));
  t.push_back(pending<GetSubcontractArgs, Unbuilt<"SubcontractDetail">>(
      "get_subcontract", Gate::Session, "One subcontract with its lines, certificates and payments."));
  t.push_back(pending<SubcontractDefaultsArgs, Unbuilt<"SubcontractInput">>(
      "subcontract_defaults", Gate::Session, "The starting values of a new subcontract."));
  t.push_back(pending<SaveSubcontractArgs, int32_t>("save_subcontract", Gate::Session, "Saves a subcontract."));
  t.push_back(pending<DeleteSubcontractArgs, void>("delete_subcontract", Gate::Session, "Deletes a subcontract."));
  t.push_back(pending<SaveScLineArgs, int32_t>("save_sc_line", Gate::Session, "Saves a subcontract line."));
  t.push_back(pending<AssignScItemsArgs, int32_t>(
      "assign_sc_items", Gate::Session, "Assigns BoQ items to a subcontract by a split percentage or quantity."));
  t.push_back(pending<DeleteScLineArgs, void>("delete_sc_line", Gate::Session, "Deletes a subcontract line."));
  t.push_back(pending<GetScCertArgs, Unbuilt<"ScCertDetail">>("get_sc_cert", Gate::Session,
                                                              "One subcontract certificate in full."));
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
