// The compound-file container under the .xls reader: streams come back byte
// for byte whatever the sector size, table size or tree of storages, only the
// root storage's streams are the document's, and chains that loop, end early
// or leave the table are refused in words.
#include "import/compound_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/compound_file_writer.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::CompoundFileWriter;
using testing::ScratchDir;

constexpr char kDamaged[] = "the file's compound-file structure is damaged";

// Bytes in which every four hold their own offset and a mark, so a sector
// read from the wrong place shows.
std::string pattern(size_t size, uint8_t mark) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i % 4 == 3 ? mark : (i / 4) >> (8 * (i % 4)));
  return out;
}

struct ReadBack {
  std::string open_error;             // empty when the container opened
  std::vector<std::string> missing;   // names has_stream did not find
  std::optional<std::string> stream;  // the stream asked for
  std::string read_error;
};

ReadBack read_back(const std::string& bytes, const std::vector<std::string>& names, const std::string& wanted) {
  ScratchDir dir;
  testing::write_bytes(dir / "file.cfb", bytes);
  const int fd = ::open((dir / "file.cfb").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  ReadBack out;
  auto file = CompoundFile::open(fd, out.open_error);
  if (file) {
    for (const std::string& n : names) {
      if (!file->has_stream(n)) out.missing.push_back(n);
    }
    out.stream = file->read_stream(wanted, out.read_error);
  }
  ::close(fd);
  return out;
}

TEST(CompoundFile, StreamsComeBackWholeInEveryLayout) {
  const struct {
    const char* name;
    unsigned shift;
    std::vector<std::pair<std::string, size_t>> streams;  // name, size
  } cases[] = {
      {"small streams in the mini stream", 9, {{"Workbook", 1000}, {"\x05SummaryInformation", 70}, {"Empty", 0}}},
      {"either side of the mini stream's cutoff", 9, {{"Workbook", 4096}, {"Small", 4095}, {"Tiny", 1}}},
      {"4096-byte sectors", 12, {{"Workbook", 20000}, {"Small", 100}, {"Whole", 8192}}},
      // Over 109 sectors of the allocation table: the rest are listed in a
      // chain of further sectors.
      {"a table listed beyond the header", 9, {{"Workbook", 7'400'000}, {"Small", 300}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompoundFileWriter w(c.shift);
    std::vector<std::string> names;
    for (size_t i = 0; i < c.streams.size(); ++i) {
      w.add_stream(CompoundFileWriter::kRoot, c.streams[i].first, pattern(c.streams[i].second, uint8_t(i + 1)));
      names.push_back(c.streams[i].first);
    }
    const std::string bytes = w.bytes();
    if (c.streams.front().second > 7'000'000) {
      ASSERT_GT(bytes[0x48], 0) << "the layout needs no further list";
    }
    for (size_t i = 0; i < c.streams.size(); ++i) {
      ReadBack r = read_back(bytes, names, c.streams[i].first);
      ASSERT_EQ(r.open_error, "");
      EXPECT_TRUE(r.missing.empty());
      ASSERT_TRUE(r.stream) << c.streams[i].first << ": " << r.read_error;
      EXPECT_TRUE(*r.stream == pattern(c.streams[i].second, uint8_t(i + 1))) << c.streams[i].first;
    }
  }
}

// An object embedded in a workbook (a chart, another workbook) is a storage
// holding streams of the same names as the document's own.
TEST(CompoundFile, OnlyTheRootStoragesStreamsAreTheDocuments) {
  CompoundFileWriter w;
  const uint32_t object = w.add_storage(CompoundFileWriter::kRoot, "MBD00A1B2C3");
  w.add_stream(object, "Workbook", pattern(5000, 9));
  const uint32_t inner = w.add_storage(object, "ObjectPool");
  w.add_stream(inner, "Workbook", pattern(200, 8));
  // Enough siblings that the root's tree branches both ways.
  for (const char* name : {"\x01"
                           "CompObj",
                           "\x05"
                           "DocumentSummaryInformation",
                           "\x05"
                           "SummaryInformation"}) {
    w.add_stream(CompoundFileWriter::kRoot, name, pattern(100, 7));
  }
  w.add_stream(CompoundFileWriter::kRoot, "Workbook", pattern(6000, 1));
  w.add_stream(CompoundFileWriter::kRoot, "Ctls", pattern(10, 6));
  ReadBack r = read_back(w.bytes(), {"WORKBOOK", "ctls", "\x05SummaryInformation"}, "workbook");
  ASSERT_EQ(r.open_error, "");
  EXPECT_TRUE(r.missing.empty());
  ASSERT_TRUE(r.stream) << r.read_error;
  EXPECT_TRUE(*r.stream == pattern(6000, 1));

  CompoundFileWriter embedded_only;
  const uint32_t storage = embedded_only.add_storage(CompoundFileWriter::kRoot, "MBD00A1B2C3");
  embedded_only.add_stream(storage, "Workbook", pattern(5000, 9));
  embedded_only.add_stream(CompoundFileWriter::kRoot, "Other", pattern(5000, 2));
  ReadBack none = read_back(embedded_only.bytes(), {"Other"}, "Workbook");
  ASSERT_EQ(none.open_error, "");
  EXPECT_TRUE(none.missing.empty());
  EXPECT_FALSE(none.stream);
  EXPECT_EQ(none.read_error, "the file holds no workbook stream");
}

TEST(CompoundFile, DamagedChainsAreRefusedInWords) {
  // `big` is a stream of ten regular sectors, `small` one of five mini
  // sectors.
  using Damage = std::function<void(CompoundFileWriter&, uint32_t big, uint32_t small)>;
  const struct {
    const char* name;
    Damage damage;
    bool at_open;  // the container itself is refused, not only the stream
    bool read_big;
  } cases[] = {
      {"a chain that comes back to its start", [](auto& w, uint32_t b, uint32_t) { w.fat[b + 2] = b; }, false, true},
      {"a chain that comes back to itself", [](auto& w, uint32_t b, uint32_t) { w.fat[b + 5] = b + 5; }, false, true},
      {"a chain that ends early", [](auto& w, uint32_t b, uint32_t) { w.fat[b + 4] = CompoundFileWriter::kEnd; }, false,
       true},
      {"a chain that leaves the table", [](auto& w, uint32_t b, uint32_t) { w.fat[b + 1] = 0x00FFFFFF; }, false, true},
      {"a mini chain that comes back", [](auto& w, uint32_t, uint32_t s) { w.mini_fat[s + 3] = s + 1; }, false, false},
      {"a mini chain that ends early",
       [](auto& w, uint32_t, uint32_t s) { w.mini_fat[s + 1] = CompoundFileWriter::kEnd; }, false, false},
      {"a directory chain that loops",
       [](auto& w, uint32_t, uint32_t) { w.fat[w.directory_start()] = w.directory_start(); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompoundFileWriter w;
    const uint32_t big = w.add_stream(CompoundFileWriter::kRoot, "Workbook", pattern(10 * 512, 1));
    const uint32_t small = w.add_stream(CompoundFileWriter::kRoot, "Small", pattern(5 * 64, 2));
    w.lay_out();
    c.damage(w, w.start_of(big), w.start_of(small));
    ReadBack r = read_back(w.bytes(), {}, c.read_big ? "Workbook" : "Small");
    if (c.at_open) {
      EXPECT_EQ(r.open_error, kDamaged);
      continue;
    }
    ASSERT_EQ(r.open_error, "");
    EXPECT_FALSE(r.stream);
    EXPECT_EQ(r.read_error, kDamaged);
  }
}

}  // namespace
}  // namespace corvane
