/*
 * Builds report tables and turns a finished document into JSON, going from the document to its
 * block list to each block. Cells pass through as raw text, with the column kinds beside them. The
 * TypeScript declarations are written by hand, so a change to a JSON shape has to be repeated in
 * the matching ts method.
 */
#include "domain/reports/report.h"

namespace corvane {

ReportTable make_report_table(const std::vector<std::pair<std::string, ReportColKind>>& columns,
                              std::vector<std::vector<std::string>> rows) {
  ReportTable t;
  t.columns.reserve(columns.size());
  for (const auto& [label, kind] : columns) t.columns.push_back({label, kind});
  // The rows were passed by value, so moving them avoids a second copy of every cell.
  t.rows = std::move(rows);
  return t;
}

// The alternative held by the variant decides the "type" tag. The last branch assumes a table, so
// a new kind of block needs its own branch before it; otherwise std::get throws.
Json report_block_to_json(const ReportBlock& b) {
  Json j = Json::object();
  if (const auto* h = std::get_if<ReportHeading>(&b)) {
    j["type"] = "heading";
    j["text"] = h->text;
  } else if (const auto* t = std::get_if<ReportText>(&b)) {
    j["type"] = "text";
    j["text"] = t->text;
  } else if (const auto* f = std::get_if<ReportFields>(&b)) {
    j["type"] = "fields";
    Json pairs = Json::array();
    // A pair becomes a two-element array, as in ["Currency", "USD"], which keeps the fields in
    // order and allows a label to repeat.
    for (const auto& [label, value] : f->pairs) pairs.push_back(Json::array({label, value}));
    j["pairs"] = std::move(pairs);
  } else {
    const auto& tb = std::get<ReportTable>(b);
    j["type"] = "table";
    j["columns"] = to_json_value(tb.columns);
    j["rows"] = to_json_value(tb.rows);
    j["strong"] = to_json_value(tb.strong);
    // The key is present even without a total, as null, to match the declared string[] | null.
    j["total"] = tb.total ? to_json_value(*tb.total) : Json(nullptr);
  }
  return j;
}

Json report_blocks_to_json(const std::vector<ReportBlock>& blocks) {
  Json a = Json::array();
  for (const auto& b : blocks) a.push_back(report_block_to_json(b));
  return a;
}

Json report_doc_to_json(const ReportDoc& d) {
  Json j = Json::object();
  // Enums travel as their listed texts, so FinalAccount is written as "final_account".
  j["key"] = std::string(enum_text(d.key));
  j["title"] = d.title;
  j["subtitle"] = d.subtitle;
  j["project"] = d.project;
  j["currency"] = d.currency;
  j["date"] = d.date;
  j["lang"] = std::string(enum_text(d.lang));
  j["landscape"] = d.landscape;
  j["blocks"] = report_blocks_to_json(d.blocks);
  return j;
}

std::string Codec<ReportTable>::ts(TsEmitter& e) {
  if (e.claim("ReportTable")) {
    // Asked for first because the text it returns is spliced into the declaration below.
    std::string col = Codec<ReportColumn>::ts(e);
    e.add("export interface ReportTable {\n  columns: " + col +
          "[];\n  /** Raw values (decimal / date strings). */\n  rows: string[][];\n"
          "  /** Row indexes shown in bold (sub-totals, headings). */\n  strong: number[];\n"
          "  total: string[] | null;\n}\n");
  }
  return "ReportTable";
}

std::string Codec<ReportBlock>::ts(TsEmitter& e) {
  if (e.claim("ReportBlock")) {
    std::string table = Codec<ReportTable>::ts(e);
    // The ReportTable interface has no type member, so the intersection adds the tag that
    // report_block_to_json writes into the same object.
    e.add(
        "export type ReportBlock =\n  | { type: \"heading\"; text: string }\n  | { type: \"text\"; text: string }\n"
        "  | { type: \"fields\"; pairs: [string, string][] }\n  | ({ type: \"table\" } & " +
        table + ");\n");
  }
  return "ReportBlock";
}

std::string Codec<ReportDoc>::ts(TsEmitter& e) {
  if (e.claim("ReportDoc")) {
    // These calls also give the nested types their chance to be declared, block reaching table and
    // table reaching column.
    const std::string block = Codec<ReportBlock>::ts(e);
    const std::string key = Codec<ReportKey>::ts(e);
    const std::string lang = Codec<ReportLang>::ts(e);
    e.add("export interface ReportDoc {\n  key: " + key +
          ";\n  title: string;\n  subtitle: string;\n  project: string;\n  currency: string;\n  date: string;\n"
          "  lang: " +
          lang + ";\n  landscape: boolean;\n  blocks: " + block + "[];\n}\n");
  }
  return "ReportDoc";
}

}  // namespace corvane
