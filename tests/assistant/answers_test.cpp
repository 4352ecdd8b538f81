// The assistant's answers read into records: BoQ rows into lines and an import
// preview, a rate, and a list of contract particulars; and the prompts whose
// wording is fixed.
#include <gtest/gtest.h>

#include "repo/assistant/particulars.h"
#include "repo/assistant/prompts.h"

namespace corvane::testing {
namespace answer_cases {

// Feeds sample JSON answers to the readers and compares the resulting records, mostly flattened
// into one line of text so that a failed case shows all its fields at once. The readers differ in
// strictness. BoQ rows are mended where possible and dropped where not, a rate must be a plain
// decimal, and one bad element refuses a whole list of particulars. The last tests go the other
// way and build the prompts, checking how they begin and end and, for some, how long they are.
JsonIn parsed(const char* text) { return JsonIn::parse(text); }

// ref|description|unit|qty|rate|amount|bill_no|bill_name|page|heading
std::string line_text(const std::optional<PdfBoqLine>& l) {
  // Stands for a row that gave no line at all, which differs from a line whose fields are empty.
  if (!l) return "none";
  // A missing bill number or name shows as a dash, so that it cannot be mistaken for an empty
  // text.
  return l->ref + "|" + l->description + "|" + l->unit + "|" + l->qty + "|" + l->rate + "|" + l->amount + "|" +
         l->bill_no.value_or("-") + "|" + l->bill_name.value_or("-") + "|" + std::to_string(l->page) + "|" +
         (l->heading ? "H" : "");
}

TEST(AssistantAnswers, BoqRowsMapToLines) {
  // The page must be a JSON whole number of zero or more: "4", -1 and 4.0 all fall back to page 1,
  // while 0 stays 0. Only a real true makes a heading; the text "true" and the number 1 do not.
  struct Case {
    const char* row;
    const char* line;
  };
  // Text loses its commas and quotation marks but is otherwise kept: "1,250.50" becomes 1250.50
  // and "  7 " keeps its blanks. A JSON number is written out anew, so 1250.50 becomes 1250.5 and
  // 1e3 becomes 1000.0. The word null is also cut out of a quantity, so "nullnull5" gives 5. A
  // null ref gives the text null and still makes a line, whereas a ref that is absent, or empty
  // once its quotation marks are gone, makes none.
  const Case cases[] = {
      {R"({"ref":"A.1","qty":"1,250.50","rate":12,"amount":null})", "A.1|||1250.50|12||-|-|1|"},
      {R"({"ref":"A.1","qty":1250.50,"rate":1e3,"amount":"2,500"})", "A.1|||1250.5|1000.0|2500|-|-|1|"},
      {R"({"ref":3,"description":"Excavation, in trenches","unit":"\"m3\""})", "3|Excavation in trenches|m3||||-|-|1|"},
      {R"({"ref":null})", "null||||||-|-|1|"},
      {R"({"ref":""})", "none"},
      {R"({"ref":"\"\"\""})", "none"},
      {R"({"description":"no ref"})", "none"},
      {R"(["A.1","x"])", "none"},
      {R"({"ref":"B","bill_no":null,"bill_name":""})", "B||||||-|-|1|"},
      {R"({"ref":"B","bill_no":"null","bill_name":"Works"})", "B||||||-|Works|1|"},
      {R"({"ref":"B","bill_no":2,"bill_name":"Bill, two"})", "B||||||2|Bill two|1|"},
      {R"({"ref":"P","page":4})", "P||||||-|-|4|"},
      {R"({"ref":"P","page":"4"})", "P||||||-|-|1|"},
      {R"({"ref":"P","page":-1})", "P||||||-|-|1|"},
      {R"({"ref":"P","page":4.0})", "P||||||-|-|1|"},
      {R"({"ref":"P","page":0})", "P||||||-|-|0|"},
      {R"({"ref":"H","heading":true})", "H||||||-|-|1|H"},
      {R"({"ref":"H","heading":"true"})", "H||||||-|-|1|"},
      {R"({"ref":"H","heading":1})", "H||||||-|-|1|"},
      {R"({"ref":"Q","qty":"nullnull5","rate":"  7 "})", "Q|||5|  7 ||-|-|1|"},
  };
  for (const auto& c : cases) EXPECT_EQ(line_text(ai_boq_line_from_json(parsed(c.row))), c.line) << c.row;
}

// Puts a finding's severity, area, text and fix into one string, so that a whole finding is
// compared at once.
std::vector<std::string> finding_texts(const ImportPreview& p) {
  std::vector<std::string> out;
  for (const auto& f : p.findings) out.push_back(std::string(f.severity) + "|" + f.area + "|" + f.text + "|" + f.fix);
  return out;
}

