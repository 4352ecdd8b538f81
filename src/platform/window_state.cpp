#include "platform/window_state.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "util/json_text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

using nlohmann::json;

json read_file(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) return json::object();
  std::stringstream ss;
  ss << f.rdbuf();
  json j = parse_json(ss.str(), false);
  return j.is_object() ? j : json::object();
}

template <class T>
void take(const json& o, const char* key, T& out) {
  if (!o.contains(key)) return;
  const json& v = o[key];
  if constexpr (std::is_same_v<T, bool>) {
    if (v.is_boolean()) out = v.get<bool>();
  } else {
    if (v.is_number_integer()) {
      auto n = v.get<int64_t>();
      if (n >= -100000 && n <= 100000) out = static_cast<int>(n);
    }
  }
}

}  // namespace

WindowState load_window_state(const std::filesystem::path& file, const std::string& label) {
  WindowState s;
  json all = read_file(file);
  if (!all.contains(label) || !all[label].is_object()) return s;
  const json& o = all[label];
  take(o, "width", s.width);
  take(o, "height", s.height);
  if (o.contains("x") && o.contains("y") && o["x"].is_number_integer() && o["y"].is_number_integer()) {
    int x = 0, y = 0;
    take(o, "x", x);
    take(o, "y", y);
    s.x = x;
    s.y = y;
  }
  take(o, "maximized", s.maximized);
  take(o, "fullscreen", s.fullscreen);
  take(o, "decorated", s.decorated);
  s.width = std::max(s.width, kWindowMinWidth);
  s.height = std::max(s.height, kWindowMinHeight);
  return s;
}

void save_window_state(const std::filesystem::path& file, const std::string& label, const WindowState& s) {
  json all = read_file(file);
  json o = {{"width", s.width},
            {"height", s.height},
            {"maximized", s.maximized},
            {"fullscreen", s.fullscreen},
            {"decorated", s.decorated}};
  if (s.x && s.y) {
    o["x"] = *s.x;
    o["y"] = *s.y;
  }
  all[label] = o;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Written beside the old file and renamed over it, so a crash keeps the old one.
  std::filesystem::path tmp = file;
  tmp += ".tmp-" + new_ulid();
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << dump_json(all, 2);
    if (!f) {
      std::filesystem::remove(tmp, ec);
      return;
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) std::filesystem::remove(tmp, ec);
}

}  // namespace corvane
