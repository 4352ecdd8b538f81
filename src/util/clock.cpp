/*
 * Supplies the time as UTC text, local dates and file-name stamps. Whatever needs the current
 * moment here takes it from clock_now, so a pinned time reaches all of it. The pinned value is the
 * only shared state and is touched only under the mutex. Local results follow the time zone of the
 * process.
 */
#include "util/clock.h"

#include <ctime>
#include <mutex>

namespace corvane {
namespace {
std::mutex g_mu;
std::optional<SystemTime> g_fixed;
}  // namespace

SystemTime clock_now() {
  {
    std::lock_guard lock(g_mu);
    if (g_fixed) return *g_fixed;
  }
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

void set_test_clock(std::optional<SystemTime> t) {
  std::lock_guard lock(g_mu);
  g_fixed = t;
}

// Does nothing while the clock runs on real time, so a test pins it first.
void advance_test_clock(std::chrono::nanoseconds d) {
  std::lock_guard lock(g_mu);
  if (g_fixed) *g_fixed += d;
}

std::string format_timestamp(SystemTime t) {
  // Flooring keeps the time of day from going negative before 1970: one second before the epoch
  // gives 1969-12-31T23:59:59.
  auto days = std::chrono::floor<std::chrono::days>(t);
  Date date = Date::from_days(days.time_since_epoch().count());
  auto in_day = t - days;
  int64_t ns_total = std::chrono::duration_cast<std::chrono::nanoseconds>(in_day).count();
  int64_t secs = ns_total / 1'000'000'000;
  int64_t nanos = ns_total % 1'000'000'000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02d", date.to_string().c_str(), static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  std::string out = buf;
  if (nanos != 0) {
    char frac[16];
    // Takes the shortest form that loses nothing: 250,000,000 ns gives .250, 2,000 ns gives
    // .000002 and 1,500 ns gives .000001500.
    if (nanos % 1'000'000 == 0)
      std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(nanos / 1'000'000));
    else if (nanos % 1'000 == 0)
      std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(nanos / 1'000));
    else
      std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
    out += frac;
  }
  out += "+00:00";
  return out;
}

std::string now_timestamp() { return format_timestamp(clock_now()); }

namespace {
std::tm local_tm(SystemTime at) {
  auto t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(at));
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
std::tm local_tm() { return local_tm(clock_now()); }
}  // namespace

Date local_date_of(SystemTime t) {
  std::tm tm = local_tm(t);
  // std::tm counts years from 1900 and months from 0.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

Date local_today() { return local_date_of(clock_now()); }

std::string local_stamp_for_file_name() {
  std::tm tm = local_tm();
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d_%H%M%S", &tm);
  return buf;
}

SystemTime make_utc_time(int year, int month, int day, int hour, int minute, int second, int64_t nanos) {
  int64_t d = Date{year, month, day}.to_days();
  return SystemTime(
      std::chrono::nanoseconds(((d * 24 + hour) * 60 + minute) * 60'000'000'000LL + second * 1'000'000'000LL + nanos));
}

}  // namespace corvane
