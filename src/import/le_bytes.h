// Little-endian fields of a binary workbook's record or token stream, read
// in order; a read past the end fails and leaves the value as it was. And the
// packed number both binary formats store. Not for use outside src/import.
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
    if (left() < 4) return false;
    v = static_cast<uint32_t>(le(4));
    i_ += 4;
    return true;
  }
  bool f64(double& v) {
    if (left() < 8) return false;
    const uint64_t bits = le(8);
    std::memcpy(&v, &bits, sizeof v);
    i_ += 8;
    return true;
  }

 private:
  // The next `n` bytes as one number; the caller has checked they are there.
  uint64_t le(int n) const {
    uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b_[i_ + static_cast<size_t>(k)]);
    return v;
  }
  std::string_view b_;
  size_t i_ = 0;
};

// An RK number, packed into 30 bits: an integer or the high half of a
// double, perhaps a hundredth of it.
inline double rk_number(uint32_t rk) {
  double d;
  if (rk & 2) {
    d = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&d, &bits, sizeof d);
  }
  return (rk & 1) ? d / 100 : d;
}

}  // namespace corvane
