// The five requests to the assistant. Each runs as a task of its own
// (Mode::Async): the command road, the gate, what the prompt needs, and then
// the pooled connection goes back before the one request, so a wait of up to
// two minutes holds none of the pool's connections. Nothing is written.
#include "ai/client.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/assistant/particulars.h"
#include "repo/assistant/prompts.h"
#include "repo/assistant/settings.h"
#include "repo/control/reads.h"

namespace corvane {

// Only the question is required. The project and the document may each be left out, and
// build_ask_context() receives both as optionals, so it is the place that deals with a question
// asked without either.
#define AI_ASK_ARGS(F)                               \
  F(std::optional<int32_t>, project_id, "projectId") \
  F(std::string, question, "question", Note)         \
  F(std::optional<std::string>, document, "document", Path)
CVZ_ARGS(AiAskArgs, AI_ASK_ARGS)

#define AI_READ_CONTRACT_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(AiReadContractArgs, AI_READ_CONTRACT_ARGS)

#define AI_READ_BOQ_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(AiReadBoqArgs, AI_READ_BOQ_ARGS)

#define AI_SUGGEST_RATE_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(int32_t, item_id, "itemId")
CVZ_ARGS(AiSuggestRateArgs, AI_SUGGEST_RATE_ARGS)

#define AI_AUDIT_NARRATIVE_ARGS(F) F(int32_t, run_id, "runId")
CVZ_ARGS(AiAuditNarrativeArgs, AI_AUDIT_NARRATIVE_ARGS)

namespace {

// The last step of all five requests. Once it is called the handler no longer holds its
// connection, so everything read through ctx.db() must already be in the config and the prompt,
// which are plain values by then. The handlers below do nothing with the database after it
// returns; they only work on the answer's text.
Result<std::string> ask(CommandContext& ctx, const AiRequestConfig& config, const std::string& prompt) {
  // This has to come before the send: the other way round, the connection would stay taken for the
  // whole wait.
  ctx.release_connection();
  return send_ai_request(config, AI_SYSTEM_PROMPT, prompt);
}

// A failed gate or a failed context returns its error at once, so no request is sent for it. The
// answer goes back as the assistant wrote it, with no JSON looked for, unlike the three handlers
// that follow.
Result<std::string> cmd_ai_ask(CommandContext& ctx, const AiAskArgs& a) {
  CVZ_TRY_ASSIGN(const AiRequestConfig config, require_ai_ready(ctx.db(), ctx.user(), *ctx.state.credentials));
  CVZ_TRY_ASSIGN(const std::string context, build_ask_context(ctx.db(), ctx.user(), a.project_id, a.document));
  // The prompt is an argument, so it is fully built before ask() starts and releases the
  // connection.
  return ask(ctx, config, build_ask_prompt(context, a.question));
}

// The answer passes two tests, each with its own message: first that some JSON can be taken out of
// the text, then that this JSON reads as a list of particulars. Nothing is stored; what the user
// accepts comes back through apply_contract_particulars.
Result<std::vector<AiParticular>> cmd_ai_read_contract(CommandContext& ctx, const AiReadContractArgs& a) {
  // One call covers both the gate and the document's text, and both parts are used after it:
  // ready.text for the prompt and ready.config for the request.
  CVZ_TRY_ASSIGN(const AiReadyDocument ready,
                 require_ai_ready_with_document(ctx.db(), ctx.user(), *ctx.state.credentials, a.path));
  CVZ_TRY_ASSIGN(const std::string answer, ask(ctx, ready.config, build_contract_read_prompt(ready.text)));
  const auto value = extract_answer_json(answer);
  if (!value) return CommandError::invalid("The AI assistant did not return a list of particulars.");
  auto list = read_ai_particular_list(*value);
  if (!list) return CommandError::invalid("The AI assistant's list could not be read.");
  // The list is a local that is not const, so its vector can be moved into the result instead of
  // copied.
  return std::move(*list);
}

// Answers with the same ImportPreview type that preview_boq_import gives for a file and that
// import_boq_preview takes, so rows read by the assistant can be looked at and saved in the same
// way.
Result<ImportPreview> cmd_ai_read_boq(CommandContext& ctx, const AiReadBoqArgs& a) {
  CVZ_TRY_ASSIGN(const AiReadyDocument ready,
                 require_ai_ready_with_document(ctx.db(), ctx.user(), *ctx.state.credentials, a.path));
  CVZ_TRY_ASSIGN(const std::string answer, ask(ctx, ready.config, build_boq_read_prompt(ready.text)));
  const auto value = extract_answer_json(answer);
  if (!value) return CommandError::invalid("The AI assistant did not return BOQ rows.");
  return ai_boq_preview_from_json(*value);
}

Result<AiRate> cmd_ai_suggest_rate(CommandContext& ctx, const AiSuggestRateArgs& a) {
  CVZ_TRY_ASSIGN(const AiRequestConfig config, require_ai_ready(ctx.db(), ctx.user(), *ctx.state.credentials));
  // The prompt is built from the project and item while the connection is still held, and a
  // failure here ends the command before anything is sent.
  CVZ_TRY_ASSIGN(const std::string prompt, build_rate_prompt(ctx.db(), ctx.user(), a.project_id, a.item_id));
  CVZ_TRY_ASSIGN(const std::string answer, ask(ctx, config, prompt));
  const auto value = extract_answer_json(answer);
  if (!value) return CommandError::invalid("The AI assistant did not return a rate.");
  return ai_rate_from_json(*value);
}

// What the narrative is written from: the run's figures as it holds them.
AuditNarrativeFigures narrative_figures(const AuditRun& run) {
  // The braces fill the members by position: cutoff, total at risk, then two empty lists for the
  // loops below. Reordering the struct's members would need the same change here.
  AuditNarrativeFigures out{run.cutoff, run.total_at_risk, {}, {}};
  for (const auto& area : run.by_audit) out.by_audit.push_back({area.label, area.findings, area.amount});
  // The order of the run is kept and nothing is left out or added up again: a run with 2 areas and
  // 3 findings gives 2 and 3 entries. The audit and severity enums become their texts, since the
  // prompt is made of words.
  for (const auto& f : run.findings)
    out.findings.push_back(
        {std::string(enum_text(f.audit)), std::string(enum_text(f.severity)), f.text, f.amount_at_risk, f.fix});
  return out;
}

// The gate comes before the run is looked up, so a switched-off assistant is
// reported even for a run that does not exist.
Result<std::string> cmd_ai_audit_narrative(CommandContext& ctx, const AiAuditNarrativeArgs& a) {
  CVZ_TRY_ASSIGN(const AiRequestConfig config, require_ai_ready(ctx.db(), ctx.user(), *ctx.state.credentials));
  CVZ_TRY_ASSIGN(const AuditRun run, load_audit_run(ctx.db(), ctx.user(), a.run_id));
  return ask(ctx, config, build_audit_narrative_prompt(narrative_figures(run)));
}

}  // namespace

// Each row names Mode::Async as its last argument and is marked reading(). A request added without
// the mode would not run as a task of its own, although it may wait on the assistant just as long.
void add_assistant_request_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_ai_ask>(
                  "ai_ask", Gate::Session,
                  "Asks the assistant a question about a project, optionally with a document to read (asynchronous).",
                  Mode::Async)
                  .reading());
  t.push_back(command<&cmd_ai_read_contract>(
                  "ai_read_contract", Gate::Session,
                  "Reads contract particulars from a contract PDF with the assistant, as a preview (asynchronous).",
                  Mode::Async)
                  .reading());
  t.push_back(command<&cmd_ai_read_boq>("ai_read_boq", Gate::Session,
                                        "Reads a BoQ PDF with the assistant into an import preview (asynchronous).",
                                        Mode::Async)
                  .reading());
  t.push_back(command<&cmd_ai_suggest_rate>("ai_suggest_rate", Gate::Session,
                                            "A rate suggestion for a BoQ item from the assistant (asynchronous).",
                                            Mode::Async)
                  .reading());
  t.push_back(command<&cmd_ai_audit_narrative>("ai_audit_narrative", Gate::Session,
                                               "A narrative of an audit run written by the assistant (asynchronous).",
                                               Mode::Async)
                  .reading());
}

}  // namespace corvane
