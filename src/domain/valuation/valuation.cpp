/*
 * Works out the money lines of a payment application in two steps: lines_from_values gives the
 * gross, its deductions and the net to date, then settle_certificate takes off the previous net
 * and adds VAT. The second step reads the net left by the first. Item lists and quantity rows
 * share storage between copies. Rows appended out of order have to be settled before a lookup,
 * which searches by halving. The rest derives the original contract sum, the next cut-off date and
 * the texts for display.
 */
#include "domain/valuation/valuation.h"

#include <algorithm>

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

const Decimal kHundred(100);

Decimal smaller(const Decimal& x, const Decimal& y) { return x > y ? y : x; }

Decimal percent_of(const Decimal& base, const Decimal& pct) { return base * pct / kHundred; }

// Hc: the gross less retention, advance recovery and other deductions.
Decimal net_of(const LineAmounts& l) {
  return round2(((l.gross_value - l.retention_held) - l.advance_recovered) - l.other_deductions);
}

Decimal rate_or_zero(const std::string& text) {
  auto r = parse_number_input(text, "");
  return r.ok() ? r.value() : Decimal();
}

// A past certificate carries its own lines; the side does not matter.
LineAmounts hist_lines(const Hist& h) {
  LineAmounts l;
  l.work_done = stored_amount(h.work_done);
  // Stored claims have no line of their own and are counted with the variations.
  l.variations = round2(stored_amount(h.variations) + stored_amount(h.claims));
  l.materials_on_site = stored_amount(h.materials_on_site);
  l.gross_value = stored_amount(h.gross);
  l.retention_held = stored_amount(h.retention);
  l.advance_recovered = stored_amount(h.advance_recovery);
  l.other_deductions = stored_amount(h.deductions);
  // A stored net stands even where it differs from the gross less its deductions; only without one
  // is it worked out.
  if (h.net)
    l.net_to_date = stored_amount(*h.net);
  else
    l.net_to_date = net_of(l);
  return l;
}

// Other deductions to date: the nearest application that has a figure of
// its own; a past certificate always settles it.
Decimal deductions_to_date(const std::vector<ValuationPeriod>& periods, size_t position) {
  // The test compares j before lowering it, so the body sees position down to 0 and the unsigned
  // index is not used once it has wrapped.
  for (size_t j = position + 1; j-- > 0;) {
    const ValuationPeriod& p = periods[j];
    if (p.hist) return p.other_deductions ? *p.other_deductions : stored_amount(p.hist->deductions);
    if (p.other_deductions) return *p.other_deductions;
  }
  return Decimal();
}

}  // namespace

// A small negative such as -0.004 rounds to zero and could otherwise keep its sign.
Decimal round2(const Decimal& d) { return d.round_half_away(2).without_negative_zero(); }

std::string quantity_text(const Decimal& d) { return format_decimal(d.without_negative_zero()); }

Decimal stored_amount(std::string_view text) { return parse_amount_or_zero(text); }

LineItem line_item(const ValuationItem& i) {
  return {i.id, i.rate, i.is_summary, i.is_vo, i.qty, i.basis == enum_text(ValuationBasis::LumpSum), true};
}

ItemList::ItemList(std::vector<ValuationItem> items) { add(std::move(items)); }

void ItemList::add(std::vector<ValuationItem> items) { add(std::make_shared<const Part>(std::move(items))); }

void ItemList::add(std::shared_ptr<const Part> part) {
  if (part->items().empty()) return;
  at_.reserve(at_.size() + part->items().size());
  // The pointers lead to the items inside the part. Moving the shared pointer afterwards leaves
  // the items where they are, and parts_ keeps them alive.
  for (const ValuationItem& i : part->items()) at_.push_back(&i);
  parts_.push_back(std::move(part));
}

bool ItemList::operator==(const ItemList& o) const {
  if (size() != o.size()) return false;
  // Lists that share a part hold the same addresses, so comparing pointers first spares a
  // comparison field by field.
  for (size_t n = 0; n < size(); ++n)
    if (at_[n] != o.at_[n] && !(*at_[n] == *o.at_[n])) return false;
  return true;
}

std::vector<LineItem> line_items(const ItemList& items) {
  std::vector<LineItem> out;
  out.reserve(items.size());
  for (const auto& i : items) out.push_back(line_item(i));
  return out;
}

