/*
 * Walks the records of a binary workbook stream and decodes the texts inside them to UTF-8.
 * BiffRecords yields views into the stream, and ContinuedBody joins several such bodies into one
 * run of bytes, so the stream must outlive both. The integer readers and skip() cross from one
 * part to the next unnoticed, while chars() expects a flag byte at each crossing. A failed read
 * may already have consumed bytes or appended text, so the body should not be read on after one.
 */
#include "import/xls_records.h"

#include <algorithm>

#include "util/text.h"

namespace corvane {

bool BiffRecords::next(BiffRecord& r) {
  // The min keeps a start position beyond the end from wrapping the unsigned subtraction.
  if (stream_.size() - std::min(at_, stream_.size()) < 4) return false;
  const uint16_t type = biff_u16(stream_.data() + at_);
  const uint16_t size = biff_u16(stream_.data() + at_ + 2);
  // Fails without moving, so later calls fail too. With 10 bytes left, a size of 6 just fits after
  // the 4-byte head and 7 does not.
  if (stream_.size() - at_ - 4 < size) return false;
  r.type = type;
  r.body = stream_.substr(at_ + 4, size);
  at_ += 4 + size;
  return true;
}

// Makes the same two checks as next(), so a type other than 0 means that next() will succeed.
uint16_t BiffRecords::peek_type() const {
  if (stream_.size() - std::min(at_, stream_.size()) < 4) return 0;
  if (stream_.size() - at_ - 4 < biff_u16(stream_.data() + at_ + 2)) return 0;
  return biff_u16(stream_.data() + at_);
}

// A part is left only when more is read, so that characters that begin
// right at a part's end still find the flags of the next.
bool ContinuedBody::skip(uint64_t n) {
  while (n > 0) {
    if (part_ >= parts_.size()) return false;
    if (at_ == parts_[part_].size()) {
      ++part_, at_ = 0;
      continue;
    }
    // At least 1, because add() drops empty parts and a finished one was left above, so the loop
    // always moves on.
    const uint64_t here = std::min<uint64_t>(n, parts_[part_].size() - at_);
    at_ += here, n -= here, left_ -= here;
  }
  return true;
}

bool ContinuedBody::u8(uint8_t& v) {
  while (part_ < parts_.size() && at_ == parts_[part_].size()) ++part_, at_ = 0;
  if (part_ >= parts_.size()) return false;
  v = static_cast<uint8_t>(parts_[part_][at_++]);
  --left_;
  return true;
}

bool ContinuedBody::u16(uint16_t& v) {
  // Low byte first, each through u8(), so a number may be split between two parts.
  uint8_t lo, hi;
  if (!u8(lo) || !u8(hi)) return false;
  v = static_cast<uint16_t>(lo | hi << 8);
  return true;
}

bool ContinuedBody::u32(uint32_t& v) {
  uint16_t lo, hi;
  if (!u16(lo) || !u16(hi)) return false;
  v = lo | static_cast<uint32_t>(hi) << 16;
  return true;
}

bool ContinuedBody::chars(uint32_t count, bool wide, std::string& out) {
  // The count comes from the file, so the reservation is capped by the bytes that are really left.
  out.reserve(std::min<uint64_t>(count, remaining()));
  // Kept outside the loop over parts, so a pair may be split between two wide parts.
  char16_t high = 0;  // a surrogate waiting for its pair
  auto put = [&](char16_t c) {
    if (high && c >= 0xDC00 && c <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((char32_t{high} - 0xD800) << 10) + (c - 0xDC00));
      high = 0;
      return;
    }
    if (high) append_utf8(out, 0xFFFD), high = 0;
    if (c >= 0xD800 && c <= 0xDBFF) {
      high = c;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, c);
    }
  };
  while (count > 0) {
    if (part_ >= parts_.size()) return false;
    const std::string_view part = parts_[part_];
    const size_t width = wide ? 2 : 1;
    // This is 0 when the text begins right at a part's end; the code below then moves on and reads
    // the flags first.
    const uint64_t here = std::min<uint64_t>(count, (part.size() - at_) / width);
    const char* run = part.data() + at_;
    if (wide) {
      for (uint64_t i = 0; i < here; ++i) put(biff_u16(run + 2 * i));
    } else {
      // One-byte characters are Latin-1; runs of ASCII among them are
      // already UTF-8, and most texts are nothing else.
      if (high) append_utf8(out, 0xFFFD), high = 0;
      for (uint64_t i = 0; i < here;) {
        uint64_t ascii = i;
        while (ascii < here && !(run[ascii] & 0x80)) ++ascii;
        out.append(run + i, ascii - i);
        for (i = ascii; i < here && (run[i] & 0x80); ++i) append_utf8(out, static_cast<uint8_t>(run[i]));
      }
    }
    at_ += here * width, count -= static_cast<uint32_t>(here), left_ -= here * width;
    if (count == 0) break;
    // The part ends inside the characters: the next starts with their flags.
    if (at_ != part.size()) return false;
    ++part_, at_ = 0;
    if (part_ >= parts_.size()) return false;
    // The flag byte is not one of the `count` characters, but it does come off the bytes left. Its
    // lowest bit may change the width in the middle of a text.
    wide = parts_[part_][at_++] & 1;
    --left_;
  }
  if (high) append_utf8(out, 0xFFFD);
  return true;
}

bool ContinuedBody::unicode_string(std::string& out) {
  uint16_t count;
  uint8_t flags;
  if (!u16(count) || !u8(flags)) return false;
  return chars(count, flags & 1, out);
}

bool ContinuedBody::byte_string(std::string& out) {
  uint8_t count, flags;
  if (!u8(count) || !u8(flags)) return false;
  return chars(count, flags & 1, out);
}

bool ContinuedBody::rich_string(std::string& out) {
  uint16_t count;
  uint8_t flags;
  if (!u16(count) || !u8(flags)) return false;
  uint16_t runs = 0;
  uint32_t phonetic = 0;
  // Both sizes stand before the characters and the data they measure stands after them, so they
  // are read now and skipped last. Three runs, for example, mean 12 bytes to skip.
  if ((flags & 0x08) && !u16(runs)) return false;
  if ((flags & 0x04) && !u32(phonetic)) return false;
  return chars(count, flags & 1, out) && skip(uint64_t{runs} * 4) && skip(phonetic);
}

}  // namespace corvane
