// Commands of the engineering-services bill window: the view, the settings
// and stage template, stages, deliverables, the bill's items and the fee
// schedule import. Each reads its arguments and calls one repository
// operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/change/eng_bill.h"
#include "repo/change/eng_import.h"
#include "repo/change/eng_stages.h"
#include "repo/change/eng_view.h"
#include "util/protected_paths.h"

namespace corvane {

// Serves the engineering bill from its settings to its finished items. A handler takes the fields
// of its argument struct, adds the database and user of the context, and returns the repository's
// result as it stands, so the handlers share no state. Stages come first, from the default
// template, a fee-schedule workbook or single saves; deliverables are saved and deleted by
// commands of their own. The bill's items are then built from the stages by a separate command,
// which the save handlers do not call.
#define GET_ENG_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff", Date)
// In a field list the second entry is the member the handler reads, such as a.cutoff, and the
// quoted third is the argument's own spelling. Handlers read members by name, so the order of the
// list does not matter to them.
CVZ_ARGS(GetEngArgs, GET_ENG_ARGS)

#define SAVE_ENG_SETTINGS_ARGS(F)           \
  F(int32_t, project_id, "projectId")       \
  F(int32_t, version, "version")            \
  F(std::string, fee, "fee", Number)        \
  F(std::string, sub_pct, "subPct", Number) \
  F(std::string, appr_pct, "apprPct", Number)
CVZ_ARGS(SaveEngSettingsArgs, SAVE_ENG_SETTINGS_ARGS)

#define APPLY_STAGE_TEMPLATE_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")
CVZ_ARGS(ApplyStageTemplateArgs, APPLY_STAGE_TEMPLATE_ARGS)

#define SAVE_STAGE_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(StageRow, stage, "stage")
CVZ_ARGS(SaveStageArgs, SAVE_STAGE_ARGS)

#define DELETE_STAGE_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteStageArgs, DELETE_STAGE_ARGS)

#define SAVE_DELIVERABLE_ARGS(F) \
  F(int32_t, version, "version") \
  F(DeliverableRow, deliverable, "deliverable")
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
  F(std::string, path, "path", Path)
CVZ_ARGS(ImportFeeScheduleArgs, IMPORT_FEE_SCHEDULE_ARGS)

namespace {

Result<EngView> cmd_get_eng(CommandContext& ctx, const GetEngArgs& a) {
  // cutoff goes on as an optional, so the case of no cut-off date is left to the repository; no
  // default date is filled in here.
  return load_eng_view(ctx.db(), ctx.user(), a.project_id, a.cutoff);
}

Status cmd_save_eng_settings(CommandContext& ctx, const SaveEngSettingsArgs& a) {
  // The braces fill the settings by position, and the three values are text, so a swap would
  // compile. With fee 1000, subPct 60 and apprPct 40 the call gets 1000, 60, 40: the fee, the
  // percentage on submission, then the one on approval.
  return save_eng_settings(ctx.db(), ctx.user(), a.project_id, a.version, {a.fee, a.sub_pct, a.appr_pct});
}

Status cmd_apply_stage_template(CommandContext& ctx, const ApplyStageTemplateArgs& a) {
  return apply_stage_template(ctx.db(), ctx.user(), a.project_id, a.version);
}

Result<int32_t> cmd_save_stage(CommandContext& ctx, const SaveStageArgs& a) {
  // project_id and version are both int32_t, so the compiler would accept them the wrong way
  // round; keep the order of the repository's parameters.
  return save_stage(ctx.db(), ctx.user(), a.project_id, a.version, a.stage);
}

Status cmd_delete_stage(CommandContext& ctx, const DeleteStageArgs& a) {
  // The stage is named by its own id; the command takes no projectId to go with it.
  return delete_stage(ctx.db(), ctx.user(), a.id, a.version);
}

Result<int32_t> cmd_save_deliverable(CommandContext& ctx, const SaveDeliverableArgs& a) {
  // Unlike a stage, a deliverable is saved without a project id beside it, so whatever ties it to
  // its stage has to come inside the row.
  return save_deliverable(ctx.db(), ctx.user(), a.version, a.deliverable);
}

Status cmd_delete_deliverable(CommandContext& ctx, const DeleteDeliverableArgs& a) {
  return delete_deliverable(ctx.db(), ctx.user(), a.id, a.version);
}

Status cmd_build_eng_bill(CommandContext& ctx, const BuildEngBillArgs& a) {
  return build_eng_bill(ctx.db(), ctx.user(), a.project_id, a.version);
}

Result<int32_t> cmd_import_fee_schedule(CommandContext& ctx, const ImportFeeScheduleArgs& a) {
  // Stays alive until the import has returned, because the return expression is evaluated before
  // locals are destroyed. The other handlers of this window create no such object.
  const LongWrite shown(a.project_id);
  return import_fee_schedule(ctx.db(), ctx.user(), a.project_id, a.version, a.path);
}

}  // namespace

void add_eng_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_get_eng>("get_eng", Gate::Session,
                                    "The engineering-services bill with its stages and deliverables up to cutoff.")
                  .reading());
  t.push_back(command<&cmd_save_eng_settings>(
      "save_eng_settings", Gate::Session,
      "Stores the engineering fee and the earned percentages on submission and approval."));
  // Meant for a project with no stages yet. The handler does not look for existing stages itself;
  // it passes on the Status the repository gives.
  t.push_back(
      command<&cmd_apply_stage_template>("apply_stage_template", Gate::Session,
                                         "Inserts the default engineering stages into a project that has none yet."));
  t.push_back(command<&cmd_save_stage>("save_stage", Gate::Session, "Saves an engineering stage."));
  t.push_back(command<&cmd_delete_stage>("delete_stage", Gate::Session, "Deletes an engineering stage."));
  t.push_back(command<&cmd_save_deliverable>("save_deliverable", Gate::Session, "Saves a deliverable."));
  t.push_back(command<&cmd_delete_deliverable>("delete_deliverable", Gate::Session, "Deletes a deliverable."));
  // Run this after the stages are in place, since the items are made from them.
  t.push_back(command<&cmd_build_eng_bill>("build_eng_bill", Gate::Session,
                                           "Builds the engineering bill's items from the stages."));
  t.push_back(command<&cmd_import_fee_schedule>("import_fee_schedule", Gate::Session,
                                                "Imports stages and deliverables from a fee-schedule workbook."));
}

}  // namespace corvane
