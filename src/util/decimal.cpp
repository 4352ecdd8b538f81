// Decimal arithmetic. Mantissas fit in 96 bits, but the exact intermediate
// of an aligned addition or a product does not fit in 128, so those go
// through a small fixed 256-bit unsigned integer and are then brought back to
// 96 bits by dropping decimal places with one rounding step (rounding twice,
// one digit at a time, would turn 0.45 into 1).
#include "util/decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace corvane {

const u128 Decimal::kMaxMantissa = (u128(1) << 96) - 1;

namespace {

constexpr std::array<u128, 39> make_pow10() {
  std::array<u128, 39> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}
constexpr std::array<u128, 39> kPow10 = make_pow10();

// Little-endian 256-bit unsigned integer, only the operations needed here.
struct U256 {
  std::array<uint64_t, 4> w{};

  static U256 from(u128 v) {
    U256 r;
    r.w[0] = static_cast<uint64_t>(v);
    r.w[1] = static_cast<uint64_t>(v >> 64);
    return r;
  }
  bool fits_u128() const { return w[2] == 0 && w[3] == 0; }
  u128 low128() const { return (u128(w[1]) << 64) | w[0]; }

  // Callers keep products below 2^256 (at most 96 x 128 bits).
  static U256 mul(const U256& a, const U256& b) {
    U256 r;
    for (int i = 0; i < 4; ++i) {
      uint64_t carry = 0;
      for (int j = 0; i + j < 4; ++j) {
        u128 t = u128(a.w[i]) * b.w[j] + r.w[i + j] + carry;
        r.w[i + j] = static_cast<uint64_t>(t);
        carry = static_cast<uint64_t>(t >> 64);
      }
    }
    return r;
  }
  static U256 add(const U256& a, const U256& b) {
    U256 r;
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
      u128 t = u128(a.w[i]) + b.w[i] + carry;
      r.w[i] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    return r;
  }
  // a - b with a >= b.
  static U256 sub(const U256& a, const U256& b) {
    U256 r;
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      uint64_t x = a.w[i] - b.w[i];
      uint64_t nb = (a.w[i] < b.w[i]) || (x < borrow) ? 1 : 0;
      r.w[i] = x - borrow;
      borrow = nb;
    }
    return r;
  }
  static int cmp(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i) {
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
  }
  // Floor division by a 64-bit divisor.
  U256 div_u64(uint64_t d) const {
    U256 q;
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      u128 cur = (rem << 64) | w[i];
      q.w[i] = static_cast<uint64_t>(cur / d);
      rem = cur % d;
    }
    return q;
  }
  // Floor division by 10^k, in steps that fit a 64-bit divisor.
  U256 div_pow10(int k) const {
    U256 q = *this;
    while (k > 0) {
      int step = k > 19 ? 19 : k;
      q = q.div_u64(static_cast<uint64_t>(kPow10[step]));
      k -= step;
    }
    return q;
  }
};

// 10^k for k up to 76 (a product of two 28-place values has 56 places).
U256 pow10_wide(int k) {
  if (k <= 38) return U256::from(kPow10[k]);
  return U256::mul(U256::from(kPow10[38]), U256::from(kPow10[k - 38]));
}

// Magnitude divided by 10^k, rounded half away from zero. Fits whenever the
// magnitude is below 2^97 and k >= 1, which every caller guarantees.
u128 div_pow10_round(u128 m, int k) {
  if (k <= 0) return m;
  if (k > 38) return 0;
  u128 p = kPow10[k];
  u128 q = m / p;
  u128 r = m % p;
  if (r >= p - r) ++q;  // r >= p/2 without overflow
  return q;
}

struct Reduced {
  u128 mant;
  int scale;
};

// Brings an exact magnitude at `scale` down to a 96-bit mantissa with a scale
// of at most 28, dropping as few places as possible in one rounding step.
std::optional<Reduced> reduce_to_fit(const U256& m, int scale) {
  const U256 max = U256::from(Decimal::kMaxMantissa);
  int k = scale > Decimal::kMaxScale ? scale - Decimal::kMaxScale : 0;
  for (; k <= scale; ++k) {
    U256 q;
    if (k == 0) {
      q = m;
    } else {
      // half of 10^k is 5 * 10^(k-1): floor((m + half) / 10^k) rounds the tie up.
      U256 half = U256::mul(U256::from(5), pow10_wide(k - 1));
      q = U256::add(m, half).div_pow10(k);
    }
    if (U256::cmp(q, max) <= 0) return Reduced{q.low128(), scale - k};
  }
  return std::nullopt;
}

