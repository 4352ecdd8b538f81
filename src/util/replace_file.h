// Replacing a file in one step: the new bytes go to a temporary file beside
// the destination (same folder, so the rename stays on one file system) and
// are renamed over it only once complete. A failure leaves any existing file
// as it was and no temporary file behind. Errors carry the system's text.
#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"

namespace corvane {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  // Creates the temporary file in `dest`'s folder.
  Status create(const std::filesystem::path& dest);
  // Writes all of `bytes` and flushes them to the disk.
  Status write_all(const std::string& bytes);
  // Closes the temporary file and renames it over `dest`.
  Status commit(const std::filesystem::path& dest);

 private:
  int fd_ = -1;
  std::string path_;
};

// create, write_all and commit in one call.
Status write_file_replacing(const std::filesystem::path& dest, const std::string& bytes);

}  // namespace corvane
