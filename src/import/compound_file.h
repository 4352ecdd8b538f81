// The compound-file container of legacy Office documents: a small FAT file
// system inside one file, whose streams a reader takes out by name. Files
// come from users: every sector number, chain and size is checked against the
// file, and a damaged container gives an error text, never a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class CompoundFile {
 public:
  // Reads the header, the allocation tables and the directory from an open
  // file; nothing, with `why` set, when they are not a compound file or
  // damaged.
  static std::optional<CompoundFile> open(int fd, std::string& why);

  // A stream directly in the root storage, its name compared without regard
  // to ASCII case. Streams of embedded storages (objects pasted into the
  // document) are not the document's own and are never found.
  bool has_stream(std::string_view name) const;
  // The whole stream; nothing, with `why` set, when absent or damaged.
  std::optional<std::string> read_stream(std::string_view name, std::string& why) const;

 private:
  struct Entry {
    std::u16string name;
    uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    // The directory is a tree: a storage names one child, and each entry its
    // siblings on either side.
    uint32_t left = 0, right = 0, child = 0;
    uint32_t start = 0;
    uint64_t size = 0;
  };

  CompoundFile() = default;
  // Appends `count` sectors from `first` on to `out`.
  bool read_sectors(uint32_t first, uint32_t count, std::string& out) const;
  bool read_sector(uint32_t sector, std::string& out) const { return read_sectors(sector, 1, out); }
  // The sectors of a chain in `table`, at most `limit` of them; false when
  // the chain leaves the table or comes back to a sector it passed.
  bool chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t limit, std::vector<uint32_t>& out) const;
  bool read_chain(uint32_t start, uint64_t size, std::string& out) const;
  void list_root_streams();
  const Entry* find(std::string_view name) const;

  int fd_ = -1;
  uint64_t file_size_ = 0;
  uint32_t sector_shift_ = 9;
  uint32_t sector_count_ = 0;  // sectors after the header, the last possibly short
  uint32_t mini_cutoff_ = 4096;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> mini_fat_;
  std::vector<Entry> entries_;          // the first one is the root
  std::vector<uint32_t> root_streams_;  // the root storage's streams, by entry index
};

}  // namespace corvane
