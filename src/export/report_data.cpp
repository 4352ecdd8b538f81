// build_report_data: paper, orientation and margin from the setup (exact
// words only; anything else falls back), the header texts, each table cell
// in the form it is printed in, and the columns' widths.
#include "export/report_data.h"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

std::string display_cell(ReportColKind kind, const std::string& cell) {
  switch (kind) {
    case ReportColKind::Money: return format_amount_text(cell, true);
    case ReportColKind::Number: return format_amount_text(cell, false);
    // Grouped like the amounts beside it ("3,400 %").
    case ReportColKind::Pct: return cell.empty() ? cell : format_amount_text(cell, false) + " %";
    default: return cell;
  }
}

Json display_row(const ReportTable& t, const std::vector<std::string>& row) {
  Json out = Json::array();
  for (std::size_t c = 0; c < row.size(); ++c)
    out.push_back(c < t.columns.size() ? display_cell(t.columns[c].kind, row[c]) : row[c]);
  return out;
}

// A text column whose longest cell fits a short line keeps its natural
// width. Longer ones share the room the others leave in proportion to their
// longest cell, up to a cap, so a long title is not squeezed beside a longer
// detail. With short texts only, the longest text column stretches (the
// later on a tie; with no rows the last), so the table fills the page.
constexpr std::size_t kShortText = 20;
constexpr std::size_t kWeightCap = 60;

Json column_widths(const ReportTable& t) {
  std::vector<std::size_t> longest(t.columns.size(), 0);
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    if (t.columns[c].kind != ReportColKind::Text) continue;
    for (const auto& r : t.rows)
      if (c < r.size()) longest[c] = std::max(longest[c], count_scalars(r[c]));
  }
  Json out = Json::array();
  bool shared = false;
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    const bool wide = t.columns[c].kind == ReportColKind::Text && longest[c] > kShortText;
    shared = shared || wide;
    out.push_back(wide ? std::to_string(std::min(longest[c], kWeightCap)) + "fr" : std::string("auto"));
  }
  if (shared) return out;
  std::optional<std::size_t> stretch;
  for (std::size_t c = 0; c < t.columns.size(); ++c)
    if (t.columns[c].kind == ReportColKind::Text && (!stretch || longest[c] >= longest[*stretch])) stretch = c;
  if (stretch) out[*stretch] = "1fr";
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
