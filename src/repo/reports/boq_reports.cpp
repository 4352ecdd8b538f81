// The BoQ reports: the full bill, one table per bill closed by the bill's
// own amount and the bill of variations last, with the grand total of the
// bills; and one line per bill with the contract totals.
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "repo/boq/reads.h"
#include "repo/reports/compose.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

bool ascii_lower_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string boq_bill_heading(std::string_view no, std::string_view name) {
  // A name that already says "Bill {no}" (an imported sheet's "Bill 1
  // Substructure") is printed alone rather than as "Bill 1 — Bill 1 …".
  const std::string lead = "Bill " + std::string(no);
  const std::string_view trimmed = trim_ws(name);
  if (trimmed.size() >= lead.size() && ascii_lower_equal(trimmed.substr(0, lead.size()), lead)) {
    const std::string_view rest = trimmed.substr(lead.size());
    if (rest.empty() || !std::isalnum(static_cast<unsigned char>(rest.front()))) return std::string(trimmed);
  }
  return lead + " — " + std::string(name);
}

}  // namespace

Status build_boq_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const BoqView view, load_boq_view(in.conn, in.session, in.project_id));
  // One pass groups the items by bill, keeping their order within each.
  std::unordered_map<int32_t, std::vector<const ItemRow*>> by_bill;
  for (const auto& item : view.items) by_bill[item.bill_id].push_back(&item);
  // The contract's bills in their order, then the bill of variations, which
  // is no part of the contract as let.
  std::vector<const BillRow*> bills;
  bills.reserve(view.bills.size());
  for (const auto& bill : view.bills)
    if (bill.kind != BillKind::Variations) bills.push_back(&bill);
  for (const auto& bill : view.bills)
    if (bill.kind == BillKind::Variations) bills.push_back(&bill);
  Decimal grand;
  for (const BillRow* b : bills) {
    const BillRow& bill = *b;
    if (auto sum = grand.checked_add(parse_decimal_or_zero(bill.amount))) grand = *sum;
    doc.blocks.emplace_back(std::in_place_type<ReportHeading>, boq_bill_heading(bill.no, bill.name));
    std::vector<std::vector<std::string>> rows;
    std::vector<int32_t> strong;
    if (auto it = by_bill.find(bill.id); it != by_bill.end()) {
      rows.reserve(it->second.size());
      for (const ItemRow* item : it->second) {
        // A heading line carries its sub-items' amount; it has no quantity or rate of its own to print.
        if (item->is_summary) {
          strong.push_back(static_cast<int32_t>(rows.size()));
          rows.push_back({item->reference, item->description, item->unit, "", "", item->amount});
          continue;
        }
        rows.push_back(
            {item->reference, item->description, item->unit, item->qty, rate_cell(item->rate), item->amount});
      }
    }
    ReportTable t = make_report_table({{"Item", ReportColKind::Text},
                                       {"Description", ReportColKind::Text},
                                       {"Unit", ReportColKind::Text},
                                       {"Qty", ReportColKind::Number},
                                       {"Rate", ReportColKind::Number},
                                       {"Amount", ReportColKind::Money}},
                                      std::move(rows));
    t.strong = std::move(strong);
    t.total = std::vector<std::string>{"Total", "", "", "", "", bill.amount};
    doc.blocks.push_back(std::move(t));
  }
  if (!bills.empty()) {
    std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
        {"Grand total", format_amount_text(format_money_rounded(grand), true)}};
  }
  return {};
}

Status build_boq_summary_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const BoqView view, load_boq_view(in.conn, in.session, in.project_id));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(view.bills.size());
  for (const auto& bill : view.bills) rows.push_back({bill.no, bill.name, std::to_string(bill.items), bill.amount});
  doc.blocks.push_back(make_report_table_with_total({{"Bill", ReportColKind::Text},
                                                     {"Name", ReportColKind::Text},
                                                     {"Items", ReportColKind::Number},
                                                     {"Amount", ReportColKind::Money}},
                                                    std::move(rows)));
  std::get<ReportFields>(doc.blocks.emplace_back(std::in_place_type<ReportFields>)).pairs = {
      {"Original contract", format_amount_text(view.totals.original, true)},
      {"Approved variations", format_amount_text(view.totals.variations, true)},
      {"Revised contract", format_amount_text(view.totals.revised, true)}};
  return {};
}

}  // namespace corvane
