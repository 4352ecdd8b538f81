/*
 * Turns a certificate's figures into scaled integers for storage and back into decimals or display
 * texts. The summary figures go through JSON, with writer and reader walking the same key tables;
 * the item rows are copied field by field between PeriodItem and IssuedRow. Writing ends at the
 * first figure that cannot be scaled, and reading gives nothing unless each expected figure is
 * there as an integer. Bill totals are not stored: they are summed from the rows on the way back.
 */
#include "domain/valuation/issued.h"

#include <array>
#include <unordered_map>

#include "util/json_text.h"
#include "util/numbers.h"
#include "util/record.h"

namespace corvane {
namespace {

// The keys of the lines are those of Lines, in its order.
struct IssuedLineKey {
  const char* key;
  Decimal LineAmounts::*line;
};
// These keys are the stored format. Since issued_lines_of demands each of them, renaming a key or
// adding a line here makes parse_issued_json give nothing for texts written earlier. Note that
// "hc" is the net to date and "h" the net of this certificate.
constexpr std::array<IssuedLineKey, 12> kIssuedLineKeys = {{
    {"a", &LineAmounts::work_done},
    {"b", &LineAmounts::variations},
    {"c", &LineAmounts::materials_on_site},
    {"d", &LineAmounts::gross_value},
    {"e", &LineAmounts::retention_held},
    {"f", &LineAmounts::advance_recovered},
    {"g", &LineAmounts::previous_certificates},
    {"hc", &LineAmounts::net_to_date},
    {"h", &LineAmounts::net_this_certificate},
    {"i", &LineAmounts::vat},
    {"j", &LineAmounts::amount_due},
    {"k", &LineAmounts::other_deductions},
}};

struct IssuedRateKey {
  const char* key;
  Decimal Rates::*rate;
};
// Rates are scaled as quantities, not as money, so they keep four decimals: a rate of 2.5 is
// written as 25000. Writer and reader must agree on this.
constexpr std::array<IssuedRateKey, 5> kIssuedRateKeys = {{
    {"retention", &Rates::retention},
    {"retention_limit", &Rates::retention_limit},
    {"advance", &Rates::advance},
    {"recovery", &Rates::recovery},
    {"vat", &Rates::vat},
}};

struct IssuedSide {
  const char* key;
  LineAmounts PeriodLines::*lines;
};
constexpr std::array<IssuedSide, 2> kIssuedSides = {
    {{"applied_c", &PeriodLines::applied}, {"certified_c", &PeriodLines::certified}}};

constexpr std::string_view kIssuedLabel = "Certificate figure";

Result<Json> issued_lines_json(const LineAmounts& l) {
  Json out = Json::object();
  for (const IssuedLineKey& k : kIssuedLineKeys) {
    // A figure that fails to scale returns its error from here, so a partly filled object never
    // reaches the caller.
    CVZ_TRY_ASSIGN(out[k.key], scale_money_or_error(l.*k.line, kIssuedLabel));
  }
  return out;
}

std::optional<int64_t> issued_integer_at(const JsonIn& object, const char* key) {
  const auto it = object.find(key);
  int64_t v = 0;
  // The type is tested before the value is read, so a fraction such as 12.5 or a quoted number
  // gives nothing instead of being rounded or converted.
  if (it == object.end() || !it->is_number_integer() || Codec<int64_t>::read(*it, v)) return std::nullopt;
  return v;
}

std::optional<LineAmounts> issued_lines_of(const JsonIn& object) {
  if (!object.is_object()) return std::nullopt;
  LineAmounts l;
  for (const IssuedLineKey& k : kIssuedLineKeys) {
    const auto cents = issued_integer_at(object, k.key);
    if (!cents) return std::nullopt;
    l.*k.line = money_from_cents(*cents);
  }
  return l;
}

}  // namespace

Result<std::string> issued_json(const IssuedCertificate& c) {
  Json out = Json::object();
  CVZ_TRY_ASSIGN(out["sum_c"], scale_money_or_error(c.original_sum, kIssuedLabel));
  Json rates = Json::object();
  for (const IssuedRateKey& k : kIssuedRateKeys) {
    CVZ_TRY_ASSIGN(rates[k.key], scale_quantity_or_error(c.rates.*k.rate, kIssuedLabel));
  }
  out["rates_s"] = std::move(rates);
  for (const IssuedSide& side : kIssuedSides) {
    CVZ_TRY_ASSIGN(out[side.key], issued_lines_json(c.lines.*side.lines));
  }
  return dump_json(out);
}

// One missing or non-integer figure drops the whole record, so a caller never receives real
// figures mixed with defaults. Keys that are not looked up are ignored, which lets the text carry
// others, such as the currency.
std::optional<IssuedCertificate> parse_issued_json(std::string_view text) {
  const JsonIn v = parse_json(text, false);
  if (!v.is_object()) return std::nullopt;
  IssuedCertificate c;
  const auto sum = issued_integer_at(v, "sum_c");
  const auto rates = v.find("rates_s");
  if (!sum || rates == v.end() || !rates->is_object()) return std::nullopt;
  c.original_sum = money_from_cents(*sum);
  for (const IssuedRateKey& k : kIssuedRateKeys) {
    const auto scaled = issued_integer_at(*rates, k.key);
    if (!scaled) return std::nullopt;
    c.rates.*k.rate = quantity_from_scaled(*scaled);
  }
  for (const IssuedSide& side : kIssuedSides) {
    const auto lines = v.find(side.key);
    if (lines == v.end()) return std::nullopt;
    auto read = issued_lines_of(*lines);
    if (!read) return std::nullopt;
    c.lines.*side.lines = *read;
  }
  return c;
}

// Looks at this one key only, so a text whose figures are incomplete can still give its currency.
// The key sits beside the figures at the top level; issued_json does not write it itself.
std::optional<std::string> parse_issued_currency(std::string_view text) {
  const JsonIn v = parse_json(text, false);
  if (!v.is_object()) return std::nullopt;
  const auto currency = v.find("currency");
  if (currency == v.end() || !currency->is_string()) return std::nullopt;
  return currency->get<std::string>();
}

std::string stored_application_currency(ApplicationStatus status, const std::optional<std::string>& issued,
                                        const std::string& project_currency) {
  // Only the status and the parsed currency are filled in; the other fields keep their defaults.
  // If application_currency comes to depend on another field of the row, it has to be set here
  // too.
  PeriodRow row;
  row.status = status;
  if (issued) row.issued_currency = parse_issued_currency(*issued);
  return application_currency(row, project_currency);
}

std::vector<std::pair<size_t, IssuedCertificate>> certificates_to_keep(const std::vector<ValuationPeriod>& periods,
                                                                       const std::vector<PeriodLines>& lines,
                                                                       const Decimal& original_sum,
                                                                       const Rates& rates) {
  std::vector<std::pair<size_t, IssuedCertificate>> out;
  // Ends at the shorter list, so a period without lines is passed over rather than read past the
  // end.
  for (size_t k = 0; k < periods.size() && k < lines.size(); ++k) {
    // A period that already holds issued figures is skipped, so freshly computed ones never
    // replace what was kept.
    if (is_certified_or_paid(periods[k].status) && !periods[k].issued)
      out.emplace_back(k, IssuedCertificate{lines[k], original_sum, rates});
  }
  return out;
}

namespace {

Result<int64_t> scaled_quantity_of(const std::string& text) {
  return scale_quantity_or_error(parse_decimal_or_zero(text), kIssuedLabel);
}
Result<int64_t> cents_of(const std::string& text) {
  return scale_money_or_error(parse_decimal_or_zero(text), kIssuedLabel);
}
// Keeps an absent percentage apart from zero: no text stays empty, while "0" is stored as 0.
Result<std::optional<int64_t>> scaled_percent_of(const std::optional<std::string>& text) {
  if (!text) return std::optional<int64_t>();
  CVZ_TRY_ASSIGN(const int64_t s, scaled_quantity_of(*text));
  return std::optional<int64_t>(s);
}

// Fields ending in _s take ten-thousandths and those ending in _c take cents: a rate of "12.5"
// becomes 125000, a value of "12.50" becomes 1250. A field added here needs its counterpart in
// item_as_issued, with the same scale.
Result<IssuedRow> issued_row(const PeriodItem& i) {
  IssuedRow r;
  r.item_id = i.item_id;
  r.bill_id = i.bill_id;
  r.parent_id = i.parent_id;
  r.reference = i.reference;
  r.description = i.description;
  r.unit = i.unit;
  r.basis = i.basis;
  r.is_summary = i.is_summary;
  r.is_vo = i.is_vo;
  CVZ_TRY_ASSIGN(r.boq_qty_s, scaled_quantity_of(i.boq_qty));
  CVZ_TRY_ASSIGN(r.rate_s, scaled_quantity_of(i.rate));
  CVZ_TRY_ASSIGN(r.boq_amount_c, cents_of(i.boq_amount));
  CVZ_TRY_ASSIGN(r.previous_applied_s, scaled_quantity_of(i.previous_applied));
  CVZ_TRY_ASSIGN(r.applied_s, scaled_quantity_of(i.applied));
  CVZ_TRY_ASSIGN(r.applied_value_c, cents_of(i.applied_value));
  CVZ_TRY_ASSIGN(r.previous_certified_s, scaled_quantity_of(i.previous_certified));
  CVZ_TRY_ASSIGN(r.certified_s, scaled_quantity_of(i.certified));
  CVZ_TRY_ASSIGN(r.certified_value_c, cents_of(i.certified_value));
  CVZ_TRY_ASSIGN(r.applied_percent_s, scaled_percent_of(i.applied_percent));
  CVZ_TRY_ASSIGN(r.certified_percent_s, scaled_percent_of(i.certified_percent));
  r.flag = i.flag;
  return r;
}

// The texts format_decimal and format_money give of a stored figure, made
// straight from its integer: a certificate's rows are read back in their
// tens of thousands.
std::string scaled_text(int64_t v, int places, bool trim) {
  const bool negative = v < 0;
  // Negated as unsigned because the lowest int64_t has no positive counterpart in that type;
  // signed negation of it would overflow.
  uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // Digits from the last, the point after `places` of them; at least one
  // digit before the point.
  char buf[32];
  // Filled from the back. With the two place counts used below, the longest text is 19 digits, a
  // point and a sign, which fits.
  char* end = buf + sizeof buf;
  char* p = end;
  int written = 0;
  bool significant = !trim;
  // When trimming, zeros are dropped until the first other digit from the right: 125000 at four
  // places gives "12.5", and 12050 gives "1.205".
  for (; written < places; ++written, u /= 10) {
    const char digit = static_cast<char>('0' + u % 10);
    significant = significant || digit != '0';
    if (significant) *--p = digit;
  }
  // Nothing written so far means that all decimals were trimmed, so the point is left out too:
  // 120000 gives "12".
  if (p != end) *--p = '.';
  // Runs at least once, so a value below one still gets its leading zero: 5 cents give "0.05".
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) *--p = '-';
  return std::string(p, end);
}
std::string quantity_text_of(int64_t scaled) { return scaled_text(scaled, 4, true); }
std::string money_text_of(int64_t cents) { return scaled_text(cents, 2, false); }

// Takes over the row's texts by moving them, so they must not be read from the row afterwards.
// Absent percentages stay absent.
PeriodItem item_as_issued(IssuedRow&& r) {
  PeriodItem i;
  i.item_id = r.item_id;
  i.bill_id = r.bill_id;
  i.parent_id = r.parent_id;
  i.reference = std::move(r.reference);
  i.description = std::move(r.description);
  i.unit = std::move(r.unit);
  i.is_summary = r.is_summary;
  i.is_vo = r.is_vo;
  i.basis = std::move(r.basis);
  i.boq_qty = quantity_text_of(r.boq_qty_s);
  i.rate = quantity_text_of(r.rate_s);
  i.boq_amount = money_text_of(r.boq_amount_c);
  i.previous_applied = quantity_text_of(r.previous_applied_s);
  i.applied = quantity_text_of(r.applied_s);
  i.applied_value = money_text_of(r.applied_value_c);
  i.previous_certified = quantity_text_of(r.previous_certified_s);
  i.certified = quantity_text_of(r.certified_s);
  i.certified_value = money_text_of(r.certified_value_c);
  if (r.applied_percent_s) i.applied_percent = quantity_text_of(*r.applied_percent_s);
  if (r.certified_percent_s) i.certified_percent = quantity_text_of(*r.certified_percent_s);
  i.flag = std::move(r.flag);
  return i;
}

// Cents summed without overflow: each row's fit 64 bits, a bill's sum 128.
struct IssuedBillSums {
  __int128 boq = 0, applied = 0, certified = 0;
};

std::string money_text_of_sum(__int128 cents) {
  if (cents >= INT64_MIN && cents <= INT64_MAX) return money_text_of(static_cast<int64_t>(cents));
  // Past 64 bits only a decimal holds it: split into two exact parts.
  const int64_t high = static_cast<int64_t>(cents / 1000000000000000000LL),
                low = static_cast<int64_t>(cents % 1000000000000000000LL);
  // Division truncates toward zero, so both parts carry the sum's sign and add up for negative
  // sums as well. For 20000000000000000005 cents, high is 20 and low is 5: 0.20 times 10^18, plus
  // 0.05.
  return format_money_rounded(money_from_cents(high) * Decimal(1000000000000000000LL) + money_from_cents(low));
}

}  // namespace

