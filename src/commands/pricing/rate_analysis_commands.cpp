// Commands of the rate-analysis window: analyses with their lines, built up on
// every read, their adoption into the BoQ, and the productivity library kept
// beside them.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/pricing/productivity.h"
#include "repo/pricing/rate_analysis.h"
#include "repo/pricing/rate_analysis_edits.h"

namespace corvane {

// The whole entry is one argument of type Productivity, the same type list_productivity returns,
// so a listed entry can be changed and sent back in the same form.
#define SAVE_PRODUCTIVITY_ARGS(F) F(Productivity, entry, "entry")
CVZ_ARGS(SaveProductivityArgs, SAVE_PRODUCTIVITY_ARGS)

#define DELETE_PRODUCTIVITY_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteProductivityArgs, DELETE_PRODUCTIVITY_ARGS)

#define LIST_RATE_ANALYSES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListRateAnalysesArgs, LIST_RATE_ANALYSES_ARGS)

#define GET_RATE_ANALYSIS_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetRateAnalysisArgs, GET_RATE_ANALYSIS_ARGS)

#define NEW_RATE_ANALYSIS_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, item_id, "itemId")       \
  F(std::optional<int32_t>, copy_from, "copyFrom")
CVZ_ARGS(NewRateAnalysisArgs, NEW_RATE_ANALYSIS_ARGS)

#define SAVE_RATE_ANALYSIS_ARGS(F)                \
  F(int32_t, id, "id")                            \
  F(int32_t, version, "version")                  \
  F(std::string, title, "title", Name)            \
  F(std::string, markup_pct, "markupPct", Number) \
  F(std::string, notes, "notes", Note)
CVZ_ARGS(SaveRateAnalysisArgs, SAVE_RATE_ANALYSIS_ARGS)

#define SAVE_RATE_ANALYSIS_LINE_ARGS(F) \
  F(int32_t, analysis_id, "analysisId") \
  F(int32_t, version, "version")        \
  F(AnalysisLine, line, "line")
CVZ_ARGS(SaveRateAnalysisLineArgs, SAVE_RATE_ANALYSIS_LINE_ARGS)

#define DELETE_RATE_ANALYSIS_LINE_ARGS(F) \
  F(int32_t, id, "id")                    \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRateAnalysisLineArgs, DELETE_RATE_ANALYSIS_LINE_ARGS)

#define DELETE_RATE_ANALYSIS_ARGS(F) \
  F(int32_t, id, "id")               \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRateAnalysisArgs, DELETE_RATE_ANALYSIS_ARGS)

#define ADOPT_RATE_ANALYSIS_ARGS(F) \
  F(int32_t, id, "id")              \
  F(int32_t, version, "version")
CVZ_ARGS(AdoptRateAnalysisArgs, ADOPT_RATE_ANALYSIS_ARGS)

