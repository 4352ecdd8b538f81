// Tiles, alerts and commentary of the dashboard, from one block of figures.
// Every comparison is of exact decimals; rounding is half away from zero.
#include "domain/dashboard/figures.h"

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

// Scans the template once and appends arguments as they are, so braces inside an argument are
// never expanded. "{} / {} %" with 40 and 35 gives "40 / 35 %". A placeholder that is not a
// number, or has no argument, stays in the text as written.
std::string fill_text(std::string_view tpl, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < tpl.size(); ++i) {
    if (tpl[i] == '{') {
      const size_t close = tpl.find('}', i);
      if (close != std::string_view::npos) {
        const std::string_view inside = tpl.substr(i + 1, close - i - 1);
        // Only the empty form moves the running position; a numbered one leaves it alone, and may
        // repeat an argument, as the commentary does with the currency.
        size_t index = next;
        bool ok = true;
        if (inside.empty()) {
          ++next;
        } else {
          index = 0;
          for (char ch : inside) {
            if (ch < '0' || ch > '9') ok = false;
            index = index * 10 + static_cast<size_t>(ch - '0');
          }
        }
        // When this test fails only the brace is copied below and the scan goes on with the next
        // character, so the rest of the placeholder comes out literally.
        if (ok && index < args.size()) {
          out += args[index];
          i = close;
          continue;
        }
      }
    }
    out += tpl[i];
  }
  return out;
}

std::string format_money_grouped(const Decimal& d) { return format_amount_text(format_money_rounded(d), true); }

std::string format_one_decimal(const Decimal& d) {
  // Rounding comes first because it can create the zero whose sign is then dropped: -0.04 becomes
  // 0, not -0. Likewise 12.96 rounds to 13.0 and shows as 13.
  return d.round_half_away(1).normalize().without_negative_zero().to_string();
}

std::string plain_number(const Decimal& d) { return format_decimal(d); }

std::string percent_number(const Decimal& d) { return format_amount_text(plain_number(d), false); }

// Rounds before grouping, since the grouped text is for display and no longer a number to
// calculate with.
std::string percent_one_decimal(const Decimal& d) { return format_amount_text(format_one_decimal(d), false); }

std::string en_dash_text() { return "\u2013"; }

namespace {

// The points by which time may lead value before a project counts as behind; the tile, the alert
// and the commentary share it, so they cannot disagree.
const Decimal kTen(10);

// The amount is stored without grouping, so tile_amount can read it back; grouped money goes only
// into the notes. Note and level start unset for build_tiles to fill in.
Tile money_tile(std::string key, std::string label, const Decimal& value, std::optional<WindowKey> window) {
  return Tile{std::move(key), std::move(label), format_money_rounded(value), TileKind::Money, std::nullopt,
              window,         std::nullopt};
}

// time − value > 10 points, when the time figure is there.
bool behind_time(const Figures& f) { return f.time_pct && (*f.time_pct - f.value_pct) > kTen; }

}  // namespace

