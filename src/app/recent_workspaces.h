// The list of recently opened workspace files, kept in workspaces.json in the
// configuration folder: most recent first, at most ten, and the one opened last.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

constexpr size_t kMaxRecentWorkspaces = 10;

struct RecentWorkspaces {
  std::optional<std::string> last;
  std::vector<std::string> recent;
};

std::filesystem::path recent_workspaces_file(const std::filesystem::path& config_dir);

// A missing, unreadable or damaged file reads as the empty value.
RecentWorkspaces load_recent_workspaces(const std::filesystem::path& config_dir);

// Puts `path_text` (a path's display text) at the head of the list and makes
// it `last`. The file is replaced whole through a temporary file beside it;
// failures are ignored, so an open never fails because of this list.
void record_recent_workspace(const std::filesystem::path& config_dir, const std::string& path_text);

// The JSON text written to the file: two-space indentation, no final line end.
std::string recent_workspaces_json(const RecentWorkspaces& value);

}  // namespace corvane
