/*
 * Answers the page's questions about the disk as JSON. list_folder settles on one resolved folder,
 * refuses what it cannot list with a sentence in `error`, then gathers, sorts and packs the
 * entries; `out` is written only on success. path_status just looks a path up and has no failure
 * result.
 */
#include "platform/file_browser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/folders.h"
#include "util/file_errors.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

std::string lowered(std::string s) {
  // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
  // above 127 can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct Entry {
  std::string name;
  bool folder;
};

}  // namespace

bool list_folder(const std::string& path, Json& out, std::string& error) {
  fs::path folder;
  if (path.empty()) {
    auto base = base_folder();
    folder = base ? *base : fs::current_path();
  } else {
    folder = fs::path(path);
  }
  std::error_code ec;
  // Resolves links and dots, so the parent is a real step up: "/home/a/../b" gives "/home/b" and
  // parent "/home". A missing tail is tolerated here and refused below.
  folder = fs::weakly_canonical(folder, ec);
  const fs::file_status status = ec ? fs::file_status{} : fs::status(folder, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    error = kChooseAFolder;
    return false;
  }
  if (ec || !fs::is_directory(status)) {
    error = "The folder " + path + " does not exist.";
    return false;
  }
  std::vector<Entry> entries;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    error = "The folder " + folder.string() + " cannot be read: " + ec.message() + ".";
    return false;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // Kept apart from `ec`, which would end the loop: a dangling link is merely skipped, as are
    // sockets and devices.
    std::error_code kind;
    const bool is_folder = it->is_directory(kind);
    if (!is_folder && !it->is_regular_file(kind)) continue;
    entries.push_back({std::move(name), is_folder});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    const std::string la = lowered(a.name), lb = lowered(b.name);
    // Names equal but for case fall back to byte order, so "README" comes before "readme" on each
    // listing.
    return la != lb ? la < lb : a.name < b.name;
  });
  Json list = Json::array();
  for (const auto& e : entries) list.push_back(Json{{"name", e.name}, {"folder", e.folder}});
  // The root is its own parent, which becomes null.
  const fs::path parent = folder.parent_path();
  out = Json{{"folder", folder.string()},
             {"parent", parent == folder ? Json(nullptr) : Json(parent.string())},
             {"entries", std::move(list)}};
  return true;
}

Json path_status(const std::string& path) {
  std::error_code ec;
  // An empty path keeps the default status, which counts as not existing.
  const auto st = path.empty() ? fs::file_status{} : fs::status(fs::path(path), ec);
  const bool exists = !ec && fs::exists(st);
  return Json{{"exists", exists}, {"folder", exists && fs::is_directory(st)}};
}

}  // namespace corvane