// The order of the calls is the order of the tiles. Tiles that need a note or a level are built as
// locals, completed and then moved in; the rest go straight into the list.
std::vector<Tile> build_tiles(const Figures& f, bool single_project) {
  std::vector<Tile> t;
  t.reserve(15);
  t.push_back(money_tile("original", "Original contract", f.original, WindowKey::Boq));
  t.push_back(money_tile("approved", "Approved VOs", f.approved, WindowKey::Variations));
  t.push_back(money_tile("revised", "Revised contract", f.revised, WindowKey::Boq));
  // Submitted means approved and still pending together: 300 approved and 120 pending show 420.
  t.push_back(money_tile("submitted", "VOs submitted", f.approved + f.pending, WindowKey::Variations));
  Tile pending = money_tile("pending", "VOs pending", f.pending, WindowKey::Variations);
  pending.note = fill_text("{} VO(s)", f.pending_count);
  // Pending variations alone do not colour the tile; at least one must have passed the age limit.
  if (f.pending_aged_count > 0) pending.level = AlertLevel::Warn;
  t.push_back(std::move(pending));
  Tile latest = money_tile("latest_ipa", "Latest IPA", f.latest_ipa, WindowKey::PaymentApplications);
  // Without an application, or for several projects, there is no number and the tile has no note.
  if (f.latest_ipa_no) latest.note = fill_text("No. {}", *f.latest_ipa_no);
  t.push_back(std::move(latest));
  Tile certified = money_tile("certified", "Certified to date", f.certified, WindowKey::PaymentApplications);
  certified.note = percent_number(f.value_pct) + " % of revised";
  t.push_back(std::move(certified));
  t.push_back(money_tile("paid", "Paid to date", f.paid, WindowKey::PaymentLog));
  Tile outstanding = money_tile("outstanding", "Outstanding", f.outstanding, WindowKey::PaymentLog);
  // Only a positive overdue amount marks the tile; money outstanding but not yet due leaves it
  // plain.
  if (f.overdue_amount.signum() > 0) {
    outstanding.note = format_money_grouped(f.overdue_amount) + " overdue";
    outstanding.level = AlertLevel::Bad;
  }
  t.push_back(std::move(outstanding));
  Tile retention = money_tile("retention", "Retention held", f.retention_held, WindowKey::PaymentApplications);
  retention.note = "limit " + format_money_grouped(f.retention_limit);
  t.push_back(std::move(retention));
  Tile advance = money_tile("advance", "Advance recovered", f.advance_recovered, WindowKey::PaymentApplications);
  advance.note = "of " + format_money_grouped(f.advance);
  t.push_back(std::move(advance));
  Tile cpi{"cpi",           "CPI",        f.cpi ? plain_number(*f.cpi) : en_dash_text(),
           TileKind::Ratio, std::nullopt, WindowKey::Curves,
           std::nullopt};
  // The tile compares with 1, whatever threshold is set; the threshold matters only in
  // build_alerts, where it separates bad from warn.
  if (f.cpi && *f.cpi < Decimal(1)) cpi.level = AlertLevel::Warn;
  t.push_back(std::move(cpi));
  Tile time{
      "time",
      "Time elapsed / value",
      fill_text("{} / {} %", f.time_pct ? percent_number(*f.time_pct) : en_dash_text(), percent_number(f.value_pct)),
      TileKind::Pct,
      std::nullopt,
      WindowKey::Curves,
      std::nullopt};
  if (behind_time(f)) time.level = AlertLevel::Warn;
  t.push_back(std::move(time));
  t.push_back(money_tile("afc", "Anticipated final contract", f.anticipated_final,
                         single_project ? std::nullopt : std::optional(WindowKey::Variations)));
  Tile ew{"ew",         "Early warnings open", std::to_string(f.ew_count), TileKind::Count, std::nullopt,
          std::nullopt, std::nullopt};
  if (f.ew_high > 0) {
    ew.note = fill_text("{} high", f.ew_high);
    ew.level = AlertLevel::Bad;
  }
  t.push_back(std::move(ew));
  return t;
}

// An absent key and a value that does not read as a decimal, such as the dash of a missing index,
// both give 0, so a caller cannot tell them from a real zero.
Decimal tile_amount(const std::vector<Tile>& tiles, std::string_view key) {
  for (const auto& t : tiles) {
    if (t.key != key) continue;
    return parse_decimal(trim_ws(t.value)).value_or(Decimal());
  }
  return Decimal();
}

namespace {

// A lower number sorts first; any level other than bad and warn falls to the end.
int precedence(AlertLevel l) {
  switch (l) {
    case AlertLevel::Bad: return 0;
    case AlertLevel::Warn: return 1;
    default: return 2;
  }
}

}  // namespace

