/*
 * Reads and rewrites the small JSON list of recent workspaces. Recording an open is a read, change
 * and replace: the stored list is loaded, the path moved to its head, and the result written to a
 * temporary file that is then renamed over the old one. No lock spans these steps, so of two
 * programs recording at once the later rename wins.
 */
#include "app/recent_workspaces.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "util/json_text.h"
#include "util/ulid.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Strict reading: the object must hold `recent` (an array of texts) and may
// hold `last` (text or null); a known key given twice damages the file, other
// keys are passed over.
std::optional<RecentWorkspaces> parse_recent(const std::string& text) {
  using J = nlohmann::json;
  bool duplicate = false;
  std::set<std::string> seen;
  // A parsed object keeps one value per key, so a repeat can be seen only while parsing. Depth 1
  // is the outermost object's keys; a "last" nested deeper is not counted.
  J::parser_callback_t watch_keys = [&](int depth, J::parse_event_t event, J& parsed) {
    if (event == J::parse_event_t::key && depth == 1) {
      const auto& key = parsed.get_ref<const std::string&>();
      if ((key == "last" || key == "recent") && !seen.insert(key).second) duplicate = true;
    }
    return true;
  };
  J doc = parse_json_watched(text, watch_keys, false);
  if (doc.is_discarded() || duplicate || !doc.is_object()) return std::nullopt;

  RecentWorkspaces out;
  auto recent = doc.find("recent");
  if (recent == doc.end() || !recent->is_array()) return std::nullopt;
  for (const auto& entry : *recent) {
    if (!entry.is_string()) return std::nullopt;
    out.recent.push_back(entry.get<std::string>());
  }
  auto last = doc.find("last");
  if (last != doc.end() && !last->is_null()) {
    if (!last->is_string()) return std::nullopt;
    out.last = last->get<std::string>();
  }
  return out;
}

}  // namespace

fs::path recent_workspaces_file(const fs::path& config_dir) { return config_dir / "workspaces.json"; }

RecentWorkspaces load_recent_workspaces(const fs::path& config_dir) {
  std::ifstream in(recent_workspaces_file(config_dir), std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  return parse_recent(text).value_or(RecentWorkspaces{});
}

std::string recent_workspaces_json(const RecentWorkspaces& value) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // An absent value is written as null, which the reader takes as no last workspace.
  j["last"] = value.last ? nlohmann::ordered_json(*value.last) : nlohmann::ordered_json(nullptr);
  j["recent"] = value.recent;
  return dump_json(j, 2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void record_recent_workspace(const fs::path& config_dir, const std::string& path_text) {
  RecentWorkspaces value = load_recent_workspaces(config_dir);
  // Compared as exact text: two spellings of one path stay two entries.
  std::erase(value.recent, path_text);
  value.recent.insert(value.recent.begin(), path_text);
  // With ten entries, a new path makes eleven and the oldest drops off; a path already listed goes
  // 10, 9, 10 and nothing is lost.
  if (value.recent.size() > kMaxRecentWorkspaces) value.recent.resize(kMaxRecentWorkspaces);
  value.last = path_text;

  std::error_code ec;
  fs::create_directories(config_dir, ec);
  // A crash half way through must not leave a cut-off list behind.
  const fs::path target = recent_workspaces_file(config_dir);
  const fs::path temp = config_dir / (".workspaces.json." + new_ulid() + ".tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << recent_workspaces_json(value);
    // Pushes buffered bytes out now, so a full disk shows before the rename and the old list
    // survives.
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) fs::remove(temp, ec);
}

}  // namespace corvane
