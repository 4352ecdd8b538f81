/*
 * Adds the period to the event date to get the last day in time, then compares that day with the
 * notice date, or with today while no notice has been given.
 */
#include "domain/registers/time_bar.h"

#include <limits>

namespace corvane {

std::pair<std::optional<Date>, TimeBar> compute_time_bar(const std::optional<Date>& event_date,
                                                         const std::optional<Date>& notice_date, int64_t days,
                                                         const Date& today) {
  const TimeBar none{TimeBarState::NoEvent, 0};
  if (!event_date) return {std::nullopt, none};
  const int64_t period = days < 0 ? 0 : days;
  // Tested before the addition, so a huge period cannot overflow the 64-bit sum.
  if (period > std::numeric_limits<int32_t>::max()) return {std::nullopt, none};
  static const int64_t kLastDay = Date{9999, 12, 31}.to_days();
  const int64_t bar_days = event_date->to_days() + period;
  if (bar_days > kLastDay) return {std::nullopt, none};
  const Date bar = Date::from_days(bar_days);
  // Both dates lie within the calendar, so their difference fits 32 bits.
  if (notice_date) {
    // The bar day itself is in time. With a bar of 29 March, notice on 29 March is InTime and on
    // 31 March is Late by 2.
    if (*notice_date <= bar) return {bar, {TimeBarState::InTime, 0}};
    return {bar, {TimeBarState::Late, static_cast<int32_t>(days_between(bar, *notice_date))}};
  }
  if (today <= bar) return {bar, {TimeBarState::Open, static_cast<int32_t>(days_between(today, bar))}};
  return {bar, {TimeBarState::Barred, static_cast<int32_t>(days_between(bar, today))}};
}

}  // namespace corvane
