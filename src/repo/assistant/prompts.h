// What the assistant is sent, and how its answers become records: the context
// of a question, the rate, BoQ, contract and audit prompts, and the mapping of
// answered JSON to BoQ lines, an import preview and a rate. The gate
// (require_ai_ready) runs before any of the builders that read the workspace,
// so that a refusal comes before any other read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "domain/dashboard/records.h"
#include "import/boq_lines.h"
#include "import/import_preview.h"
#include "util/record.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The instruction that asks for a bill of quantities as rows.
extern const std::string_view AI_BOQ_PROMPT;
// The instruction that asks for the particulars of a contract.
extern const std::string_view AI_CONTRACT_PROMPT;

// The instruction, two line feeds and the document text.
std::string build_boq_read_prompt(std::string_view document_text);
std::string build_contract_read_prompt(std::string_view document_text);

// The context of a question: the project's dashboard digest, its bills when
// the user may read the BoQ, the dashboard's payment, variation, claim and
// subcontractor tables (40 rows each), then the document's text; cut to
// AI_TEXT_LIMIT characters. Empty with neither project nor document.
Result<std::string> build_ask_context(Connection& conn, const Session& s, std::optional<int32_t> project_id,
                                      const std::optional<std::string>& document);
// The project's part of that context: the dashboard's heading, tiles,
// summary and attention points, the bills (when given) and the tables.
std::string ask_project_facts(const DashboardView& view, const BoqView* bills);
// The context, two line feeds, "Question: " and the question as typed.
std::string build_ask_prompt(std::string_view context, std::string_view question);

// The prompt asking for one item's unit rate, with up to three reference
// rates. Neither the item's own rate nor any candidate's code is sent.
Result<std::string> build_rate_prompt(Connection& conn, const Session& s, int32_t project_id, int32_t item_id);

#define AI_RATE_FIELDS(F)      \
  F(std::string, rate, "rate") \
  F(std::string, reasoning, "reasoning")
CVZ_RECORD(AiRate, AI_RATE_FIELDS)

// The rate in the JSON value found in the answer; "The AI assistant's rate is
// not a number." unless its text is a plain decimal.
Result<AiRate> ai_rate_from_json(const JsonIn& value);

// One answered row as a BoQ line; none when its reference is empty.
std::optional<PdfBoqLine> ai_boq_line_from_json(const JsonIn& row);
// The answered value as an import preview: an array's rows (anything else is
// no rows), led by the finding that asks for a check against the document.
ImportPreview ai_boq_preview_from_json(const JsonIn& value);

// The figures of an audit run that its narrative is written from.
struct AuditAreaFigures {
  std::string area;  // the area's label
  int64_t findings = 0;
  std::string amount_at_risk;
};
struct AuditFindingFigures {
  std::string audit;  // the area's key
  std::string severity;
  std::string text;
  std::string amount_at_risk;
  std::string fix;
};
struct AuditNarrativeFigures {
  std::string cutoff;
  std::string total_at_risk;
  std::vector<AuditAreaFigures> by_audit;
  std::vector<AuditFindingFigures> findings;  // most serious first
};
// The instruction, two line feeds, the heading, one line per area and one
// per finding for the first 60 findings.
std::string build_audit_narrative_prompt(const AuditNarrativeFigures& run);

}  // namespace corvane
