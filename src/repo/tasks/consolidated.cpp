// The consolidated BoQ. Amounts in different currencies are never added
// together: the sums are kept per currency text and listed in byte order.
#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "domain/valuation/breakdown.h"
#include "repo/boq/reads.h"
#include "repo/common/checks.h"
#include "repo/tasks/compare.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// original, variations, revised, certified
using Figures = std::array<Decimal, 4>;

Decimal amount_of(std::string_view text) {
  auto d = parse_number_input(text, "");
  return d.ok() ? *d : Decimal{};
}

// Certified over revised, to one place; 0 when the revised rounds to nothing.
std::string certified_percent(const Decimal& certified, const Decimal& revised) {
  if (revised.round_half_away(2).is_zero()) return "0";
  return format_decimal((certified * Decimal(100) / revised).round_half_away(1).without_negative_zero());
}

ConsolidatedRow row_of(std::string project, std::string currency, std::string bill, const Figures& f) {
  return {.project = std::move(project),
          .currency = std::move(currency),
          .bill = std::move(bill),
          .original = format_money_rounded(f[0]),
          .variations = format_money_rounded(f[1]),
          .revised = format_money_rounded(f[2]),
          .certified = format_money_rounded(f[3]),
          .certified_pct = certified_percent(f[3], f[2])};
}

// The bills of the latest certified or paid application, with their values
// certified to date; empty when there is none.
Result<std::vector<PeriodBill>> certified_bills(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_ASSIGN(const PeriodsView periods, load_periods_view(conn, session, project_id));
  const auto chosen = std::find_if(periods.periods.rbegin(), periods.periods.rend(), [](const PeriodSummary& p) {
    return p.status == ApplicationStatus::Paid || p.status == ApplicationStatus::Certified;
  });
  if (chosen == periods.periods.rend()) return std::vector<PeriodBill>{};
  CVZ_TRY_ASSIGN(PeriodDetail detail, load_period_detail(conn, session, chosen->id));
  return std::move(detail.bills);
}

}  // namespace

Result<ConsolidatedView> build_consolidated_view(Connection& conn, const Session& session,
                                                 const std::vector<int32_t>& asked) {
  CVZ_TRY_ASSIGN(const std::vector<int32_t> project_ids, distinct_project_ids(conn, asked));
  ConsolidatedView view;
  std::unordered_map<std::string, Figures> sums;
  for (const int32_t project_id : project_ids) {
    CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Read, true, project_id));
    std::string code, currency;
    {
      CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT code, currency FROM projects WHERE id = ?1", project_id));
      CVZ_TRY_STATUS(st.expect_row());
      code = st.text(0);
      currency = st.text(1);
    }
    CVZ_TRY_ASSIGN(const BoqView boq, load_boq_view(conn, session, project_id));
    CVZ_TRY_ASSIGN(const std::vector<PeriodBill> issued, certified_bills(conn, session, project_id));
    std::unordered_map<int32_t, Decimal> certified;
    for (const PeriodBill& b : issued) certified[b.bill_id] = parse_amount_or_zero(b.certified);
    const BillLabels label(issued);

    std::unordered_map<int32_t, Decimal> variations;
    for (const ItemRow& i : boq.items) {
      if (!i.is_summary && i.variation_id) variations[i.bill_id] += amount_of(i.amount);
    }
    // Only bill rows make a currency's total line.
    if (boq.bills.empty()) continue;
    Figures& total = sums[currency];
    for (const BillRow& b : boq.bills) {
      Figures f;
      const auto v = variations.find(b.id);
      f[1] = v == variations.end() ? Decimal{} : v->second;
      f[2] = amount_of(b.amount);
      f[0] = f[2] - f[1];
      const auto c = certified.find(b.id);
      f[3] = c == certified.end() ? Decimal{} : c->second;
      for (size_t k = 0; k < f.size(); ++k) total[k] += f[k];
      view.rows.push_back(row_of(code, currency, label(b.id, b.no, b.name), f));
    }
    // A bill the certificate valued that is no longer in the BoQ still shows
    // what was certified in it.
    std::unordered_set<int32_t> listed;
    for (const BillRow& b : boq.bills) listed.insert(b.id);
    for (const PeriodBill& b : issued) {
      if (listed.contains(b.bill_id)) continue;
      Figures f;
      f[3] = parse_amount_or_zero(b.certified);
      total[3] += f[3];
      view.rows.push_back(row_of(code, currency, b.no + " " + b.name, f));
    }
  }
  std::vector<std::string> currencies;
  currencies.reserve(sums.size());
  for (const auto& [currency, f] : sums) currencies.push_back(currency);
  std::sort(currencies.begin(), currencies.end());
  for (const auto& currency : currencies) view.totals.push_back(row_of("Total", currency, "", sums[currency]));
  return view;
}

}  // namespace corvane
