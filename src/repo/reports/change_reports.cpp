// The change reports: the variation register and its line detail, the
// provisional and prime cost sums statement, the milestone schedule and the
// engineering bill's stage progress. The change views give every figure;
// these builders only lay them out, adding no total the views do not name.
#include <string>
#include <vector>

#include "repo/change/reads.h"
#include "repo/reports/compose.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// The register's field totals: the amounts of one exact status, each read as
// money (an unreadable text adds nothing), shown with thousands separators.
std::string status_total(const std::vector<VariationRow>& rows, VariationStatus status) {
  // The amounts are added as decimals and rounded once at the end, so rounding differences cannot
  // build up from row to row. A variation of another status is skipped, whatever its amount.
  Decimal sum;
  for (const auto& r : rows)
    if (r.status == status) sum += parse_amount_or_zero(r.amount);
  return format_amount_text(format_money_rounded(sum), true);
}

// White space at either end goes, so an evidence without its reference (or
// the reverse) shows no stray space.
std::string evidence_text(const Milestone& m) {
  // The joining space is there even when one part is empty, and the trim below takes it off. Empty
  // evidence with the reference "IPC-3" gives " IPC-3": first is 1, last is 5, and the five
  // characters between them are kept.
  const std::string joined = m.evidence + " " + m.evidence_ref;
  const auto first = joined.find_first_not_of(" \t\r\n");
  // With both parts empty only the joining space is left, so no character is found and the cell is
  // blank. Without this return, substr would get npos as its start and throw.
  if (first == std::string::npos) return {};
  const auto last = joined.find_last_not_of(" \t\r\n");
  return joined.substr(first, last - first + 1);
}

}  // namespace

// One load feeds both the table and the two totals below it, so they describe the same variations.
// The table's total row sums every amount whatever its status, while the fields cover Approved and
// Pending alone, so a variation of another status counts in the first and in neither of the
// others.
Status build_vo_register_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<VariationRow> variations, load_variation_rows(in.conn, in.session, in.project_id));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(variations.size());
  for (const auto& v : variations) {
    // The cells must stay in the order of the columns declared below, since nothing else ties a
    // value to its heading. An absent age gives a blank cell, which keeps it apart from an age of
    // 0 days.
    rows.push_back({v.reference, v.title, v.date, std::string(enum_label(v.status)), optional_cell(v.approved_date),
                    v.age_days ? std::to_string(*v.age_days) : std::string(), std::to_string(v.lines), v.amount});
  }
  // Amount is the one Money column, so the total row leaves Age and Lines blank: they are Number
  // columns and are not summed.
  doc.blocks.push_back(make_report_table_with_total({{"Ref.", ReportColKind::Text},
                                                     {"Title", ReportColKind::Text},
                                                     {"Date", ReportColKind::Date},
                                                     {"Status", ReportColKind::Text},
                                                     {"Approved date", ReportColKind::Date},
                                                     {"Age (days)", ReportColKind::Number},
                                                     {"Lines", ReportColKind::Number},
                                                     {"Amount", ReportColKind::Money}},
                                                    std::move(rows)));
  // The block is created in place first and its pairs are filled through the returned reference.
  // The totals read the loaded variations, because the table rows were moved away just above.
  std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
      {"Approved total", status_total(variations, VariationStatus::Approved)},
      {"Pending total", status_total(variations, VariationStatus::Pending)}};
  return {};
}

// Works in two passes: the first gathers the linked item ids so that one lookup can label the
// deleted ones, the second writes a heading and a table for each variation. Both loads come before
// the first block, so a failure in either leaves the document without blocks from here.
Status build_vo_detail_report(const ReportInput& in, ReportDoc& doc) {
  // One listing for every variation: a long register must not be read once
  // per variation.
  CVZ_TRY_ASSIGN(const std::vector<VariationDetail> details,
                 load_variation_details(in.conn, in.session, in.project_id));
  // An item used by two lines is listed twice here; the labels come back in a map keyed by id, so
  // it still has one label. Lines without an item add nothing.
  std::vector<int32_t> linked;
  for (const auto& d : details)
    for (const auto& l : d.lines)
      if (l.boq_item_id) linked.push_back(*l.boq_item_id);
  CVZ_TRY_ASSIGN(const auto deleted, deleted_item_labels(in, linked));
  // Each variation adds exactly two blocks, its heading and its table: 3 variations reserve room
  // for 6.
  doc.blocks.reserve(details.size() * 2);
  for (const auto& d : details) {
    const VariationRow& v = d.row;
    doc.blocks.emplace_back(std::in_place_type<ReportHeading>,
                            v.reference + " — " + v.title + " (" + std::string(enum_label(v.status)) + ")");
    // A variation without lines still gets its heading and a table, but that table has no total
    // row.
    std::vector<std::vector<std::string>> rows;
    rows.reserve(d.lines.size());
    for (const auto& l : d.lines) {
      // The end iterator stands for both "no linked item" and "item not deleted", so one
      // comparison below covers the two. Only a label that was found replaces the line's own item
      // reference.
      const auto gone = l.boq_item_id ? deleted.find(*l.boq_item_id) : deleted.end();
      rows.push_back({std::string(code_label<VoLineMode>(l.mode)),
                      gone != deleted.end() ? gone->second : optional_cell(l.item_ref), l.description, l.unit, l.qty,
                      rate_cell(l.rate), l.amount});
    }
    // Each variation's table closes with its own total, taken from Amount alone. Qty and Rate are
    // Number columns, so they stay blank in the total row.
    doc.blocks.push_back(make_report_table_with_total({{"Type", ReportColKind::Text},
                                                       {"Item", ReportColKind::Text},
                                                       {"Description", ReportColKind::Text},
                                                       {"Unit", ReportColKind::Text},
                                                       {"Qty", ReportColKind::Number},
                                                       {"Rate", ReportColKind::Number},
                                                       {"Amount", ReportColKind::Money}},
                                                      std::move(rows)));
  }
  return {};
}