[[noreturn]] void throw_overflow() { throw DecimalError("The result is too large to calculate."); }

}  // namespace

Decimal::Decimal(int64_t v) {
  neg_ = v < 0;
  mant_ = neg_ ? u128(-(v + 1)) + 1 : u128(v);
}

Decimal Decimal::from_scaled(int64_t v, int scale) {
  Decimal d(v);
  d.scale_ = scale < 0 ? 0 : (scale > kMaxScale ? kMaxScale : scale);
  return d;
}

std::optional<Decimal> Decimal::from_parts(bool negative, u128 mantissa, int scale) {
  if (mantissa > kMaxMantissa || scale < 0 || scale > kMaxScale) return std::nullopt;
  Decimal d;
  d.neg_ = negative;
  d.mant_ = mantissa;
  d.scale_ = scale;
  return d;
}

std::optional<Decimal> Decimal::from_double(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  if (v == 0) return Decimal();
  // 15 significant digits always survive the trip through a double, so this
  // gives the shortest text that reads back as v when one that short exists.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  if (res.ec != std::errc()) return std::nullopt;
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  bool neg = false;
  if (!text.empty() && text[0] == '-') {
    neg = true;
    text.remove_prefix(1);
  }
  size_t e = text.find('e');
  if (e == std::string_view::npos) return std::nullopt;
  u128 mant = 0;
  int digits_after_point = 0;
  bool after_point = false;
  for (char c : text.substr(0, e)) {
    if (c == '.') {
      after_point = true;
      continue;
    }
    mant = mant * 10 + static_cast<u128>(c - '0');
    if (after_point) ++digits_after_point;
  }
  int exp = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
  int scale = digits_after_point - exp;
  while (scale > 0 && mant % 10 == 0) {
    mant /= 10;
    --scale;
  }
  if (scale > kMaxScale) {
    mant = div_pow10_round(mant, scale - kMaxScale);
    scale = kMaxScale;
  }
  if (scale < 0) {
    if (-scale > 38) return std::nullopt;
    U256 wide = U256::mul(U256::from(mant), pow10_wide(-scale));
    if (!wide.fits_u128() || wide.low128() > kMaxMantissa) return std::nullopt;
    mant = wide.low128();
    scale = 0;
  }
  Decimal d;
  d.neg_ = neg && mant != 0;
  d.mant_ = mant;
  d.scale_ = scale;
  return d;
}

namespace {
// The powers of ten that fit in 64 bits: a 64-bit mantissa times one fits in 128.
constexpr int kNarrowPowers = 19;
constexpr u128 kNarrowMantissa = UINT64_MAX;
}  // namespace

std::optional<Decimal> Decimal::checked_add(const Decimal& o) const {
  int s = scale_ > o.scale_ ? scale_ : o.scale_;
  // Money and quantities mostly fit 64 bits: aligned, added and still within
  // the mantissa, they need none of the wide arithmetic nor any rounding.
  if (mant_ <= kNarrowMantissa && o.mant_ <= kNarrowMantissa && s - scale_ <= kNarrowPowers &&
      s - o.scale_ <= kNarrowPowers) {
    const u128 a = mant_ * kPow10[s - scale_];
    const u128 b = o.mant_ * kPow10[s - o.scale_];
    if (a <= kMaxMantissa && b <= kMaxMantissa) {
      Decimal d;
      d.scale_ = s;
      if (neg_ == o.neg_) {
        d.mant_ = a + b;
        d.neg_ = neg_;
      } else if (a >= b) {
        d.mant_ = a - b;
        d.neg_ = neg_;
      } else {
        d.mant_ = b - a;
        d.neg_ = o.neg_;
      }
      if (d.mant_ <= kMaxMantissa) {
        d.neg_ = d.neg_ && d.mant_ != 0;
        return d;
      }
    }
  }
  U256 a = U256::mul(U256::from(mant_), pow10_wide(s - scale_));
  U256 b = U256::mul(U256::from(o.mant_), pow10_wide(s - o.scale_));
  U256 sum;
  bool neg;
  if (neg_ == o.neg_) {
    sum = U256::add(a, b);
    neg = neg_;
  } else if (U256::cmp(a, b) >= 0) {
    sum = U256::sub(a, b);
    neg = neg_;
  } else {
    sum = U256::sub(b, a);
    neg = o.neg_;
  }
  auto r = reduce_to_fit(sum, s);
  if (!r) return std::nullopt;
  Decimal d;
  d.mant_ = r->mant;
  d.scale_ = r->scale;
  d.neg_ = neg && r->mant != 0;
  return d;
}

