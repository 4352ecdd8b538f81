// Small archives written by benchmarks: workbooks built to sizes no
// spreadsheet program would save, each member deflated at the strongest
// level, as a file built to inflate is.
#pragma once

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvane::bench {

// Empty text, or what went wrong.
inline std::string write_zip(const std::filesystem::path& file,
                             const std::vector<std::pair<std::string, std::string>>& members) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return "cannot create " + file.string();
  for (const auto& [name, text] : members) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    const zip_int64_t i = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) : -1;
    if (i < 0 || zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9) < 0) {
      zip_discard(z);
      return "cannot write " + file.string();
    }
  }
  return zip_close(z) == 0 ? "" : "cannot write " + file.string();
}

}  // namespace corvane::bench