TEST(AssistantAnswers, APreviewLeadsWithTheCheckFinding) {
  const std::string check = "Check the preview against the document before importing.";
  // Four answers without a usable row: an empty list, a lone object, a text and a list of numbers.
  // The object has a valid ref but is not taken for a list of one.
  for (const char* empty : {"[]", R"({"ref":"A.1"})", "\"rows\"", "[1, 2]"}) {
    const ImportPreview p = ai_boq_preview_from_json(parsed(empty));
    EXPECT_TRUE(p.rows.empty()) << empty;
    const auto f = finding_texts(p);
    // The count of rows comes first even when it is 0, followed by the finding that nothing was
    // recognised.
    ASSERT_EQ(f.size(), 2u) << empty;
    EXPECT_EQ(f[0], "info|AI assistant|0 rows were read by the AI assistant.|" + check);
    EXPECT_TRUE(f[1].starts_with("bad|PDF|No BOQ items were recognised in 0 page(s).")) << f[1];
  }

  // A heading with items under it becomes a summary row; one whose items do
  // not belong to it is left out, and the count is of the rows that remain.
  const ImportPreview p = ai_boq_preview_from_json(parsed(R"([
    {"ref":"A","description":"Earthworks","heading":true},
    {"ref":"A.1","description":"Dig","unit":"m3","qty":"10","rate":"5","amount":"50"},
    {"ref":"A.2","description":"Fill","unit":"m3","qty":"2","rate":"3","amount":"6"},
    {"ref":"B","description":"Other","heading":true},
    {"ref":"1","description":"One","unit":"no","qty":"1","rate":"1","amount":"1"},
    {"ref":"2","description":"Two","unit":"no","qty":"1","rate":"2","amount":"2"}])"));
  std::vector<std::string> rows;
  // Writes a row as its reference, then +S for a summary, +sub for a sub-item, and the bill number
  // after the @ sign.
  for (const auto& r : p.rows)
    rows.push_back(r.reference + (r.is_summary ? "+S" : "") + (r.is_sub_item ? "+sub" : "") + "@" +
                   r.bill_no.value_or(""));
  // A.1 and A.2 carry on the reference A, so A stays as their summary. Rows 1 and 2 do not carry
  // on B, so B is dropped: six rows go in and five come out.
  EXPECT_EQ(rows, (std::vector<std::string>{"A+S@1", "A.1+sub@1", "A.2+sub@1", "1@1", "2@1"}));
  ASSERT_EQ(p.bills.size(), 1u);
  EXPECT_EQ(p.bills[0].no, "1");
  // No row names a bill, so all of them fall under bill 1, whose name is made from its number.
  EXPECT_EQ(p.bills[0].name, "Bill 1");
  ASSERT_FALSE(p.findings.empty());
  EXPECT_EQ(finding_texts(p)[0], "info|AI assistant|5 rows were read by the AI assistant.|" + check);
}

// The check finding comes first, and each row's findings still point at
// its own: an amount that does not match and a BOQ ID the save would refuse.
TEST(AssistantAnswers, ARowsFindingsStandBesideIt) {
  // 72 characters in all, 12 more than a BOQ ID may have.
  const std::string long_ref = "A." + std::string(70, '1');
  // The first row is right, as 10 times 5 is 50. The second gives 7 where 2 times 3 is 6. The raw
  // text is interrupted in the third row to put the long ref in.
  const std::string answer = R"([
    {"ref":"A.1","description":"Dig","unit":"m3","qty":"10","rate":"5","amount":"50"},
    {"ref":"A.2","description":"Fill","unit":"m3","qty":"2","rate":"3","amount":"7"},
    {"ref":")" + long_ref + R"(","description":"Cart","unit":"m3","qty":"1","rate":"1","amount":"1"}])";
  const ImportPreview p = ai_boq_preview_from_json(parsed(answer.c_str()));
  // Must hold before the next line looks into the optional.
  ASSERT_TRUE(p.rows_read);
  ASSERT_EQ(p.rows_read->size(), 3u);
  std::vector<std::string> beside;
  for (const ImportRowRead& read : *p.rows_read) {
    std::string texts;
    // A row names its findings by their position in p.findings. The check finding stands at
    // position 0, so the positions must allow for it, or each row would point at its neighbour's
    // finding. Using at() makes a position outside the list throw.
    for (const int32_t f : read.findings) {
      const ImportFinding& finding = p.findings.at(static_cast<size_t>(f));
      texts += "[" + std::string(finding.severity) + "] " + finding.text;
    }
    beside.push_back(texts);
  }
  EXPECT_EQ(beside, (std::vector<std::string>{
                        "",
                        "[warn] Quantity \u00d7 rate (2 \u00d7 3) does not match the amount 7.",
                        "[bad] BOQ ID is too long (60 characters at most).",
                    }));
}

