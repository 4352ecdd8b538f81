// Little-endian fields of a binary workbook's record or token stream, read
// in order; a read past the end fails and leaves the value as it was. Not for
// use outside src/import.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane {

class LeBytes {
 public:
  explicit LeBytes(std::string_view b) : b_(b) {}
  size_t left() const { return b_.size() - i_; }
  bool skip(size_t n) {
    if (left() < n) return false;
    i_ += n;
    return true;
  }
  bool u8(uint8_t& v) {
    if (left() < 1) return false;
    v = static_cast<uint8_t>(b_[i_++]);
    return true;
  }
  // The next 16-bit field without moving past it.
  bool peek_u16(uint16_t& v) const {
    if (left() < 2) return false;
    v = static_cast<uint16_t>(static_cast<uint8_t>(b_[i_]) | static_cast<uint8_t>(b_[i_ + 1]) << 8);
    return true;
  }
  bool u16(uint16_t& v) {
    if (!peek_u16(v)) return false;
    i_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    uint16_t lo = 0, hi = 0;
    if (left() < 4 || !u16(lo) || !u16(hi)) return false;
    v = lo | uint32_t{hi} << 16;
    return true;
  }
  bool f64(double& v) {
    uint32_t lo = 0, hi = 0;
    if (left() < 8 || !u32(lo) || !u32(hi)) return false;
    const uint64_t bits = lo | uint64_t{hi} << 32;
    std::memcpy(&v, &bits, sizeof v);
    return true;
  }

 private:
  std::string_view b_;
  size_t i_ = 0;
};

}  // namespace corvane
