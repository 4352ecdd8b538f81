// The demo builder's progress: the valuation periods carried from draft to
// paid along an S-curve, then the subcontracts with their items and
// certificates. No generator draws happen here.
#include <algorithm>

#include "domain/files/demo_lists.h"
#include "repo/boq/reads.h"
#include "repo/files/demo_build.h"
#include "repo/subcontract/reads.h"
#include "repo/valuation/reads.h"

namespace corvane {

namespace dl = demo_lists;

namespace {

// One period's life: quantities applied, then (except the last) submitted,
// then (except the last two) certified at 97 % of the applied, then paid
// while among the first paid periods.
Status demo_period(DemoBuild& b, int p) {
  // The other dates of the period are counted from this one: submitted after 3 days, certified
  // after 20 and paid after 50.
  const Date cutoff = b.month_end(p);
  CVZ_TRY_ASSIGN(int32_t version, b.version());
  CVZ_TRY_ASSIGN(const int32_t id, open_next_period(b.conn, b.session, b.project_id, version, cutoff.to_string()));
  // Progress is set against the contract's months, which exceed the periods by at least six, so
  // the last period is not the end of the works.
  const Decimal fraction = demo_progress_fraction(p, b.months);
  const auto applied = demo_period_qty_edits(b.quantities, p, b.periods, Which::Applied, fraction, Decimal(1));
  CVZ_TRY_ASSIGN(version, b.version());
  CVZ_TRY_STATUS(write_period_quantities(b.conn, b.session, id, version, applied));
  // The early returns decide the final state. With six periods and paid_periods = 3, periods 0 to
  // 2 end paid, 3 certified, 4 submitted and 5 a draft. A larger paid_periods cannot pay the last
  // two, because they return before that test.
  if (p == b.periods - 1) return {};  // stays a draft
  CVZ_TRY_ASSIGN(version, b.version());
  CVZ_TRY_STATUS(
      change_period_status(b.conn, b.session, id, version, PeriodAction::Submit, cutoff.add_days(3).to_string()));
  if (p == b.periods - 2) return {};  // stays submitted
  // 97 at scale 2 is 0.97. The fraction is the same as for the applied quantities, so only this
  // factor sets the two apart.
  const Decimal factor = Decimal::from_scaled(97, 2);
  const auto certified = demo_period_qty_edits(b.quantities, p, b.periods, Which::Certified, fraction, factor);
  CVZ_TRY_ASSIGN(version, b.version());
  CVZ_TRY_STATUS(write_period_quantities(b.conn, b.session, id, version, certified));
  CVZ_TRY_ASSIGN(version, b.version());
  CVZ_TRY_STATUS(
      change_period_status(b.conn, b.session, id, version, PeriodAction::Certify, cutoff.add_days(20).to_string()));
  if (p >= static_cast<int>(b.spec.paid_periods)) return {};
  // Loaded after certification because the payment takes its amount from the certified figure in
  // this summary.
  CVZ_TRY_ASSIGN(const PeriodDetail detail, load_period_detail(b.conn, b.session, id));
  CVZ_TRY_ASSIGN(version, b.version());
  return record_payment(b.conn, b.session, id, version, cutoff.add_days(50).to_string(),
                        detail.summary.certified.value_or(""), "TRF-" + demo_padded(p + 1, 4));
}

// Everything is derived from s without a draw, so adding or removing subcontracts does not shift
// the generator for the steps that follow.
Subcontractor demo_subcontractor(uint32_t s) {
  const std::string trade(dl::kTrades[s % dl::kTrades.size()]);
  Subcontractor e;
  // The closing number goes up by one every 15 entries: s = 0 to 14 give 1, s = 15 gives 2.
  e.name = std::string(dl::kFirms[s % dl::kFirms.size()]) + " " + trade + " Contracting " + std::to_string(s / 15 + 1);
  e.trade = trade;
  e.contact = std::string(dl::kFirstNames[s % dl::kFirstNames.size()]);
  // Eight digits that differ for each s: s = 2 gives 10000000 + 15838 = 10015838.
  e.phone = "+966 5" + demo_padded(10000000LL + 7919LL * s, 8);
  e.email = "contact" + std::to_string(s + 1) + "@subcontractor" + std::to_string(s + 1) + ".example";
  e.cr_no = std::to_string(1010000000LL + s);
  // A 3 and 14 padded digits make 15 characters.
  e.vat_no = "3" + demo_padded(s, 14);
  e.rating = static_cast<int32_t>(s % 5 + 1);
  return e;
}

Status demo_certificates(DemoBuild& b, uint32_t s, int32_t subcontract_id) {
  // Subcontracts 0, 3, 6 and so on get one certificate fewer. That can reach -1 when the spec asks
  // for none, which the next line raises to zero.
  int n = static_cast<int>(b.spec.certificates_per_subcontract) - (s % 3 == 0 ? 1 : 0);
  // The cap of periods - 1 leaves at least one month between certificates, so no two share a
  // cutoff. When n is zero the loop does not run, and the division by n below is never reached.
  n = std::max(0, std::min(n, b.periods > 0 ? b.periods - 1 : 0));
  for (int c = 0; c < n; ++c) {
    // Spreads the certificates over the periods by integer division: with 8 periods and n = 3 the
    // cutoffs fall in months 0, 7 / 3 = 2 and 14 / 3 = 4.
    const Date cutoff = b.month_end(c * (b.periods - 1) / n);
    CVZ_TRY_ASSIGN(int32_t version, b.version());
    CVZ_TRY_ASSIGN(const int32_t cert,
                   open_next_sc_cert(b.conn, b.session, subcontract_id, version, cutoff.to_string()));
    CVZ_TRY_ASSIGN(const ScCertDetail detail, load_sc_cert_detail(b.conn, b.session, cert));
    // Dividing by n + 1 keeps the last certificate short of the full quantity: n = 3 gives 0.25,
    // 0.50 and 0.75, and n = 2 gives 0.33 and 0.66.
    const Decimal fraction = Decimal::from_scaled((c + 1) * 100 / (n + 1), 2);
    CVZ_TRY_ASSIGN(version, b.version());
    CVZ_TRY_STATUS(
        apply_sc_cert_quantities(b.conn, b.session, cert, version, demo_scaled_qty_edits(detail.lines, fraction)));
    CVZ_TRY_ASSIGN(version, b.version());
    CVZ_TRY_STATUS(apply_sc_cert_transition(b.conn, b.session, cert, version, ScCertAction::Submit, std::nullopt));
    if (c == n - 1 && s % 4 == 0) continue;  // the last stays submitted
    CVZ_TRY_ASSIGN(version, b.version());
    CVZ_TRY_STATUS(apply_sc_cert_transition(b.conn, b.session, cert, version, ScCertAction::Certify,
                                            cutoff.add_days(10).to_string()));
  }
  return {};
}

}  // namespace

// Fills b.quantities and b.id_queue even when there are no periods, because the subcontracts and
// the pricing step read them. The queue is used up by the subcontracts, while b.quantities stays
// whole for the rate analyses and packages.
Status demo_periods(DemoBuild& b) {
  CVZ_TRY_ASSIGN(const BoqView view, load_boq_view(b.conn, b.session, b.project_id));
  b.quantities = demo_measurable_items(view.items);
  for (const DemoItem& q : b.quantities) b.id_queue.push_back(q.first);
  for (int p = 0; p < b.periods; ++p) CVZ_TRY_STATUS(demo_period(b, p));
  return {};
}

Status demo_subcontracts(DemoBuild& b) {
  for (uint32_t s = 0; s < b.spec.subcontracts; ++s) {
    const Subcontractor entry = demo_subcontractor(s);
    CVZ_TRY_ASSIGN(const int32_t subcontractor, upsert_subcontractor(b.conn, b.session, entry));
    // Start from the project's default terms and replace just the fields set below; the others
    // keep their defaults.
    CVZ_TRY_ASSIGN(SubcontractInput terms, build_subcontract_defaults(b.conn, b.session, b.project_id));
    terms.reference = "SC-" + demo_padded(s + 1, 3);
    terms.package = entry.trade + " works";
    terms.subcontractor_id = subcontractor;
    terms.status = SubcontractStatus::Active;
    CVZ_TRY_ASSIGN(int32_t version, b.version());
    CVZ_TRY_ASSIGN(const int32_t id, upsert_subcontract(b.conn, b.session, b.project_id, version, terms));
    std::vector<int32_t> items;
    std::optional<std::string> split;
    // Taking ids off the queue gives each of these subcontracts two items that no earlier one took
    // from it.
    if (b.id_queue.size() >= 2) {
      for (int i = 0; i < 2; ++i) {
        items.push_back(b.id_queue.front());
        b.id_queue.pop_front();
      }
    } else if (!b.quantities.empty()) {
      // With fewer than two ids left, an item is picked by position and assigned with a split of
      // 40. With five items, s = 0 and 1 take two each, and s = 2 gets item 2 this way while the
      // fifth id stays in the queue.
      items.push_back(b.quantities[s % b.quantities.size()].first);
      split = "40";
    }
    CVZ_TRY_ASSIGN(version, b.version());
    CVZ_TRY_STATUS(assign_items_to_subcontract(b.conn, b.session, id, version, items, split, std::nullopt));
    CVZ_TRY_STATUS(demo_certificates(b, s, id));
  }
  return {};
}

}  // namespace corvane
