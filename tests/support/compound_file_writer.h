// Compound files (the container of legacy Office documents) built in memory
// for tests: a tree of storages and streams in sectors of 512 or 4096 bytes,
// the small streams in the mini stream, and as many allocation-table sectors
// as the file needs, listed in the header and then in further list sectors.
// The tables are laid out first and left open, so that a test can damage a
// chain before the bytes are written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

// Collects storages and streams as directory entries, assigns them sectors, then writes header,
// tables, data and directory into one string. Entry numbers returned by the add methods index
// nodes_, and serve as parents for later entries. lay_out() puts everything in consecutive runs:
// large streams, mini stream, mini table, directory, allocation table, list sectors. bytes()
// places data by those runs and not by the chains, so changing a chain in a table leaves the data
// where it was.
class CompoundFileWriter {
 public:
  static constexpr uint32_t kRoot = 0;
  // kFree also marks an absent sibling or child in the directory entries.
  static constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kListSector = 0xFFFFFFFC;
  static constexpr uint32_t kMiniCutoff = 4096, kMiniSector = 64;

  // 9: 512-byte sectors (version 3); 12: 4096-byte sectors (version 4).
  explicit CompoundFileWriter(unsigned sector_shift = 9) : shift_(sector_shift) {
    // The root must be pushed first, because kRoot and the directory both expect it at index 0.
    nodes_.push_back({"Root Entry", 5, {}, {}});
  }

  // Entries are listed in the directory in the order they are added.
  uint32_t add_storage(uint32_t parent, const std::string& name) { return add(parent, name, 1, {}); }
  uint32_t add_stream(uint32_t parent, const std::string& name, std::string data) {
    return add(parent, name, 2, std::move(data));
  }

