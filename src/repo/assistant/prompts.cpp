// The assistant's prompts, word for word, and the reading of its answers
// into records. What a prompt carries is only what the user was told is sent.
#include "repo/assistant/prompts.h"

#include <algorithm>

#include "import/boq_pdf.h"
#include "repo/assistant/documents.h"
#include "repo/boq/reads.h"
#include "repo/dashboard/reads.h"
#include "repo/pricing/reads.h"
#include "util/json_text.h"
#include "util/numbers.h"

namespace corvane {

// Turns workspace data and document text into prompts, and turns the model's JSON answers into
// records. Outgoing text is assembled by small append helpers. A question's context is cut to the
// character limit only after the project facts and the document are joined. Incoming rows go
// through field_text, which flattens a member to text, and stricter readers for bills, figures and
// pages build on it. The keys named in the prompt texts are the ones the readers look up, so a
// prompt and its reader must change together.
const std::string_view AI_BOQ_PROMPT =
    "Read the bill of quantities below. Answer only with a JSON array of rows {\"bill_no\", \"bill_name\", \"ref\", "
    "\"description\", \"unit\", \"qty\", \"rate\", \"amount\", \"heading\", \"page\"}; numbers as plain decimals "
    "without thousands separators; heading true for headings without quantity; page from the [page n] markers. "
    "Keep descriptions as written.";

// The keys listed here are matched by exact name in apply_to_terms, so renaming one here stops it
// reaching the terms. contract_sum has no counterpart there and is neither applied nor recorded.
const std::string_view AI_CONTRACT_PROMPT =
    "From the contract below, extract these particulars when stated: retention_pct, retention_limit_pct, "
    "advance_pct, recovery_pct, vat_pct (all as numbers without %), dlp (defects period in days), payment_days, "
    "commencement (yyyy-mm-dd), completion (yyyy-mm-dd), contract_sum (number). Answer only with a JSON array of "
    "objects {\"key\", \"label\", \"value\", \"page\"} where page is the [page n] the value is on. Leave out what is "
    "not stated.";

namespace {

constexpr size_t kDashTableRows = 40;
constexpr size_t kRateCandidates = 3;
constexpr size_t kNarrativeFindings = 60;

std::string instruction_then(std::string_view instruction, std::string_view text) {
  std::string out;
  out.reserve(instruction.size() + 2 + text.size());
  out += instruction;
  out += "\n\n";
  out += text;
  return out;
}

// Empty cells keep their separators, so a row's cells stay under the labels written by the same
// helper: "1", "" and "m3" become "1 |  | m3". An empty list still writes a line feed.
void append_joined(std::string& out, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += " | ";
    out += cells[i];
  }
  out += '\n';
}

// A list of what may leave: a section of any other key is skipped by append_sections until it is
// named here.
bool sent_section(SectionKey key) {
  return key == SectionKey::Ipc || key == SectionKey::Variations || key == SectionKey::Claims ||
         key == SectionKey::Subcontractors;
}

void append_dashboard(std::string& out, const DashboardView& view) {
  out += "Project: " + view.title + " (currency " + view.currency + ", figures at " + view.cutoff + ")\n";
  for (const auto& tile : view.tiles) {
    out += tile.label + ": " + tile.value;
    if (tile.note) out += " (" + *tile.note + ")";
    out += '\n';
  }
  out += "Summary:\n";
  for (const auto& line : view.narrative) out += "- " + line + "\n";
  out += "Attention points:\n";
  for (const auto& alert : view.alerts) out += "- [" + std::string(enum_text(alert.level)) + "] " + alert.text + "\n";
}

void append_bills(std::string& out, const BoqView& boq) {
  out += "Bills:\n";
  for (const auto& bill : boq.bills) out += "- " + bill.no + " " + bill.name + ": " + bill.amount + "\n";
}

void append_sections(std::string& out, const DashboardView& view) {
  for (const auto& section : view.sections) {
    if (!sent_section(section.key)) continue;
    for (const auto& block : section.blocks) {
      // A section may hold blocks of other types, which are passed over. Each table repeats the
      // section's title, so two tables in one section appear under the same heading.
      const auto* table = std::get_if<ReportTable>(&block);
      if (!table) continue;
      out += section.title + ":\n";
      std::vector<std::string> labels;
      labels.reserve(table->columns.size());
      for (const auto& c : table->columns) labels.push_back(c.label);
      append_joined(out, labels);
      // The limit counts rows per table, without the label line: a table of 55 rows sends its
      // first 40, and nothing in the text marks the cut.
      const size_t rows = std::min(table->rows.size(), kDashTableRows);
      for (size_t r = 0; r < rows; ++r) append_joined(out, table->rows[r]);
    }
  }
}

// The text of one member of an answered row: a string's characters, any
// other value's compact JSON; then every comma removed and double quotes
// trimmed from both ends.
std::string field_text(const JsonIn& row, const char* key) {
  std::string text;
  // A row that is not an object and a member that is absent both end as empty text, so callers
  // need no separate check. A JSON null, by contrast, arrives as the word "null", which bill_field
  // and figure_field handle.
  if (row.is_object()) {
    if (auto it = row.find(key); it != row.end()) text = it->is_string() ? it->get<std::string>() : dump_json(*it);
  }
  // Lets a figure answered with thousands separators through: "1,250.00" becomes "1250.00".
  std::erase(text, ',');
  const size_t first = text.find_first_not_of('"');
  // Text of nothing but quotes is empty. Past this point a character other than a quote exists, so
  // the search from the end below must find one.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of('"') - first + 1);
}

// A missing member, an empty string, a JSON null and the word "null" all mean that no bill was
// stated.
std::optional<std::string> bill_field(const JsonIn& row, const char* key) {
  std::string text = field_text(row, key);
  if (text.empty() || text == "null") return std::nullopt;
  return text;
}

std::string figure_field(const JsonIn& row, const char* key) {
  std::string text = field_text(row, key);
  // The search resumes at the place of the erasure because the following text has moved up to it.
  // A JSON null thus becomes an empty figure.
  for (size_t at = text.find("null"); at != std::string::npos; at = text.find("null", at)) text.erase(at, 4);
  return text;
}

uint64_t page_of(const JsonIn& row) {
  if (!row.is_object()) return 1;
  auto it = row.find("page");
  if (it == row.end()) return 1;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  // The library keeps signed and unsigned integers apart, so a non-negative value held as signed
  // is accepted here.
  if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint64_t>(it->get<int64_t>());
  return 1;
}

// An optional sign, digits (an underscore only between two of them) and at
// most one decimal point: no exponent, separator, space or currency.
bool is_plain_decimal(std::string_view s) {
  // The sign is dropped for good, so parse_decimal below sees only the magnitude. "-1_250.50"
  // passes as 1250.50, while "1e3", "1_" and "1._5" are refused.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  bool digit = false, point = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c == '_') {
      const auto is_digit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
      if (i == 0 || !is_digit(i - 1) || !is_digit(i + 1)) return false;
    } else {
      return false;
    }
  }
  // Refuses what the loop lets through without a digit: an empty text, a lone sign or a lone
  // point.
  if (!digit) return false;
  std::string plain(s);
  std::erase(plain, '_');
  return parse_decimal(plain).has_value();
}

}  // namespace

