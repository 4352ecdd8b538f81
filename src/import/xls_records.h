// The record layer of the legacy binary workbook stream (BIFF8): records of a
// type and a length, and the texts they hold, whose characters may run on
// into the CONTINUE records after them. Every read is checked against the
// bytes present: a short record reads as a failure, never past its end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr uint16_t kBiffBof = 0x0809;
inline constexpr uint16_t kBiffEof = 0x000A;
inline constexpr uint16_t kBiffContinue = 0x003C;

inline uint16_t biff_u16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
inline uint32_t biff_u32(const char* p) { return biff_u16(p) | static_cast<uint32_t>(biff_u16(p + 2)) << 16; }
inline double biff_f64(const char* p) {
  const uint64_t bits = biff_u32(p) | uint64_t{biff_u32(p + 4)} << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

struct BiffRecord {
  uint16_t type = 0;
  std::string_view body;
};

class BiffRecords {
 public:
  BiffRecords(std::string_view stream, size_t at) : stream_(stream), at_(at) {}
  // False at the stream's end or at a record cut short.
  bool next(BiffRecord& r);
  // The next record's type, or 0 when no whole record follows.
  uint16_t peek_type() const;

 private:
  std::string_view stream_;
  size_t at_;
};

// A record's body and those of the CONTINUE records after it, read as one run
// of bytes; only a text's characters resume after a byte of flags that tells
// how wide the characters of the next part are.
class ContinuedBody {
 public:
  void add(std::string_view body) {
    if (!body.empty()) parts_.push_back(body), left_ += body.size();
  }
  uint64_t remaining() const { return left_; }
  bool u8(uint8_t& v);
  bool u16(uint16_t& v);
  bool u32(uint32_t& v);
  bool skip(uint64_t n);
  // A text of a 16-bit length (XLUnicodeString).
  bool unicode_string(std::string& out);
  // A text of an 8-bit length (ShortXLUnicodeString).
  bool byte_string(std::string& out);
  // A shared string, with its formatting runs and phonetic data skipped.
  bool rich_string(std::string& out);
  // `count` characters of one or two bytes, as UTF-8.
  bool chars(uint32_t count, bool wide, std::string& out);

 private:
  std::vector<std::string_view> parts_;
  size_t part_ = 0, at_ = 0;
  // Kept as the bytes are read: a shared-string table is one body of
  // thousands of parts, and each string asks what is left of it.
  uint64_t left_ = 0;
};

}  // namespace corvane
