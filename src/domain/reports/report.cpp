#include "domain/reports/report.h"

namespace corvane {

namespace {
const char* kind_name(ReportColKind k) {
  switch (k) {
    case ReportColKind::Text: return "text";
    case ReportColKind::Money: return "money";
    case ReportColKind::Number: return "number";
    case ReportColKind::Pct: return "pct";
    case ReportColKind::Date: return "date";
  }
  return "text";
}
}  // namespace

void Codec<ReportColKind>::write(Json& out, ReportColKind k) { out = kind_name(k); }

std::optional<std::string> Codec<ReportColKind>::read(const JsonIn& in, ReportColKind& k) {
  if (in.is_string()) {
    for (auto c :
         {ReportColKind::Text, ReportColKind::Money, ReportColKind::Number, ReportColKind::Pct, ReportColKind::Date}) {
      if (in.get_ref<const std::string&>() == kind_name(c)) {
        k = c;
        return std::nullopt;
      }
    }
  }
  return "invalid value: " + json_type_name(in) + ", expected a report column kind";
}

std::string Codec<ReportColKind>::ts(TsEmitter& e) {
  if (e.claim("ReportColKind"))
    e.add("export type ReportColKind = \"text\" | \"money\" | \"number\" | \"pct\" | \"date\";\n");
  return "ReportColKind";
}

ReportTable make_report_table(const std::vector<std::pair<std::string, ReportColKind>>& columns,
                              std::vector<std::vector<std::string>> rows) {
  ReportTable t;
  t.columns.reserve(columns.size());
  for (const auto& [label, kind] : columns) t.columns.push_back({label, kind});
  t.rows = std::move(rows);
  return t;
}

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
    for (const auto& [label, value] : f->pairs) pairs.push_back(Json::array({label, value}));
    j["pairs"] = std::move(pairs);
  } else {
    const auto& tb = std::get<ReportTable>(b);
    j["type"] = "table";
    j["columns"] = to_json_value(tb.columns);
    j["rows"] = to_json_value(tb.rows);
    j["strong"] = to_json_value(tb.strong);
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
  j["key"] = d.key;
  j["title"] = d.title;
  j["subtitle"] = d.subtitle;
  j["project"] = d.project;
  j["currency"] = d.currency;
  j["date"] = d.date;
  j["lang"] = d.lang;
  j["landscape"] = d.landscape;
  j["blocks"] = report_blocks_to_json(d.blocks);
  return j;
}

std::string Codec<ReportTable>::ts(TsEmitter& e) {
  if (e.claim("ReportTable")) {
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
    e.add(
        "export type ReportBlock =\n  | { type: \"heading\"; text: string }\n  | { type: \"text\"; text: string }\n"
        "  | { type: \"fields\"; pairs: [string, string][] }\n  | ({ type: \"table\" } & " +
        table + ");\n");
  }
  return "ReportBlock";
}

std::string Codec<ReportDoc>::ts(TsEmitter& e) {
  if (e.claim("ReportDoc")) {
    std::string block = Codec<ReportBlock>::ts(e);
    e.add(
        "export interface ReportDoc {\n  key: string;\n  title: string;\n  subtitle: string;\n  project: string;\n"
        "  currency: string;\n  date: string;\n  lang: string;\n  landscape: boolean;\n  blocks: " +
        block + "[];\n}\n");
  }
  return "ReportDoc";
}

}  // namespace corvane