Decimal quantity_value(const LineItem& item, const ItemQuantities& row, Which which, bool todays_rate) {
  const int64_t scaled = which == Which::Applied ? row.applied_s : row.certified_s;
  // The amount counts only while this side holds the quantity it was written for. With
  // amount_quantity_s 20000 and amount_c 12345, a side at 20000 gives 123.45; a side at 25000
  // falls through to 2.5 times the rate.
  if (row.amount_c && row.amount_quantity_s == scaled) return money_from_cents(*row.amount_c);
  const Decimal qty = quantity_from_scaled(scaled);
  // A lump sum is paid at most in full, whatever share was claimed of it.
  const bool capped = item.lump_sum && item.boq_qty.signum() > 0 && qty > item.boq_qty;
  // A lump sum with BoQ quantity 1, claimed at 1.2 and a rate of 500, gives 500 and not 600. A BoQ
  // quantity of zero or less sets no cap.
  return (capped ? item.boq_qty : qty) *
         (row.certified_rate_s && !todays_rate ? quantity_from_scaled(*row.certified_rate_s) : item.rate);
}

namespace {
bool before_item(const QuantityRows::value_type& row, int32_t item) { return row.first < item; }
}  // namespace

const std::vector<QuantityRows::value_type>& QuantityRows::rows() const {
  // One shared empty vector stands in for a missing block, so begin and end still belong to the
  // same vector and can be compared.
  static const std::vector<value_type> kNone;
  return rows_ ? *rows_ : kNone;
}

// Changes to the rows go through here. A block that other lists hold too is copied first, so they
// do not see the change; iterators taken earlier may then still point into the old block.
std::vector<QuantityRows::value_type>& QuantityRows::own() {
  if (!rows_)
    rows_ = std::make_shared<std::vector<value_type>>();
  else if (rows_.use_count() > 1)
    rows_ = std::make_shared<std::vector<value_type>>(*rows_);
  return *rows_;
}

QuantityRows::const_iterator QuantityRows::find(int32_t item) const {
  const std::vector<value_type>& rows = this->rows();
  // The search relies on rows sorted by item; unsettled rows could hide an item that is there.
  auto at = std::lower_bound(rows.begin(), rows.end(), item, before_item);
  return at != rows.end() && at->first == item ? at : rows.end();
}

ItemQuantities& QuantityRows::operator[](int32_t item) {
  std::vector<value_type>& rows = own();
  // Ids arriving in ascending order go straight to the end without a search.
  if (rows.empty() || rows.back().first < item) return append(item);
  auto at = std::lower_bound(rows.begin(), rows.end(), item, before_item);
  // Inserting shifts the later rows or moves the whole block, so references handed out before may
  // no longer be valid.
  if (at == rows.end() || at->first != item) at = rows.emplace(at, item, ItemQuantities{});
  return at->second;
}

void QuantityRows::settle() {
  if (!rows_) return;
  auto by_id = [](const value_type& a, const value_type& b) { return a.first < b.first; };
  // Only room well beyond the rows is given back: the copy costs more than a little slack.
  const bool sorted = std::is_sorted(rows_->begin(), rows_->end(), by_id);
  // With 100 rows, a capacity of up to 125 is left alone. Returning before own() also keeps an
  // orderly block shared instead of copying it.
  if (sorted && rows_->capacity() <= rows_->size() + rows_->size() / 4) return;
  std::vector<value_type>& rows = own();
  // Sorting does not merge rows of the same id, and append does not look for one, so an id should
  // be appended only once.
  if (!sorted) std::sort(rows.begin(), rows.end(), by_id);
  if (rows.capacity() > rows.size() + rows.size() / 4) rows.shrink_to_fit();
}

Rates terms_rates(const Terms& t) {
  return {rate_or_zero(t.retention_pct), rate_or_zero(t.retention_limit_pct), rate_or_zero(t.advance_pct),
          rate_or_zero(t.recovery_pct), rate_or_zero(t.vat_pct)};
}

Decimal quantity_on(const ValuationPeriod& p, int32_t item_id, Which which) {
  auto it = p.quantities.find(item_id);
  if (it == p.quantities.end()) return Decimal();
  return which == Which::Applied ? it->second.applied() : it->second.certified();
}

