// Not built yet: rate analyses, the productivity library and quotations. The rows and argument records are final,
// so the front end's bindings are; each command answers "This command is not available yet." once its arguments are
// read and its gate passed. The area that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

// Declares the commands for the productivity library and for rate analyses as rows without bodies.
// Each argument list becomes a record through CVZ_ARGS, and a pending row pairs such a record, or
// NoArgs, with the result type the command is to have. Analyses are addressed in steps: by project
// to list or start them, by their own id to read, save, delete or adopt them, and by analysis or
// line id for their lines. Nothing here touches a database.
#define SAVE_PRODUCTIVITY_ARGS(F) F(AnyObject, entry, "entry")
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

#define SAVE_RATE_ANALYSIS_ARGS(F)        \
  F(int32_t, id, "id")                    \
  F(int32_t, version, "version")          \
  F(std::string, title, "title")          \
  F(std::string, markup_pct, "markupPct") \
  F(std::string, notes, "notes")
CVZ_ARGS(SaveRateAnalysisArgs, SAVE_RATE_ANALYSIS_ARGS)

#define SAVE_RATE_ANALYSIS_LINE_ARGS(F) \
  F(int32_t, analysis_id, "analysisId") \
  F(int32_t, version, "version")        \
  F(AnyObject, line, "line")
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

void add_pending_pricing_commands(std::vector<CommandSpec>& t) {
  // Takes NoArgs, as the library is not asked for by project. Unbuilt carries the result's name as
  // a string, so no C++ record of that name is needed here.
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"Productivity">>>("list_productivity", Gate::Session,
                                                                    "The productivity library."));
  // The entry is an AnyObject, so its fields are not spelled out in this record. Neither this row
  // nor the delete below takes a version, unlike the rows that change rate analyses.
  t.push_back(
      pending<SaveProductivityArgs, int32_t>("save_productivity", Gate::Session, "Saves a productivity entry."));
  t.push_back(
      pending<DeleteProductivityArgs, void>("delete_productivity", Gate::Session, "Deletes a productivity entry."));
  t.push_back(pending<ListRateAnalysesArgs, std::vector<Unbuilt<"AnalysisRow">>>("list_rate_analyses", Gate::Session,
                                                                                 "The project's rate analyses."));
  t.push_back(pending<GetRateAnalysisArgs, Unbuilt<"AnalysisDetail">>("get_rate_analysis", Gate::Session,
                                                                      "One rate analysis with its lines."));
  // The version goes with the project here, since the analysis has no id yet. The int32_t result
  // is declared for a command that creates a row, and copyFrom may be left out.
  t.push_back(pending<NewRateAnalysisArgs, int32_t>(
      "new_rate_analysis", Gate::Session, "Starts a rate analysis for an item, optionally as a copy of copyFrom."));
  // The markup is declared as a string and not as a floating-point number, so its digits arrive as
  // they were typed. Lines are not part of this record; they have their own commands below.
  t.push_back(pending<SaveRateAnalysisArgs, void>("save_rate_analysis", Gate::Session,
                                                  "Stores a rate analysis's title, markup and notes."));
  // Names the parent by analysisId, whereas the delete below takes the id of the line itself.
  // Mixing up the two would compile, as both are int32_t.
  t.push_back(pending<SaveRateAnalysisLineArgs, int32_t>("save_rate_analysis_line", Gate::Session,
                                                         "Saves a rate-analysis line."));
  t.push_back(pending<DeleteRateAnalysisLineArgs, void>("delete_rate_analysis_line", Gate::Session,
                                                        "Deletes a rate-analysis line."));
  t.push_back(pending<DeleteRateAnalysisArgs, void>("delete_rate_analysis", Gate::Session, "Deletes a rate analysis."));
  // The arguments name the analysis and a version but no BoQ item, so the body has to get the item
  // from the analysis.
  t.push_back(pending<AdoptRateAnalysisArgs, void>("adopt_rate_analysis", Gate::Session,
                                                   "Writes the analysed rate into the BoQ item."));
}

}  // namespace corvane
