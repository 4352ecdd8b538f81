// Commands of variations: the register, one variation, header and line
// saves, the life cycle and the register workbook. Each reads its arguments
// and calls one repository operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/change/variations.h"

namespace corvane {

// Carries a variation from its first header through its lines and status changes to the register
// workbook. The project id is needed to list, to save a header and to export; after that a
// variation or a line is addressed by its own id. Header, lines and status are changed by separate
// commands, so a variation with three lines takes one header save and three line saves. The
// handlers add the context's database and user and hand back the repository's answer untouched.
#define LIST_VARIATIONS_ARGS(F) F(int32_t, project_id, "projectId")
// The list macro is passed by name and expanded for the fields, so a new argument is added in one
// place and is then available to the handler as a member.
CVZ_ARGS(ListVariationsArgs, LIST_VARIATIONS_ARGS)

#define GET_VARIATION_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetVariationArgs, GET_VARIATION_ARGS)

#define SAVE_VARIATION_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(VariationHeader, header, "header")
CVZ_ARGS(SaveVariationArgs, SAVE_VARIATION_ARGS)

#define SAVE_VO_LINE_ARGS(F)              \
  F(int32_t, variation_id, "variationId") \
  F(int32_t, version, "version")          \
  F(VoLineRow, line, "line")
CVZ_ARGS(SaveVoLineArgs, SAVE_VO_LINE_ARGS)

#define DELETE_VO_LINE_ARGS(F) \
  F(int32_t, id, "id")         \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteVoLineArgs, DELETE_VO_LINE_ARGS)

#define TRANSITION_VO_ARGS(F)                     \
  F(int32_t, id, "id")                            \
  F(int32_t, version, "version")                  \
  F(CodeText<VoAction>, action, "action", ByBody) \
  F(std::optional<std::string>, on, "on", Date)
CVZ_ARGS(TransitionVoArgs, TRANSITION_VO_ARGS)

#define EXPORT_VO_REGISTER_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportVoRegisterArgs, EXPORT_VO_REGISTER_ARGS)

namespace {

Result<std::vector<VariationRow>> cmd_list_variations(CommandContext& ctx, const ListVariationsArgs& a) {
  return load_variation_rows(ctx.db(), ctx.user(), a.project_id);
}

Result<VariationDetail> cmd_get_variation(CommandContext& ctx, const GetVariationArgs& a) {
  return load_variation_detail(ctx.db(), ctx.user(), a.id);
}

Result<int32_t> cmd_save_variation(CommandContext& ctx, const SaveVariationArgs& a) {
  // Returns the repository's int32_t, not the saved header; a caller that needs the stored form
  // reads the variation again.
  return upsert_variation_header(ctx.db(), ctx.user(), a.project_id, a.version, a.header);
}

Result<int32_t> cmd_save_vo_line(CommandContext& ctx, const SaveVoLineArgs& a) {
  // The parent variation is given beside the line, so a line can be saved only after its variation
  // has an id.
  return upsert_vo_line(ctx.db(), ctx.user(), a.variation_id, a.version, a.line);
}

Status cmd_delete_vo_line(CommandContext& ctx, const DeleteVoLineArgs& a) {
  return remove_vo_line(ctx.db(), ctx.user(), a.id, a.version);
}

Status cmd_transition_vo(CommandContext& ctx, const TransitionVoArgs& a) {
  // action is passed on in its CodeText wrapper and on as an optional date. Which actions a status
  // allows is not tested here; the repository's Status tells whether the move was made.
  return apply_vo_transition(ctx.db(), ctx.user(), a.id, a.version, a.action, a.on);
}

Status cmd_export_vo_register(CommandContext& ctx, const ExportVoRegisterArgs& a) {
  // path goes on as the string it arrived as; no file is opened in this handler.
  return export_vo_register(ctx.db(), ctx.user(), a.project_id, a.path);
}

}  // namespace

void add_variation_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_list_variations>("list_variations", Gate::Session, "The project's variations.").reading());
  t.push_back(command<&cmd_get_variation>("get_variation", Gate::Session, "One variation with its lines.").reading());
  t.push_back(command<&cmd_save_variation>("save_variation", Gate::Session, "Saves a variation's header."));
  t.push_back(command<&cmd_save_vo_line>("save_vo_line", Gate::Session, "Saves a variation line."));
  t.push_back(command<&cmd_delete_vo_line>("delete_vo_line", Gate::Session, "Deletes a variation line."));
  // One command serves the whole life cycle, with the action as an argument, so a new action needs
  // no further entry in this table.
  t.push_back(command<&cmd_transition_vo>("transition_vo", Gate::Session, "Moves a variation to its next status."));
  // Marked reading() although it writes a file, as the workbook goes to path and the project's
  // data is what is read.
  t.push_back(
      command<&cmd_export_vo_register>("export_vo_register", Gate::Session, "Writes the VO register workbook to path.")
          .reading());
}

}  // namespace corvane