  // Gives every stream its sectors and fills the tables; a test may change
  // `fat` and `mini_fat` after it and before bytes().
  void lay_out() {
    const uint32_t ids = sector_bytes() / 4;
    uint32_t next = 0;
    // Chains consecutive sectors: first 4 and count 3 give table[4] = 5, table[5] = 6, table[6] =
    // kEnd. A count of 0 writes no link.
    auto run = [&](std::vector<uint32_t>& table, uint32_t first, uint64_t count) {
      if (table.size() < first + count) table.resize(first + count, kFree);
      for (uint64_t i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? static_cast<uint32_t>(first + i + 1) : kEnd;
    };
    std::vector<uint32_t> sectors_fat;  // grown below, then sized
    std::string mini;
    mini_fat.clear();
    for (Node& n : nodes_) {
      if (n.type != 2) continue;
      // A stream of 4095 bytes goes to the mini stream, one of exactly 4096 to full sectors.
      if (n.data.size() < kMiniCutoff) {
        // mini is padded to whole mini sectors after each stream, so its size gives the next free
        // one: after a first stream of 100 bytes, the next starts at 2. An empty stream has no
        // chain and starts at kEnd.
        n.start = n.data.empty() ? kEnd : static_cast<uint32_t>(mini.size() / kMiniSector);
        const uint64_t count = (n.data.size() + kMiniSector - 1) / kMiniSector;
        if (count) run(mini_fat, n.start, count);
        mini += n.data;
        mini.resize((mini.size() + kMiniSector - 1) / kMiniSector * kMiniSector, '\0');
      } else {
        n.start = next;
        const uint64_t count = sectors_for(n.data.size());
        run(sectors_fat, next, count);
        next += static_cast<uint32_t>(count);
      }
    }
    // The root entry carries the mini stream as its data, so its start and size locate the small
    // streams.
    nodes_[kRoot].data = mini;
    nodes_[kRoot].start = kEnd;
    if (!mini.empty()) {
      nodes_[kRoot].start = next;
      run(sectors_fat, next, sectors_for(mini.size()));
      next += static_cast<uint32_t>(sectors_for(mini.size()));
    }
    mini_fat_start_ = kEnd, mini_fat_sectors_ = 0;
    if (!mini_fat.empty()) {
      mini_fat_start_ = next;
      mini_fat_sectors_ = static_cast<uint32_t>(sectors_for(mini_fat.size() * 4));
      run(sectors_fat, next, mini_fat_sectors_);
      next += mini_fat_sectors_;
    }
    dir_start_ = next;
    dir_sectors_ = static_cast<uint32_t>(sectors_for(nodes_.size() * 128));
    run(sectors_fat, next, dir_sectors_);
    next += dir_sectors_;
    // The table's own sectors and their list's count among the sectors it
    // describes.
    fat_sectors_ = 1, list_sectors_ = 0;
    // Adding table sectors can itself call for more, so the counts are recomputed until they
    // settle. With 512-byte sectors (ids = 128) and next = 128, one table sector makes 129 in
    // total, which needs two; two make 130, which still fits.
    for (;;) {
      const uint64_t total = uint64_t{next} + fat_sectors_ + list_sectors_;
      const uint32_t fat = static_cast<uint32_t>((total + ids - 1) / ids);
      // The header lists 109 table sectors; each list sector holds ids - 1 more and keeps its last
      // slot for the link onward. With ids = 128, 236 table sectors need one list sector and 237
      // need two.
      const uint32_t list = fat > 109 ? (fat - 109 + ids - 2) / (ids - 1) : 0;
      if (fat == fat_sectors_ && list == list_sectors_) break;
      fat_sectors_ = fat, list_sectors_ = list;
    }
    fat_start_ = next;
    sectors_fat.resize(uint64_t{fat_sectors_} * ids, kFree);
    for (uint32_t i = 0; i < fat_sectors_; ++i) sectors_fat[fat_start_ + i] = kFatSector;
    list_start_ = fat_start_ + fat_sectors_;
    for (uint32_t i = 0; i < list_sectors_; ++i) sectors_fat[list_start_ + i] = kListSector;
    sector_count_ = list_start_ + list_sectors_;
    fat = std::move(sectors_fat);
    laid_out_ = true;
  }

  // Valid after lay_out(). For a stream below kMiniCutoff this is an index into mini_fat,
  // otherwise into fat.
  uint32_t start_of(uint32_t entry) const { return nodes_.at(entry).start; }
  uint32_t directory_start() const { return dir_start_; }

  std::string bytes() {
    // Lays out only when entries were added since the last layout, so changes made to the tables
    // survive. Adding an entry after such a change discards it.
    if (!laid_out_) lay_out();
    const uint32_t size = sector_bytes(), ids = size / 4;
    std::string out(uint64_t{sector_count_ + 1} * size, '\0');
    auto put16 = [&](uint64_t at, uint16_t v) {
      out[at] = static_cast<char>(v), out[at + 1] = static_cast<char>(v >> 8);
    };
    auto put32 = [&](uint64_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    // The header fills a whole sector, also at 4096 bytes, so sector 0 begins one sector into the
    // file.
    auto sector_at = [&](uint32_t s) { return (uint64_t{s} + 1) * size; };

    out.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(0x18, 0x3E), put16(0x1A, shift_ == 12 ? 4 : 3), put16(0x1C, 0xFFFE), put16(0x1E, shift_), put16(0x20, 6);
    put32(0x28, shift_ == 12 ? dir_sectors_ : 0);
    put32(0x2C, fat_sectors_), put32(0x30, dir_start_), put32(0x38, kMiniCutoff);
    put32(0x3C, mini_fat_start_), put32(0x40, mini_fat_sectors_);
    put32(0x44, list_sectors_ ? list_start_ : kEnd), put32(0x48, list_sectors_);
    for (uint32_t i = 0; i < 109; ++i) put32(0x4C + 4 * i, i < fat_sectors_ ? fat_start_ + i : kFree);
    for (uint32_t l = 0; l < list_sectors_; ++l) {
      const uint64_t at = sector_at(list_start_ + l);
      for (uint32_t k = 0; k + 1 < ids; ++k) {
        // Continues the numbering after the header's 109: with ids = 128, the second list sector
        // starts at table sector 236.
        const uint64_t listed = 109 + uint64_t{l} * (ids - 1) + k;
        put32(at + 4 * k, listed < fat_sectors_ ? fat_start_ + static_cast<uint32_t>(listed) : kFree);
      }
      put32(at + size - 4, l + 1 < list_sectors_ ? list_start_ + l + 1 : kEnd);
    }
    // The bound keeps a fat enlarged by a test from running over the sectors behind the table.
    for (size_t i = 0; i < fat.size() && i < uint64_t{fat_sectors_} * ids; ++i) {
      put32(sector_at(fat_start_ + static_cast<uint32_t>(i / ids)) + 4 * (i % ids), fat[i]);
    }
    for (size_t i = 0; i < mini_fat.size(); ++i) {
      put32(sector_at(mini_fat_start_ + static_cast<uint32_t>(i / ids)) + 4 * (i % ids), mini_fat[i]);
    }
    // The buffer starts as zeros, and a zero would read as a link to mini sector 0, so unused
    // slots are set to kFree.
    for (uint64_t i = mini_fat.size(); i < uint64_t{mini_fat_sectors_} * ids; ++i) {
      put32(sector_at(mini_fat_start_ + static_cast<uint32_t>(i / ids)) + 4 * (i % ids), kFree);
    }
    for (const Node& n : nodes_) {
      // Small streams are skipped here because their bytes are already in the root's data.
      if ((n.type == 2 && n.data.size() >= kMiniCutoff) || (n.type == 5 && !n.data.empty())) {
        for (uint64_t i = 0; i < n.data.size(); i += size) {
          out.replace(sector_at(n.start + static_cast<uint32_t>(i / size)), std::min<uint64_t>(size, n.data.size() - i),
                      n.data, i, size);
        }
      }
    }
    std::vector<uint32_t> left(nodes_.size(), kFree), right(nodes_.size(), kFree), child(nodes_.size(), kFree);
    for (uint32_t i = 0; i < nodes_.size(); ++i)
      child[i] = link(nodes_[i].children, 0, nodes_[i].children.size(), left, right);
    for (uint32_t i = 0; i < dir_sectors_ * (size / 128); ++i) {
      const uint64_t at = sector_at(dir_start_ + i / (size / 128)) + 128 * uint64_t{i % (size / 128)};
      if (i >= nodes_.size()) {
        // Unused directory slots need explicit empty links, since zero would name the root entry.
        put32(at + 68, kFree), put32(at + 72, kFree), put32(at + 76, kFree);
        continue;
      }
      const Node& n = nodes_[i];
      for (size_t k = 0; k < n.name.size() && k < 31; ++k) put16(at + 2 * k, static_cast<unsigned char>(n.name[k]));
      // The length counts bytes of two-byte characters with the terminator: "Root Entry" gives (10
      // + 1) * 2 = 22.
      put16(at + 64, static_cast<uint16_t>((std::min<size_t>(n.name.size(), 31) + 1) * 2));
      out[at + 66] = static_cast<char>(n.type), out[at + 67] = 1;  // black
      put32(at + 68, left[i]), put32(at + 72, right[i]), put32(at + 76, child[i]);
      put32(at + 116, n.type == 1 ? 0 : n.start);
      put32(at + 120, static_cast<uint32_t>(n.data.size()));
      if (shift_ == 12) put32(at + 124, static_cast<uint32_t>(uint64_t{n.data.size()} >> 32));
    }
    return out;
  }

  std::vector<uint32_t> fat, mini_fat;

 private:
  struct Node {
    std::string name;
    uint8_t type;  // 1 storage, 2 stream, 5 root
    std::string data;
    std::vector<uint32_t> children;
    uint32_t start = 0;
  };

  uint32_t add(uint32_t parent, const std::string& name, uint8_t type, std::string data) {
    // Storages and the root may hold children; a stream or an unknown index throws before anything
    // is added.
    if (parent >= nodes_.size() || nodes_[parent].type == 2) throw std::logic_error("not a storage");
    nodes_.push_back({name, type, std::move(data), {}});
    const auto index = static_cast<uint32_t>(nodes_.size() - 1);
    nodes_[parent].children.push_back(index);
    laid_out_ = false;
    return index;
  }
  uint32_t sector_bytes() const { return 1u << shift_; }
  // Rounds up to whole sectors; 0 bytes take none.
  uint64_t sectors_for(uint64_t bytes) const { return (bytes + sector_bytes() - 1) / sector_bytes(); }
  // A storage's children as a balanced tree of siblings: the middle one is
  // named, the others hang to its left and right.
  static uint32_t link(const std::vector<uint32_t>& kids, size_t from, size_t to, std::vector<uint32_t>& left,
                       std::vector<uint32_t>& right) {
    if (from >= to) return kFree;
    // Children 5, 6, 7 give 6 as the top with 5 to its left and 7 to its right. Walking left,
    // middle, right yields the order they were added.
    const size_t mid = from + (to - from) / 2;
    left[kids[mid]] = link(kids, from, mid, left, right);
    right[kids[mid]] = link(kids, mid + 1, to, left, right);
    return kids[mid];
  }

  unsigned shift_;
  std::vector<Node> nodes_;
  bool laid_out_ = false;
  uint32_t sector_count_ = 0, dir_start_ = 0, dir_sectors_ = 0, fat_start_ = 0, fat_sectors_ = 0, list_start_ = 0,
           list_sectors_ = 0, mini_fat_start_ = kEnd, mini_fat_sectors_ = 0;
};

}  // namespace corvane::testing
