/*
 * Builds a zip archive in a libzip memory buffer: begin opens an empty archive over the buffer,
 * add registers each member, and finish writes it all out and reads the bytes back. The calls go
 * in that order, with finish last, since it gives up the archive handle.
 */
#include "util/zip_writer.h"

#include <zip.h>

#include <chrono>

namespace corvane {

DosTime dos_time(SystemTime t) {
  using namespace std::chrono;
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const int year = static_cast<int>(ymd.year());
  // The year has seven bits counted from 1980, so 2107 (127) is the last that fits; month 1 and
  // day 1 give 33.
  if (year < 1980 || year > 2107) return {0, static_cast<uint16_t>(1 << 5 | 1)};
  const hh_mm_ss hms{floor<seconds>(t - day)};
  // 13:45:31 becomes 13 << 11 | 45 << 5 | 15 = 28079, which reads back as 13:45:30.
  return {static_cast<uint16_t>(hms.hours().count() << 11 | hms.minutes().count() << 5 | hms.seconds().count() / 2),
          static_cast<uint16_t>((year - 1980) << 9 | static_cast<unsigned>(ymd.month()) << 5 |
                                static_cast<unsigned>(ymd.day()))};
}

void MemoryZip::SourceFree::operator()(zip_source* s) const { zip_source_free(s); }
void MemoryZip::ZipDiscard::operator()(zip* z) const { zip_discard(z); }

MemoryZip::MemoryZip() = default;
// Members go in reverse order, so the archive is discarded before the buffer under it is released.
MemoryZip::~MemoryZip() = default;

Status MemoryZip::begin() {
  zip_error_t err;
  zip_error_init(&err);
  source_.reset(zip_source_buffer_create(nullptr, 0, 0, &err));
  if (source_) {
    zip_source_keep(source_.get());  // the archive's close must not free it
    zip_.reset(zip_open_from_source(source_.get(), ZIP_TRUNCATE, &err));
    if (!zip_) zip_source_free(source_.get());  // undo the keep
  }
  if (!zip_) {
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return CommandError::database(text);
  }
  zip_error_fini(&err);
  return {};
}

Status MemoryZip::add(const std::string& name, const std::string& content, DosTime mtime, int level) {
  zip_source_t* s = zip_source_buffer(zip_.get(), content.data(), content.size(), 0);
  if (!s) return error();
  zip_int64_t idx = zip_file_add(zip_.get(), name.c_str(), s, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    // zip_file_add takes the source over only when it succeeds; after a failure it is still ours
    // to free.
    zip_source_free(s);
    return error();
  }
  auto i = static_cast<zip_uint64_t>(idx);
  if (zip_set_file_compression(zip_.get(), i, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level)) != 0 ||
      zip_file_set_dostime(zip_.get(), i, mtime.time, mtime.date, 0) != 0)
    return error();
  return {};
}

Result<std::string> MemoryZip::finish() {
  // After a failed close zip_ still owns the archive, so its error text can be read and the
  // destructor discards it.
  if (zip_close(zip_.get()) != 0) return error();
  zip_.release();  // closed and freed by zip_close
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(source_.get(), &st) != 0 || zip_source_open(source_.get()) != 0)
    return CommandError::database(zip_error_strerror(zip_source_error(source_.get())));
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  zip_int64_t n = zip_source_read(source_.get(), bytes.data(), bytes.size());
  zip_source_close(source_.get());
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size)
    return CommandError::database(zip_error_strerror(zip_source_error(source_.get())));
  return bytes;
}

CommandError MemoryZip::error() { return CommandError::database(zip_strerror(zip_.get())); }

}  // namespace corvane
