// The front end's built files, stored compressed inside the executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-….js"
  std::string_view mime;
  const uint8_t* data;  // zstd-compressed
  size_t size;
  size_t raw_size;
};

// Generated at build time from frontend/dist.
const EmbeddedAsset* embedded_assets(size_t& count);

// The decompressed file for a request path ("/" means "/index.html").
struct AssetContent {
  std::string body;
  std::string mime;
};
std::optional<AssetContent> load_asset(std::string_view path);

}  // namespace corvane
