// Several projects: amounts in different currencies are added as they are;
// the commentary says so and the comparison then carries no total.
#include "domain/dashboard/combined.h"

#include <set>

#include "domain/dashboard/sections.h"
#include "util/numbers.h"

namespace corvane {

// Adds the projects up in one pass, then derives the two ratios from the finished sums, so the
// divisions must stay after the loop. The number, draft mark and certificate of the latest
// application, the time figure and the completion flag keep their defaults; that is why the rules
// and sentences that depend on them stay silent for several projects. An empty list gives zero
// figures and no currency.
Figures combined_figures(const std::vector<const ProjectFigures*>& projects) {
  Figures c;
  if (!projects.empty()) c.currency = projects.front()->figures.currency;
  Decimal ev, ac;
  for (const auto* p : projects) {
    const Figures& f = p->figures;
    // Pointers to members let one statement add each listed amount. A new additive amount in
    // Figures has to be listed here too, or it stays zero in the combined view; ratios must not
    // be, since percentages do not add.
    for (auto m : {&Figures::original, &Figures::approved, &Figures::revised, &Figures::pending, &Figures::latest_ipa,
                   &Figures::certified, &Figures::paid, &Figures::outstanding, &Figures::overdue_amount,
                   &Figures::retention_held, &Figures::retention_limit, &Figures::advance, &Figures::advance_recovered,
                   &Figures::claims_claimed, &Figures::claims_agreed, &Figures::av_total, &Figures::anticipated_final})
      c.*m += f.*m;
    c.eot_claimed_days += f.eot_claimed_days;
    c.eot_granted_days += f.eot_granted_days;
    for (auto m :
         {&Figures::pending_count, &Figures::pending_aged_count, &Figures::submitted_periods, &Figures::overdue_periods,
          &Figures::sums_flagged, &Figures::overdue_subcontracts, &Figures::ew_count, &Figures::ew_high,
          &Figures::ew_actions_overdue, &Figures::concerns_high, &Figures::av_count})
      c.*m += f.*m;
    ev += p->ev;
    ac += p->ac;
  }
  // Dividing the sums weights each project by its contract: 100 certified of 200 and 300 of 1,800
  // give 400 / 2,000 = 20.0 %, not the mean of 50 % and 16.7 %. A revised total that rounds to
  // 0.00 leaves the percentage at zero instead of dividing by it.
  if (!c.revised.round_half_away(2).is_zero())
    c.value_pct = (c.certified / c.revised * Decimal(100)).round_half_away(1);
  // No cost at all leaves the index unset, which the tile shows as a dash. A cost that rounds to
  // 0.00 gives a zero index, which the alert rule and the commentary pass over. Otherwise 900
  // earned on 1,200 spent gives 0.75.
  if (!ac.is_zero()) c.cpi = ac.round_half_away(2).is_zero() ? Decimal() : (ev / ac).round_half_away(4);
  return c;
}

// Builds a row for each project in the order given. The cells are matched to the headings by
// position alone, so a column added to one list needs its place in the other.
ReportTable comparison_table(const std::vector<const ProjectFigures*>& projects, bool mixed_currency) {
  using K = ReportColKind;
  std::vector<std::vector<std::string>> rows;
  for (const auto* p : projects) {
    const Figures& f = p->figures;
    int32_t serious = 0;
    // Bad and warn alerts both count; notes do not.
    for (const auto& a : p->alerts) serious += a.level != AlertLevel::Info ? 1 : 0;
    rows.push_back({p->code + " \u2014 " + p->name, f.currency, format_money_rounded(f.revised),
                    format_money_rounded(f.certified), plain_number(f.value_pct),
                    f.time_pct ? plain_number(*f.time_pct) : "", format_money_rounded(f.outstanding),
                    format_money_rounded(f.pending), f.cpi ? plain_number(*f.cpi) : "",
                    format_money_rounded(f.anticipated_final), std::to_string(serious)});
  }
  ReportTable t = make_report_table({{"Project", K::Text},
                                     {"Currency", K::Text},
                                     {"Revised contract", K::Money},
                                     {"Certified", K::Money},
                                     {"Value %", K::Pct},
                                     {"Time %", K::Pct},
                                     {"Outstanding", K::Money},
                                     {"Pending VOs", K::Money},
                                     {"CPI", K::Number},
                                     {"AFC", K::Money},
                                     {"Alerts", K::Number}},
                                    std::move(rows));
  return mixed_currency ? t : add_total_row(std::move(t));
}

// Puts the general commentary on the combined figures between the lines that only make sense for
// several projects.
std::vector<std::string> combined_narrative(const std::vector<const ProjectFigures*>& projects, const Figures& combined,
                                            bool mixed_currency) {
  std::vector<std::string> n;
  n.push_back(fill_text("{} projects combined.", projects.size()));
  if (mixed_currency) {
    // The set names each currency once and in sorted order: USD, EUR, USD reads "EUR, USD".
    std::set<std::string> currencies;
    for (const auto* p : projects) currencies.insert(p->figures.currency);
    std::string list;
    for (const auto& c : currencies) list += (list.empty() ? "" : ", ") + c;
    n.push_back(
        fill_text("Note: the projects are in different currencies ({}); combined amounts add them as they "
                  "are, without conversion.",
                  list));
  }
  // The alert list is passed empty so that no common "Attention" line is written; the bad alerts
  // follow below, under the code of their own project.
  for (auto& line : build_narrative(combined, {})) n.push_back(std::move(line));
  if (!projects.empty()) {
    const ProjectFigures* most = projects.front();
    const ProjectFigures* least = projects.front();
    for (const auto* p : projects) {
      // On equal percentages the last project counts as most advanced and the first as least, so
      // two level projects are both named.
      if (p->figures.value_pct >= most->figures.value_pct) most = p;
      if (p->figures.value_pct < least->figures.value_pct) least = p;
    }
    n.push_back(fill_text("Most advanced: {} at {} % of value; least advanced: {} at {} %.", most->code,
                          percent_number(most->figures.value_pct), least->code,
                          percent_number(least->figures.value_pct)));
  }
  for (const auto* p : projects) {
    std::string bad;
    for (const auto& a : p->alerts) {
      if (a.level != AlertLevel::Bad) continue;
      bad += (bad.empty() ? "" : "; ") + a.text;
    }
    if (!bad.empty()) n.push_back(fill_text("{}: {}.", p->code, bad));
  }
  return n;
}

// Computes the sums once and hands the same block to the tiles and the commentary, so the two
// agree. The caller decides whether currencies are mixed; nothing here checks it against the
// projects.
DashboardView several_project_view(const std::vector<int32_t>& ids, const std::vector<const ProjectFigures*>& projects,
                                   const Date& cutoff, std::vector<AlertView> alerts, bool mixed_currency) {
  DashboardView v;
  v.project_ids = ids;
  v.title = fill_text("{} projects", projects.size());
  v.cutoff = cutoff.to_string();
  const Figures combined = combined_figures(projects);
  v.currency = mixed_currency ? "mixed" : combined.currency;
  v.mixed_currency = mixed_currency;
  v.tiles = build_tiles(combined, false);
  v.narrative = combined_narrative(projects, combined, mixed_currency);
  for (const auto* p : projects) {
    for (const auto& r : p->remarks) v.remarks.push_back(p->code + ": " + r);
  }
  std::vector<std::vector<std::string>> attention;
  // The texts are copied into the table rows before the list itself is moved into the view on the
  // next statement; the other order would leave the table empty.
  for (const auto& a : alerts) attention.push_back({std::string(enum_label(a.level)), a.text});
  v.alerts = std::move(alerts);
  push_section(v.sections, SectionKey::Exec, std::nullopt, std::nullopt, {});
  push_section(v.sections, SectionKey::Key, std::nullopt, std::nullopt, {});
  push_section(v.sections, SectionKey::Attention, std::nullopt, std::nullopt,
               {make_report_table({{"Level", ReportColKind::Text}, {"Attention point", ReportColKind::Text}},
                                  std::move(attention))});
  push_section(v.sections, SectionKey::Compared, std::nullopt, std::nullopt,
               {comparison_table(projects, mixed_currency)});
  for (const auto* p : projects) v.versions.emplace_back(p->project_id, p->version);
  return v;
}

}  // namespace corvane
