// The XER reader: the tab-separated text export of a project schedule turned
// into the tables and fields the import stores. It interprets nothing; dates,
// numbers and ids stay text for the schedule writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/result.h"

namespace corvane {

struct XerTable {
  std::vector<std::string> fields;             // the kept names, in "%F" order
  std::vector<std::vector<std::string>> rows;  // one value per field
};

// Keyed by table name; only kept tables, and only those whose "%F" was read.
using XerFile = std::unordered_map<std::string, XerTable>;

// A stream of bytes the reader pulls from; it owns (and closes) what it reads.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `n` bytes and answers how many (0 at the end), or fails with
  // the error's own text in `error`.
  virtual bool read(char* buf, size_t n, size_t& got, std::string& error) = 0;
};

// Called with a whole percentage (0..60); true means stop.
using XerProgress = std::function<bool(uint8_t percent)>;

inline constexpr size_t kXerReadBuffer = size_t{1} << 20;  // 1 MiB

// The tables and fields kept, as the file names them.
struct XerTableSpec {
  std::string_view name;
  std::vector<std::string_view> fields;
};
const std::vector<XerTableSpec>& xer_tables();

// Reads the whole source; an error is `invalid` with one of the reader's texts
// ("Cannot read the file: ...", "Cancelled", "This is not a schedule (XER)
// file.", "The schedule (XER file) has no activities.").
Result<XerFile> read_xer(std::unique_ptr<ByteSource> source, uint64_t total_size, const XerProgress& progress);

// One record's text: valid UTF-8 as it is, else Windows-1252 byte by byte.
std::string decode_xer_text(std::string_view bytes);

}  // namespace corvane