LineAmounts lines_from_values(const Decimal& work, const Decimal& variations,
                              const std::vector<ValuationPeriod>& periods, size_t position, Which which,
                              const Rates& rates, const Decimal& original_sum) {
  const ValuationPeriod& p = periods[position];
  if (p.hist) return hist_lines(*p.hist);
  LineAmounts l;
  l.work_done = round2(work);
  l.variations = round2(variations);
  // The certified side uses the applied materials until it has a figure of its own.
  l.materials_on_site =
      round2(which == Which::Certified && p.materials_on_site_certified ? *p.materials_on_site_certified
                                                                        : p.materials_on_site);
  l.gross_value = round2((l.work_done + l.variations) + l.materials_on_site);
  // Retention follows the gross up to a cap on the original sum. At 10 % of a gross of 800,000 it
  // would be 80,000, but a limit of 5 % of 1,000,000 holds it at 50,000.
  l.retention_held =
      round2(smaller(percent_of(l.gross_value, rates.retention), percent_of(original_sum, rates.retention_limit)));
  // Recovery likewise stops once the whole advance is back: 20 % of a gross of 300,000 is 60,000,
  // but an advance of 5 % of 1,000,000 ends it at 50,000.
  l.advance_recovered =
      round2(smaller(percent_of(original_sum, rates.advance), percent_of(l.gross_value, rates.recovery)));
  l.other_deductions = deductions_to_date(periods, position);
  // Has to come last, as net_of reads the gross and the three deductions set above.
  l.net_to_date = net_of(l);
  return l;
}

void settle_certificate(LineAmounts& l, const Decimal& previous_net, const ValuationPeriod& period,
                        const Rates& rates) {
  // With 900 to date, 600 before and VAT at 20 %, the net is 300, the VAT 60 and the amount due
  // 360. A VAT figure stored with a past certificate replaces the calculated one.
  l.previous_certificates = previous_net;
  l.net_this_certificate = round2(l.net_to_date - l.previous_certificates);
  const auto& hist = period.hist;
  if (hist && hist->vat)
    l.vat = stored_amount(*hist->vat);
  else
    l.vat = round2(percent_of(l.net_this_certificate, rates.vat));
  l.amount_due = round2(l.net_this_certificate + l.vat);
}

Lines lines_text(const LineAmounts& l) {
  auto t = [](const Decimal& d) { return format_money_rounded(d); };
  // Filled by position, so the order has to follow the members of Lines.
  return {t(l.work_done),
          t(l.variations),
          t(l.materials_on_site),
          t(l.gross_value),
          t(l.retention_held),
          t(l.advance_recovered),
          t(l.previous_certificates),
          t(l.net_to_date),
          t(l.net_this_certificate),
          t(l.vat),
          t(l.amount_due),
          t(l.other_deductions)};
}

Decimal work_to_date(const Lines& l) {
  return round2(parse_amount_or_zero(l.work_done) + parse_amount_or_zero(l.variations));
}

Decimal original_contract_sum(const std::vector<ContractLine>& items) {
  Decimal sum;
  for (const auto& i : items) {
    if (i.is_summary || i.is_vo) continue;
    // Rounding before adding matters: two items of 0.5 at 0.01 count 0.01 each and make 0.02,
    // while their unrounded sum is 0.01.
    sum += round2(i.qty * i.rate);
  }
  return round2(sum);
}

namespace {

// One item's amount in the BoQ's sum; none for a summary or a variation's item.
std::optional<Decimal> contract_amount(const ValuationItem& i) {
  if (i.is_summary || i.is_vo) return std::nullopt;
  return round2(i.qty * i.rate);
}

// Amounts of cents add up exactly, and so alike in any grouping, while the
// sizes of all of them together stay below this, far within the 96 bits.
const Decimal& exact_sum_bound() {
  // The product is 10^25, or 10^27 in cents, against the roughly 7.9 x 10^28 that 96 bits hold.
  static const Decimal bound = Decimal(1000000000000LL) * Decimal(10000000000000LL);
  return bound;
}

}  // namespace

const ItemList::Part::SumShare& ItemList::Part::sum_share() const {
  // Lists on different threads may hold the same part; call_once has one of them do the sum and
  // the others wait for it.
  std::call_once(summed_, [this] {
    for (const ValuationItem& i : items_) {
      const std::optional<Decimal> amount = contract_amount(i);
      if (!amount) continue;
      const std::optional<Decimal> sum = share_.sum.checked_add(*amount);
      // Sizes are added without sign, so large amounts of opposite sign cannot cancel and hide a
      // running sum past the bound.
      const std::optional<Decimal> size = share_.size.checked_add(amount->abs());
      if (!sum || !size || *size >= exact_sum_bound()) {
        // The sum and size now cover only the items before this one, so the sum is of use only
        // while bounded is true.
        share_.bounded = false;
        return;
      }
      share_.sum = *sum;
      share_.size = *size;
    }
  });
  return share_;
}

