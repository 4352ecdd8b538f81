// The final account statement: the original contract sum carried through the
// remeasured contract works, approved variations, provisional-sum
// adjustments and four commercial registers to what the contract is finally
// worth, with the remeasurement shown bill by bill.
//
// A line the user may not read stays at 0.00 and a note names it, so the
// figure is never taken as complete; any other failure (the database
// included) fails the whole statement rather than print a wrong total.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/modules.h"
#include "domain/valuation/breakdown.h"
#include "repo/boq/reads.h"
#include "repo/change/reads.h"
#include "repo/registers/reads.h"
#include "repo/reports/compose.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// An item as the certificate reported shows it: where it stood, what it was
// then, and its value certified to date.
struct CertifiedValue {
  int32_t bill_id = 0;
  Decimal value, boq_amount;
  bool lump_sum = false, counted = false;  // counted: a priced contract item, neither heading nor variation
};

// The certificate's value of its items and the bills it showed them in.
struct Certificate {
  std::unordered_map<int32_t, CertifiedValue> items;
  std::vector<PeriodBill> bills;
};

// One register line: the money of one column over the rows of exact statuses.
struct RegisterLine {
  const char* label;
  const char* register_key;
  const char* column;
  std::vector<std::string_view> statuses;
};

Decimal rounded(const Decimal& d) { return d.round_half_away(2); }

// An unreadable amount counts 0, as everywhere in the reports.
Decimal number_or_zero(std::string_view text) {
  auto v = parse_number_input(text, "");
  return v.ok() ? v.value() : Decimal();
}

bool is_access_refusal(const CommandError& e) { return e.kind == ErrorKind::Forbidden; }

std::string window_title(WindowKey key) { return std::string(kModules[static_cast<std::size_t>(key)].title); }

// The last application certified or paid, item by item as it was issued
// (its bills and BoQ amounts those of that day, not today's); empty when
// none is. The list and that application's detail come from one load of the
// project's valuation: reading it twice would double the statement's time.
Result<Certificate> certified_values(const ReportInput& in) {
  auto last_certified = [](const PeriodsView& view) {
    for (auto it = view.periods.rbegin(); it != view.periods.rend(); ++it)
      if (it->status == ApplicationStatus::Certified || it->status == ApplicationStatus::Paid)
        return std::vector<int32_t>{it->id};
    return std::vector<int32_t>{};
  };
  CVZ_TRY_ASSIGN(ValuationAnswers answers,
                 load_valuation_answers(in.conn, in.session, in.project_id, ChoosePeriods(last_certified)));
  Certificate out;
  if (answers.details.empty()) return out;
  PeriodDetail& detail = answers.details.front();
  out.items.reserve(detail.items.size());
  for (const auto& item : detail.items) {
    out.items[item.item_id] = {.bill_id = item.bill_id,
                               .value = parse_amount_or_zero(item.certified_value),
                               .boq_amount = parse_amount_or_zero(item.boq_amount),
                               .lump_sum = std::string_view(item.basis) == enum_text(ValuationBasis::LumpSum),
                               .counted = !item.is_summary && !item.is_vo};
  }
  out.bills = std::move(detail.bills);
  return out;
}

// The register's sum, or nullopt when the user may not read it. An unknown
// register counts 0 without a note: there is nothing the user could be shown.
Result<std::optional<Decimal>> register_sum(const ReportInput& in, const RegisterLine& line) {
  auto view = load_register_view(in.conn, in.session, in.project_id, line.register_key);
  if (!view.ok()) {
    const CommandError& e = view.error();
    if (is_access_refusal(e)) return std::optional<Decimal>();
    if (e.message == "Unknown register.") return std::optional<Decimal>(Decimal());
    return e;
  }
  Decimal sum;
  for (const auto& row : view.value().rows) {
    bool counted = false;
    for (auto s : line.statuses) counted = counted || row.status == s;
    if (!counted) continue;
    if (auto it = row.values.find(line.column); it != row.values.end()) sum += parse_amount_or_zero(it->second);
  }
  return std::optional<Decimal>(rounded(sum));
}

std::string not_included_note(WindowKey window, const std::vector<std::string>& labels) {
  std::string text = "Not included, no access to " + window_title(window) + ": ";
  for (std::size_t i = 0; i < labels.size(); ++i) text += (i ? ", " : "") + labels[i];
  return text + ".";
}

}  // namespace