std::optional<Decimal> Decimal::checked_sub(const Decimal& o) const {
  Decimal negated = o;
  negated.neg_ = !o.neg_;
  return checked_add(negated);
}

std::optional<Decimal> Decimal::checked_mul(const Decimal& o) const {
  // Two 64-bit mantissas make an exact 128-bit product; one that fits at a
  // scale within bounds needs no rounding.
  if (mant_ <= kNarrowMantissa && o.mant_ <= kNarrowMantissa && scale_ + o.scale_ <= kMaxScale) {
    const u128 product = mant_ * o.mant_;
    if (product <= kMaxMantissa) {
      Decimal d;
      d.mant_ = product;
      d.scale_ = scale_ + o.scale_;
      d.neg_ = (neg_ != o.neg_) && product != 0;
      return d;
    }
  }
  U256 product = U256::mul(U256::from(mant_), U256::from(o.mant_));
  auto r = reduce_to_fit(product, scale_ + o.scale_);
  if (!r) return std::nullopt;
  Decimal d;
  d.mant_ = r->mant;
  d.scale_ = r->scale;
  d.neg_ = (neg_ != o.neg_) && r->mant != 0;
  return d;
}

std::optional<Decimal> Decimal::checked_div(const Decimal& o) const {
  if (o.mant_ == 0) return std::nullopt;
  // Long division one decimal digit at a time: the remainder stays below the
  // 96-bit divisor, so remainder * 10 never leaves 128 bits.
  const u128 divisor = o.mant_;
  u128 q = mant_ / divisor;
  u128 rem = mant_ % divisor;
  int scale = scale_ - o.scale_;  // q / 10^scale is the quotient so far
  if (q > kMaxMantissa) return std::nullopt;
  while (scale < 0 || (rem != 0 && scale < kMaxScale)) {
    u128 digit = rem * 10 / divisor;
    u128 next = q * 10 + digit;
    if (next > kMaxMantissa) {
      if (scale < 0) return std::nullopt;
      break;
    }
    q = next;
    rem = rem * 10 % divisor;
    ++scale;
  }
  if (rem != 0 && rem >= divisor - rem) {
    ++q;
    if (q > kMaxMantissa) {
      // Only 2^96 itself gets here; one place fewer always fits.
      if (scale == 0) return std::nullopt;
      q = div_pow10_round(q, 1);
      --scale;
    }
  }
  Decimal d;
  d.mant_ = q;
  d.scale_ = scale;
  d.neg_ = (neg_ != o.neg_) && q != 0;
  return d.normalize();
}

Decimal Decimal::operator+(const Decimal& o) const {
  auto r = checked_add(o);
  if (!r) throw_overflow();
  return *r;
}

Decimal Decimal::operator-(const Decimal& o) const {
  auto r = checked_sub(o);
  if (!r) throw_overflow();
  return *r;
}

Decimal Decimal::operator*(const Decimal& o) const {
  auto r = checked_mul(o);
  if (!r) throw_overflow();
  return *r;
}

Decimal Decimal::operator/(const Decimal& o) const {
  if (o.is_zero()) throw DecimalError("Division by zero.");
  auto r = checked_div(o);
  if (!r) throw_overflow();
  return *r;
}

Decimal Decimal::operator-() const {
  Decimal d = *this;
  d.neg_ = !neg_ && mant_ != 0;
  return d;
}