Result<IssuedBreakdown> issued_breakdown(const PeriodBreakdown& shown) {
  IssuedBreakdown out;
  out.rows.reserve(shown.items.size());
  for (const PeriodItem& i : shown.items) {
    CVZ_TRY_ASSIGN(IssuedRow r, issued_row(i));
    out.rows.push_back(std::move(r));
  }
  out.bills.reserve(shown.bills.size());
  // Only the bill's identity and name are kept; its amounts are left to breakdown_as_issued, which
  // derives them from the rows.
  for (const PeriodBill& b : shown.bills) out.bills.push_back({b.bill_id, b.no, b.name});
  return out;
}

PeriodBreakdown breakdown_as_issued(IssuedBreakdown stored) {
  PeriodBreakdown out;
  out.items.reserve(stored.rows.size());
  std::unordered_map<int32_t, IssuedBillSums> sums;
  for (IssuedRow& r : stored.rows) {
    // A summary row is still shown among the items, but adds nothing to its bill.
    if (!r.is_summary) {
      IssuedBillSums& s = sums[r.bill_id];
      s.boq += r.boq_amount_c;
      s.applied += r.applied_value_c;
      s.certified += r.certified_value_c;
    }
    out.items.push_back(item_as_issued(std::move(r)));
  }
  out.bills.reserve(stored.bills.size());
  for (const IssuedBill& b : stored.bills) {
    IssuedBillSums s;
    // A bill with no rows to sum has no entry and keeps its zeros, shown as "0.00". Sums for a
    // bill that is not in the stored list are not shown.
    if (auto it = sums.find(b.bill_id); it != sums.end()) s = it->second;
    out.bills.push_back({b.bill_id, b.no, b.name, money_text_of_sum(s.boq), money_text_of_sum(s.applied),
                         money_text_of_sum(s.certified)});
  }
  return out;
}

}  // namespace corvane
