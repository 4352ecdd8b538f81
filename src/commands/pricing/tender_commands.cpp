// Commands of the tender window: the estimate, the project's and each bill's
// markups, and the adjudication workbook.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/pricing/tender.h"

namespace corvane {

// The project id alone selects the tender; there is no separate tender id in any command here.
#define GET_TENDER_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetTenderArgs, GET_TENDER_ARGS)

#define SAVE_TENDER_ARGS(F)                             \
  F(int32_t, project_id, "projectId")                   \
  F(int32_t, version, "version")                        \
  F(std::string, overheads_pct, "overheadsPct", Number) \
  F(std::string, risk_pct, "riskPct", Number)           \
  F(std::string, profit_pct, "profitPct", Number)       \
  F(std::string, notes, "notes", Note)
CVZ_ARGS(SaveTenderArgs, SAVE_TENDER_ARGS)

#define SAVE_TENDER_MARKUP_ARGS(F)                                     \
  F(int32_t, project_id, "projectId")                                  \
  F(int32_t, version, "version")                                       \
  F(int32_t, bill_id, "billId")                                        \
  F(std::optional<std::string>, overheads_pct, "overheadsPct", Number) \
  F(std::optional<std::string>, risk_pct, "riskPct", Number)           \
  F(std::optional<std::string>, profit_pct, "profitPct", Number)
CVZ_ARGS(SaveTenderMarkupArgs, SAVE_TENDER_MARKUP_ARGS)

#define EXPORT_ADJUDICATION_ARGS(F)   \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportAdjudicationArgs, EXPORT_ADJUDICATION_ARGS)

namespace {

Result<TenderView> cmd_get_tender(CommandContext& ctx, const GetTenderArgs& a) {
  return build_tender_view(ctx.db(), ctx.user(), a.project_id);
}

// The last argument is filled by position: overheads, risk, profit, then notes. All four are
// strings, so a changed order would compile and store, say, the risk percentage as profit.
Status cmd_save_tender(CommandContext& ctx, const SaveTenderArgs& a) {
  return save_tender(ctx.db(), ctx.user(), a.project_id, a.version,
                     {a.overheads_pct, a.risk_pct, a.profit_pct, a.notes});
}

// The three percentages are optional here but plain strings in save_tender. Each is handed on with
// its presence intact, so a bill can send profit "5" and leave overheads and risk without a value.
// Replacing a missing value with "0" would turn "not set" into a markup of zero.
Status cmd_save_tender_markup(CommandContext& ctx, const SaveTenderMarkupArgs& a) {
  return save_tender_markup(ctx.db(), ctx.user(), a.project_id, a.version, a.bill_id,
                            {a.overheads_pct, a.risk_pct, a.profit_pct});
}

Status cmd_export_adjudication(CommandContext& ctx, const ExportAdjudicationArgs& a) {
  return export_adjudication(ctx.db(), ctx.user(), a.project_id, a.path);
}

}  // namespace

void add_pricing_tender_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_get_tender>("get_tender", Gate::Session, "The tender with its markups and totals.").reading());
  t.push_back(command<&cmd_save_tender>("save_tender", Gate::Session, "Stores the project's markups and notes."));
  // Storing and clearing share this command; the arguments have no separate flag for clearing, so
  // the optional percentages have to express it.
  t.push_back(
      command<&cmd_save_tender_markup>("save_tender_markup", Gate::Session, "Stores or clears one bill's markups."));
  // Marked reading() although it writes a file: the workbook goes to the caller's path, and the
  // call takes no version as the two saves above do.
  t.push_back(command<&cmd_export_adjudication>("export_adjudication", Gate::Session,
                                                "Writes the tender adjudication workbook to path.")
                  .reading());
}

}  // namespace corvane
