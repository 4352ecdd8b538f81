// The BoQ reports: the full bill, one table per bill closed by the bill's
// own amount, and one line per bill with the contract totals.
#include <string>
#include <unordered_map>
#include <vector>

#include "repo/boq/reads.h"
#include "repo/reports/compose.h"
#include "util/numbers.h"

namespace corvane {

Status build_boq_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const BoqView view, load_boq_view(in.conn, in.session, in.project_id));
  // One pass groups the items by bill, keeping their order within each.
  std::unordered_map<int32_t, std::vector<const ItemRow*>> by_bill;
  for (const auto& item : view.items) by_bill[item.bill_id].push_back(&item);
  for (const auto& bill : view.bills) {
    doc.blocks.emplace_back(std::in_place_type<ReportHeading>, "Bill " + bill.no + " — " + bill.name);
    std::vector<std::vector<std::string>> rows;
    std::vector<int32_t> strong;
    if (auto it = by_bill.find(bill.id); it != by_bill.end()) {
      rows.reserve(it->second.size());
      for (const ItemRow* item : it->second) {
        if (item->is_summary) strong.push_back(static_cast<int32_t>(rows.size()));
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
