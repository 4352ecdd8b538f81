// The demo builder's first steps: the project, its bill of quantities and
// the bill names, the sum instructions and variations, then the site
// records (inspection requests, measurement sheets, expenses, staff and a
// month of attendance). The generator's draws come strictly in this order.
#include <algorithm>
#include <cctype>

#include "domain/files/demo_lists.h"
#include "repo/admin/reads.h"
#include "repo/boq/reads.h"
#include "repo/change/reads.h"
#include "repo/files/demo_build.h"
#include "repo/measure/reads.h"
#include "repo/project_write.h"

namespace corvane {

namespace dl = demo_lists;

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string whole(uint32_t n) { return std::to_string(n); }

// Two draws each for the quantity and the rate of a measured row.
ImportRow measured_row(DemoBuild& b, uint32_t bill, uint32_t row) {
  // Each bill starts seven templates further on, so neighbouring bills do not list the same work
  // in the same rows; the modulo wraps round the list.
  const dl::ItemTemplate& t = dl::kItemTemplates[(row + 7 * bill) % dl::kItemTemplates.size()];
  ImportRow r;
  r.bill_no = std::to_string(bill + 1);
  r.reference = std::to_string(bill + 1) + "." + demo_padded(row + 1, 3);
  r.description = std::string(t.description) + " \u2014 " + ascii_lower(dl::kBillNames[bill % dl::kBillNames.size()]);
  r.unit = std::string(t.unit);
  // The whole part, 20 to 2500, is drawn in its own statement. C++ does not fix the order in which
  // arguments are evaluated, so two draws inside one call could swap between compilers and change
  // the figures. The rate below is split for the same reason.
  const uint32_t q = b.draw(2481) + 20;
  r.qty = demo_cents_text(q, b.draw(100));
  // The + 1 makes rate_to itself reachable: a range of 30 to 40 draws below 11. The cents come on
  // top, so the highest rate there is 40.99.
  const uint32_t rq = static_cast<uint32_t>(t.rate_from) + b.draw(static_cast<uint32_t>(t.rate_to - t.rate_from + 1));
  r.rate = demo_cents_text(rq, b.draw(100));
  return r;
}

Status import_bill(DemoBuild& b) {
  const DemoSpec& sp = b.spec;
  std::vector<ImportRow> rows;
  // The test keeps the unsigned subtraction from wrapping when the spec has more sums than items.
  const uint32_t measured = sp.items > sp.sums ? sp.items - sp.sums : 0;
  // Rounds up so that no row is left over: 95 rows in 4 bills give 98 / 4 = 24 per bill, and the
  // last bill gets 23. Zero bills give zero here instead of a division by zero.
  const uint32_t per_bill = sp.bills ? (measured + sp.bills - 1) / sp.bills : 0;
  for (uint32_t bill = 0; bill < sp.bills && rows.size() < measured; ++bill)
    for (uint32_t i = 0; i < per_bill && rows.size() < measured; ++i) rows.push_back(measured_row(b, bill, i));
  for (uint32_t k = 0; k < sp.sums; ++k) {
    ImportRow r;
    // All the sums go into the last bill, numbered on their own.
    r.bill_no = std::to_string(sp.bills);
    // The ".PS" in the reference is what separates sums from measured rows after the import, so
    // both places must change together.
    r.reference = std::to_string(sp.bills) + ".PS" + demo_padded(k + 1, 2);
    r.description = k % 3 == 2 ? "Prime cost sum for " + std::string(dl::kPrimeCostSubject)
                               : "Provisional sum for " + std::string(dl::kSumSubjects[k % dl::kSumSubjects.size()]);
    r.unit = "sum";
    r.qty = "1";
    // 50000 to 130000 in steps of 10000.
    r.rate = whole(50000 + b.draw(9) * 10000);
    rows.push_back(std::move(r));
  }
  CVZ_TRY_ASSIGN(const int32_t version, b.version());
  CVZ_TRY_ASSIGN(const BoqView view, insert_import_rows(b.conn, b.session, b.project_id, version, std::nullopt, rows));
  for (const ItemRow& item : view.items) {
    // The import hands back database ids, so the rows are sorted here by reference. Later steps
    // pick from b.measured and b.sums by position, which makes the order of the view part of the
    // result.
    if (item.reference.find(".PS") == std::string::npos)
      b.measured.emplace_back(item.id, item.description);
    else
      b.sums.push_back(item.id);
  }
  // The bills the import created keep their numbers; only their names change.
  for (uint32_t bill = 0; bill < sp.bills; ++bill) {
    // Matches on the number as text, as the import rows gave it. A number for which no bill exists
    // updates no row and is not an error.
    auto renamed = b.conn.execute("UPDATE bills SET name = ?3 WHERE project_id = ?1 AND no = ?2", b.project_id,
                                  std::to_string(bill + 1), std::string(dl::kBillNames[bill % dl::kBillNames.size()]));
    if (!renamed.ok()) return CommandError::database(renamed.error().message);
  }
  return {};
}

Status variation(DemoBuild& b, uint32_t v) {
  // The title says what the lines do: every variation adds the work of its
  // first line, and one that also omits an item substitutes.
  const dl::ItemTemplate& t = dl::kItemTemplates[(3 * v) % dl::kItemTemplates.size()];
  // True for v = 4, 9, 14 and so on. The check for an empty list also protects the modulo by
  // b.measured.size() further down.
  const bool omits = v % 5 == 4 && !b.measured.empty();
  VariationHeader h;
  h.reference = "VO-" + demo_padded(v + 1, 3);
  h.title = std::string(omits ? dl::kSubstitutionWord : dl::kVariationWords[v % dl::kVariationWords.size()]) +
            " \u2014 " + ascii_lower(t.description);
  // The draws run reason, added quantity, added rate, then the omitted quantity if there is one.
  // Moving one changes every value drawn after it.
  h.reason = std::string(dl::kVariationReasons[b.draw(dl::kVariationReasons.size())]);
  // Cycles through the months of the periods. periods_1 is at least 1, so a project without
  // periods puts everything in month 0 instead of dividing by zero.
  h.date = b.month_end_text(static_cast<int>(v) % b.periods_1);
  h.integration = VoIntegration::Separate;
  CVZ_TRY_ASSIGN(int32_t version, b.version());
  CVZ_TRY_ASSIGN(const int32_t id, upsert_variation_header(b.conn, b.session, b.project_id, version, h));

  VoLineRow added;
  added.description = std::string(t.description);
  added.unit = std::string(t.unit);
  // 5 to 300.
  added.qty = whole(b.draw(296) + 5);
  added.rate = whole(static_cast<uint32_t>(t.rate_from) + b.draw(static_cast<uint32_t>(t.rate_to - t.rate_from + 1)));
  added.mode = VoLineMode::Add;
  CVZ_TRY_ASSIGN(version, b.version());
  CVZ_TRY_STATUS(upsert_vo_line(b.conn, b.session, id, version, added));
  if (omits) {
    VoLineRow omitted;
    omitted.boq_item_id = b.measured[v % b.measured.size()].first;
    omitted.qty = whole(b.draw(10) + 1);
    omitted.rate = "0";
    omitted.mode = VoLineMode::Omit;
    CVZ_TRY_ASSIGN(version, b.version());
    CVZ_TRY_STATUS(upsert_vo_line(b.conn, b.session, id, version, omitted));
  }
  // With approved_variations = 6, variations 0 to 5 end approved, 6 and 9 stay drafts, and 7 and 8
  // stay submitted.
  if (v >= b.spec.approved_variations && v % 3 == 0) return {};  // stays a draft
  CVZ_TRY_ASSIGN(version, b.version());
  CVZ_TRY_STATUS(apply_vo_transition(b.conn, b.session, id, version, VoAction::Submit, h.date));
  if (v >= b.spec.approved_variations) return {};  // pending
  // Submitting comes first even for a variation that will be approved, and the version is read
  // again between the two transitions.
  CVZ_TRY_ASSIGN(version, b.version());
  return apply_vo_transition(b.conn, b.session, id, version, VoAction::Approve, h.date);
}

Status inspection_requests(DemoBuild& b) {
  // Without measured items the loop ends before the modulo by their number.
  for (uint32_t k = 0; k < b.spec.inspection_requests && !b.measured.empty(); ++k) {
    Ir ir;
    ir.no = "IR-" + demo_padded(k + 1, 4);
    ir.item_id = b.measured[k % b.measured.size()].first;
    ir.location = "Level " + std::to_string(k % 12);
    ir.qty = whole(b.draw(40) + 1);
    ir.date = b.month_end_text(static_cast<int>(k) % b.periods_1);
    ir.status = k % 5 == 0 ? IrStatus::Submitted : IrStatus::Approved;
    // Requests 0, 5, 10 and so on stay submitted and so get no approval date; the others are
    // approved on the day they are dated.
    if (k % 5 != 0) ir.approved_date = ir.date;
    CVZ_TRY_ASSIGN(const int32_t version, b.version());
    CVZ_TRY_STATUS(upsert_inspection_request(b.conn, b.session, b.project_id, version, ir));
  }
  return {};
}

Status measurement_sheets(DemoBuild& b) {
  static constexpr std::string_view kGrid = "ABCD";
  for (uint32_t k = 0; k < b.spec.measurement_sheets && !b.measured.empty(); ++k) {
    Sheet sh;
    sh.no = "MS-" + demo_padded(k + 1, 4);
    // Steps of seven spread the sheets over the bill: with 20 items they go to 0, 7, 14, then 1.
    sh.item_id = b.measured[(7 * k) % b.measured.size()].first;
    // Letter and number advance together, A-1, B-2, C-3, D-4, A-5, and a location comes back after
    // 36 sheets.
    sh.location = "Grid " + std::string(1, kGrid[k % 4]) + "-" + std::to_string(k % 9 + 1);
    DimLine dim;
    dim.desc = "As measured";
    dim.n = "1";
    // Length 2 to 20 and width 1 to 6 are drawn; the other factors are fixed at 1.
    dim.l = whole(b.draw(19) + 2);
    dim.w = whole(b.draw(6) + 1);
    dim.h = "1";
    dim.factor = "1";
    sh.dims.push_back(std::move(dim));
    sh.status = SheetStatus::Approved;
    sh.date = b.month_end_text(static_cast<int>(k) % b.periods_1);
    CVZ_TRY_ASSIGN(const int32_t version, b.version());
    CVZ_TRY_STATUS(upsert_measurement_sheet(b.conn, b.session, b.project_id, version, sh));
  }
  return {};
}

Status expenses(DemoBuild& b) {
  CVZ_TRY_ASSIGN(const std::vector<CostCategory> categories, list_cost_categories(b.conn, b.project_id));
  for (uint32_t k = 0; k < b.spec.expenses && !b.measured.empty(); ++k) {
    ExpenseRow e;
    e.item_id = b.measured[(5 * k) % b.measured.size()].first;
    // A project without cost categories leaves the field unset, which also avoids a modulo by
    // zero.
    if (!categories.empty()) e.cost_category = categories[k % categories.size()].key;
    e.description = std::string(dl::kExpenseSubjects[b.draw(dl::kExpenseSubjects.size())]) + " \u2014 invoice";
    e.vendor = std::string(dl::kFirms[b.draw(dl::kFirms.size())]) + " Trading";
    // Goes back 0 to 20 days from the month end. Even in a 28-day month that reaches no further
    // than the 8th, so the expense stays in its month.
    e.date = b.month_end(static_cast<int>(k) % b.periods_1).add_days(-static_cast<int64_t>(b.draw(21))).to_string();
    // 2000 to 90000 before the cents, drawn apart from them to keep the order of the draws fixed.
    const uint32_t q = b.draw(88001) + 2000;
    e.actual = demo_cents_text(q, b.draw(100));
    e.doc_ref = "INV-" + demo_padded(k + 1000, 5);
    e.status = k % 6 == 0 ? ExpenseStatus::Approved : ExpenseStatus::Paid;
    CVZ_TRY_ASSIGN(const int32_t version, b.version());
    CVZ_TRY_STATUS(upsert_expense(b.conn, b.session, b.project_id, version, e));
  }
  return {};
}

Status staff_and_attendance(DemoBuild& b) {
  // Without staff the positions are not written either.
  if (b.spec.staff == 0) return {};
  std::vector<int32_t> positions;
  for (const dl::PositionTemplate& t : dl::kPositions) {
    Position p;
    p.title = std::string(t.title);
    p.unit = PositionUnit::Day;
    p.rate = std::string(t.rate);
    CVZ_TRY_ASSIGN(const int32_t version, b.version());
    CVZ_TRY_ASSIGN(const int32_t id, upsert_position(b.conn, b.session, b.project_id, version, p));
    positions.push_back(id);
  }
  std::vector<int32_t> staff;
  for (uint32_t s = 0; s < b.spec.staff; ++s) {
    StaffMember m;
    // The second name moves on only when the first names have all been used, so a pair does not
    // recur until every combination has been taken.
    m.name = std::string(dl::kFirstNames[s % dl::kFirstNames.size()]) + " " +
             std::string(dl::kFirms[(s / dl::kFirstNames.size()) % dl::kFirms.size()]);
    m.id_no = demo_padded(2000000000LL + s, 10);
    // Deals the staff out over the positions in turn, by the ids collected above.
    m.position_id = positions[s % positions.size()];
    m.start = b.start.to_string();
    CVZ_TRY_ASSIGN(const int32_t version, b.version());
    CVZ_TRY_ASSIGN(const int32_t id, upsert_staff_member(b.conn, b.session, b.project_id, version, m));
    staff.push_back(id);
  }
  // Attendance covers the month of the last period, from its first day.
  const Date first = b.month_end(b.periods - 1).month_start();
  std::vector<AttendanceEdit> edits;
  for (uint32_t d = 0; d < b.spec.attendance_days; ++d) {
    const Date day = first.add_days(d);
    // Stops at the end of the month, so 31 attendance days in a 30-day month give 30.
    if (day.month != first.month || day.year != first.year) break;
    // One draw for each person on each day, days outermost; one result in ten records a 0 for
    // absence.
    for (const int32_t id : staff) edits.push_back(AttendanceEdit{id, day.to_string(), b.draw(10) == 0 ? "0" : "1"});
  }
  CVZ_TRY_ASSIGN(const int32_t version, b.version());
  return apply_attendance_edits(b.conn, b.session, b.project_id, version, edits);
}

}  // namespace

