// The register reports and the notices log. A register report follows its
// register's own columns (long free text left out, but for the few that name
// the matter itself) and closes with the view's totals, never its own sums.
#include <string>
#include <string_view>
#include <vector>

#include "repo/registers/reads.h"
#include "repo/reports/compose.h"

namespace corvane {

namespace {

// Long columns are kept by key, compared exactly: a Long column "reason" stays and a Long column
// "remarks" goes. Columns of the other kinds, money included, pass whatever their key.
bool register_column_filter(const ColDef& col) {
  if (col.kind != ColKind::Long) return true;
  static constexpr std::string_view kNamingLong[] = {"work", "event", "reason", "subject", "description"};
  for (auto key : kNamingLong)
    if (col.key == key) return true;
  return false;
}

// Int and Number share one report kind. The Long columns that pass the filter fall to the default
// and show as text, as would any kind added later without a case of its own.
ReportColKind register_report_kind(ColKind kind) {
  switch (kind) {
    case ColKind::Number:
    case ColKind::Int: return ReportColKind::Number;
    case ColKind::Money: return ReportColKind::Money;
    case ColKind::Date: return ReportColKind::Date;
    case ColKind::Pct: return ReportColKind::Pct;
    default: return ReportColKind::Text;
  }
}

// The pointers lead into def.cols, so the definition must outlive the list and its columns must
// not be moved meanwhile. Register order is kept.
std::vector<const ColDef*> register_report_columns(const RegisterDef& def) {
  std::vector<const ColDef*> kept;
  for (const auto& col : def.cols)
    if (register_column_filter(col)) kept.push_back(&col);
  return kept;
}

// Two places are added for "Ref." in front and "Status" behind. Five kept columns make seven
// headers, and the rows and the total line are built to the same width from the same list.
ReportColumns register_report_header(const std::vector<const ColDef*>& cols) {
  ReportColumns header;
  header.reserve(cols.size() + 2);
  header.emplace_back("Ref.", ReportColKind::Text);
  for (const ColDef* col : cols) header.emplace_back(col->label, register_report_kind(col->kind));
  header.emplace_back("Status", ReportColKind::Text);
  return header;
}

// Uses find because the map is const and a missing key is normal: it reads as an empty string.
std::string register_value_or_empty(const RegisterValues& values, const std::string& key) {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

std::vector<std::vector<std::string>> register_report_rows(const RegisterView& view,
                                                           const std::vector<const ColDef*>& cols) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(view.rows.size());
  for (const auto& r : view.rows) {
    std::vector<std::string> cells;
    cells.reserve(cols.size() + 2);
    cells.push_back(r.reference);
    // A value the row lacks still takes up a cell; skipping it would shift the later values under
    // the wrong headers.
    for (const ColDef* col : cols) cells.push_back(register_value_or_empty(r.values, col->key));
    cells.push_back(r.status);
    rows.push_back(std::move(cells));
  }
  return rows;
}

// The view's totals under its money columns; none for an empty register or
// one without money columns.
std::optional<std::vector<std::string>> register_report_total(const RegisterView& view,
                                                              const std::vector<const ColDef*>& cols) {
  if (view.rows.empty()) return std::nullopt;
  bool any_money = false;
  // Looks at the kept columns, which is enough because the filter lets every money column through.
  for (const ColDef* col : cols) any_money = any_money || col->kind == ColKind::Money;
  if (!any_money) return std::nullopt;
  std::vector<std::string> total;
  total.reserve(cols.size() + 2);
  // "Total" stands under "Ref." and the last, empty cell under "Status". With columns Subject and
  // Amount and a view total of 1200.00 for Amount, the line is "Total", "", "1200.00", "".
  total.emplace_back("Total");
  for (const ColDef* col : cols) total.push_back(register_value_or_empty(view.totals, col->key));
  total.emplace_back();
  return total;
}

// The eight cells follow the header in build_notices_report. The draft test reads the stored
// status code, and the label shown in the last cell is made from it afterwards.
std::vector<std::vector<std::string>> notices_rows(const std::vector<Notice>& notices) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(notices.size());
  for (const auto& n : notices) {
    // A draft has not been sent, whatever date it carries.
    std::string sent = n.status == "draft" ? std::string() : optional_cell(n.date);
    rows.push_back({n.no, n.subject, n.clause, n.recipient, optional_cell(n.event_date), optional_cell(n.time_bar),
                    std::move(sent), std::string(code_label<NoticeStatus>(n.status))});
  }
  return rows;
}

}  // namespace

// The column list points into the view's definition, so the view stays in scope until header, rows
// and total are built from it.
Status build_register_report(const ReportInput& in, ReportDoc& doc) {
  // The catalogue names each register report "reg_" and the register's key.
  const std::string_view register_key = enum_text(doc.key).substr(4);
  CVZ_TRY_ASSIGN(const RegisterView view, load_register_view(in.conn, in.session, in.project_id, register_key));
  const std::vector<const ColDef*> cols = register_report_columns(view.def);
  ReportTable t = make_report_table(register_report_header(cols), register_report_rows(view, cols));
  // An empty optional leaves the table without a total line. It is set before the table is moved
  // into the document.
  t.total = register_report_total(view, cols);
  doc.blocks.push_back(std::move(t));
  return {};
}

// The notices are loaded before the document is touched, and the rows keep the order in which they
// were loaded.
Status build_notices_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<Notice> notices, load_notices(in.conn, in.session, in.project_id));
  doc.blocks.push_back(make_report_table({{"No.", ReportColKind::Text},
                                          {"Subject", ReportColKind::Text},
                                          {"Clause", ReportColKind::Text},
                                          {"To", ReportColKind::Text},
                                          {"Event", ReportColKind::Date},
                                          {"Time-bar", ReportColKind::Date},
                                          {"Sent", ReportColKind::Date},
                                          {"Status", ReportColKind::Text}},
                                         notices_rows(notices)));
  return {};
}

}  // namespace corvane