// The cut-off goes straight to the loader, and no row is filtered or recalculated here.
Status build_ps_statement_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<SumRow> sums,
                 load_ps_statement(in.conn, in.session, in.project_id, in.params.cutoff));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(sums.size());
  for (const auto& s : sums) {
    // The row carries its own deleted flag, so no label lookup is needed as in the variation
    // detail. The mark is the shared constant, so "A/12" prints as "A/12 (deleted)" just as it
    // would there.
    rows.push_back({s.deleted ? s.reference + std::string(kDeletedMark) : s.reference, s.description,
                    std::string(enum_label(s.kind)), s.allowance, s.instructed, s.balance, s.certified, s.adjustment,
                    s.check ? "check" : ""});
  }
  // The five Money columns are each summed on their own. The last column has no heading and holds
  // only the word "check" on flagged rows, so it is blank in the total row.
  doc.blocks.push_back(make_report_table_with_total({{"Item", ReportColKind::Text},
                                                     {"Description", ReportColKind::Text},
                                                     {"Type", ReportColKind::Text},
                                                     {"Allowance", ReportColKind::Money},
                                                     {"Instructed", ReportColKind::Money},
                                                     {"Balance", ReportColKind::Money},
                                                     {"Certified", ReportColKind::Money},
                                                     {"Adjustment", ReportColKind::Money},
                                                     {"", ReportColKind::Text}},
                                                    std::move(rows)));
  return {};
}

Status build_milestones_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<Milestone> milestones, load_milestones(in.conn, in.session, in.project_id));
  // The ids are gathered before any row is built, so that one lookup serves the whole schedule.
  std::vector<int32_t> linked;
  for (const auto& m : milestones)
    if (m.item_id) linked.push_back(*m.item_id);
  CVZ_TRY_ASSIGN(const auto deleted, deleted_item_labels(in, linked));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(milestones.size());
  for (const auto& m : milestones) {
    // A milestone whose item was deleted still pays that item's value: the
    // value stays a figure of the column and its total, and the description
    // names the item marked.
    std::string description = m.description;
    // The dash is added only after a description that has text: "Roof" with the label "B/4
    // (deleted)" becomes "Roof — B/4 (deleted)", while an empty description becomes the label
    // alone.
    if (const auto gone = m.item_id ? deleted.find(*m.item_id) : deleted.end(); gone != deleted.end())
      description += (description.empty() ? "" : " \u2014 ") + gone->second;
    // A milestone without a value gets a blank cell, which adds nothing to the column's total.
    rows.push_back({m.no, std::move(description), optional_cell(m.planned_date), optional_cell(m.achieved_date),
                    evidence_text(m), optional_cell(m.value)});
  }
  doc.blocks.push_back(make_report_table_with_total({{"No.", ReportColKind::Text},
                                                     {"Description", ReportColKind::Text},
                                                     {"Planned", ReportColKind::Date},
                                                     {"Achieved", ReportColKind::Date},
                                                     {"Evidence", ReportColKind::Text},
                                                     {"Value", ReportColKind::Money}},
                                                    std::move(rows)));
  return {};
}

// Here the fields come before the table. The cut-off printed is the one the view returns, not the
// request's parameter, so it matches the view whose figures are shown.
Status build_engineering_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const EngView view, load_eng_view(in.conn, in.session, in.project_id, in.params.cutoff));
  std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
      {"Fee", format_amount_text(view.fee, true)}, {"Cut-off", view.cutoff}};
  std::vector<std::vector<std::string>> rows;
  rows.reserve(view.stages.size());
  for (const auto& st : view.stages) rows.push_back({st.name, st.share_pct, st.amount, st.progress_pct, st.earned});
  // Amount and Earned are summed, while the two Pct columns stay blank in the total row. Stages
  // that earned 100.00 and 50.00 close with 150.00.
  doc.blocks.push_back(make_report_table_with_total({{"Stage", ReportColKind::Text},
                                                     {"Share %", ReportColKind::Pct},
                                                     {"Amount", ReportColKind::Money},
                                                     {"Progress %", ReportColKind::Pct},
                                                     {"Earned", ReportColKind::Money}},
                                                    std::move(rows)));
  return {};
}

}  // namespace corvane
