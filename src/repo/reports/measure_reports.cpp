// The measurement and subcontract reports: the inspection request log, the
// measurement sheets, the expenses, the subcontract summary and one statement
// per subcontract. Cells are the loaders' texts; each loader checks access to
// its own window, and the item references come from one BoQ load, whose
// access check refuses a user who may not read the BoQ, and for items deleted
// since, one read of their references.
#include <string>
#include <vector>

#include "repo/boq/reads.h"
#include "repo/measure/reads.h"
#include "repo/reports/compose.h"
#include "repo/reports/measure_reports.h"
#include "repo/subcontract/reads.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// Builds the "Item" cell by lookup only and adds nothing to the map. With refs {7: "A/1"}, id 7
// gives "A/1", while id 9 or no id gives an empty cell, so the row still prints.
std::string reference_of(const ItemRefs& refs, std::optional<int32_t> item_id) {
  if (!item_id) return {};
  auto it = refs.find(*item_id);
  return it == refs.end() ? std::string() : it->second;
}

// A category is shown by its name; a key no longer in the list keeps its key.
std::string category_name(const std::vector<CostCategory>& categories, const std::string& key) {
  // A linear scan in list order, so if two categories shared a key the first would give the name.
  for (const auto& c : categories)
    if (c.key == key) return c.name;
  return key;
}

// Both callers run this before loading their own records, so a user refused the BoQ gets that
// error and no requests or sheets are read. The map comes back by value because each caller then
// extends its own copy with the deleted items.
Result<ItemRefs> boq_item_refs(const ReportInput& in) {
  CVZ_TRY_ASSIGN(const BoqView view, load_boq_view(in.conn, in.session, in.project_id));
  return map_item_refs(view.items);
}

// A record whose item was deleted since names it as its window does, marked so.
template <typename Row>
Status add_deleted_refs(const ReportInput& in, const std::vector<Row>& rows, ItemRefs& refs) {
  // The same id can be collected twice: refs does not change inside the loop, so two rows on
  // deleted item 7 put 7 in the list twice. The map still ends with one entry for it, as its keys
  // are unique.
  std::vector<int32_t> missing;
  for (const auto& r : rows) {
    // Copying into an optional lets the template take row types whose item_id is a plain id as
    // well as those where it may be absent.
    const std::optional<int32_t> id = r.item_id;
    if (id && !refs.contains(*id)) missing.push_back(*id);
  }
  CVZ_TRY_ASSIGN(const auto gone, deleted_item_labels(in, missing));
  // insert never overwrites a key already present, so a reference from the live BoQ would win over
  // a deleted item's label.
  refs.insert(gone.begin(), gone.end());
  return {};
}

}  // namespace

// The seven cells follow the column order of build_irs_report. Cells are matched to columns by
// position alone, so a change to one needs the same change in the other.
std::vector<std::vector<std::string>> irs_rows(const std::vector<Ir>& irs, const ItemRefs& refs) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(irs.size());
  for (const auto& ir : irs) {
    rows.push_back({ir.no, ir.date, reference_of(refs, ir.item_id), ir.location, ir.qty,
                    std::string(code_label<IrStatus>(ir.status)), optional_cell(ir.approved_date)});
  }
  return rows;
}

// Six cells in the column order of build_sheets_report. Unlike an inspection request, a sheet has
// no approval date cell.
std::vector<std::vector<std::string>> sheets_rows(const std::vector<Sheet>& sheets, const ItemRefs& refs) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(sheets.size());
  for (const auto& s : sheets)
    rows.push_back({s.no, s.date, reference_of(refs, s.item_id), s.location, s.qty,
                    std::string(code_label<SheetStatus>(s.status))});
  return rows;
}

std::vector<std::vector<std::string>> expenses_rows(const std::vector<ExpenseRow>& expenses,
                                                    const std::vector<CostCategory>& categories) {
  std::vector<std::vector<std::string>> rows;
  // An upper bound: rejected expenses are skipped below, so fewer rows may be filled.
  rows.reserve(expenses.size());
  for (const auto& e : expenses) {
    // Skipping here, before the table exists, also keeps the amount out of the "Actual" total,
    // which is made from these rows: 100.00 approved and 40.00 rejected total 100.00.
    if (std::string_view(e.status) == "rejected") continue;  // never an actual cost
    rows.push_back({e.date, category_name(categories, e.cost_category), e.description, e.vendor, e.doc_ref,
                    std::string(code_label<ExpenseStatus>(e.status)), e.actual});
  }
  return rows;
}

// Nine cells in the column order of build_subcontracts_report; the four amounts, value to
// retention held, must stay under its Money columns, because those are the ones totalled.
std::vector<std::vector<std::string>> subcontracts_rows(const std::vector<SubcontractRow>& subcontracts) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(subcontracts.size());
  for (const auto& s : subcontracts) {
    rows.push_back({s.reference, s.subcontractor, s.package, std::string(enum_label(s.status)), s.value, s.certified,
                    s.paid, s.retention_held, optional_cell(s.latest_cert)});
  }
  return rows;
}

// Ten cells in the column order of build_sc_statements_report, which also blanks totals 3, 4 and 5
// by index. Moving gross, retention or recovery here means changing those indexes and the column
// list too.
std::vector<std::vector<std::string>> sc_certificate_rows(const SubcontractDetail& detail) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(detail.certificates.size());
  for (const auto& c : detail.certificates) {
    rows.push_back({std::to_string(c.no), c.cutoff, std::string(enum_label(c.status)), c.gross, c.retention, c.recovery,
                    c.net, c.vat, c.due, c.paid});
  }
  return rows;
}

