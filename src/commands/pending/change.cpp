// Not built yet: variations, provisional sums, milestones and the engineering-services bill. The rows and argument
// records are final, so the front end's bindings are; each command answers "This command is not available yet." once
// its arguments are read and its gate passed. The area that builds them moves these rows, with their bodies, into its
// own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define GET_ENG_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(GetEngArgs, GET_ENG_ARGS)

#define SAVE_ENG_SETTINGS_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, fee, "fee")          \
  F(std::string, sub_pct, "subPct")   \
  F(std::string, appr_pct, "apprPct")
CVZ_ARGS(SaveEngSettingsArgs, SAVE_ENG_SETTINGS_ARGS)

#define APPLY_STAGE_TEMPLATE_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")
CVZ_ARGS(ApplyStageTemplateArgs, APPLY_STAGE_TEMPLATE_ARGS)

#define SAVE_STAGE_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, stage, "stage")
CVZ_ARGS(SaveStageArgs, SAVE_STAGE_ARGS)

#define DELETE_STAGE_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteStageArgs, DELETE_STAGE_ARGS)

#define SAVE_DELIVERABLE_ARGS(F) \
  F(int32_t, version, "version") \
  F(AnyObject, deliverable, "deliverable")
CVZ_ARGS(SaveDeliverableArgs, SAVE_DELIVERABLE_ARGS)

#define DELETE_DELIVERABLE_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteDeliverableArgs, DELETE_DELIVERABLE_ARGS)

#define BUILD_ENG_BILL_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")
CVZ_ARGS(BuildEngBillArgs, BUILD_ENG_BILL_ARGS)

#define IMPORT_FEE_SCHEDULE_ARGS(F)   \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, path, "path")
CVZ_ARGS(ImportFeeScheduleArgs, IMPORT_FEE_SCHEDULE_ARGS)

void add_pending_change_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<GetEngArgs, Unbuilt<"EngView">>(
      "get_eng", Gate::Session, "The engineering-services bill with its stages and deliverables up to cutoff."));
  t.push_back(pending<SaveEngSettingsArgs, void>(
      "save_eng_settings", Gate::Session,
      "Stores the engineering fee and the earned percentages on submission and approval."));
  t.push_back(pending<ApplyStageTemplateArgs, void>(
      "apply_stage_template", Gate::Session,
      "Inserts the default engineering stages into a project that has none yet."));
  t.push_back(pending<SaveStageArgs, int32_t>("save_stage", Gate::Session, "Saves an engineering stage."));
  t.push_back(pending<DeleteStageArgs, void>("delete_stage", Gate::Session, "Deletes an engineering stage."));
  t.push_back(pending<SaveDeliverableArgs, int32_t>("save_deliverable", Gate::Session, "Saves a deliverable."));
  t.push_back(pending<DeleteDeliverableArgs, void>("delete_deliverable", Gate::Session, "Deletes a deliverable."));
  t.push_back(pending<BuildEngBillArgs, void>("build_eng_bill", Gate::Session,
                                              "Builds the engineering bill's items from the stages."));
  t.push_back(pending<ImportFeeScheduleArgs, int32_t>("import_fee_schedule", Gate::Session,
                                                      "Imports stages and deliverables from a fee-schedule workbook."));
}

}  // namespace corvane