// Pads but never cuts: 7 at width 3 gives 007, while 1234 stays 1234. A minus sign would count as
// a digit and end up behind the zeros, so n should not be negative.
std::string demo_padded(int64_t n, int width) {
  std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

// f must be below 100, as the callers' draws are: 45 and 7 give 45.07, but 100 would add a third
// decimal.
std::string demo_cents_text(uint32_t q, uint32_t f) { return std::to_string(q) + "." + demo_padded(f, 2); }

// Reads the database on each call and keeps nothing, so a caller must ask again after a write. It
// needs project_id, which is 0 until the project has been inserted.
Result<int32_t> DemoBuild::version() { return read_project_version(conn, project_id); }

Status demo_project_and_bill(DemoBuild& b, const std::string& code, const std::string& name,
                             const std::string& client) {
  ProjectInput p;
  p.eps_node_id = 1;  // the root node every workspace is created with
  p.code = code;
  p.name = name;
  p.client = client;
  p.consultant = "Example Consulting Engineers";
  p.contractor = "Demo Contracting Co.";
  p.currency = "SAR";
  p.status = ProjectStatus::Active;
  p.contract_type = ContractType::Remeasured;
  p.start = b.start.to_string();
  // The end of month b.months, at least six months after the last period.
  p.completion = b.month_end(b.months).to_string();
  CVZ_TRY_ASSIGN(const ProjectSummary made, insert_project(b.conn, b.session, p));
  // Has to be set before import_bill, which reads the version and inserts its rows under this id.
  b.project_id = made.id;
  return import_bill(b);
}

Status demo_sums_and_variations(DemoBuild& b) {
  // At most eight instructions, one per sum, and never more than the sums the import returned: 12
  // sums give 8, 3 sums give 3.
  const size_t instructions = std::min<size_t>({b.sums.size(), b.spec.sums, 8});
  for (size_t k = 0; k < instructions; ++k) {
    Instruction in;
    in.item_id = b.sums[k];
    in.reference = "PSI-" + demo_padded(static_cast<int64_t>(k) + 1, 3);
    in.date = b.month_end_text(static_cast<int>(k) % b.periods_1);
    in.description = "Instruction to expend";
    // 10000 to 100000 in steps of 5000.
    in.amount = whole(10000 + b.draw(19) * 5000);
    CVZ_TRY_ASSIGN(const int32_t version, b.version());
    CVZ_TRY_STATUS(upsert_ps_instruction(b.conn, b.session, b.project_id, version, in));
  }
  for (uint32_t v = 0; v < b.spec.variations; ++v) CVZ_TRY_STATUS(variation(b, v));
  return {};
}

// The four parts share one generator, so their order is part of what a seed produces; swapping two
// would give the same seed different records. The first error ends the step.
Status demo_site_records(DemoBuild& b) {
  CVZ_TRY_STATUS(inspection_requests(b));
  CVZ_TRY_STATUS(measurement_sheets(b));
  CVZ_TRY_STATUS(expenses(b));
  return staff_and_attendance(b);
}

}  // namespace corvane
