// The answer the command running on this thread carries to the question a
// refused write raised: the fingerprint of the change the question showed,
// which the user answered "Change" to. A write that would move figures
// already sent out goes ahead only when its own change has that same
// fingerprint, so a write that landed between the question and the answer
// is met by the question again, never confirmed by an answer to another.
// The command layer sets it for the length of a body; the write path reads
// it before its commit. A body runs on one thread from start to end, so the
// answer never reaches another command's write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class IssuedChangeConfirmation {
 public:
  explicit IssuedChangeConfirmation(std::optional<std::string> fingerprint)
      : fingerprint_(std::move(fingerprint)), previous_(confirmed_) {
    confirmed_ = fingerprint_ ? &*fingerprint_ : nullptr;
  }
  ~IssuedChangeConfirmation() { confirmed_ = previous_; }
  IssuedChangeConfirmation(const IssuedChangeConfirmation&) = delete;
  IssuedChangeConfirmation& operator=(const IssuedChangeConfirmation&) = delete;

  // The fingerprint the call confirmed, or none.
  static const std::string* confirmed() { return confirmed_; }

 private:
  // A plain pointer to the answer this object holds: the thread's own slot
  // needs no destructor, so a write made while the program ends (a
  // workspace closed by a static's destructor) still reads it safely.
  static inline thread_local const std::string* confirmed_ = nullptr;
  std::optional<std::string> fingerprint_;
  const std::string* previous_;
};

// A stable fingerprint of a change's text as the question shows it
// (64-bit FNV-1a, as 16 hex digits): the same text gives the same
// fingerprint in every program and every run.
inline std::string change_fingerprint(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int k = 15; k >= 0; --k, h >>= 4) out[static_cast<size_t>(k)] = kHex[h & 0xf];
  return out;
}

}  // namespace corvane