namespace {

// Commands without arguments still take a second parameter, NoArgs, so all handlers have the same
// shape. It is left unnamed because nothing is read from it.
Result<std::vector<Productivity>> cmd_list_productivity(CommandContext& ctx, const NoArgs&) {
  return list_productivity(ctx.db(), ctx.user());
}

// The productivity library is not tied to a project here: its commands pass no project id and no
// version, in contrast to the edits of rate analyses below.
Result<int32_t> cmd_save_productivity(CommandContext& ctx, const SaveProductivityArgs& a) {
  return save_productivity(ctx.db(), ctx.user(), a.entry);
}

Status cmd_delete_productivity(CommandContext& ctx, const DeleteProductivityArgs& a) {
  return delete_productivity(ctx.db(), ctx.user(), a.id);
}

// Gives the project's analyses as AnalysisRow entries; the lines of one analysis come from
// get_rate_analysis, which returns the fuller AnalysisDetail.
Result<std::vector<AnalysisRow>> cmd_list_rate_analyses(CommandContext& ctx, const ListRateAnalysesArgs& a) {
  return load_rate_analysis_rows(ctx.db(), ctx.user(), a.project_id);
}

Result<AnalysisDetail> cmd_get_rate_analysis(CommandContext& ctx, const GetRateAnalysisArgs& a) {
  return load_rate_analysis_detail(ctx.db(), ctx.user(), a.id);
}

// copy_from is passed on as an optional, so starting afresh and copying analysis 12 are told apart
// by whether a value is present, not by a special number such as 0. The item id is required in
// both cases. Project, version and item are all int32_t, so only their order keeps them apart.
Result<int32_t> cmd_new_rate_analysis(CommandContext& ctx, const NewRateAnalysisArgs& a) {
  return create_rate_analysis(ctx.db(), ctx.user(), a.project_id, a.version, a.item_id, a.copy_from);
}

// The braces fill the repository's input by position, and title, markup and notes are all strings.
// Changing the order here or in that type would compile and store the texts under the wrong
// fields. Lines are not part of this call; they have their own save and delete commands.
Status cmd_save_rate_analysis(CommandContext& ctx, const SaveRateAnalysisArgs& a) {
  return save_rate_analysis(ctx.db(), ctx.user(), a.id, a.version, {a.title, a.markup_pct, a.notes});
}

// The id argument is that of the analysis; the line's content comes in a.line. One call saves one
// line.
Result<int32_t> cmd_save_rate_analysis_line(CommandContext& ctx, const SaveRateAnalysisLineArgs& a) {
  return upsert_analysis_line(ctx.db(), ctx.user(), a.analysis_id, a.version, a.line);
}

// Takes the line's own id, not the analysis id that saving a line needs. The two are both int32_t
// and easy to confuse.
Status cmd_delete_rate_analysis_line(CommandContext& ctx, const DeleteRateAnalysisLineArgs& a) {
  return delete_rate_analysis_line(ctx.db(), ctx.user(), a.id, a.version);
}

Status cmd_delete_rate_analysis(CommandContext& ctx, const DeleteRateAnalysisArgs& a) {
  return delete_rate_analysis(ctx.db(), ctx.user(), a.id, a.version);
}

// No rate is passed in, only the analysis id and a version. The rate written to the BoQ item
// therefore comes from the stored analysis, and changes still open in the window must be saved
// before adopting.
Status cmd_adopt_rate_analysis(CommandContext& ctx, const AdoptRateAnalysisArgs& a) {
  return adopt_rate_analysis(ctx.db(), ctx.user(), a.id, a.version);
}

}  // namespace

// The order of the entries follows that of the handlers above, which makes a handler without an
// entry easy to spot. A new command needs its argument list, its handler and an entry here.
void add_pricing_rate_analysis_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_list_productivity>("list_productivity", Gate::Session, "The productivity library.").reading());
  t.push_back(command<&cmd_save_productivity>("save_productivity", Gate::Session, "Saves a productivity entry."));
  t.push_back(command<&cmd_delete_productivity>("delete_productivity", Gate::Session, "Deletes a productivity entry."));
  t.push_back(
      command<&cmd_list_rate_analyses>("list_rate_analyses", Gate::Session, "The project's rate analyses.").reading());
  t.push_back(command<&cmd_get_rate_analysis>("get_rate_analysis", Gate::Session, "One rate analysis with its lines.")
                  .reading());
  // Not marked reading(), even when it copies: the call creates a new analysis, whereas the two
  // entries before it only fetch.
  t.push_back(command<&cmd_new_rate_analysis>("new_rate_analysis", Gate::Session,
                                              "Starts a rate analysis for an item, optionally as a copy of copyFrom."));
  t.push_back(command<&cmd_save_rate_analysis>("save_rate_analysis", Gate::Session,
                                               "Stores a rate analysis's title, markup and notes."));
  t.push_back(
      command<&cmd_save_rate_analysis_line>("save_rate_analysis_line", Gate::Session, "Saves a rate-analysis line."));
  t.push_back(command<&cmd_delete_rate_analysis_line>("delete_rate_analysis_line", Gate::Session,
                                                      "Deletes a rate-analysis line."));
  t.push_back(command<&cmd_delete_rate_analysis>("delete_rate_analysis", Gate::Session, "Deletes a rate analysis."));
  t.push_back(command<&cmd_adopt_rate_analysis>("adopt_rate_analysis", Gate::Session,
                                                "Writes the analysed rate into the BoQ item."));
}

}  // namespace corvane
