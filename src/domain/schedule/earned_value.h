// Earned value: the planned value of the time distribution set month by month
// against the value certified, the actual cost and the payments received, the
// two performance indices and the forecast at completion. Pure: no storage.
#pragma once

#include <string>
#include <vector>

#include "domain/schedule/distribution.h"
#include "util/decimal.h"

namespace corvane {

// One month's figures, each to the end of the month.
struct EvMonthFigures {
  std::string month;
  Decimal pv, ev, ac, paid, spi, cpi;
};

struct EvFigures {
  std::vector<EvMonthFigures> months;  // ascending month key
  Decimal bac;
};

struct EvForecast {
  Decimal bac, eac, tcpi, vac;
};

// One row per month from the earliest to the latest month of the four series,
// at most 600. `planned` is per month; the other three are cumulative series
// read at each month as their latest entry not after it.
std::vector<EvMonthFigures> earned_value_months(const MonthAmountList& planned, const MonthAmountList& certified,
                                                const MonthAmountList& actual_cost, const MonthAmountList& paid);

// The figures read at `at` (none without rows). The EAC divides by the row's
// CPI as rounded to 4 places, so the forecast agrees with the index shown; a
// CPI of 0 with cost spent gives AC + (BAC − EV), and without cost the BAC.
EvForecast earned_value_forecast(const Decimal& bac, const EvMonthFigures* at);

// The last month not after `current` (text order), else the last month; null
// without months.
const EvMonthFigures* earned_value_at_month(const std::vector<EvMonthFigures>& months, const std::string& current);

}  // namespace corvane
