/*
 * Finds an embedded file by exact path, decompresses it on first request and answers later ones
 * with copies from a process-wide cache.
 */
#include "platform/assets.h"

#include <zstd.h>

#include <map>
#include <mutex>

namespace corvane {

std::optional<AssetContent> load_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  static std::mutex mu;
  static std::map<std::string, AssetContent, std::less<>> cache;
  // Held through decompression too, so a simultaneous request for the same file waits and finds it
  // cached.
  std::lock_guard lock(mu);
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  size_t count = 0;
  const EmbeddedAsset* all = embedded_assets(count);
  for (size_t i = 0; i < count; ++i) {
    if (all[i].path != path) continue;
    std::string body(all[i].raw_size, '\0');
    size_t got = ZSTD_decompress(body.data(), body.size(), all[i].data, all[i].size);
    // Failures are not cached, so the next request tries again.
    if (ZSTD_isError(got) || got != all[i].raw_size) return std::nullopt;
    AssetContent c{std::move(body), std::string(all[i].mime)};
    cache.emplace(std::string(path), c);
    return c;
  }
  return std::nullopt;
}

}  // namespace corvane
