#include "import/compound_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace corvane {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kLastRegularSector = 0xFFFFFFFA;  // values above are marks
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kEntryBytes = 128;
constexpr uint32_t kMaxEntries = 1u << 16;
constexpr uint32_t kMiniSectorBytes = 64;
constexpr char kDamagedContainer[] = "the file's compound-file structure is damaged";

uint16_t cfb_u16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
uint32_t cfb_u32(const char* p) { return cfb_u16(p) | static_cast<uint32_t>(cfb_u16(p + 2)) << 16; }

bool read_at(int fd, uint64_t offset, char* buf, size_t n) {
  while (n > 0) {
    ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buf += got, offset += static_cast<uint64_t>(got), n -= static_cast<size_t>(got);
  }
  return true;
}

bool same_name(const std::u16string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

bool CompoundFile::read_sectors(uint32_t first, uint32_t count, std::string& out) const {
  if (first >= sector_count_ || count > sector_count_ - first) return false;
  const uint64_t size = uint64_t{count} << sector_shift_;
  const uint64_t offset = (uint64_t{first} + 1) << sector_shift_;
  // The last sector may be cut short by a writer that does not pad it.
  const uint64_t n = std::min(size, file_size_ - offset);
  const size_t at = out.size();
  out.resize(at + size, '\0');
  return read_at(fd_, offset, out.data() + at, static_cast<size_t>(n));
}

bool CompoundFile::chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t limit,
                         std::vector<uint32_t>& out) const {
  out.clear();
  // A chain visits each sector once, so one that goes on past the table's
  // size loops; past `limit` the rest is not needed.
  limit = std::min<uint64_t>(limit, table.size());
  // A chain that comes back to a sector would read the same bytes twice as
  // if they were the stream's next part.
  std::vector<bool> seen(table.size());
  for (uint32_t s = start; s <= kLastRegularSector && out.size() < limit; s = table[s]) {
    if (s >= table.size() || seen[s]) return false;
    seen[s] = true;
    out.push_back(s);
  }
  return true;
}

bool CompoundFile::read_chain(uint32_t start, uint64_t size, std::string& out) const {
  std::vector<uint32_t> sectors;
  const uint64_t sector_bytes = uint64_t{1} << sector_shift_;
  if (!chain(fat_, start, (size + sector_bytes - 1) / sector_bytes, sectors)) return false;
  if (uint64_t{sectors.size()} * sector_bytes < size) return false;
  out.clear();
  out.reserve(sectors.size() * sector_bytes);
  // Streams mostly lie in runs of sectors, each read at once.
  for (size_t i = 0, j; i < sectors.size(); i = j) {
    for (j = i + 1; j < sectors.size() && sectors[j] == sectors[j - 1] + 1;) ++j;
    if (!read_sectors(sectors[i], static_cast<uint32_t>(j - i), out)) return false;
  }
  out.resize(size);
  return true;
}