Decimal Decimal::abs() const {
  Decimal d = *this;
  d.neg_ = false;
  return d;
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
  int sa = signum();
  int sb = o.signum();
  if (sa != sb) return sa <=> sb;
  if (sa == 0) return std::strong_ordering::equal;
  if (scale_ == o.scale_) {
    // The same scale: the mantissas compare as the values do.
    const int c = mant_ < o.mant_ ? -1 : (mant_ > o.mant_ ? 1 : 0);
    return (sa < 0 ? -c : c) <=> 0;
  }
  int s = scale_ > o.scale_ ? scale_ : o.scale_;
  U256 a = U256::mul(U256::from(mant_), pow10_wide(s - scale_));
  U256 b = U256::mul(U256::from(o.mant_), pow10_wide(s - o.scale_));
  int c = U256::cmp(a, b);
  if (sa < 0) c = -c;
  return c <=> 0;
}

Decimal Decimal::round_half_away(int places) const {
  if (places < 0) places = 0;
  if (scale_ <= places) return *this;
  Decimal d = *this;
  d.mant_ = div_pow10_round(mant_, scale_ - places);
  d.scale_ = places;
  return d;
}

Decimal Decimal::round_half_even(int places) const {
  if (places < 0) places = 0;
  if (scale_ <= places) return *this;
  u128 p = kPow10[scale_ - places];
  u128 q = mant_ / p;
  u128 r = mant_ % p;
  u128 rest = p - r;
  if (r > rest || (r == rest && (q & 1) != 0)) ++q;
  Decimal d = *this;
  d.mant_ = q;
  d.scale_ = places;
  return d;
}

Decimal Decimal::truncate(int places) const {
  if (places < 0) places = 0;
  if (scale_ <= places) return *this;
  Decimal d = *this;
  d.mant_ = mant_ / kPow10[scale_ - places];
  d.scale_ = places;
  return d;
}

std::optional<Decimal> Decimal::rescale(int places) const {
  if (places < 0 || places > kMaxScale) return std::nullopt;
  if (scale_ >= places) return round_half_away(places);
  U256 wide = U256::mul(U256::from(mant_), pow10_wide(places - scale_));
  if (!wide.fits_u128() || wide.low128() > kMaxMantissa) return std::nullopt;
  Decimal d = *this;
  d.mant_ = wide.low128();
  d.scale_ = places;
  return d;
}

Decimal Decimal::normalize() const {
  Decimal d = *this;
  while (d.scale_ > 0 && d.mant_ % 10 == 0) {
    d.mant_ /= 10;
    --d.scale_;
  }
  return d;
}

Decimal Decimal::without_negative_zero() const {
  Decimal d = *this;
  if (d.mant_ == 0) d.neg_ = false;
  return d;
}

std::string Decimal::to_string() const {
  std::string digits;
  u128 m = mant_;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  while (static_cast<int>(digits.size()) <= scale_) digits.push_back('0');
  std::string out;
  out.reserve(digits.size() + 2);
  if (neg_) out.push_back('-');
  for (size_t i = digits.size(); i-- > 0;) {
    out.push_back(digits[i]);
    if (scale_ > 0 && i == static_cast<size_t>(scale_)) out.push_back('.');
  }
  return out;
}

double Decimal::to_double() const {
  // Through text so the result is the double nearest to the exact value.
  std::string text = to_string();
  const char* first = text.data();
  if (*first == '-') ++first;
  double v = 0;
  std::from_chars(first, text.data() + text.size(), v);
  return neg_ ? -v : v;
}

std::optional<int64_t> Decimal::to_int64() const {
  u128 whole = mant_ / kPow10[scale_];
  constexpr u128 kMaxPositive = static_cast<u128>(std::numeric_limits<int64_t>::max());
  if (neg_) {
    if (whole > kMaxPositive + 1) return std::nullopt;
    if (whole == kMaxPositive + 1) return std::numeric_limits<int64_t>::min();
    return -static_cast<int64_t>(whole);
  }
  if (whole > kMaxPositive) return std::nullopt;
  return static_cast<int64_t>(whole);
}

}  // namespace corvane