TEST(AssistantAnswers, TheRateIsAPlainDecimal) {
  struct Case {
    const char* answer;
    const char* rate;  // nullptr: refused
    const char* reasoning;
  };
  // A rate given as text is either kept exactly or refused: "12.50" keeps its last zero and
  // "1_000.5" its underscore. A comma, a blank, a currency, an exponent, a leading underscore or a
  // second point refuses it. Hence "1e3" as text fails, while the number 1e3 passes as 1000.0.
  // Zero and negative rates are accepted, and a reasoning that is not text is read as empty.
  const Case cases[] = {
      {R"({"rate":125.5,"reasoning":"From the library."})", "125.5", "From the library."},
      {R"({"rate":"125.5"})", "125.5", ""},
      {R"({"rate":"12.50","reasoning":7})", "12.50", ""},
      {R"({"rate":0})", "0", ""},
      {R"({"rate":"-4"})", "-4", ""},
      {R"({"rate":"1_000.5"})", "1_000.5", ""},
      {R"({"rate":"1,250.50"})", nullptr, ""},
      {R"({"rate":"SAR 12"})", nullptr, ""},
      {R"({"rate":"1e3"})", nullptr, ""},
      {R"({"rate":1e3})", "1000.0", ""},
      {R"({"rate":" 12"})", nullptr, ""},
      {R"({"rate":"_12"})", nullptr, ""},
      {R"({"rate":"1.2.3"})", nullptr, ""},
      {R"({"rate":""})", nullptr, ""},
      {R"({"rate":null})", nullptr, ""},
      {R"({"reasoning":"no rate"})", nullptr, ""},
      {R"([{"rate":5}])", nullptr, ""},
      {R"("12")", nullptr, ""},
  };
  for (const auto& c : cases) {
    const auto r = ai_rate_from_json(parsed(c.answer));
    // Every refusal has the same message, whether the rate is malformed, missing or not inside an
    // object.
    if (!c.rate) {
      ASSERT_FALSE(r.ok()) << c.answer;
      EXPECT_EQ(r.error().message, "The AI assistant's rate is not a number.");
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.answer;
    EXPECT_EQ(r->rate, c.rate) << c.answer;
    EXPECT_EQ(r->reasoning, c.reasoning) << c.answer;
  }
}

TEST(AssistantAnswers, AParticularListReadsWholeOrNotAtAll) {
  struct Case {
    const char* answer;
    const char* read;  // key|label|value|page per element, or nullptr: refused
  };
  // An element may be an object, with its keys in any order and extra ones ignored, or an array of
  // exactly four in the order key, label, value, page. The value must be text, so the number 15 is
  // refused. A page may be null, and in an object also absent, but 3.5, "3" or a number too large
  // for 32 bits refuses the whole list, as does one stray element among good ones.
  const Case cases[] = {
      {"[]", ""},
      {R"([{"key":"vat_pct","label":"VAT","value":"15","page":3}])", "vat_pct|VAT|15|3;"},
      {R"([{"value":"5","key":"dlp","label":"DLP","note":"x"}])", "dlp|DLP|5|-;"},
      {R"([{"key":"a","label":"A","value":"1","page":null},["b","B","2",7]])", "a|A|1|-;b|B|2|7;"},
      {R"([["b","B","2",null]])", "b|B|2|-;"},
      {R"([{"key":"delay_damages","label":"LDs","value":"1 March 2024"}])", "delay_damages|LDs|1 March 2024|-;"},
      {R"([{"key":"vat_pct","label":"VAT","value":15,"page":3}])", nullptr},
      {R"([{"key":"vat_pct","label":"VAT","value":"15","page":3.5}])", nullptr},
      {R"([{"key":"vat_pct","label":"VAT","value":"15","page":"3"}])", nullptr},
      {R"([{"key":"vat_pct","label":"VAT","value":"15","page":4294967296}])", nullptr},
      {R"([{"key":"vat_pct","label":"VAT"}])", nullptr},
      {R"([["b","B","2"]])", nullptr},
      {R"([["b","B","2",1,0]])", nullptr},
      {R"([{"key":"a","label":"A","value":"1"}, 5])", nullptr},
      {R"({"particulars":[{"key":"a","label":"A","value":"1"}]})", nullptr},
  };
  for (const auto& c : cases) {
    const auto list = read_ai_particular_list(parsed(c.answer));
    // A refusal differs from an empty list: "[]" is read and gives no particulars, so its expected
    // text is empty and not nullptr.
    if (!c.read) {
      EXPECT_FALSE(list.has_value()) << c.answer;
      continue;
    }
    ASSERT_TRUE(list.has_value()) << c.answer;
    std::string text;
    for (const auto& p : *list)
      text += p.key + "|" + p.label + "|" + p.value + "|" + (p.page ? std::to_string(*p.page) : "-") + ";";
    EXPECT_EQ(text, c.read) << c.answer;
  }
  // Written back, a particular without a page carries it as null.
  EXPECT_EQ(to_json_value(AiParticular{"k", "L", "v", std::nullopt}).dump(),
            R"({"key":"k","label":"L","value":"v","page":null})");
}

TEST(AssistantPrompts, DocumentPromptsAreTheirInstructionThenTheText) {
  const std::string boq = build_boq_read_prompt("DOC");
  // The length guards the middle of the wording, which the checks of its beginning and end do not
  // reach.
  EXPECT_EQ(AI_BOQ_PROMPT.size(), 334u);
  EXPECT_TRUE(
      boq.starts_with("Read the bill of quantities below. Answer only with a JSON array of rows {\"bill_no\", "));
  EXPECT_TRUE(boq.ends_with("page from the [page n] markers. Keep descriptions as written.\n\nDOC"));
  // With an empty document the prompt is the instruction and the blank line after it, so its
  // length can be fixed here too.
  const std::string contract = build_contract_read_prompt("");
  EXPECT_EQ(contract.size(), 432u);
  EXPECT_TRUE(contract.starts_with("From the contract below, extract these particulars when stated: retention_pct, "));
  EXPECT_TRUE(contract.ends_with(
      "Answer only with a JSON array of objects {\"key\", \"label\", \"value\", \"page\"} where page is the [page n] "
      "the value is on. Leave out what is not stated.\n\n"));
  // The context and the question go in untrimmed. An empty context still leaves the two line
  // breaks, and one that ends in a line break gives three in a row.
  EXPECT_EQ(build_ask_prompt("", "What is due?"), "\n\nQuestion: What is due?");
  EXPECT_EQ(build_ask_prompt("CTX\n", " "), "CTX\n\n\nQuestion:  ");
}

TEST(AssistantPrompts, TheAuditNarrativeSendsTheFirstSixtyFindings) {
  AuditNarrativeFigures run{.cutoff = "2026-03-31", .total_at_risk = "1250.00", .by_audit = {}, .findings = {}};
  // The 70 and 5 are printed as given and are not counted from the findings, which are cut to
  // sixty.
  run.by_audit = {{"Revenue leakage", 70, "1000.00"}, {"Cost control", 5, "250.00"}};
  // Makes 75 findings, F0 to F74, of which the first ten are high. F0 has no fix, to show that the
  // word Fix is printed even then.
  for (int i = 0; i < 75; ++i)
    run.findings.push_back({"revenue", i < 10 ? "high" : "low", "F" + std::to_string(i), "10.00", i == 0 ? "" : "Do"});
  const std::string prompt = build_audit_narrative_prompt(run);
  const std::string head =
      "Write a short executive narrative (at most 200 words) of this commercial audit for management: the main "
      "risks, the amounts and the first actions. Plain text, no headings.\n\n"
      "Commercial audit at 2026-03-31. Total amount at risk 1250.00.\n"
      "Revenue leakage: 70 finding(s), 1000.00 at risk\n"
      "Cost control: 5 finding(s), 250.00 at risk\n"
      "- [high] revenue: F0 (at risk 10.00) Fix: \n"
      "- [high] revenue: F1 (at risk 10.00) Fix: Do\n";
  EXPECT_TRUE(prompt.starts_with(head)) << prompt.substr(0, 600);
  // F59 is the sixtieth finding, counting from F0. F60 to F74 are left out, and no line after it
  // says so.
  EXPECT_TRUE(prompt.ends_with("- [low] revenue: F59 (at risk 10.00) Fix: Do\n"));
  size_t lines = 0;
  // Counts the lines that begin a finding. Searching on from one place past each match keeps the
  // loop from finding the same one again.
  for (size_t at = prompt.find("\n- ["); at != std::string::npos; at = prompt.find("\n- [", at + 1)) ++lines;
  EXPECT_EQ(lines, 60u);

  // Without findings the prompt simply stops after the line of the last audit.
  run.findings.clear();
  EXPECT_TRUE(build_audit_narrative_prompt(run).ends_with("Cost control: 5 finding(s), 250.00 at risk\n"));
}

}  // namespace answer_cases
}  // namespace corvane::testing
