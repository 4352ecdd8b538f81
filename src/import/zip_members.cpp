/*
 * Opens a zip archive through libzip and hands out its members either whole or in pieces, with a
 * bound on the bytes inflated. Both ways find a member, take its cap as the smallest of the member
 * limit, what is left of the archive total and the ratio bound, refuse a declared size above that
 * cap, and then count the bytes that really come out. The running total lives in the
 * heap-allocated Impl, which open members point to, so reads of either kind draw on one budget.
 */
#include "import/zip_members.h"

#include <zip.h>

#include <algorithm>
#include <unordered_map>

#include <cstdio>

#include "util/user_file.h"

namespace corvane {

struct ZipArchive::Impl {
  zip_t* zip = nullptr;
  ZipLimits limits;
  // Bytes inflated so far by both kinds of read; changing the limits does not reset it.
  uint64_t total_read = 0;
  // Member names in ASCII lower case → the first member of that name, made
  // on the first name not found as written.
  std::optional<std::unordered_map<std::string, uint64_t>> folded;
  ~Impl() {
    // Closes the archive without writing and frees its source, which closes the file as well.
    if (zip) zip_discard(zip);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
// Defined here because deleting Impl needs its complete type. A moved-from archive has no Impl, so
// it may only be assigned to or destroyed.
ZipArchive::~ZipArchive() = default;

std::optional<ZipArchive> ZipArchive::open(const std::filesystem::path& path, OpenError& error, ZipLimits limits) {
  // The file is opened first so a missing or unreadable file is told apart
  // from a file that is not a zip archive.
  std::string why;
  FILE* file = open_user_stream(path, why);
  if (!file) {
    error = {true, why};
    return std::nullopt;
  }
  zip_error_t zerr;
  zip_error_init(&zerr);
  // From here on the source owns the file; only when this call fails must the file be closed by
  // hand.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &zerr);
  if (!source) {
    std::fclose(file);
    error = {false, zip_error_strerror(&zerr)};
    zip_error_fini(&zerr);
    return std::nullopt;
  }
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &zerr);
  if (!zip) {
    zip_source_free(source);  // also closes the file
    // The text belongs to zerr, so it is copied into the message before zip_error_fini frees it.
    error = {false, zip_error_strerror(&zerr)};
    zip_error_fini(&zerr);
    return std::nullopt;
  }
  zip_error_fini(&zerr);
  auto impl = std::make_unique<Impl>();
  impl->zip = zip;
  impl->limits = limits;
  return ZipArchive(std::move(impl));
}

// Bytes already read still count against the new total. A Member that is already open keeps the
// cap worked out when it was opened.
void ZipArchive::set_limits(const ZipLimits& limits) { impl_->limits = limits; }

namespace {

// The most a member may inflate to under the ratio bound.
uint64_t ratio_cap(const ZipLimits& lim, const zip_stat_t& st) {
  if (lim.max_ratio == 0) return UINT64_MAX;
  if (!(st.valid & ZIP_STAT_COMP_SIZE)) return lim.ratio_free_bytes;
  // The division tests for overflow before multiplying. With max_ratio 100 and ratio_free_bytes
  // 1,000,000, a member of 5,000 packed bytes gets 1,000,000 (500,000 is below the free amount),
  // one of 20,000 gets 2,000,000.
  const uint64_t by_ratio = st.comp_size > UINT64_MAX / lim.max_ratio ? UINT64_MAX : st.comp_size * lim.max_ratio;
  return std::max(lim.ratio_free_bytes, by_ratio);
}

}  // namespace

uint64_t ZipArchive::entry_count() const {
  zip_int64_t n = zip_get_num_entries(impl_->zip, 0);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

std::string ZipArchive::entry_name(uint64_t index) const {
  const char* name = zip_get_name(impl_->zip, index, 0);
  return name ? name : "";
}

namespace {

// Changes only the bytes A to Z, whatever the locale, so the bytes of non-ASCII characters stay
// intact.
std::string ascii_folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<uint64_t> ZipArchive::find(std::string_view name) const {
  // The copy supplies the terminating null that a string_view may lack.
  zip_int64_t i = zip_name_locate(impl_->zip, std::string(name).c_str(), 0);
  if (i >= 0) return static_cast<uint64_t>(i);
  // Package part names are compared without regard to case: a writer may
  // name a part xl/SharedStrings.bin that a relationship calls sharedStrings.bin.
  if (!impl_->folded) {
    impl_->folded.emplace();
    const uint64_t n = entry_count();
    impl_->folded->reserve(n);
    for (uint64_t k = 0; k < n; ++k) {
      // try_emplace keeps the entry already there: if A.xml is member 2 and a.xml member 5, the
      // folded name leads to 2.
      if (const char* entry = zip_get_name(impl_->zip, k, 0)) impl_->folded->try_emplace(ascii_folded(entry), k);
    }
  }
  auto it = impl_->folded->find(ascii_folded(name));
  if (it == impl_->folded->end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> ZipArchive::open_error(uint64_t index) {
  zip_file_t* file = zip_fopen_index(impl_->zip, index, 0);
  if (!file) return std::string(zip_strerror(impl_->zip));
  zip_fclose(file);
  return std::nullopt;
}

std::optional<std::string> ZipArchive::read(uint64_t index, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<std::string> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  const ZipLimits& lim = impl_->limits;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(impl_->zip, index, 0, &st) != 0) return fail(zip_strerror(impl_->zip));
  // The declared size is only a hint for the buffer: the archive may lie, so
  // the bytes actually inflated are counted against the limits below.
  uint64_t member_cap = lim.max_member_bytes;
  // The min keeps the subtraction from wrapping below zero when total_read has passed the limit,
  // as it can after the limits are lowered; nothing is left then.
  uint64_t left_total = lim.max_total_bytes - std::min(impl_->total_read, lim.max_total_bytes);
  uint64_t cap = std::min({member_cap, left_total, ratio_cap(lim, st)});
  if ((st.valid & ZIP_STAT_SIZE) && st.size > cap) return fail(kZipMemberTooLarge);

  zip_file_t* file = zip_fopen_index(impl_->zip, index, 0);
  if (!file) return fail(zip_strerror(impl_->zip));
  std::string out;
  // Bounded, since a declared size above the cap was refused above.
  if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<size_t>(st.size));
  char buf[65536];
  for (;;) {
    zip_int64_t n = zip_fread(file, buf, sizeof buf);
    if (n < 0) {
      std::string message = zip_file_strerror(file);
      zip_fclose(file);
      return fail(message);
    }
    if (n == 0) break;
    // Tested before appending, so `out` never grows past the cap; a member of exactly the cap
    // still passes.
    if (out.size() + static_cast<uint64_t>(n) > cap) {
      zip_fclose(file);
      impl_->total_read += out.size();
      return fail(kZipMemberTooLarge);
    }
    out.append(buf, static_cast<size_t>(n));
  }
  zip_fclose(file);
  impl_->total_read += out.size();
  return out;
}

std::optional<std::string> ZipArchive::read(std::string_view name, std::string* error) {
  auto index = find(name);
  if (!index) {
    if (error) *error = "missing member " + std::string(name);
    return std::nullopt;
  }
  return read(*index, error);
}

struct ZipArchive::Member::State {
  zip_file_t* file = nullptr;
  // Points at the Impl, not the ZipArchive, so it stays good when the archive object is moved.
  ZipArchive::Impl* archive = nullptr;
  uint64_t cap = 0;
  uint64_t read = 0;
  uint64_t declared = 0;
  ~State() {
    if (file) zip_fclose(file);
  }
};

ZipArchive::Member::Member(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipArchive::Member::Member(Member&&) noexcept = default;
ZipArchive::Member& ZipArchive::Member::operator=(Member&&) noexcept = default;
ZipArchive::Member::~Member() = default;

// `n` must be above 0, since a count of 0 reads as the end of the member.
std::optional<size_t> ZipArchive::Member::read(char* buf, size_t n, std::string& error) {
  State& s = *state_;
  if (!s.file) {
    error = "member is not open";
    return std::nullopt;
  }
  zip_int64_t got = zip_fread(s.file, buf, n);
  if (got < 0) {
    error = zip_file_strerror(s.file);
    return std::nullopt;
  }
  s.read += static_cast<uint64_t>(got);
  s.archive->total_read += static_cast<uint64_t>(got);
  // Checked after the bytes are in `buf` and counted: with a cap of 100,000 and pieces of 65,536,
  // the first passes and the second, reaching 131,072, fails. The count never goes down, so later
  // calls fail too.
  if (s.read > s.cap) {
    error = kZipMemberTooLarge;
    return std::nullopt;
  }
  return static_cast<size_t>(got);
}

uint64_t ZipArchive::Member::declared_size() const { return state_->declared; }

std::optional<ZipArchive::Member> ZipArchive::open_member(std::string_view name, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<Member> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  auto index = find(name);
  if (!index) return fail("missing member " + std::string(name));
  const ZipLimits& lim = impl_->limits;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(impl_->zip, *index, 0, &st) != 0) return fail(zip_strerror(impl_->zip));
  const uint64_t left_total = lim.max_total_bytes - std::min(impl_->total_read, lim.max_total_bytes);
  const uint64_t cap = std::min({lim.max_member_bytes, left_total, ratio_cap(lim, st)});
  if ((st.valid & ZIP_STAT_SIZE) && st.size > cap) return fail(kZipMemberTooLarge);
  auto state = std::make_unique<Member::State>();
  state->file = zip_fopen_index(impl_->zip, *index, 0);
  if (!state->file) return fail(zip_strerror(impl_->zip));
  state->archive = impl_.get();
  state->cap = cap;
  // An empty member also gives 0, so 0 does not prove the size is unknown.
  state->declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  return Member(std::move(state));
}

}  // namespace corvane