Decimal original_contract_sum(const ItemList& items) {
  // Within the bound the parts' own sums make the sum item by item; past it,
  // one item at a time as the items stand.
  Decimal sum, size;
  bool bounded = true;
  for (const auto& part : items.parts()) {
    const ItemList::Part::SumShare& share = part->sum_share();
    // Even an unbounded part carries a size below the bound, so this addition stays in range. The
    // break below then keeps its partial sum out.
    size += share.size;
    bounded = bounded && share.bounded && size < exact_sum_bound();
    if (!bounded) break;
    sum += share.sum;
  }
  if (bounded) return round2(sum);
  Decimal each;
  for (const ValuationItem& i : items)
    if (const std::optional<Decimal> amount = contract_amount(i)) each += *amount;
  return round2(each);
}

ValuationBasis default_basis_for_contract_type(std::string_view t) {
  if (t == "sor") return ValuationBasis::ScheduleOfRates;
  if (t == "lumpsum") return ValuationBasis::LumpSum;
  if (t == "costplus" || t == "targetcost") return ValuationBasis::Cost;
  if (t == "timecharge") return ValuationBasis::TimeCharge;
  if (t == "milestone") return ValuationBasis::Milestone;
  if (t == "engineering") return ValuationBasis::Engineering;
  // An unknown or empty contract type counts as remeasured.
  return ValuationBasis::Remeasure;
}

std::string effective_basis(const std::optional<std::string>& item_basis, const std::optional<std::string>& bill_pay,
                            std::string_view contract_type) {
  // An empty text counts as not set, just like an absent one.
  if (item_basis && !item_basis->empty()) return *item_basis;
  if (bill_pay && !bill_pay->empty()) return *bill_pay;
  return std::string(enum_text(default_basis_for_contract_type(contract_type)));
}

Date next_cutoff_date(const ValuationInputs& inputs, const Date& today) {
  const Terms& t = inputs.terms;
  Date start = today;
  std::optional<Date> last_cutoff;
  // Rows ascend by number, so the last one is the latest application. Without a readable cut-off
  // there, the search starts at the terms' start date, and failing that today.
  if (!inputs.rows.empty()) last_cutoff = Date::parse_iso(inputs.rows.back().cutoff);
  if (last_cutoff)
    start = last_cutoff->add_days(1);
  else if (t.start) {
    if (auto d = Date::parse_iso(*t.start)) start = *d;
  }
  std::vector<std::pair<Date, Date>> moves;
  for (const auto& [regular, moved] : t.cutoff_exceptions) {
    auto r = Date::parse_iso(regular);
    auto m = Date::parse_iso(moved);
    if (r && m) moves.emplace_back(*r, *m);
  }
  Date month = start.month_start();
  Date candidate = start;
  // Exceptions can only hold a cut-off back for as many months as there are pairs.
  for (size_t n = 0; n <= moves.size() + 2; ++n, month = month.add_months(1)) {
    if (t.cutoff_rule == "day-n") {
      const int day = t.cutoff_day.value_or(25);
      // Keeps the day inside the month: day 31 gives 30 in April, and a day below 1 gives the 1st.
      candidate = {month.year, month.month, std::min(std::max(day, 1), Date::days_in_month(month.year, month.month))};
    } else {
      candidate = month.month_end();
    }
    for (const auto& [regular, moved] : moves) {
      if (regular == candidate) {
        // Stopping at the first match means a moved date is not itself looked up as a regular one.
        candidate = moved;
        break;
      }
    }
    // Say the month-end cut-off of 31 January was moved to the 25th and used. The start is then 26
    // January, January again gives the 25th, which is too early, and the next round gives the end
    // of February.
    if (candidate >= start) return candidate;
  }
  return candidate;
}

std::optional<std::string> percent_of_boq(const Decimal& x, const Decimal& q) {
  if (q.is_zero()) return std::nullopt;
  // Rounding waits until after the multiplication, so 1 of 3 gives 33.3333.
  return format_decimal(((x / q) * kHundred).round_half_away(4).without_negative_zero());
}

std::optional<std::string> item_flag(std::string_view basis, const Decimal& boq_qty, const Decimal& largest) {
  // With a BoQ quantity of 0, any quantity above it raises this flag, while a lump sum raises
  // none, just as quantity_value sets it no cap.
  if (basis == enum_text(ValuationBasis::Remeasure) && boq_qty >= Decimal() && largest > boq_qty)
    return std::string("Remeasured above BOQ");
  if (basis == enum_text(ValuationBasis::LumpSum) && boq_qty > Decimal() && largest > boq_qty)
    return std::string("Over 100 % \xE2\x80\x94 not payable");
  return std::nullopt;
}

}  // namespace corvane
