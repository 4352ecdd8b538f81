// Commands of the mapping of bills to the schedule: the view and the save.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/schedule/mapping.h"
#include "repo/schedule/mapping_view.h"

namespace corvane {

// Reads and stores a project's schedule mapping through two thin handlers over the repository.
// Both are keyed by project id; the save adds the version, the way of mapping, the code type and
// the bill entries, and returns only a status, so a caller that wants the new state has to ask for
// the view again.
#define GET_SCHEDULE_MAPPING_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetScheduleMappingArgs, GET_SCHEDULE_MAPPING_ARGS)

#define SAVE_SCHEDULE_MAPPING_ARGS(F)           \
  F(int32_t, project_id, "projectId")           \
  F(int32_t, version, "version")                \
  F(CodeText<MapBy>, map_by, "mapBy", ByBody)   \
  F(std::string, code_type, "codeType", AsSent) \
  F(std::vector<BillMap>, map, "map")
CVZ_ARGS(SaveScheduleMappingArgs, SAVE_SCHEDULE_MAPPING_ARGS)

namespace {

Result<MappingView> cmd_get_schedule_mapping(CommandContext& ctx, const GetScheduleMappingArgs& a) {
  return build_mapping_view(ctx.db(), ctx.user(), a.project_id);
}

// The bill entries travel as one vector together with map_by and code_type in a single call, so
// the repository sees the whole mapping at once rather than bill by bill.
Status cmd_save_schedule_mapping(CommandContext& ctx, const SaveScheduleMappingArgs& a) {
  return upsert_schedule_mapping(ctx.db(), ctx.user(), a.project_id, a.version, a.map_by, a.code_type, a.map);
}

}  // namespace

// Only the view is marked as reading.
void add_schedule_mapping_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_get_schedule_mapping>("get_schedule_mapping", Gate::Session,
                                                 "The mapping of the BoQ to the schedule.")
                  .reading());
  t.push_back(command<&cmd_save_schedule_mapping>("save_schedule_mapping", Gate::Session,
                                                  "Stores the mapping of bills to the schedule."));
}

}  // namespace corvane