// Runs each rule on its own, so several may hold at once, and sorts at the end. The order of the
// rules is therefore the order of alerts within a level. Rules on optional figures test for their
// presence before reading them.
std::vector<Alert> build_alerts(const Figures& f, const Decimal& cpi_threshold, int64_t vo_age_days) {
  std::vector<Alert> a;
  auto add = [&](AlertLevel level, std::string text, WindowKey window) {
    a.push_back(Alert{std::move(text), level, window});
  };
  if (f.latest_ipa.signum() > 0 && f.latest_ipa_certified) {
    // The limit is rounded to cents before the comparison: for 1,000.00 applied it is 950.00, so
    // 949.99 certified warns and 950.00 does not.
    const Decimal floor = (f.latest_ipa * Decimal::from_scaled(95, 2)).round_half_away(2);
    if (*f.latest_ipa_certified < floor)
      add(AlertLevel::Warn,
          fill_text("Certified {} is below 95 % of the {} applied in IPA {}",
                    format_money_grouped(*f.latest_ipa_certified), format_money_grouped(f.latest_ipa),
                    f.latest_ipa_no.value_or(0)),
          WindowKey::PaymentApplications);
  }
  if (f.submitted_periods > 0)
    add(AlertLevel::Info, fill_text("{} application(s) awaiting certification", f.submitted_periods),
        WindowKey::PaymentApplications);
  if (f.overdue_periods > 0)
    add(AlertLevel::Bad,
        fill_text("{} overdue on {} certificate(s)", format_money_grouped(f.overdue_amount), f.overdue_periods),
        WindowKey::PaymentLog);
  if (f.pending_aged_count > 0)
    add(AlertLevel::Warn, fill_text("{} VO(s) pending for more than {} days", f.pending_aged_count, vo_age_days),
        WindowKey::Variations);
  if (f.sums_flagged > 0)
    add(AlertLevel::Bad, fill_text("{} provisional / prime cost sum(s) over allowance", f.sums_flagged),
        WindowKey::PsSums);
  // Below 1 is required first, the threshold only sets the level. With a threshold of 0.9, an
  // index of 0.95 warns and 0.85 is bad; with 1.05, an index of 1.02 still raises nothing. Zero is
  // skipped as no usable index.
  if (f.cpi && !f.cpi->is_zero() && *f.cpi < Decimal(1))
    add(*f.cpi < cpi_threshold ? AlertLevel::Bad : AlertLevel::Warn,
        fill_text("CPI {} \u2014 cost is running ahead of value", plain_number(*f.cpi)), WindowKey::Curves);
  if (behind_time(f))
    add(AlertLevel::Warn,
        fill_text("Value {} % is behind time elapsed {} %", percent_one_decimal(f.value_pct),
                  format_one_decimal(*f.time_pct)),
        WindowKey::Curves);
  // Half a percent is allowed for: past completion, 99.4 % raises the alert and 99.5 % does not.
  if (f.past_completion && f.value_pct < Decimal::from_scaled(995, 1))
    add(AlertLevel::Bad, fill_text("Completion date passed with value at {} %", percent_one_decimal(f.value_pct)),
        WindowKey::Projects);
  if (f.overdue_subcontracts > 0)
    add(AlertLevel::Warn, fill_text("{} subcontract payment(s) overdue", f.overdue_subcontracts),
        WindowKey::Subcontractors);
  // The limit must be positive, otherwise a contract without retention would meet the test with 0
  // held against 0.
  if (f.retention_limit.signum() > 0 && f.retention_held >= f.retention_limit)
    add(AlertLevel::Info, "Retention has reached its limit of " + format_money_grouped(f.retention_limit),
        WindowKey::PaymentApplications);
  if (f.ew_high > 0)
    add(AlertLevel::Bad, fill_text("{} open high-likelihood early warning(s)", f.ew_high), WindowKey::Dashboard);
  if (f.ew_actions_overdue > 0)
    add(AlertLevel::Warn, fill_text("{} early warning action(s) past due", f.ew_actions_overdue), WindowKey::Dashboard);
  if (f.concerns_high > 0)
    add(AlertLevel::Bad, fill_text("{} high-severity area(s) of concern", f.concerns_high), WindowKey::Dashboard);
  if (f.av_count > 0)
    add(AlertLevel::Info,
        fill_text("{} anticipated variation(s) worth {} weighted", f.av_count, format_money_grouped(f.av_total)),
        WindowKey::Dashboard);
  // Insertion sort: equal levels never pass each other, so rule order holds.
  for (size_t i = 1; i < a.size(); ++i) {
    // Each alert moves back past those of lower urgency only: warn, info, bad, warn ends as bad,
    // warn, warn, info. The list holds at most one alert per rule, so the quadratic cost does not
    // matter.
    for (size_t j = i; j > 0 && precedence(a[j - 1].level) > precedence(a[j].level); --j) std::swap(a[j - 1], a[j]);
  }
  return a;
}

