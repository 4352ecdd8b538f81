/*
 * Turns a row's stored JSON text into the view that readers get. evaluate_register_row parses the
 * data into a map of texts, compute_register_columns works out the register's own columns from it,
 * these are written back into the map, and row_warning then looks at the completed map. That order
 * matters, since several warnings read computed columns. Figures that are missing, unreadable or
 * out of range travel as empty optionals. Nothing is kept between calls; the day and the weights
 * come in with the context.
 */
#include "domain/registers/evaluation.h"

#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "domain/registers/defs.h"
#include "domain/registers/time_bar.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

using OptDecimal = std::optional<Decimal>;

// Arithmetic that leaves the decimal range gives no value: the column then
// shows empty instead of stopping the view.
OptDecimal add(const OptDecimal& x, const OptDecimal& y) { return x && y ? x->checked_add(*y) : std::nullopt; }
OptDecimal sub(const OptDecimal& x, const OptDecimal& y) { return x && y ? x->checked_sub(*y) : std::nullopt; }
OptDecimal mul(const OptDecimal& x, const OptDecimal& y) { return x && y ? x->checked_mul(*y) : std::nullopt; }
OptDecimal div(const OptDecimal& x, const OptDecimal& y) { return x && y ? x->checked_div(*y) : std::nullopt; }

// The key is written even without a value, so the column is present as "" and replaces any stored
// text of the same name when the row is merged.
void put_computed_value(RegisterValues& out, const std::string& key, const std::optional<std::string>& text) {
  out[key] = text.value_or("");
}

std::optional<std::string> two_decimal(const OptDecimal& d) {
  if (!d) return std::nullopt;
  return two_decimal_text(*d);
}
std::optional<std::string> plain(const OptDecimal& d) {
  if (!d) return std::nullopt;
  return format_decimal(*d);
}
std::optional<std::string> day_count(const std::optional<Date>& from, const std::optional<Date>& to) {
  if (!from || !to) return std::nullopt;
  return std::to_string(days_between(*from, *to));
}

const Decimal kHundred(100);

// current ÷ base, 0 for a base that rounds to 0.00; none when either index
// is missing or the base is exactly 0.
OptDecimal index_ratio(const RegisterValues& v, const std::string& base_key, const std::string& current_key) {
  const OptDecimal base = read_decimal_value(v, base_key);
  const OptDecimal current = read_decimal_value(v, current_key);
  if (!base || !current || base->is_zero()) return std::nullopt;
  // A ratio of 0 only drops this term from Pn, while no value would leave both Pn and the
  // adjustment empty.
  if (base->round_half_away(2).is_zero()) return Decimal();
  return div(current, base);
}

// With the default weights, a labour index going from 100 to 110 and the other two unchanged, Pn
// is 0.15 + 0.35 × 1.1 + 0.15 + 0.35 = 1.035. On a value of work of 100000 the adjustment is then
// 100000 × 0.035 = 3500.00.
void compute_price_adjustment(const RegisterValues& v, const RegisterEvalContext& ctx, RegisterValues& out) {
  const OptDecimal labour = index_ratio(v, "lo", "ln");
  const OptDecimal plant = index_ratio(v, "eo", "en");
  const OptDecimal materials = index_ratio(v, "mo", "mn");
  OptDecimal pn;
  if (labour && plant && materials) {
    pn = add(add(add(ctx.a, mul(ctx.b, labour)), mul(ctx.c, plant)), mul(ctx.d, materials));
    // Rounded before the adjustment is worked out, so that the adjustment follows from the same Pn
    // the row shows.
    if (pn) pn = pn->round_half_away(4);
  }
  put_computed_value(out, "pn", plain(pn));
  std::optional<std::string> adjustment;
  if (pn) {
    // A missing value of work counts as 0 and gives an adjustment of 0.00; an empty adjustment
    // comes from a missing Pn or from overflow.
    const Decimal value = read_decimal_value(v, "value").value_or(Decimal());
    adjustment = two_decimal(mul(value, sub(pn, Decimal(1))));
  }
  put_computed_value(out, "adjustment", adjustment);
}

// Serves both the time_bar column, which passes null for state, and the warning, which needs the
// state and its days, so the two follow the same rule.
std::optional<Date> claim_time_bar(const RegisterValues& v, const RegisterEvalContext& ctx, TimeBar* state) {
  auto [bar, tb] =
      compute_time_bar(read_date_value(v, "event_date"), read_date_value(v, "notice_date"), ctx.notice_days, ctx.today);
  if (state) *state = tb;
  return bar;
}

struct Flag {
  std::string text;
  FlagLevel level;
};

