#include "util/ulid.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <mutex>

#include "util/clock.h"

namespace corvane {
namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

void fill_random(uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got <= 0) continue;
    p += got;
    n -= static_cast<size_t>(got);
  }
}

// 64 bits of `seed` mixed from `start`: FNV-1a over the bytes, then the
// finaliser of splitmix64 so that every input bit reaches every output bit.
uint64_t mixed_hash(std::string_view seed, uint64_t start) {
  uint64_t h = start;
  for (const char c : seed) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
  h ^= seed.size();
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
  return h ^ (h >> 31);
}

// 128 bits as 26 characters, the first holding the top three.
std::string encode_128(unsigned __int128 v) {
  std::string out(26, '0');
  for (int i = 25; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kAlphabet[static_cast<int>(v & 31)];
    v >>= 5;
  }
  return out;
}

}  // namespace

std::string ulid_from(std::string_view seed) {
  const uint64_t high = mixed_hash(seed, 0xcbf29ce484222325ULL);
  const uint64_t low = mixed_hash(seed, 0x84222325cbf29ce4ULL);
  return encode_128((static_cast<unsigned __int128>(high) << 64) | low);
}

std::string new_ulid() {
  static std::mutex mu;
  static uint64_t last_ms = 0;
  static std::array<uint8_t, 10> last_rand{};

  uint64_t ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_now().time_since_epoch()).count());
  std::array<uint8_t, 10> rnd{};
  {
    std::lock_guard lock(mu);
    if (ms <= last_ms) {
      // Same millisecond (or a clock step back): count up so ids stay ordered.
      ms = last_ms;
      rnd = last_rand;
      for (int i = 9; i >= 0; --i) {
        if (++rnd[i] != 0) break;
      }
    } else {
      fill_random(rnd.data(), rnd.size());
    }
    last_ms = ms;
    last_rand = rnd;
  }

  std::string out(26, '0');
  uint64_t t = ms & ((1ULL << 48) - 1);
  for (int i = 9; i >= 0; --i) {
    out[i] = kAlphabet[t & 31];
    t >>= 5;
  }
  // 80 random bits into 16 characters.
  unsigned __int128 r = 0;
  for (uint8_t b : rnd) r = (r << 8) | b;
  for (int i = 25; i >= 10; --i) {
    out[i] = kAlphabet[static_cast<int>(r & 31)];
    r >>= 5;
  }
  return out;
}

}  // namespace corvane
