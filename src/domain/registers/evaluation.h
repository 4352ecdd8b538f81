// A register row as every reader sees it: the entered texts with the
// register's computed columns written in, one warning with its level, and
// the register's money totals. Everything here is derived afresh on each
// read and never stored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/registers/records.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

// Built once per view: every row of it is measured against the same day.
struct RegisterEvalContext {
  int64_t notice_days = 28;
  Decimal a = Decimal::from_scaled(15, 2);
  Decimal b = Decimal::from_scaled(35, 2);
  Decimal c = Decimal::from_scaled(15, 2);
  Decimal d = Decimal::from_scaled(35, 2);
  Date today{};
};

// The stored texts of a row's `data`; anything but an object of strings
// reads as no values.
RegisterValues read_register_values(std::string_view data);

// Trimmed, commas removed, then parse_decimal; none when missing, blank or unreadable.
std::optional<Decimal> read_decimal_value(const RegisterValues& values, const std::string& key);
// Trimmed, read as a date; none when missing or unreadable.
std::optional<Date> read_date_value(const RegisterValues& values, const std::string& key);
// The whole text one optional sign and ASCII digits, within 64 bits.
std::optional<int64_t> read_integer_value(const RegisterValues& values, const std::string& key);
// Strict form of read_integer_value on a bare text.
std::optional<int64_t> parse_whole_number(std::string_view text);

// Every computed column of the register, "" where it cannot be worked out;
// empty for registers without computed columns and for unknown keys.
RegisterValues compute_register_columns(std::string_view register_key, const RegisterValues& values,
                                        const RegisterEvalContext& ctx);

// The row with its computed columns in place and its warning, if any.
RegisterRowView evaluate_register_row(std::string_view register_key, int32_t id, std::string reference,
                                      std::string status, std::string_view data, const RegisterEvalContext& ctx);

// Per money column of the definition (computed ones included): the sum of the
// texts parse_decimal reads exactly as held, rounded to two places ("" for a
// sum beyond the decimal range).
RegisterValues register_money_totals(const RegisterDef& def, const std::vector<RegisterRowView>& rows);

// One entry per definition, in the definitions' order; 0 where `counts` has none.
std::vector<RegisterCount> register_list_with_counts(const std::map<std::string, int32_t>& counts);

// The weights in the plain form: "0.15", "0.35", "0.15", "0.35" for the defaults.
std::vector<std::string> price_weight_texts(const Decimal& a, const Decimal& b, const Decimal& c, const Decimal& d);

// Two places half away from zero, no sign on a zero: 0.50, -1234.00.
std::string two_decimal_text(const Decimal& d);

}  // namespace corvane
