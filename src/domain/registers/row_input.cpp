/*
 * Turns the texts a user typed into a register row into the texts that are stored, driven by the
 * register's definition. Values are normalised first; the key date is then picked from that
 * normalised map, so it is already in the stored date form. Status checking and reference
 * formatting stand apart and share no state with this.
 */
#include "domain/registers/row_input.h"

#include <algorithm>

#include "domain/registers/evaluation.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// Expects text already trimmed and not empty, as its caller ensures; a blank Select would
// otherwise be refused instead of left out.
Result<std::string> normalise_value(const ColDef& col, std::string_view text) {
  switch (col.kind) {
    case ColKind::Text:
    case ColKind::Long:
    case ColKind::Bool: return std::string(text);
    case ColKind::Select:
      if (std::find(col.options.begin(), col.options.end(), text) == col.options.end()) {
        return CommandError::invalid("Choose a value for " + col.label + ".");
      }
      return std::string(text);
    case ColKind::Int:
      if (auto n = parse_whole_number(text)) return std::to_string(*n);
      return CommandError::invalid(col.label + " must be a whole number.");
    case ColKind::Number:
    case ColKind::Pct:
    case ColKind::Money: {
      CVZ_TRY_ASSIGN(const Decimal d, parse_number_input(text, col.label));
      if (col.kind == ColKind::Money) return two_decimal_text(d);
      // Percentages are entered as whole figures, and both ends are allowed: 0 and 1000 pass,
      // 1000.5 is refused.
      if (col.kind == ColKind::Pct && (d < Decimal(0) || d > Decimal(1000))) {
        return CommandError::invalid(col.label + " must be a percentage.");
      }
      return format_decimal(d);
    }
    case ColKind::Date: {
      CVZ_TRY_ASSIGN(const Date d, parse_required_date(text, col.label));
      return d.to_string();
    }
  }
  return std::string(text);
}

}  // namespace

Result<RegisterValues> normalise_register_values(const RegisterDef& def, const RegisterValues& values) {
  RegisterValues out;
  // Walking the definition rather than the input drops unknown keys without a lookup of their own,
  // and makes the first failing column in the definition's order the one reported.
  for (const ColDef& col : def.cols) {
    if (col.computed) continue;
    auto it = values.find(col.key);
    if (it == values.end()) continue;
    const std::string_view text = trim_ws(it->second);
    if (text.empty()) continue;
    CVZ_TRY_ASSIGN(std::string normalised, normalise_value(col, text));
    out.emplace(col.key, std::move(normalised));
  }
  return out;
}

Status check_register_status(const RegisterDef& def, const std::string& status) {
  if (status.empty()) return {};
  if (std::find(def.statuses.begin(), def.statuses.end(), status) != def.statuses.end()) return {};
  return CommandError::invalid("Choose a status.");
}

std::optional<std::string> register_key_date(const RegisterDef& def, const RegisterValues& normalised) {
  for (const ColDef& col : def.cols) {
    if (col.kind != ColKind::Date || col.computed) continue;
    auto it = normalised.find(col.key);
    // A blank first date column ends the search: a later date column is not used in its place.
    if (it == normalised.end()) return std::nullopt;
    return it->second;
  }
  return std::nullopt;
}

std::string format_register_ref(std::string_view prefix, int64_t n) {
  std::string digits = std::to_string(n);
  // 7 gets two zeros and becomes 007, while 1000 stays as it is. The size test also keeps the
  // unsigned subtraction from wrapping on longer numbers.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return std::string(prefix) + digits;
}

}  // namespace corvane
