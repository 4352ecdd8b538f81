// Writing zip archives in memory: the diagnostics archive and the notice
// letter are small, so each is built whole before any file is touched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "util/clock.h"
#include "util/result.h"

struct zip;
struct zip_source;

namespace corvane {

// A member's modification time in the zip's DOS form (two-second steps). A
// time whose year lies outside 1980 to 2107, which the form cannot hold, is
// written as 1980-01-01 00:00:00.
struct DosTime {
  uint16_t time = 0;
  uint16_t date = 0;
  bool operator==(const DosTime&) const = default;
};
DosTime dos_time(SystemTime t);

// An archive built in memory. Member contents are not copied: they must
// outlive finish(). Errors carry the archive writer's own text.
class MemoryZip {
 public:
  MemoryZip();
  ~MemoryZip();
  MemoryZip(const MemoryZip&) = delete;
  MemoryZip& operator=(const MemoryZip&) = delete;

  Status begin();
  // A deflated member; `level` 1 to 9, or 0 for the writer's default.
  Status add(const std::string& name, const std::string& content, DosTime mtime, int level = 0);
  // Writes the central directory and hands back the archive's bytes.
  Result<std::string> finish();

 private:
  struct SourceFree {
    void operator()(zip_source* s) const;
  };
  struct ZipDiscard {
    void operator()(zip* z) const;
  };
  CommandError error();
  std::unique_ptr<zip_source, SourceFree> source_;
  std::unique_ptr<zip, ZipDiscard> zip_;
};

}  // namespace corvane
