// The pre-contract reports: the tender adjudication, the quotation packages
// in summary and the rate analyses. Markups, comparisons and analysed rates
// come ready from the pricing views; the tender's total is the view's own
// line, so the report never shows a total the tender window does not.
#include <string>
#include <vector>

#include "repo/pricing/reads.h"
#include "repo/reports/compose.h"

namespace corvane {

namespace {

// The result holds pointers instead of copied bills, and the builder keeps the view in a named
// local until the rows have been read through them.
std::vector<const TenderBill*> tender_rows_with_total(const TenderView& view) {
  return lines_with_total(view.bills, view.total);
}

// The seven cells follow the column order set in build_tender_report, so a change to one must be
// made in the other. The total line passes through here like any bill and so has the same width as
// the rows above it.
std::vector<std::vector<std::string>> tender_rows(const std::vector<const TenderBill*>& lines) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size());
  for (const TenderBill* b : lines)
    rows.push_back({b->label, b->direct, b->overheads, b->risk, b->profit, b->total, b->margin_pct});
  return rows;
}

// The cells follow the header in build_quotations_report. The counts are turned into text here,
// while the lowest supplier, its total and the recommendation may be absent and go through
// optional_cell.
std::vector<std::vector<std::string>> quotations_rows(const std::vector<PackageRow>& packages) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(packages.size());
  for (const auto& p : packages) {
    rows.push_back({p.name, std::string(enum_label(p.status)), std::to_string(p.suppliers), std::to_string(p.lines),
                    optional_cell(p.lowest), optional_cell(p.lowest_total), optional_cell(p.recommended)});
  }
  return rows;
}

// `deleted` maps the ids of deleted bill items to the label to show for them. An id not found
// there is a live item, shown under the reference its analysis row carries.
std::vector<std::vector<std::string>> rate_analyses_rows(const std::vector<AnalysisRow>& analyses,
                                                         const std::unordered_map<int32_t, std::string>& deleted) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(analyses.size());
  for (const auto& a : analyses) {
    const auto gone = deleted.find(a.item_id);
    // Only the first cell changes for a deleted item; description and unit still come from the
    // analysis. An analysis never adopted gets an empty date cell, which keeps the row at eight
    // cells.
    rows.push_back({gone != deleted.end() ? gone->second : a.item_ref, a.item_description, a.unit,
                    std::to_string(a.version), a.title, a.rate, rate_cell(a.boq_rate),
                    a.adopted_at ? local_date_of_timestamp(*a.adopted_at) : std::string()});
  }
  return rows;
}

}  // namespace

// The view is loaded before anything is added, so a failed load returns with the document as it
// was.
Status build_tender_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const TenderView view, build_tender_view(in.conn, in.session, in.project_id));
  // The percentages go in first, so they stand above the table. emplace_back returns the new
  // block, and std::get reaches the ReportFields just built inside it.
  std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
      {"Overheads %", view.overheads_pct}, {"Risk %", view.risk_pct}, {"Profit %", view.profit_pct}};
  ReportTable t = make_report_table({{"Bill", ReportColKind::Text},
                                     {"Direct cost", ReportColKind::Money},
                                     {"Overheads", ReportColKind::Money},
                                     {"Risk", ReportColKind::Money},
                                     {"Profit", ReportColKind::Money},
                                     {"Tender", ReportColKind::Money},
                                     {"Margin %", ReportColKind::Pct}},
                                    tender_rows(tender_rows_with_total(view)));
  // This relies on tender_rows_with_total having put the view's total last: two bills make three
  // rows, and the third becomes the total. It must run before the table is moved into the
  // document.
  last_row_becomes_total(t);
  doc.blocks.push_back(std::move(t));
  return {};
}

Status build_quotations_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<PackageRow> packages, load_quote_package_rows(in.conn, in.session, in.project_id));
  doc.blocks.push_back(make_report_table({{"Package", ReportColKind::Text},
                                          {"Status", ReportColKind::Text},
                                          {"Suppliers", ReportColKind::Number},
                                          {"Lines", ReportColKind::Number},
                                          {"Lowest", ReportColKind::Text},
                                          {"Lowest total", ReportColKind::Money},
                                          {"Recommended", ReportColKind::Text}},
                                         quotations_rows(packages)));
  return {};
}

Status build_rate_analyses_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<AnalysisRow> analyses, load_rate_analysis_rows(in.conn, in.session, in.project_id));
  // An id is added for every analysis, so an item with two versions is listed twice.
  std::vector<int32_t> items;
  for (const auto& a : analyses) items.push_back(a.item_id);
  // The labels are needed while the rows are built, so this lookup comes before the table, and its
  // failure also leaves the document without a block.
  CVZ_TRY_ASSIGN(const auto deleted, deleted_item_labels(in, items));
  doc.blocks.push_back(make_report_table({{"Item", ReportColKind::Text},
                                          {"Description", ReportColKind::Text},
                                          {"Unit", ReportColKind::Text},
                                          {"Ver.", ReportColKind::Number},
                                          {"Title", ReportColKind::Text},
                                          {"Analysed", ReportColKind::Money},
                                          {"BOQ rate", ReportColKind::Number},
                                          {"Adopted", ReportColKind::Date}},
                                         rate_analyses_rows(analyses, deleted)));
  return {};
}

}  // namespace corvane
