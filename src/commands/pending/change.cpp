// Not built yet: variations, provisional sums, milestones and the engineering-services bill. The rows and argument
// records are final, so the front end's bindings are; each command answers "This command is not available yet." once
// its arguments are read and its gate passed. The area that builds them moves these rows, with their bodies, into its
// own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define LIST_SUMS_ARGS(F)             \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(ListSumsArgs, LIST_SUMS_ARGS)

#define LIST_INSTRUCTIONS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListInstructionsArgs, LIST_INSTRUCTIONS_ARGS)

#define SAVE_INSTRUCTION_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, instruction, "instruction")
CVZ_ARGS(SaveInstructionArgs, SAVE_INSTRUCTION_ARGS)

#define DELETE_INSTRUCTION_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteInstructionArgs, DELETE_INSTRUCTION_ARGS)

#define LIST_MILESTONES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListMilestonesArgs, LIST_MILESTONES_ARGS)

#define SAVE_MILESTONE_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, milestone, "milestone")
CVZ_ARGS(SaveMilestoneArgs, SAVE_MILESTONE_ARGS)

#define DELETE_MILESTONE_ARGS(F) \
  F(int32_t, id, "id")           \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteMilestoneArgs, DELETE_MILESTONE_ARGS)

#define CLAIM_MILESTONE_ARGS(F)  \
  F(int32_t, id, "id")           \
  F(int32_t, version, "version") \
  F(Json, which, "which")        \
  F(bool, confirm, "confirm")
CVZ_ARGS(ClaimMilestoneArgs, CLAIM_MILESTONE_ARGS)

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
  t.push_back(pending<ListSumsArgs, std::vector<Unbuilt<"SumRow">>>(
      "list_sums", Gate::Session, "The provisional sums with what was spent up to cutoff."));
  t.push_back(pending<ListInstructionsArgs, std::vector<Unbuilt<"Instruction">>>("list_instructions", Gate::Session,
                                                                                 "The provisional-sum instructions."));
  t.push_back(
      pending<SaveInstructionArgs, int32_t>("save_instruction", Gate::Session, "Saves a provisional-sum instruction."));
  t.push_back(pending<DeleteInstructionArgs, void>("delete_instruction", Gate::Session,
                                                   "Deletes a provisional-sum instruction."));
  t.push_back(pending<ListMilestonesArgs, std::vector<Unbuilt<"Milestone">>>("list_milestones", Gate::Session,
                                                                             "The milestones."));
  t.push_back(pending<SaveMilestoneArgs, int32_t>("save_milestone", Gate::Session, "Saves a milestone."));
  t.push_back(pending<DeleteMilestoneArgs, void>("delete_milestone", Gate::Session, "Deletes a milestone."));
  t.push_back(pending<ClaimMilestoneArgs, void>("claim_milestone", Gate::Session,
                                                "Claims or unclaims a milestone in the current payment application."));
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
