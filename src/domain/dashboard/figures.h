// The figures of one project (or of several added together) at a cut-off,
// and what the dashboard makes of them without touching storage: the fifteen
// key-figure tiles, the alert rules and the written commentary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "domain/common/window_keys.h"
#include "domain/dashboard/records.h"
#include "util/decimal.h"

namespace corvane {

struct Figures {
  std::string currency;
  std::optional<int32_t> latest_ipa_no;
  // A draft claims nothing yet: the commentary must not say it awaits certification.
  bool latest_ipa_draft = false;
  Decimal original;
  Decimal approved;
  Decimal revised;
  Decimal pending;
  Decimal latest_ipa;
  Decimal certified;
  Decimal paid;
  Decimal outstanding;
  Decimal overdue_amount;
  Decimal retention_held;
  Decimal retention_limit;
  Decimal advance;
  Decimal advance_recovered;
  Decimal value_pct;
  Decimal claims_claimed;
  Decimal claims_agreed;
  int64_t eot_claimed_days = 0;
  int64_t eot_granted_days = 0;
  Decimal av_total;
  Decimal anticipated_final;
  std::optional<Decimal> latest_ipa_certified;
  std::optional<Decimal> cpi;
  std::optional<Decimal> time_pct;
  int32_t pending_count = 0;
  int32_t pending_aged_count = 0;
  int32_t submitted_periods = 0;
  int32_t overdue_periods = 0;
  int32_t sums_flagged = 0;
  int32_t overdue_subcontracts = 0;
  int32_t ew_count = 0;
  int32_t ew_high = 0;
  int32_t ew_actions_overdue = 0;
  int32_t concerns_high = 0;
  int32_t av_count = 0;
  bool past_completion = false;
};

// One alert of a project, before it is tied to the project's id.
struct Alert {
  std::string text;
  AlertLevel level = AlertLevel::Info;
  WindowKey window = WindowKey::Dashboard;
};

// A text template of the dashboard's own: "{}" takes the next argument,
// "{N}" the N-th (from 0). Arguments are texts or whole numbers.
std::string fill_text(std::string_view tpl, const std::vector<std::string>& args);
inline std::string fill_arg(std::string s) { return s; }
inline std::string fill_arg(const char* s) { return s; }
inline std::string fill_arg(std::string_view s) { return std::string(s); }
template <class I>
requires std::is_integral_v<I> std::string fill_arg(I v) { return std::to_string(v); }
template <class... A>
std::string fill_text(std::string_view tpl, const A&... args) {
  return fill_text(tpl, std::vector<std::string>{fill_arg(args)...});
}

// Money inside sentences: 2 decimals, "," grouping, no sign on zero.
std::string format_money_grouped(const Decimal& d);
// One decimal, half away from zero, trailing zeros dropped.
std::string format_one_decimal(const Decimal& d);
// A decimal as carried, trailing fractional zeros dropped.
std::string plain_number(const Decimal& d);
// A percentage shown in a sentence or a tile: as plain_number (or one
// decimal), with "," grouping like every other figure on screen ("3,400").
std::string percent_number(const Decimal& d);
std::string percent_one_decimal(const Decimal& d);
// The one-character mark of a missing figure.
std::string en_dash_text();

// The fifteen tiles; `single_project` only takes the window off the
// anticipated-final tile.
std::vector<Tile> build_tiles(const Figures& f, bool single_project);
// The value of the first tile with the key read as a decimal; 0 otherwise.
Decimal tile_amount(const std::vector<Tile>& tiles, std::string_view key);

// The fourteen rules in order, then ordered stably bad, warn, info.
std::vector<Alert> build_alerts(const Figures& f, const Decimal& cpi_threshold, int64_t vo_age_days);

// The commentary, one sentence a line; the bad alerts close it.
std::vector<std::string> build_narrative(const Figures& f, const std::vector<Alert>& alerts);

}  // namespace corvane