// The document is touched only at the last step, after every load has succeeded, so a failure
// leaves it without a partial table.
Status build_irs_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(ItemRefs refs, boq_item_refs(in));
  CVZ_TRY_ASSIGN(const std::vector<Ir> irs, load_inspection_requests(in.conn, in.session, in.project_id));
  // Needs both the live references and the loaded requests, and must run before irs_rows, or
  // requests on deleted items would print an empty "Item" cell.
  CVZ_TRY_STATUS(add_deleted_refs(in, irs, refs));
  doc.blocks.push_back(make_report_table({{"IR no.", ReportColKind::Text},
                                          {"Date", ReportColKind::Date},
                                          {"Item", ReportColKind::Text},
                                          {"Location", ReportColKind::Text},
                                          {"Qty", ReportColKind::Number},
                                          {"Status", ReportColKind::Text},
                                          {"Approved", ReportColKind::Date}},
                                         irs_rows(irs, refs)));
  return {};
}

Status build_sheets_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(ItemRefs refs, boq_item_refs(in));
  CVZ_TRY_ASSIGN(const std::vector<Sheet> sheets, load_measurement_sheets(in.conn, in.session, in.project_id));
  // As for the inspection requests, this has to extend refs before sheets_rows reads it.
  CVZ_TRY_STATUS(add_deleted_refs(in, sheets, refs));
  doc.blocks.push_back(make_report_table({{"Sheet no.", ReportColKind::Text},
                                          {"Date", ReportColKind::Date},
                                          {"Item", ReportColKind::Text},
                                          {"Location", ReportColKind::Text},
                                          {"Qty", ReportColKind::Number},
                                          {"Status", ReportColKind::Text}},
                                         sheets_rows(sheets, refs)));
  return {};
}

Status build_expenses_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<ExpenseRow> expenses, load_expenses(in.conn, in.session, in.project_id));
  // This call takes no session, so it cannot check the user's access itself. Keep it after
  // load_expenses, which does take the session and ends the report first if it fails.
  CVZ_TRY_ASSIGN(const std::vector<CostCategory> categories, list_cost_categories(in.conn, in.project_id));
  doc.blocks.push_back(make_report_table_with_total({{"Date", ReportColKind::Date},
                                                     {"Category", ReportColKind::Text},
                                                     {"Description", ReportColKind::Text},
                                                     {"Vendor", ReportColKind::Text},
                                                     {"Document", ReportColKind::Text},
                                                     {"Status", ReportColKind::Text},
                                                     {"Actual", ReportColKind::Money}},
                                                    expenses_rows(expenses, categories)));
  return {};
}

Status build_subcontracts_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<SubcontractRow> subcontracts,
                 load_subcontract_rows(in.conn, in.session, in.project_id));
  // The total row adds up value, certified, paid and retention held over all the subcontracts
  // listed.
  doc.blocks.push_back(make_report_table_with_total({{"Ref.", ReportColKind::Text},
                                                     {"Subcontractor", ReportColKind::Text},
                                                     {"Package", ReportColKind::Text},
                                                     {"Status", ReportColKind::Text},
                                                     {"Value", ReportColKind::Money},
                                                     {"Certified", ReportColKind::Money},
                                                     {"Paid", ReportColKind::Money},
                                                     {"Retention held", ReportColKind::Money},
                                                     {"Latest", ReportColKind::Text}},
                                                    subcontracts_rows(subcontracts)));
  return {};
}

// Each subcontract's blocks are appended as soon as its detail is loaded, and one failed load
// fails the whole report. The document then still holds the blocks of the earlier subcontracts, so
// its content is complete only when the status returned is ok.
Status build_sc_statements_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<SubcontractRow> subcontracts,
                 load_subcontract_rows(in.conn, in.session, in.project_id));
  // Three blocks each: heading, fields and table, so 4 subcontracts ask for room for 12.
  doc.blocks.reserve(subcontracts.size() * 3);
  for (const auto& s : subcontracts) {
    // Loaded before the heading is added, so a failed load leaves no heading without its table.
    CVZ_TRY_ASSIGN(const SubcontractDetail detail, load_subcontract_detail(in.conn, in.session, s.id));
    doc.blocks.emplace_back(std::in_place_type<ReportHeading>,
                            s.reference + " — " + s.subcontractor + " (" + s.package + ")");
    // emplace_back returns the new block, which was just built as ReportFields, so std::get cannot
    // throw. The reference is used at once and not kept, because a later append may move the
    // blocks.
    std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
        {"Value", format_amount_text(s.value, true)}, {"Retention held", format_amount_text(s.retention_held, true)}};
    // Kept in a local so its total can be edited before the table is moved into the document. With
    // cumulative gross of 100.00 and then 250.00, the column would add to 350.00 although only
    // 250.00 was reached. Net and the columns after it keep their totals, net being each
    // certificate's own amount. A subcontract without certificates still gets its heading, its
    // fields and a table with no certificate rows.
    ReportTable t = make_report_table_with_total({{"No.", ReportColKind::Text},
                                                  {"Cut-off", ReportColKind::Date},
                                                  {"Status", ReportColKind::Text},
                                                  {"Gross", ReportColKind::Money},
                                                  {"Retention", ReportColKind::Money},
                                                  {"Recovery", ReportColKind::Money},
                                                  {"Net", ReportColKind::Money},
                                                  {"VAT", ReportColKind::Money},
                                                  {"Due", ReportColKind::Money},
                                                  {"Paid", ReportColKind::Money}},
                                                 sc_certificate_rows(detail));
    // Gross, retention and recovery are cumulative on every certificate:
    // their sum would mean nothing.
    if (t.total) (*t.total)[3] = (*t.total)[4] = (*t.total)[5] = "";
    doc.blocks.push_back(std::move(t));
  }
  return {};
}

}  // namespace corvane
