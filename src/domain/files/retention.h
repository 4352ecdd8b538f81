// Which automatic backups a retention pass removes: the newest of each of the
// 14 most recent days that have one, then the newest of each of up to 8
// earlier ISO weeks. Only "auto" and "close" files take part; days and weeks
// come from the local time written in each name, never from today's date.
#pragma once

#include <cstddef>
#include <vector>

#include "domain/files/records.h"

namespace corvane {

inline constexpr size_t kKeptBackupDays = 14;
inline constexpr size_t kKeptBackupWeeks = 8;

// `listed` newest first (as the listing gives it); the answer holds the
// positions in `listed` of the files to delete, in that order.
std::vector<size_t> backups_past_retention(const std::vector<BackupInfo>& listed);

}  // namespace corvane
