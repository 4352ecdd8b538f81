#include "domain/files/retention.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "util/date.h"

namespace corvane {

namespace {

// ISO 8601: the week belongs to the year of its Thursday.
std::pair<int, int> iso_week_of(const Date& d) {
  const Date thursday = d.add_days(3 - d.weekday());
  const Date jan1{thursday.year, 1, 1};
  return {thursday.year, static_cast<int>((thursday.to_days() - jan1.to_days()) / 7) + 1};
}

bool is_automatic(std::string_view kind) { return kind == "auto" || kind == "close"; }

}  // namespace

std::vector<size_t> backups_past_retention(const std::vector<BackupInfo>& listed) {
  std::vector<size_t> candidates;
  for (size_t i = 0; i < listed.size(); ++i)
    if (is_automatic(listed[i].kind)) candidates.push_back(i);
  // The created text is fixed-width, so it sorts as the time does.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](size_t a, size_t b) { return listed[a].created > listed[b].created; });

  std::vector<Date> days;
  std::vector<std::pair<int, int>> weeks;
  std::vector<size_t> removed;
  for (size_t i : candidates) {
    const auto day = Date::parse_iso(std::string_view(listed[i].created).substr(0, 10));
    if (!day) continue;  // the listing only yields names whose time parsed
    bool keep = false;
    if (std::find(days.begin(), days.end(), *day) != days.end()) {
      keep = false;
    } else if (days.size() < kKeptBackupDays) {
      days.push_back(*day);
      keep = true;
    } else {
      const auto week = iso_week_of(*day);
      keep = week != iso_week_of(days.back()) && std::find(weeks.begin(), weeks.end(), week) == weeks.end() &&
             weeks.size() < kKeptBackupWeeks;
      if (keep) weeks.push_back(week);
    }
    if (!keep) removed.push_back(i);
  }
  return removed;
}

}  // namespace corvane