// Writes the sentences in a fixed order and leaves out those whose figures are absent or zero; the
// contract, progress, payment, retention and final-contract sentences always appear. It takes the
// alerts as sorted by build_alerts and does not work out the rules again.
std::vector<std::string> build_narrative(const Figures& f, const std::vector<Alert>& alerts) {
  std::vector<std::string> n;
  const std::string& c = f.currency;
  auto money = [](const Decimal& d) { return format_money_grouped(d); };
  n.push_back(fill_text("The original contract of {0} {1} stands at {0} {2} after {0} {3} of approved variations.", c,
                        money(f.original), money(f.revised), money(f.approved)));
  if (!f.time_pct) {
    n.push_back(fill_text("{}% of the contract value has been certified.", percent_one_decimal(f.value_pct)));
  } else {
    std::string clause;
    // Between the two cases nothing is said. With 50 % of time elapsed, a value of 39 % is behind,
    // 45 % gets no remark, and 50 % is on or ahead.
    if ((*f.time_pct - f.value_pct) > kTen)
      clause = ", so progress is behind time";
    else if (f.value_pct >= *f.time_pct)
      clause = ", so progress is on or ahead of time";
    n.push_back(fill_text("{}% of the contract value has been certified against {}% of the time elapsed{}.",
                          percent_one_decimal(f.value_pct), percent_one_decimal(*f.time_pct), clause));
  }
  if (f.latest_ipa_no) {
    // The draft is tested first because one without a certificate would otherwise fall into the
    // next branch.
    if (f.latest_ipa_draft) {
      n.push_back(fill_text("The latest application (No. {}) is a draft of {} {}, not yet submitted.", *f.latest_ipa_no,
                            c, money(f.latest_ipa)));
    } else if (!f.latest_ipa_certified) {
      n.push_back(fill_text("The latest application (No. {}) claims {} {} and awaits certification.", *f.latest_ipa_no,
                            c, money(f.latest_ipa)));
    } else {
      Decimal share;
      // The share stays 0 when the application rounds to 0.00, which avoids dividing by zero; 950
      // certified of 1,000 gives 95 %.
      if (!f.latest_ipa.round_half_away(2).is_zero()) share = *f.latest_ipa_certified / f.latest_ipa * Decimal(100);
      n.push_back(fill_text("The latest application (No. {0}) claimed {1} {2} and {1} {3} was certified ({4}%).",
                            *f.latest_ipa_no, c, money(f.latest_ipa), money(*f.latest_ipa_certified),
                            format_one_decimal(share)));
    }
  }
  std::string overdue;
  // The clause carries its own leading comma, so the sentence below reads properly when it is
  // empty.
  if (f.overdue_amount.signum() > 0) overdue = fill_text(", of which {} {} is overdue", c, money(f.overdue_amount));
  n.push_back(
      fill_text("{0} {1} has been paid; {0} {2} is outstanding{3}.", c, money(f.paid), money(f.outstanding), overdue));
  if (f.pending_count > 0)
    n.push_back(fill_text("{} variation(s) worth {} {} are pending approval.", f.pending_count, c, money(f.pending)));
  if (f.sums_flagged > 0)
    n.push_back(fill_text("{} provisional or prime cost sum(s) are over their allowance.", f.sums_flagged));
  if (f.cpi && !f.cpi->is_zero())
    n.push_back(fill_text("The cost performance index is {}{}.", plain_number(*f.cpi),
                          *f.cpi < Decimal(1) ? ", meaning cost is running ahead of value" : ""));
  n.push_back(
      fill_text("Retention held is {0} {1} (limit {0} {2}) and {0} {3} of the {0} {4} advance has been "
                "recovered.",
                c, money(f.retention_held), money(f.retention_limit), money(f.advance_recovered), money(f.advance)));
  // Either claimed money or claimed days is enough, so a claim for time alone is still reported,
  // with zero amounts.
  if (f.claims_claimed.signum() > 0 || f.eot_claimed_days > 0)
    n.push_back(
        fill_text("Claims of {0} {1} have been made ({0} {2} agreed); {3} day(s) of extension claimed and "
                  "{4} granted.",
                  c, money(f.claims_claimed), money(f.claims_agreed), f.eot_claimed_days, f.eot_granted_days));
  if (f.ew_count > 0)
    n.push_back(fill_text("{} early warning(s) are open{}.", f.ew_count,
                          f.ew_high > 0 ? fill_text(", {} of high likelihood", f.ew_high) : ""));
  if (f.av_count > 0)
    n.push_back(
        fill_text("With {0} anticipated variation(s) weighted at {1} {2}, the anticipated final contract "
                  "is {1} {3}.",
                  f.av_count, c, money(f.av_total), money(f.anticipated_final)));
  else
    n.push_back(fill_text("The anticipated final contract is {} {}.", c, money(f.anticipated_final)));
  if (f.concerns_high > 0)
    n.push_back(fill_text("{} high-severity area(s) of concern need attention.", f.concerns_high));
  std::string bad;
  for (const auto& a : alerts) {
    // Only bad alerts are repeated, joined by semicolons into one closing line; an empty list, as
    // combined_narrative passes, gives no such line.
    if (a.level != AlertLevel::Bad) continue;
    if (!bad.empty()) bad += "; ";
    bad += a.text;
  }
  if (!bad.empty()) n.push_back("Attention: " + bad + ".");
  return n;
}

}  // namespace corvane
