// The demo builder's last steps: rate analyses of the first valued items, a
// quotation package with three suppliers and every line priced, and the QS
// tasks of the project calendar.
#include <algorithm>

#include "domain/files/demo_lists.h"
#include "repo/files/demo_build.h"
#include "repo/pricing/reads.h"
#include "repo/tasks/reads.h"

namespace corvane {

namespace dl = demo_lists;

namespace {

// Works on the first items of b.quantities, which demo_periods fills, so that step has to run
// first. With an empty list the count is zero and no analysis is written.
Status rate_analyses(DemoBuild& b) {
  const size_t count = std::min<size_t>(b.spec.rate_analyses, b.quantities.size());
  for (size_t i = 0; i < count; ++i) {
    // Not const, because the loop below reads it again before each line: the analysis just
    // created, or the previous line, may have moved the stored version.
    CVZ_TRY_ASSIGN(int32_t version, b.version());
    CVZ_TRY_ASSIGN(const int32_t analysis,
                   create_rate_analysis(b.conn, b.session, b.project_id, version, b.quantities[i].first, std::nullopt));
    for (const dl::AnalysisTemplate& t : dl::kAnalysisLines) {
      AnalysisLine line;
      line.kind = std::string(t.kind);
      line.description = std::string(t.description);
      line.unit = std::string(t.unit);
      // One draw per line gives a quantity from 1 to 4. These are the only draws in this step; the
      // packages and tasks are worked out without the generator.
      line.qty = std::to_string(b.draw(4) + 1);
      line.rate = std::string(t.rate);
      CVZ_TRY_ASSIGN(version, b.version());
      CVZ_TRY_STATUS(upsert_analysis_line(b.conn, b.session, analysis, version, line));
    }
  }
  return {};
}

// Prices depend on the database ids of the line and the supplier, so two
// fresh workspaces still get the same figures.
Status quote_package(DemoBuild& b, uint32_t k) {
  PackageInput p;
  p.name = std::string(dl::kTrades[k % dl::kTrades.size()]) + " package";
  p.status = PackageStatus::Open;
  CVZ_TRY_ASSIGN(int32_t version, b.version());
  CVZ_TRY_ASSIGN(const int32_t package, upsert_quote_package(b.conn, b.session, b.project_id, version, p));
  std::vector<int32_t> items;
  // Package k covers items 10k to 10k + 9, cut off by the spec and by the items that exist. With k
  // = 1, quote_items = 15 and 12 items, end is min(20, 15, 12) = 12, so the package gets items 10
  // and 11. If end falls below the start, the list stays empty.
  const size_t end = std::min<size_t>({static_cast<size_t>(k) * 10 + 10, b.spec.quote_items, b.quantities.size()});
  for (size_t i = static_cast<size_t>(k) * 10; i < end; ++i) items.push_back(b.quantities[i].first);
  CVZ_TRY_ASSIGN(version, b.version());
  CVZ_TRY_STATUS(add_items_to_package(b.conn, b.session, package, version, items));
  for (uint32_t j = 0; j < 3; ++j) {
    SupplierInput s;
    s.name = std::string(dl::kFirms[(k + j) % dl::kFirms.size()]) + " Supplies " + std::to_string(j + 1);
    s.discount_pct = "0";
    CVZ_TRY_ASSIGN(version, b.version());
    CVZ_TRY_STATUS(upsert_quote_supplier(b.conn, b.session, package, version, s));
  }
  // Read back only after the items and suppliers are stored, since the prices need the ids of
  // both.
  CVZ_TRY_ASSIGN(const PackageView view, build_package_view(b.conn, b.session, package));
  std::vector<PriceEdit> prices;
  for (const QuoteLine& line : view.lines) {
    if (!line.id) continue;
    for (const SupplierView& s : view.suppliers) {
      if (!s.input.id) continue;
      // The rate stays between 50 and 949. Line id 40 and supplier id 7 give 1240 + 119 = 1359,
      // modulo 900 is 459, plus 50 is 509. The LL constants keep the products in 64 bits.
      const int64_t rate = (31LL * *line.id + 17LL * *s.input.id) % 900 + 50;
      prices.push_back(PriceEdit{*line.id, *s.input.id, std::to_string(rate)});
    }
  }
  CVZ_TRY_ASSIGN(version, b.version());
  return write_quote_prices(b.conn, b.session, package, version, prices);
}

Status qs_tasks(DemoBuild& b) {
  for (uint32_t t = 0; t < b.spec.tasks; ++t) {
    const dl::TaskKind& kind = dl::kTaskKinds[t % dl::kTaskKinds.size()];
    QsTask task;
    task.title = std::string(kind.title);
    task.repeat = std::string(kind.repeat);
    // Past the end of the list the kinds come round again. The number in the title tells the
    // copies apart, and they do not repeat, so only the first task of each kind carries its own
    // repeat rule.
    if (t >= dl::kTaskKinds.size()) {
      task.title += " (" + std::to_string(t + 1) + ")";
      task.repeat = "none";
    }
    task.kind = std::string(kind.type);
    task.date = b.start.add_days(9LL * t).to_string();
    task.non_working = false;
    task.reminder_days = 3;
    task.assignee_id = b.session.user_id;
    CVZ_TRY_ASSIGN(const int32_t version, b.version());
    CVZ_TRY_STATUS(write_qs_task(b.conn, b.session, b.project_id, version, task));
  }
  return {};
}

}  // namespace

Status demo_pricing_and_tasks(DemoBuild& b) {
  CVZ_TRY_STATUS(rate_analyses(b));
  // The number of packages follows quote_items alone: 25 gives k = 0, 1 and 2, the last with at
  // most five items.
  for (uint32_t k = 0; k * 10 < b.spec.quote_items; ++k) CVZ_TRY_STATUS(quote_package(b, k));
  return qs_tasks(b);
}

}  // namespace corvane
