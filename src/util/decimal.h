// Decimal: sign + 96-bit unsigned mantissa + scale 0..28, the one number type
// for money, quantities, rates and percentages. It keeps its scale (1.50 and
// 1.5 compare equal but print differently). Rounding is half away from zero
// unless a function says otherwise. Overflow is always an orderly failure:
// checked_* return nullopt; the operators throw DecimalError, which the
// command boundary turns into the command's `invalid` error.
#pragma once

#include <compare>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// An arithmetic operator's result that cannot be held (overflow, division by
// zero). The text is the one the user sees.
class DecimalError : public std::exception {
 public:
  explicit DecimalError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

using u128 = unsigned __int128;

class Decimal {
 public:
  static constexpr int kMaxScale = 28;
  static const u128 kMaxMantissa;  // 2^96 - 1

  Decimal() = default;  // 0, scale 0
  Decimal(int64_t v);   // NOLINT: integers convert implicitly, scale 0
  // A scaled integer read back from storage: from_scaled(1234, 2) is 12.34.
  static Decimal from_scaled(int64_t v, int scale);
  // Nullopt when the mantissa exceeds 96 bits or the scale is outside 0..28.
  static std::optional<Decimal> from_parts(bool negative, u128 mantissa, int scale);
  // Nearest decimal to a finite double (at most 15 significant digits); nullopt
  // when not finite or too large.
  static std::optional<Decimal> from_double(double v);

  bool negative() const { return neg_; }
  u128 mantissa() const { return mant_; }
  int scale() const { return scale_; }
  bool is_zero() const { return mant_ == 0; }
  int signum() const { return mant_ == 0 ? 0 : (neg_ ? -1 : 1); }

  // Exact where the result fits; otherwise the scale is reduced with rounding
  // half away from zero; nullopt when even scale 0 does not fit.
  std::optional<Decimal> checked_add(const Decimal& o) const;
  std::optional<Decimal> checked_sub(const Decimal& o) const;
  std::optional<Decimal> checked_mul(const Decimal& o) const;
  // Carried to as many places as fit (28 at most), rounded half away from
  // zero, trailing zeros removed; nullopt on division by zero or overflow.
  std::optional<Decimal> checked_div(const Decimal& o) const;

  Decimal operator+(const Decimal& o) const;
  Decimal operator-(const Decimal& o) const;
  Decimal operator*(const Decimal& o) const;
  Decimal operator/(const Decimal& o) const;
  Decimal operator-() const;
  Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
  Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
  Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
  Decimal abs() const;

  // Numeric comparison: scale and the sign of zero do not matter.
  std::strong_ordering operator<=>(const Decimal& o) const;
  bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

  // Round to `places` (when the scale is above it), half away from zero; the
  // sign stays on a zero result (format_money relies on that).
  Decimal round_half_away(int places) const;
  // Round to `places`, ties to even (spreadsheet numbers).
  Decimal round_half_even(int places) const;
  // Drop digits beyond `places` without rounding.
  Decimal truncate(int places) const;
  // Exactly `places` decimals: rounds half away from zero when above,
  // appends zeros when below (nullopt if appending overflows).
  std::optional<Decimal> rescale(int places) const;
  // Trailing fractional zeros removed.
  Decimal normalize() const;
  Decimal without_negative_zero() const;

  // Plain text: optional "-", digits, "." and exactly `scale` decimals;
  // a negative zero prints its "-". No grouping.
  std::string to_string() const;
  double to_double() const;
  // Integer part when it fits in 64 bits (truncated toward zero).
  std::optional<int64_t> to_int64() const;

 private:
  bool neg_ = false;
  u128 mant_ = 0;
  int scale_ = 0;
};

}  // namespace corvane