std::string build_boq_read_prompt(std::string_view document_text) {
  return instruction_then(AI_BOQ_PROMPT, document_text);
}
std::string build_contract_read_prompt(std::string_view document_text) {
  return instruction_then(AI_CONTRACT_PROMPT, document_text);
}

Result<std::string> build_ask_context(Connection& conn, const Session& s, std::optional<int32_t> project_id,
                                      const std::optional<std::string>& document) {
  std::string out;
  if (project_id) {
    CVZ_TRY_ASSIGN(const DashboardView view, build_dashboard(conn, s, {*project_id}, std::nullopt));
    // The bills go only to a user who may read the BoQ; otherwise they are
    // simply left out.
    std::optional<BoqView> boq;
    if (!check_module_access(conn, s, WindowKey::Boq, Access::Read, true, *project_id)) {
      // A failure to load the bills only leaves them out, whereas a failure to build the dashboard
      // or read the document ends the request with its error.
      if (auto loaded = build_boq_view(conn, s.user_id, *project_id)) boq = std::move(loaded).value();
    }
    out = ask_project_facts(view, boq ? &*boq : nullptr);
  }
  if (document) {
    out += "\nDocument:\n";
    CVZ_TRY_ASSIGN(const std::string text, read_document_text(*document));
    out += text;
  }
  // The cut falls on the end, so the document gives way before the project facts. With 5,000
  // characters of facts and 11 for the document heading, 54,989 remain for the document.
  return cut_to_characters(std::move(out), AI_TEXT_LIMIT);
}

// The order decides what survives a later cut: the digest first, then the bills, and the tables
// last. A null `bills` leaves out that part with its heading.
std::string ask_project_facts(const DashboardView& view, const BoqView* bills) {
  std::string out;
  append_dashboard(out, view);
  if (bills) append_bills(out, *bills);
  append_sections(out, view);
  return out;
}

// Nothing is cut here. The context arrives already limited, so the question is added whole and
// cannot be lost from the end.
std::string build_ask_prompt(std::string_view context, std::string_view question) {
  std::string out;
  // 12 is the length of the two line feeds and "Question: " together.
  out.reserve(context.size() + 12 + question.size());
  out += context;
  out += "\n\nQuestion: ";
  out += question;
  return out;
}

