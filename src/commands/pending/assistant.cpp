// Not built yet: the assistant. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "import/import_preview.h"

namespace corvane {

#define AI_ASK_ARGS(F)                               \
  F(std::optional<int32_t>, project_id, "projectId") \
  F(std::string, question, "question")               \
  F(std::optional<std::string>, document, "document")
CVZ_ARGS(AiAskArgs, AI_ASK_ARGS)

#define AI_READ_CONTRACT_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(AiReadContractArgs, AI_READ_CONTRACT_ARGS)

#define AI_READ_BOQ_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(AiReadBoqArgs, AI_READ_BOQ_ARGS)

#define AI_SUGGEST_RATE_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(int32_t, item_id, "itemId")
CVZ_ARGS(AiSuggestRateArgs, AI_SUGGEST_RATE_ARGS)

#define AI_AUDIT_NARRATIVE_ARGS(F) F(int32_t, run_id, "runId")
CVZ_ARGS(AiAuditNarrativeArgs, AI_AUDIT_NARRATIVE_ARGS)

void add_pending_assistant_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<AiAskArgs, std::string>(
      "ai_ask", Gate::Session,
      "Asks the assistant a question about a project, optionally with a document to read (asynchronous).",
      Mode::Async));
  t.push_back(pending<AiReadContractArgs, std::vector<Unbuilt<"AiParticular">>>(
      "ai_read_contract", Gate::Session,
      "Reads contract particulars from a contract PDF with the assistant, as a preview (asynchronous).", Mode::Async));
  t.push_back(pending<AiReadBoqArgs, ImportPreview>(
      "ai_read_boq", Gate::Session, "Reads a BoQ PDF with the assistant into an import preview (asynchronous).",
      Mode::Async));
  t.push_back(pending<AiSuggestRateArgs, Unbuilt<"AiRate">>(
      "ai_suggest_rate", Gate::Session, "A rate suggestion for a BoQ item from the assistant (asynchronous).",
      Mode::Async));
  t.push_back(pending<AiAuditNarrativeArgs, std::string>(
      "ai_audit_narrative", Gate::Session, "A narrative of an audit run written by the assistant (asynchronous).",
      Mode::Async));
}

}  // namespace corvane