Status build_final_account_report(const ReportInput& in, ReportDoc& doc) {
  CVZ_TRY_ASSIGN(const std::vector<VariationRow> variations, load_variation_rows(in.conn, in.session, in.project_id));
  CVZ_TRY_STATUS(require_module_access(in.conn, in.session, WindowKey::Boq, Access::Read, true, in.project_id));
  CVZ_TRY_ASSIGN(const BoqView boq, build_boq_view(in.conn, in.session.user_id, in.project_id));
  CVZ_TRY_ASSIGN(const auto certified, certified_values(in));

  std::vector<SumRow> sums;
  bool sums_refused = false;
  if (auto statement = load_ps_statement(in.conn, in.session, in.project_id, std::nullopt); statement.ok()) {
    sums = std::move(statement).value();
  } else if (is_access_refusal(statement.error())) {
    sums_refused = true;
  } else {
    return std::move(statement).error();
  }
  std::unordered_set<int32_t> sum_items;
  for (const auto& s : sums) sum_items.insert(s.item_id);

  // Contract works: the BoQ's own items, without variations and sums; the
  // final value of each bill the certificate's rows it held when issued.
  std::unordered_map<int32_t, Decimal> boq_of_bill, final_of_bill;
  for (const auto& item : boq.items) {
    if (item.is_summary || item.variation_id || sum_items.contains(item.id)) continue;
    boq_of_bill[item.bill_id] += number_or_zero(item.amount);
  }
  for (const auto& [id, c] : certified.items) {
    if (!c.counted || sum_items.contains(id)) continue;
    // A lump sum is never worth more than its bill amount.
    final_of_bill[c.bill_id] += c.lump_sum && c.boq_amount < c.value ? c.boq_amount : c.value;
  }
  Decimal boq_total, final_total;
  std::vector<std::vector<std::string>> works_rows;
  const auto add_row = [&](int32_t bill_id, const std::string& label) {
    const Decimal boq_value = boq_of_bill[bill_id], final_value = final_of_bill[bill_id];
    boq_total += boq_value;
    final_total += final_value;
    works_rows.push_back({label, format_money_rounded(boq_value), format_money_rounded(final_value),
                          format_money_rounded(final_value - boq_value)});
  };
  std::unordered_set<int32_t> listed;
  const BillLabels label(certified.bills);
  for (const auto& bill : boq.bills) {
    listed.insert(bill.id);
    if (bill.kind != BillKind::Variations) add_row(bill.id, label(bill.id, bill.no, bill.name));
  }
  // A bill the certificate valued that is no longer in the BoQ still shows
  // what was certified in it.
  for (const PeriodBill& bill : certified.bills)
    if (!listed.contains(bill.bill_id) && !final_of_bill[bill.bill_id].is_zero())
      add_row(bill.bill_id, bill.no + " " + bill.name);

  Decimal approved;
  for (const auto& v : variations)
    if (v.status == VariationStatus::Approved) approved += parse_amount_or_zero(v.amount);
  Decimal adjustment;
  for (const auto& s : sums) adjustment += parse_amount_or_zero(s.adjustment);

  std::vector<std::pair<std::string, Decimal>> lines = {
      {"Original contract", parse_amount_or_zero(boq.totals.original)},
      {"Remeasurement", rounded(final_total - boq_total)},
      {"Approved variations", rounded(approved)},
      {"Provisional sum adjustment", rounded(adjustment)},
  };
  const RegisterLine register_lines[] = {
      {"Claims agreed", "claims", "agreed", {"Agreed", "Closed"}},
      {"Dayworks certified", "dayworks", "total", {"Certified"}},
      {"Price adjustment", "priceadj", "adjustment", {"Certified"}},
      {"Contra-charges", "contra", "amount", {"Agreed", "Deducted"}},
  };
  std::vector<std::string> refused_registers;
  for (const auto& line : register_lines) {
    CVZ_TRY_ASSIGN(const std::optional<Decimal> sum, register_sum(in, line));
    if (!sum) refused_registers.emplace_back(line.label);
    lines.emplace_back(line.label, sum.value_or(Decimal()));
  }
  lines.back().second = -lines.back().second;  // contra-charges reduce the account

  Decimal account;
  std::vector<std::vector<std::string>> statement_rows;
  for (const auto& [label, value] : lines) {
    account += value;
    statement_rows.push_back({label, format_money_rounded(value)});
  }
  ReportTable statement =
      make_report_table({{"Line", ReportColKind::Text}, {"Amount", ReportColKind::Money}}, std::move(statement_rows));
  statement.total = std::vector<std::string>{"Final account", format_money_rounded(account)};

  doc.blocks.emplace_back(std::in_place_type<ReportHeading>, "Statement");
  doc.blocks.push_back(std::move(statement));
  if (sums_refused)
    doc.blocks.emplace_back(std::in_place_type<ReportText>,
                            not_included_note(WindowKey::PsSums, {"Provisional sum adjustment"}));
  if (!refused_registers.empty())
    doc.blocks.emplace_back(std::in_place_type<ReportText>, not_included_note(WindowKey::Registers, refused_registers));
  doc.blocks.emplace_back(std::in_place_type<ReportHeading>, "Contract works");
  doc.blocks.push_back(make_report_table_with_total({{"Bill", ReportColKind::Text},
                                                     {"Original contract", ReportColKind::Money},
                                                     {"Final account", ReportColKind::Money},
                                                     {"Difference", ReportColKind::Money}},
                                                    std::move(works_rows)));
  return {};
}

}  // namespace corvane