Result<std::string> build_rate_prompt(Connection& conn, const Session& s, int32_t project_id, int32_t item_id) {
  CVZ_TRY_ASSIGN(const std::vector<Suggestion> found,
                 suggest_rate_candidates(conn, s, project_id, std::vector<int32_t>{item_id}, 10));
  // One item id was asked for, so an empty result means the item was not found, and the first
  // suggestion is the one used below.
  if (found.empty()) return CommandError::not_found("BOQ item not found.");
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT currency FROM projects WHERE id = ?1", project_id));
  CVZ_TRY_STATUS(st.expect_row());
  const std::string currency = st.text(0);
  const Suggestion& item = found.front();
  std::string lines;
  // Takes the leading candidates in the order they were returned, without sorting them again.
  const size_t n = std::min(item.candidates.size(), kRateCandidates);
  for (size_t i = 0; i < n; ++i) {
    const Candidate& c = item.candidates[i];
    if (i > 0) lines += '\n';
    lines += "- " + c.description + " (" + c.source + ") " + c.rate + " per " + c.unit + " [" +
             std::to_string(c.confidence) + "]";
  }
  // Says outright that there are no references, so the heading is not followed by nothing.
  if (lines.empty()) lines = "(none)";
  return "Suggest a unit rate in " + currency +
         " for this BOQ item, based on the reference rates (description, source, rate per unit, match %). Answer "
         "only with JSON {\"rate\": number, \"reasoning\": text}.\nItem: " +
         item.reference + " \u2014 " + item.description + " (unit " + item.unit + ")\nReference rates:\n" + lines;
}

Result<AiRate> ai_rate_from_json(const JsonIn& value) {
  AiRate out;
  if (value.is_object()) {
    if (auto it = value.find("rate"); it != value.end()) {
      // Accepts the rate as a number or as text: 12.5 and "12.5" both give 12.5 once the outer
      // quotes are stripped. Commas are kept, unlike in field_text, so "1,250" is refused below.
      std::string text = dump_json(*it);
      const size_t first = text.find_first_not_of('"');
      out.rate = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of('"') - first + 1);
    }
    if (auto it = value.find("reasoning"); it != value.end() && it->is_string()) out.reasoning = it->get<std::string>();
  }
  // Also catches an answer that is not an object or has no rate, since the rate is then still
  // empty. Missing reasoning is allowed and stays empty.
  if (!is_plain_decimal(out.rate)) return CommandError::invalid("The AI assistant's rate is not a number.");
  return out;
}

std::optional<PdfBoqLine> ai_boq_line_from_json(const JsonIn& row) {
  PdfBoqLine line;
  line.ref = field_text(row, "ref");
  if (line.ref.empty()) return std::nullopt;
  line.page = page_of(row);
  line.bill_no = bill_field(row, "bill_no");
  line.bill_name = bill_field(row, "bill_name");
  line.description = field_text(row, "description");
  line.unit = field_text(row, "unit");
  line.qty = figure_field(row, "qty");
  line.rate = figure_field(row, "rate");
  line.amount = figure_field(row, "amount");
  if (row.is_object()) {
    auto it = row.find("heading");
    // Only a JSON true marks a heading; the text "true" or the number 1 does not.
    line.heading = it != row.end() && it->is_boolean() && it->get<bool>();
  }
  return line;
}

ImportPreview ai_boq_preview_from_json(const JsonIn& value) {
  std::vector<PdfBoqLine> lines;
  if (value.is_array()) {
    for (const auto& row : value)
      if (auto line = ai_boq_line_from_json(row)) lines.push_back(std::move(*line));
  }
  // The lines go through the same preview builder as lines of a PDF bill. The finding below counts
  // the rows of that preview, not the rows answered.
  ImportPreview preview = build_pdf_boq_preview(lines, 0);
  preview.findings.insert(preview.findings.begin(),
                          ImportFinding{FindingSeverity::Info, "AI assistant",
                                        std::to_string(preview.rows.size()) + " rows were read by the AI assistant.",
                                        "Check the preview against the document before importing."});
  // The rows' findings are counted from the first: each has moved one on.
  if (preview.rows_read) {
    // A row that pointed at findings 0 and 2 now points at 1 and 3. This must run once for each
    // finding put in front.
    for (ImportRowRead& read : *preview.rows_read)
      for (int32_t& f : read.findings) ++f;
  }
  return preview;
}

std::string build_audit_narrative_prompt(const AuditNarrativeFigures& run) {
  std::string out =
      "Write a short executive narrative (at most 200 words) of this commercial audit for management: the main "
      "risks, the amounts and the first actions. Plain text, no headings.\n\n";
  out += "Commercial audit at " + run.cutoff + ". Total amount at risk " + run.total_at_risk + ".\n";
  for (const auto& a : run.by_audit)
    out += a.area + ": " + std::to_string(a.findings) + " finding(s), " + a.amount_at_risk + " at risk\n";
  // Areas are all listed, but findings stop at the limit. They are taken in the order given, so
  // the caller's sorting decides which are dropped.
  const size_t n = std::min(run.findings.size(), kNarrativeFindings);
  for (size_t i = 0; i < n; ++i) {
    const auto& f = run.findings[i];
    out += "- [" + f.severity + "] " + f.audit + ": " + f.text + " (at risk " + f.amount_at_risk + ") Fix: " + f.fix +
           "\n";
  }
  return out;
}

}  // namespace corvane