std::string with_days(std::string_view text, int64_t days) {
  std::string out(text);
  // The text has to contain "{}": without it, replace throws std::out_of_range. Only the first one
  // is filled.
  out.replace(out.find("{}"), 2, std::to_string(days));
  return out;
}

// The values have to include the computed columns already: score, days_to_expiry, days_to_close
// and days_open are read from them as texts. For claims the time-bar is worked out again from the
// dates, because the column holds the date but not the state.
std::optional<Flag> row_warning(std::string_view key, const std::string& status, const RegisterValues& v,
                                const RegisterEvalContext& ctx) {
  if (key == "risk") {
    const auto score = read_integer_value(v, "score");
    auto type = v.find("type");
    // A row with no type entry counts as a risk, while an opportunity is not flagged however high
    // its score.
    const bool is_risk = type == v.end() || type->second == "Risk";
    if (score && *score >= 15 && is_risk && status != "Closed") return Flag{"High risk", FlagLevel::Bad};
  } else if (key == "bonds") {
    const auto days = read_integer_value(v, "days_to_expiry");
    if (!days || status == "Expired" || status == "Released") return std::nullopt;
    // The count is negative once the expiry date has passed, so -3 shows as 3 days ago. On the day
    // itself it is 0, which falls to the next test and reads "Expires in 0 day(s)".
    if (*days < 0) return Flag{with_days("Expired {} day(s) ago", -*days), FlagLevel::Bad};
    if (*days <= 30) return Flag{with_days("Expires in {} day(s)", *days), FlagLevel::Warn};
  } else if (key == "tenders") {
    const auto days = read_integer_value(v, "days_to_close");
    // A closing date that has passed gives a negative count and no warning.
    if (days && *days >= 0 && *days <= 7 && (status == "Received" || status == "Pricing")) {
      return Flag{with_days("Closes in {} day(s)", *days), FlagLevel::Warn};
    }
  } else if (key == "clarifications") {
    const auto days = read_integer_value(v, "days_open");
    if (days && *days >= 15 && status == "Open") return Flag{with_days("Open for {} days", *days), FlagLevel::Warn};
  } else if (key == "claims") {
    TimeBar tb;
    claim_time_bar(v, ctx, &tb);
    switch (tb.state) {
      case TimeBarState::Late:
        return Flag{with_days("Notice given {} day(s) after the time-bar", tb.days), FlagLevel::Bad};
      case TimeBarState::Open:
        // With 7 days left the notice is a warning, with 8 still plain information.
        return Flag{with_days("Notice due in {} day(s)", tb.days), tb.days <= 7 ? FlagLevel::Warn : FlagLevel::Info};
      case TimeBarState::Barred:
        if (status == "Closed" || status == "Rejected") return std::nullopt;
        return Flag{with_days("Time-barred {} day(s) ago — no notice given", tb.days), FlagLevel::Bad};
      case TimeBarState::InTime:
      case TimeBarState::NoEvent: break;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string two_decimal_text(const Decimal& d) { return format_money_rounded(d); }

RegisterValues read_register_values(std::string_view data) {
  RegisterValues out;
  const auto parsed = parse_json(data, false);
  if (parsed.is_discarded() || !parsed.is_object()) return out;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    // One value that is not a string voids the whole row, including texts already collected:
    // {"p":"3","i":5} reads as no values.
    if (!it.value().is_string()) return {};
    out.emplace(it.key(), it.value().get<std::string>());
  }
  return out;
}

std::optional<Decimal> read_decimal_value(const RegisterValues& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  // An entered "1,234.50" is read as 1234.50. The blank test comes after trimming, so a text of
  // spaces counts as missing.
  const std::optional<std::string> cleaned = without_thousands_commas(trim_ws(it->second));
  if (!cleaned || cleaned->empty()) return std::nullopt;
  return parse_decimal(*cleaned);
}

std::optional<Date> read_date_value(const RegisterValues& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  // The error itself is dropped; the caller learns only that there is no date.
  auto date = parse_required_date(it->second, key);
  if (!date.ok()) return std::nullopt;
  return *date;
}

std::optional<int64_t> parse_whole_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a negative number so that the most negative value fits.
  int64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const int digit = ch - '0';
    // Tests whether the next step would pass the lower limit, before it is taken, since signed
    // overflow is undefined. With v at -922337203685477580 a digit 8 still fits and gives exactly
    // the minimum, while a 9 is refused.
    if (v < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
    v = v * 10 - digit;
  }
  if (negative) return v;
  // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 is read only with a
  // minus sign.
  if (v == std::numeric_limits<int64_t>::min()) return std::nullopt;
  return -v;
}

std::optional<int64_t> read_integer_value(const RegisterValues& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return parse_whole_number(it->second);
}

RegisterValues compute_register_columns(std::string_view key, const RegisterValues& v, const RegisterEvalContext& ctx) {
  RegisterValues out;
  auto dec = [&](const char* k) { return read_decimal_value(v, k); };
  // Used where a blank entry means nothing was charged: a commitment of 1000 with no invoiced
  // figure shows 1000.00 uninvoiced. With dec, a missing entry leaves the result empty instead.
  auto dec_or_zero = [&](const char* k) -> OptDecimal { return dec(k).value_or(Decimal()); };
  if (key == "risk") {
    put_computed_value(out, "score", plain(mul(dec("p"), dec("i"))));
    // An impact of 50000 at 10 % gives 5000.00.
    put_computed_value(out, "emv", two_decimal(div(mul(dec("impact"), dec("prob")), kHundred)));
  } else if (key == "commitments") {
    put_computed_value(out, "uninvoiced", two_decimal(sub(dec_or_zero("committed"), dec_or_zero("invoiced"))));
  } else if (key == "bonds") {
    // Counting from today to the expiry gives the sign that row_warning relies on: below 0 means
    // expired.
    put_computed_value(out, "days_to_expiry", day_count(ctx.today, read_date_value(v, "expiry")));
  } else if (key == "clarifications") {
    const auto raised = read_date_value(v, "raised");
    // Without a readable answer date the count runs on to today; once answered, it stands still.
    const auto end = read_date_value(v, "answered").value_or(ctx.today);
    put_computed_value(out, "days_open", day_count(raised, end));
  } else if (key == "claims") {
    const auto bar = claim_time_bar(v, ctx, nullptr);
    put_computed_value(out, "time_bar", bar ? std::optional<std::string>(bar->to_string()) : std::nullopt);
  } else if (key == "tenders") {
    put_computed_value(out, "days_to_close", day_count(ctx.today, read_date_value(v, "closing")));
  } else if (key == "dayworks") {
    const OptDecimal base = add(add(dec_or_zero("labour"), dec_or_zero("plant")), dec_or_zero("materials"));
    // An add-on of 10 % makes the factor 1.1, so labour 100, plant 50 and materials 50 total
    // 220.00.
    const OptDecimal factor = add(Decimal(1), div(dec_or_zero("addon"), kHundred));
    put_computed_value(out, "total", two_decimal(mul(base, factor)));
  } else if (key == "priceadj") {
    compute_price_adjustment(v, ctx, out);
  }
  return out;
}

RegisterRowView evaluate_register_row(std::string_view register_key, int32_t id, std::string reference,
                                      std::string status, std::string_view data, const RegisterEvalContext& ctx) {
  // The status is moved into the row here, so the code below has to use row.status.
  RegisterRowView row{id, std::move(reference), std::move(status), read_register_values(data), {}, {}};
  // The columns are all computed from the stored values before the first one is written back, so
  // none of them sees another's new text.
  for (auto& [k, text] : compute_register_columns(register_key, row.values, ctx)) row.values[k] = std::move(text);
  if (auto flag = row_warning(register_key, row.status, row.values, ctx)) {
    row.flag = std::move(flag->text);
    row.flag_level = flag->level;
  }
  return row;
}

RegisterValues register_money_totals(const RegisterDef& def, const std::vector<RegisterRowView>& rows) {
  RegisterValues totals;
  for (const ColDef& c : def.cols) {
    if (c.kind != ColKind::Money) continue;
    // Starts at 0, so a money column without rows totals 0.00. Once an addition overflows, the sum
    // stays empty and the remaining rows are passed over.
    std::optional<Decimal> sum = Decimal();
    for (const RegisterRowView& row : rows) {
      auto it = row.values.find(c.key);
      if (it == row.values.end() || !sum) continue;
      if (auto d = parse_decimal(it->second)) sum = sum->checked_add(*d);
    }
    // A sum beyond the decimal range has no figure rather than a wrong one.
    totals[c.key] = sum ? two_decimal_text(*sum) : std::string();
  }
  return totals;
}

std::vector<RegisterCount> register_list_with_counts(const std::map<std::string, int32_t>& counts) {
  std::vector<RegisterCount> out;
  // Goes by the definitions, so a count held under an unknown key is left out.
  for (const RegisterDef& def : register_defs()) {
    auto it = counts.find(std::string(enum_text(def.key)));
    out.push_back({def.key, def.name, it == counts.end() ? 0 : it->second});
  }
  return out;
}

// The texts carry no labels, so callers have to rely on the order a, b, c, d.
std::vector<std::string> price_weight_texts(const Decimal& a, const Decimal& b, const Decimal& c, const Decimal& d) {
  return {format_decimal(a), format_decimal(b), format_decimal(c), format_decimal(d)};
}

}  // namespace corvane