std::optional<CompoundFile> CompoundFile::open(int fd, std::string& why) {
  CompoundFile f;
  f.fd_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = "cannot open the file: it does not exist or cannot be read";
    return std::nullopt;
  }
  f.file_size_ = static_cast<uint64_t>(st.st_size);
  char head[512];
  static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (f.file_size_ < sizeof head || !read_at(fd, 0, head, sizeof head) ||
      !std::equal(kSignature, kSignature + 8, head)) {
    why = "the file is not an .xls workbook";
    return std::nullopt;
  }
  why = kDamagedContainer;
  const uint16_t shift = cfb_u16(head + 0x1E);
  if ((shift != 9 && shift != 12) || cfb_u16(head + 0x20) != 6) return std::nullopt;
  f.sector_shift_ = shift;
  const uint64_t sector_bytes = uint64_t{1} << shift;
  const uint64_t ids_per_sector = sector_bytes / 4;
  f.sector_count_ = static_cast<uint32_t>(std::min<uint64_t>(
      (f.file_size_ - std::min(f.file_size_, sector_bytes) + sector_bytes - 1) / sector_bytes, kLastRegularSector));
  f.mini_cutoff_ = cfb_u32(head + 0x38);

  // The sectors holding the allocation table: 109 listed in the header, the
  // rest in a chain of further list sectors.
  const uint64_t fat_sectors = cfb_u32(head + 0x2C);
  if (fat_sectors > f.sector_count_) return std::nullopt;
  std::vector<uint32_t> fat_ids;
  for (int i = 0; i < 109 && fat_ids.size() < fat_sectors; ++i) fat_ids.push_back(cfb_u32(head + 0x4C + 4 * i));
  uint32_t next = cfb_u32(head + 0x44);
  std::vector<bool> listed(f.sector_count_);
  while (fat_ids.size() < fat_sectors) {
    std::string list;
    if (next >= f.sector_count_ || listed[next] || !f.read_sector(next, list)) return std::nullopt;
    listed[next] = true;
    for (uint64_t i = 0; i + 1 < ids_per_sector && fat_ids.size() < fat_sectors; ++i) {
      fat_ids.push_back(cfb_u32(list.data() + 4 * i));
    }
    next = cfb_u32(list.data() + sector_bytes - 4);
  }
  std::string table;
  table.reserve(fat_ids.size() * sector_bytes);
  for (uint32_t s : fat_ids) {
    if (!f.read_sector(s, table)) return std::nullopt;
  }
  // Entries for sectors beyond the file's end mean nothing.
  const uint64_t entries = std::min<uint64_t>(table.size() / 4, f.sector_count_);
  f.fat_.resize(entries);
  for (uint64_t i = 0; i < entries; ++i) f.fat_[i] = cfb_u32(table.data() + 4 * i);

  std::string dir;
  std::vector<uint32_t> dir_sectors;
  // Far more directory entries than any workbook holds.
  const uint64_t max_dir_sectors = (uint64_t{kMaxEntries} * kEntryBytes) >> shift;
  if (!f.chain(f.fat_, cfb_u32(head + 0x30), max_dir_sectors, dir_sectors) || dir_sectors.empty()) {
    return std::nullopt;
  }
  for (uint32_t s : dir_sectors) {
    if (!f.read_sector(s, dir)) return std::nullopt;
  }
  for (size_t at = 0; at + kEntryBytes <= dir.size(); at += kEntryBytes) {
    const char* e = dir.data() + at;
    Entry entry;
    entry.type = static_cast<uint8_t>(e[66]);
    const uint16_t name_bytes = std::min<uint16_t>(cfb_u16(e + 64), 64);
    for (uint16_t i = 0; i + 1 < name_bytes; i += 2) {
      char16_t c = cfb_u16(e + i);
      if (c == 0) break;
      entry.name.push_back(c);
    }
    entry.left = cfb_u32(e + 68);
    entry.right = cfb_u32(e + 72);
    entry.child = cfb_u32(e + 76);
    entry.start = cfb_u32(e + 116);
    entry.size = cfb_u32(e + 120);
    // Version 3 files may hold garbage in the size's high half.
    if (shift == 12) entry.size |= uint64_t{cfb_u32(e + 124)} << 32;
    f.entries_.push_back(std::move(entry));
  }
  if (f.entries_.empty() || f.entries_.front().type != 5) return std::nullopt;
  f.list_root_streams();

  // The mini stream holds the small streams in 64-byte sectors.
  const uint64_t mini_sectors = cfb_u32(head + 0x40);
  if (mini_sectors > 0 && mini_sectors <= f.sector_count_) {
    std::vector<uint32_t> ids;
    std::string mini_table;
    if (f.chain(f.fat_, cfb_u32(head + 0x3C), mini_sectors, ids)) {
      for (uint32_t s : ids) {
        if (!f.read_sector(s, mini_table)) return std::nullopt;
      }
      f.mini_fat_.resize(mini_table.size() / 4);
      for (size_t i = 0; i < f.mini_fat_.size(); ++i) f.mini_fat_[i] = cfb_u32(mini_table.data() + 4 * i);
    }
  }
  why.clear();
  return f;
}

// The root's children are a tree of siblings; the children of a storage
// among them belong to that storage and are not walked. An entry met twice
// (a damaged tree) is passed over.
void CompoundFile::list_root_streams() {
  std::vector<bool> seen(entries_.size());
  std::vector<uint32_t> pending{entries_.front().child};
  while (!pending.empty()) {
    const uint32_t i = pending.back();
    pending.pop_back();
    if (i == kNoStream || i >= entries_.size() || seen[i]) continue;
    seen[i] = true;
    pending.push_back(entries_[i].left);
    pending.push_back(entries_[i].right);
    if (entries_[i].type == 2) root_streams_.push_back(i);
  }
  // Directory order, so that of two streams of one name the first listed wins.
  std::sort(root_streams_.begin(), root_streams_.end());
}

const CompoundFile::Entry* CompoundFile::find(std::string_view name) const {
  for (uint32_t i : root_streams_) {
    if (same_name(entries_[i].name, name)) return &entries_[i];
  }
  return nullptr;
}

bool CompoundFile::has_stream(std::string_view name) const { return find(name) != nullptr; }

std::optional<std::string> CompoundFile::read_stream(std::string_view name, std::string& why) const {
  const Entry* e = find(name);
  if (!e) {
    why = "the file holds no workbook stream";
    return std::nullopt;
  }
  why = kDamagedContainer;
  if (e->size > file_size_) return std::nullopt;
  std::string out;
  if (e->size >= mini_cutoff_) {
    if (!read_chain(e->start, e->size, out)) return std::nullopt;
    return out;
  }
  const Entry& root = entries_.front();
  if (root.size > file_size_) return std::nullopt;
  std::vector<uint32_t> minis;
  if (!chain(mini_fat_, e->start, (e->size + kMiniSectorBytes - 1) / kMiniSectorBytes, minis) ||
      minis.size() * uint64_t{kMiniSectorBytes} < e->size) {
    return std::nullopt;
  }
  // Some writers give the mini stream's size to its last byte rather than to
  // the end of its last 64-byte sector; the sector is read whole.
  std::string mini_stream;
  const uint64_t mini_bytes = (root.size + kMiniSectorBytes - 1) / kMiniSectorBytes * kMiniSectorBytes;
  if (!read_chain(root.start, mini_bytes, mini_stream)) return std::nullopt;
  out.reserve(e->size);
  for (uint32_t m : minis) {
    const uint64_t at = uint64_t{m} * kMiniSectorBytes;
    if (at + kMiniSectorBytes > mini_stream.size()) return std::nullopt;
    out.append(mini_stream, at, kMiniSectorBytes);
  }
  out.resize(e->size);
  return out;
}

}  // namespace corvane
