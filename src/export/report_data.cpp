// build_report_data: paper, orientation and margin from the setup (exact
// words only; anything else falls back), the header texts, and each table
// cell in the form it is printed in.
#include "export/report_data.h"

#include <algorithm>
#include <variant>

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

std::string display_cell(ReportColKind kind, const std::string& cell) {
  switch (kind) {
    case ReportColKind::Money: return format_amount_text(cell, true);
    case ReportColKind::Number: return format_amount_text(cell, false);
    case ReportColKind::Pct: return cell.empty() ? cell : cell + " %";
    default: return cell;
  }
}

Json display_row(const ReportTable& t, const std::vector<std::string>& row) {
  Json out = Json::array();
  for (std::size_t c = 0; c < row.size(); ++c)
    out.push_back(c < t.columns.size() ? display_cell(t.columns[c].kind, row[c]) : row[c]);
  return out;
}

// The text column with the longest stored cell stretches; the later one on a
// tie, so with no rows the last text column does.
Json column_widths(const ReportTable& t) {
  std::optional<std::size_t> stretch;
  std::size_t best = 0;
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    if (t.columns[c].kind != ReportColKind::Text) continue;
    std::size_t longest = 0;
    for (const auto& r : t.rows)
      if (c < r.size()) longest = std::max(longest, count_scalars(r[c]));
    if (!stretch || longest >= best) {
      stretch = c;
      best = longest;
    }
  }
  Json out = Json::array();
  for (std::size_t c = 0; c < t.columns.size(); ++c) out.push_back(stretch == c ? "1fr" : "auto");
  return out;
}

Json table_data(const ReportTable& t) {
  Json columns = Json::array(), align = Json::array(), rows = Json::array();
  for (const auto& c : t.columns) {
    columns.push_back(c.label);
    const bool end = c.kind == ReportColKind::Money || c.kind == ReportColKind::Number || c.kind == ReportColKind::Pct;
    align.push_back(end ? "end" : "start");
  }
  for (const auto& r : t.rows) rows.push_back(display_row(t, r));
  Json out = Json::object();
  out["type"] = "table";
  out["columns"] = std::move(columns);
  out["align"] = std::move(align);
  out["widths"] = column_widths(t);
  out["rows"] = std::move(rows);
  out["strong"] = t.strong;
  out["total"] = t.total ? display_row(t, *t.total) : Json(nullptr);
  return out;
}

struct BlockData {
  Json operator()(const ReportHeading& h) const { return Json{{"type", "heading"}, {"text", h.text}}; }
  Json operator()(const ReportText& t) const { return Json{{"type", "text"}, {"text", t.text}}; }
  Json operator()(const ReportFields& f) const {
    Json pairs = Json::array();
    for (const auto& [label, value] : f.pairs) pairs.push_back(Json::array({label, value}));
    return Json{{"type", "fields"}, {"pairs", std::move(pairs)}};
  }
  Json operator()(const ReportTable& t) const { return table_data(t); }
};

std::string paper_of(const std::string& paper) {
  if (paper == "a3") return "a3";
  if (paper == "letter" || paper == "us-letter") return "us-letter";
  return "a4";
}

}  // namespace

Json build_report_data(const ReportDoc& doc, const PageSetup& setup, const std::optional<std::string>& logo_path) {
  Json page = Json::object();
  page["paper"] = paper_of(setup.paper);
  page["landscape"] = setup.orientation == "portrait" ? false : setup.orientation == "landscape" ? true : doc.landscape;
  page["margin"] = std::clamp(setup.margin_mm, 5, 40);
  page["company"] = setup.company;
  page["header"] = setup.header.empty() ? doc.title : setup.header;
  page["footer"] = setup.footer;

  Json blocks = Json::array();
  for (const auto& b : doc.blocks) blocks.push_back(std::visit(BlockData{}, b));
  Json d = Json::object();
  d["title"] = doc.title;
  d["subtitle"] = doc.subtitle;
  d["project"] = doc.project;
  d["currency"] = doc.currency;
  d["date"] = doc.date;
  d["lang"] = doc.lang == ReportLang::Ar ? "ar" : "en";
  d["blocks"] = std::move(blocks);

  Json out = Json::object();
  out["author"] = setup.company.empty() ? std::string("Corvane") : setup.company;
  out["logo"] = logo_path ? Json(*logo_path) : Json(nullptr);
  out["page"] = std::move(page);
  out["doc"] = std::move(d);
  return out;
}

}  // namespace corvane
