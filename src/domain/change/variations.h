// The value of variation lines. Added work is quantity × rate; omitted work
// is −|quantity| × the BoQ item's rate (the line's own rate without an item);
// a rate change is quantity × (new rate − the item's rate). Each line is
// rounded to the cent before it is added, so a variation's amount is the sum
// of the amounts its lines show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/change/variation_records.h"
#include "util/decimal.h"

namespace corvane {

struct VoLineValue {
  std::string mode;
  Decimal qty;
  Decimal rate;
  std::optional<Decimal> item_rate;  // the referenced BoQ item's rate
};

// Texts that do not read count as 0; an original rate that does not read counts as none.
std::vector<VoLineValue> vo_line_values(const std::vector<VoLineRow>& lines);
VoLineValue vo_line_value(const VoLineRow& line);

// The quantity a line enters the BoQ with: an omission always reduces.
Decimal signed_line_qty(const VoLineValue& v);
// The rate a line is valued at.
Decimal effective_line_rate(const VoLineValue& v);
// The lines' total, each line rounded half away from zero to 2 places before
// it is added. Nothing when a product or the sum leaves the decimal range.
std::optional<Decimal> value_vo_lines(const std::vector<VoLineValue>& lines);

}  // namespace corvane
