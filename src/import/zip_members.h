// Reading members of a zip archive that came from a user. Workbooks (.xlsx,
// .ods) are zip archives of XML parts; an archive can declare small sizes and
// inflate to gigabytes, so every read is bounded per member and per archive,
// and no member name is ever used as a path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The error text of a read stopped by a limit (not a damaged member).
inline constexpr const char* kZipMemberTooLarge = "member is too large to read";

struct ZipLimits {
  uint64_t max_member_bytes = 256ull << 20;  // one decompressed member
  uint64_t max_total_bytes = 512ull << 20;   // all members read from one archive
  // When set, a member larger than `ratio_free_bytes` may inflate to at most
  // `max_ratio` times its compressed size: ordinary text packs ten or twenty
  // to one, a crafted member thousands.
  uint64_t max_ratio = 0;
  uint64_t ratio_free_bytes = 0;
};

class ZipArchive {
 public:
  // Where opening failed: the file itself, or its reading as a zip archive.
  struct OpenError {
    bool file_failed = false;
    std::string message;
  };

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  // Fills `error` and returns nothing on failure.
  static std::optional<ZipArchive> open(const std::filesystem::path& path, OpenError& error, ZipLimits limits = {});

  // Limits for the reads that follow (a small member may be bounded tighter).
  void set_limits(const ZipLimits& limits);

  uint64_t entry_count() const;
  std::string entry_name(uint64_t index) const;
  // The member of exactly this name, else the first whose name differs only
  // in the case of ASCII letters.
  std::optional<uint64_t> find(std::string_view name) const;

  // Opens the member without reading it; the error text when it cannot be.
  std::optional<std::string> open_error(uint64_t index);

  // The whole member, decompressed and checked; nullopt with `error` set when
  // it cannot be opened, is damaged or exceeds the limits.
  std::optional<std::string> read(uint64_t index, std::string* error = nullptr);
  std::optional<std::string> read(std::string_view name, std::string* error = nullptr);

  // A member read in pieces, so a large part is never held whole; its bytes
  // count against the same limits as `read`. Lives no longer than the archive.
  class Member {
   public:
    Member(Member&&) noexcept;
    Member& operator=(Member&&) noexcept;
    ~Member();
    // Up to `n` bytes into `buf`: the count, 0 at the end, nothing with
    // `error` set when the member is damaged or exceeds the limits.
    std::optional<size_t> read(char* buf, size_t n, std::string& error);
    // The size the archive declares for the member (it may lie), 0 unknown.
    uint64_t declared_size() const;

   private:
    friend class ZipArchive;
    struct State;
    explicit Member(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
  };
  std::optional<Member> open_member(std::string_view name, std::string* error = nullptr);

 private:
  struct Impl;
  explicit ZipArchive(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
