// Binary workbooks (.xlsb): the same zip package as .xlsx, with its parts
// written as records instead of XML. A record is a type and a length, each a
// little-endian base-128 number, then the body. Only the records that carry
// cells, their strings and number formats, the sheet list and links are read;
// every other record is stepped over by its length.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "import/formula_tokens.h"
#include "import/le_bytes.h"
#include "import/workbook_backends.h"
#include "import/workbook_links.h"
#include "import/zip_members.h"
#include "util/text.h"

namespace corvane {
namespace {

// Record types.
enum : uint32_t {
  kRowHdr = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellSt = 6,
  kCellIsst = 7,
  kFmlaString = 8,
  kFmlaNum = 9,
  kFmlaBool = 10,
  kFmlaError = 11,
  // The short forms of kCellBlank to kCellIsst, in the same order: the same
  // bodies without the column.
  kShortBlank = 12,
  kShortIsst = 18,
  kSstItem = 19,
  kCellRString = 62,
  kFmt = 44,
  kXf = 47,
  kBeginSheet = 129,
  kWsDim = 148,
  kWbProp = 153,
  kBundleSh = 156,
  kCalcProp = 157,
  kSupSelf = 357,
  kSupSame = 358,
  kSupBookSrc = 360,
  kExternSheet = 362,
  kSupAddin = 667,
  kMergeCell = 176,
  kHLink = 494,
  kBeginCellXfs = 617,
  kEndCellXfs = 618,
};

// No record a spreadsheet program writes comes near this; a longer one is a
// damaged or hostile part.
constexpr uint32_t kMaxRecordBytes = 16u << 20;
constexpr size_t kRecordChunk = 64u << 10;

// The records of one archive member, read as it inflates.
class RecordStream {
 public:
  RecordStream(ZipArchive::Member member, std::string part) : member_(std::move(member)), part_(std::move(part)) {}

  // The next record: false at the end of the part, or with `error` set when
  // the part is damaged.
  bool next(uint32_t& type, std::string_view& body, std::string& error) {
    pos_ += pending_;
    pending_ = 0;
    if (!fill(1, error)) return false;
    if (available() == 0) return false;
    fill(6, error);  // a header is at most six bytes; fewer at the very end
    if (!error.empty()) return false;
    size_t i = pos_;
    const size_t end = buf_.size();
    uint32_t t = static_cast<uint8_t>(buf_[i++]);
    if (t & 0x80) {
      if (i >= end) return damaged(error);
      const uint8_t b = static_cast<uint8_t>(buf_[i++]);
      if (b & 0x80) return damaged(error);
      t = (t & 0x7F) | (uint32_t{b} << 7);
    }
    uint32_t size = 0;
    for (int k = 0;; ++k) {
      if (i >= end || k == 4) return damaged(error);
      const uint8_t b = static_cast<uint8_t>(buf_[i++]);
      size |= uint32_t{b & 0x7Fu} << (7 * k);
      if (!(b & 0x80)) break;
    }
    if (size > kMaxRecordBytes) {
      error = part_ + ": a record is larger than can be read";
      return false;
    }
    const size_t header = i - pos_;
    if (!fill(header + size, error)) return false;
    if (available() < header + size) return damaged(error);
    type = t;
    body = std::string_view(buf_).substr(pos_ + header, size);
    pending_ = header + size;
    return true;
  }

  const std::string& part() const { return part_; }
  uint64_t declared_size() const { return member_.declared_size(); }

 private:
  size_t available() const { return buf_.size() - pos_; }
  bool damaged(std::string& error) {
    error = part_ + ": a record is cut short";
    return false;
  }
  // At least `need` bytes from pos_ unless the member ends first.
  bool fill(size_t need, std::string& error) {
    if (available() >= need || eof_) return true;
    buf_.erase(0, pos_);
    pos_ = 0;
    while (buf_.size() < need && !eof_) {
      const size_t old = buf_.size();
      buf_.resize(old + std::max(kRecordChunk, need - old));
      auto n = member_.read(buf_.data() + old, buf_.size() - old, error);
      if (!n) {
        error = part_ + ": " + error;
        return false;
      }
      buf_.resize(old + *n);
      if (*n == 0) eof_ = true;
    }
    return true;
  }

  ZipArchive::Member member_;
  std::string part_;
  std::string buf_;
  size_t pos_ = 0, pending_ = 0;
  bool eof_ = false;
};

// Fields of a record body, little-endian; a read past the end fails.
class Fields : public LeBytes {
 public:
  using LeBytes::LeBytes;
  // A count of UTF-16 code units and the units; `null_ok` takes the count
  // 0xFFFFFFFF as no text. Unpaired surrogates become U+FFFD.
  bool wide(std::string& out, bool null_ok = false) {
    uint32_t n;
    if (!u32(n)) return false;
    out.clear();
    if (null_ok && n == 0xFFFFFFFFu) return true;
    if (n > left() / 2) return false;
    out.reserve(n);
    for (uint32_t k = 0; k < n; ++k) {
      uint16_t u = 0;
      u16(u);
      char32_t c = u;
      if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
        uint16_t lo = 0;
        peek_u16(lo);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          skip(2);
          ++k;
          c = 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{lo} - 0xDC00);
        } else {
          c = 0xFFFD;
        }
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        c = 0xFFFD;
      }
      append_utf8(out, c);
    }
    return true;
  }

 private:
  std::string_view b_;
  size_t i_ = 0;
};

std::optional<RecordStream> open_records(ZipArchive& zip, const std::string& member, std::string& error) {
  auto opened = zip.open_member(member, &error);
  if (!opened) return std::nullopt;
  return RecordStream(std::move(*opened), member);
}

bool xlsb_error_code(uint8_t code, CellError& out) {
  switch (code) {
    case 0x00: out = CellError::Null; return true;
    case 0x07: out = CellError::Div0; return true;
    case 0x0F: out = CellError::Value; return true;
    case 0x17: out = CellError::Ref; return true;
    case 0x1D: out = CellError::Name; return true;
    case 0x24: out = CellError::Num; return true;
    case 0x2A: out = CellError::NA; return true;
    case 0x2B: out = CellError::GettingData; return true;
  }
  return false;
}

struct XlsbBackend final : WorkbookReader::Backend {
  explicit XlsbBackend(ZipArchive z) : zip(std::move(z)) {}
  ZipArchive zip;
  std::vector<std::string> members;  // per sheet; empty when unresolved
  std::vector<bool> worksheet;       // per sheet; charts and dialogs hold no cells
  std::vector<std::string> shared;
  uint64_t shared_bytes = 0;
  std::vector<NumberFormatKind> xf_kinds;
  // The sheet each entry of the workbook's list of references names; empty
  // for another workbook's, or more than one sheet.
  std::vector<std::string> extern_sheets;

  Result<SheetData> read_sheet(size_t index) override;
};

std::optional<std::string> load_binary_strings(XlsbBackend& b, const std::string& member) {
  if (!b.zip.find(member)) return std::nullopt;
  std::string error;
  auto records = open_records(b.zip, member, error);
  if (!records) return member + ": " + error;
  HeldBytes held;
  auto too_large = [&] {
    b.bound = held.passed();
    return std::string(kTooLarge);
  };
  uint32_t type;
  std::string_view body;
  while (records->next(type, body, error)) {
    if (type != kSstItem) continue;
    Fields f(body);
    uint8_t flags;
    std::string text;
    // Rich runs and phonetic guides follow the text; they are not part of it.
    if (!f.u8(flags) || !f.wide(text)) return member + ": a shared string is damaged";
    if (!held.room_for_one_more(b.shared)) return too_large();
    b.shared.push_back(std::move(text));
    if (!held.add_text(b.shared.back())) return too_large();
  }
  if (!error.empty()) return error;
  b.shared_bytes = held.used();
  return std::nullopt;
}

// As with .xlsx, styles only tell dates from numbers: a styles part that
// cannot be read leaves every number a number.
void load_binary_styles(XlsbBackend& b, const std::string& member) {
  std::string error;
  auto records = open_records(b.zip, member, error);
  if (!records) return;
  std::map<uint32_t, NumberFormatKind> custom;
  std::vector<NumberFormatKind> kinds;
  bool in_xfs = false, seen_xfs = false;
  uint32_t type;
  std::string_view body;
  while (records->next(type, body, error)) {
    Fields f(body);
    if (type == kFmt) {
      uint16_t id;
      std::string code;
      if (f.u16(id) && f.wide(code)) custom[id] = number_format_code_kind(code);
    } else if (type == kBeginCellXfs) {
      in_xfs = !seen_xfs;
      seen_xfs = true;
    } else if (type == kEndCellXfs) {
      in_xfs = false;
    } else if (type == kXf && in_xfs) {
      uint16_t parent, id;
      NumberFormatKind kind = NumberFormatKind::Number;
      if (f.u16(parent) && f.u16(id)) {
        auto it = custom.find(id);
        kind = it != custom.end() ? it->second : builtin_number_format_kind(id);
      }
      if (kinds.size() >= kMaxCellsPerSheet) return;
      kinds.push_back(kind);
    }
  }
  if (!error.empty()) return;
  b.xf_kinds = std::move(kinds);
}

class BinarySheetReader {
 public:
  BinarySheetReader(const XlsbBackend& b, const std::string& name, const Relationships& rels)
      : b_(b), name_(name), rels_(rels), held_(b.shared_bytes) {}
  Result<SheetData> read(RecordStream& records);
  ReadBound passed() const { return held_.passed(); }

 private:
  std::optional<std::string> cell(uint32_t type, std::string_view body);
  bool link(std::string_view body);

  const XlsbBackend& b_;
  const std::string& name_;
  const Relationships& rels_;
  HeldBytes held_;
  uint32_t row_ = 0;
  // The column of the row's last cell record, -1 before its first.
  int64_t last_col_ = -1;
  std::vector<CellRange::Placed> values_;
  std::vector<FormulaRange::Placed> formulas_;
  std::vector<CellPosition> uncached_;
  SheetLinks links_;
  std::vector<CellSpan> merged_;
};

std::optional<std::string> BinarySheetReader::cell(uint32_t type, std::string_view body) {
  Fields f(body);
  uint32_t col = 0, style_and_flags;
  auto damaged = [&] { return "a damaged cell in " + name_ + " at row " + std::to_string(uint64_t{row_} + 1); };
  if (type >= kShortBlank && type <= kShortIsst) {
    // A short record's cell is the one after the previous cell of its row;
    // with none before it in the row, the row's first.
    type -= kShortBlank - kCellBlank;
    if (last_col_ >= kMaxSheetCol) return "cell reference beyond the sheet's limits in " + name_;
    col = static_cast<uint32_t>(last_col_ + 1);
  } else if (!f.u32(col)) {
    return damaged();
  }
  if (!f.u32(style_and_flags)) return damaged();
  if (col > kMaxSheetCol) return "cell reference beyond the sheet's limits in " + name_;
  last_col_ = col;
  const uint32_t style = style_and_flags & 0xFFFFFF;
  auto number_kind = [&] {
    if (style < b_.xf_kinds.size()) {
      if (b_.xf_kinds[style] == NumberFormatKind::Date) return CellKind::DateTime;
      if (b_.xf_kinds[style] == NumberFormatKind::Duration) return CellKind::Duration;
    }
    return CellKind::Float;
  };
  CellValue value;
  switch (type) {
    case kCellBlank: return std::nullopt;
    case kCellRk: {
      uint32_t rk;
      if (!f.u32(rk)) return damaged();
      value = number_cell(rk_number(rk), number_kind());
      break;
    }
    case kCellReal:
    case kFmlaNum: {
      double d;
      if (!f.f64(d)) return damaged();
      value = number_cell(d, number_kind());
      break;
    }
    case kCellError:
    case kFmlaError: {
      uint8_t code;
      if (!f.u8(code)) return damaged();
      value.kind = CellKind::Error;
      if (!xlsb_error_code(code, value.error)) value.error = CellError::Value;
      break;
    }
    case kCellBool:
    case kFmlaBool: {
      uint8_t v;
      if (!f.u8(v)) return damaged();
      value.kind = CellKind::Bool;
      value.boolean = v != 0;
      break;
    }
    case kCellSt:
    case kFmlaString: {
      std::string text;
      if (!f.wide(text)) return damaged();
      value = CellValue::of_text(std::move(text));
      break;
    }
    case kCellRString: {
      // Flags, then the text; its formatting runs follow and are not text.
      uint8_t flags;
      std::string text;
      if (!f.u8(flags) || !f.wide(text)) return damaged();
      value = CellValue::of_text(std::move(text));
      break;
    }
    case kCellIsst: {
      uint32_t idx;
      if (!f.u32(idx)) return damaged();
      if (idx >= b_.shared.size()) {
        return "shared string index out of range in cell " + std::to_string(uint64_t{row_} + 1) + ":" +
               std::to_string(uint64_t{col} + 1);
      }
      value = CellValue::of_text(b_.shared[idx]);
      break;
    }
    default: return std::nullopt;
  }
  if (!held_.room_for_one_more(values_) || !held_.add_text(value.text)) return std::string(kTooLarge);
  values_.push_back({row_, col, std::move(value)});
  if (type >= kFmlaString && type <= kFmlaError) {
    // After the result: the formula's flags, then its parsed tokens.
    uint16_t flags;
    uint32_t size;
    bool has_text = false;
    if (f.u16(flags) && f.u32(size) && size <= f.left()) {
      if (auto text = parsed_formula_text(body.substr(body.size() - f.left(), size), FormulaTokens::Biff12,
                                          &b_.extern_sheets)) {
        if (!held_.room_for_one_more(formulas_)) return std::string(kTooLarge);
        formulas_.push_back({row_, col, std::move(*text)});
        if (!held_.add_text(formulas_.back().value)) return std::string(kTooLarge);
        has_text = true;
      }
    }
    // No formula text to compute it again from: whether the stored result
    // stands is the workbook's to say.
    if (!has_text) {
      if (!held_.room_for_one_more(uncached_)) return std::string(kTooLarge);
      uncached_.push_back({row_, col});
    }
  }
  if (!held_.cells_within(values_.size() + formulas_.size())) {
    return "the sheet " + name_ + " holds more cells than can be read";
  }
  return std::nullopt;
}

// A link names its cells by a rectangle, its target by a relationship id or
// a place in the workbook; one that cannot be resolved is left out.
bool BinarySheetReader::link(std::string_view body) {
  Fields f(body);
  uint32_t first_row, last_row, first_col, last_col;
  std::string rel_id, location;
  if (!f.u32(first_row) || !f.u32(last_row) || !f.u32(first_col) || !f.u32(last_col) || !f.wide(rel_id, true) ||
      !f.wide(location)) {
    return true;
  }
  if (first_row > kMaxSheetRow || first_col > kMaxSheetCol) return true;
  const std::string* target = nullptr;
  if (auto it = rels_.find(rel_id); !rel_id.empty() && it != rels_.end()) target = &it->second;
  if (!target && location.empty()) return true;
  std::string& stored = links_[{first_row, first_col}];
  stored = target ? *target : location;
  constexpr uint64_t kLinkNodeBytes =
      sizeof(SheetLinks::value_type) + 4 * sizeof(void*) + HeldBytes::kAllocationOverhead;
  return held_.add(kLinkNodeBytes) && held_.add_text(stored) && held_.in_time();
}

Result<SheetData> BinarySheetReader::read(RecordStream& records) {
  std::string error;
  uint32_t type;
  std::string_view body;
  if (!records.next(type, body, error) || type != kBeginSheet) {
    if (!error.empty()) return CommandError::invalid(error);
    return CommandError::invalid("the sheet " + name_ + " is not a worksheet");
  }
  // A cell record takes at least 12 bytes; reserving saves regrowing.
  held_.reserve_for(values_, records.declared_size(), 16);
  bool dimension_seen = false;
  while (records.next(type, body, error)) {
    if (type == kRowHdr) {
      Fields f(body);
      uint32_t r;
      if (!f.u32(r)) return CommandError::invalid("a damaged row in " + name_);
      if (r > kMaxSheetRow) return CommandError::invalid("cell reference beyond the sheet's limits in " + name_);
      row_ = r;
      last_col_ = -1;
    } else if ((type >= kCellBlank && type <= kShortIsst) || type == kCellRString) {
      if (auto err = cell(type, body)) return CommandError::invalid(*err);
    } else if (type == kWsDim && !dimension_seen) {
      // The stated used range only sizes the reading; the cells present
      // give the range read.
      dimension_seen = true;
      Fields f(body);
      uint32_t r0, r1, c0, c1;
      if (f.u32(r0) && f.u32(r1) && f.u32(c0) && f.u32(c1) && r0 <= r1 && c0 <= c1 && r1 <= kMaxSheetRow &&
          c1 <= kMaxSheetCol && values_.empty()) {
        const uint64_t stated = (uint64_t{r1} - r0 + 1) * (uint64_t{c1} - c0 + 1);
        held_.reserve_for(values_, std::min<uint64_t>(stated, records.declared_size() / 12) * 16, 16);
      }
    } else if (type == kHLink) {
      if (!link(body)) return CommandError::invalid(kTooLarge);
    } else if (type == kMergeCell) {
      Fields f(body);
      uint32_t r0, r1, c0, c1;
      if (f.u32(r0) && f.u32(r1) && f.u32(c0) && f.u32(c1) && r0 <= r1 && c0 <= c1 && r1 <= kMaxSheetRow &&
          c1 <= kMaxSheetCol) {
        if (!held_.room_for_one_more(merged_)) return CommandError::invalid(kTooLarge);
        merged_.push_back({r0, c0, r1, c1});
      }
    }
  }
  if (!error.empty()) return CommandError::invalid(error);
  std::sort(uncached_.begin(), uncached_.end());
  uncached_.erase(std::unique(uncached_.begin(), uncached_.end()), uncached_.end());
  SheetData data{
      CellRange(std::move(values_)), FormulaRange(std::move(formulas_)), std::move(links_), {}, std::move(merged_)};
  data.textless_formulas = std::move(uncached_);
  return data;
}

Result<SheetData> XlsbBackend::read_sheet(size_t index) {
  const std::string& name = names[index];
  const std::string& member = members[index];
  if (member.empty()) return CommandError::invalid("the sheet " + name + " has no part in the archive");
  // A chart sheet's part starts as a worksheet's does; its relationship
  // tells them apart.
  if (!worksheet[index]) return CommandError::invalid("the sheet " + name + " is not a worksheet");
  const Relationships rels = read_link_relationships(zip, relationships_part_of(member));
  std::string error;
  auto records = open_records(zip, member, error);
  if (!records) return CommandError::invalid(member + ": " + error);
  BinarySheetReader reader(*this, name, rels);
  auto sheet = reader.read(*records);
  if (!sheet) bound = reader.passed();
  return sheet;
}

}  // namespace

BackendResult open_xlsb_backend(const std::filesystem::path& path, ReadBound& bound) {
  ZipArchive::OpenError open_error;
  auto zip = ZipArchive::open(path, open_error);
  if (!zip) {
    if (open_error.file_failed) return CommandError::invalid("cannot open the file: " + open_error.message);
    if (starts_with_cfb_signature(path)) return CommandError::invalid(kProtectedPackage);
    return CommandError::invalid("the file is not a valid OOXML (zip) archive: " + open_error.message);
  }
  auto backend = std::make_unique<XlsbBackend>(std::move(*zip));

  std::string book_member = "xl/workbook.bin";
  for (const auto& [id, rel] : read_typed_relationships(backend->zip, "_rels/.rels")) {
    if (type_ends_with(rel.type, "/officeDocument") && !rel.external) {
      book_member = resolve_target("", rel.target);
      break;
    }
  }
  // An XML workbook's part would read as damaged records; its name says what it is.
  if (member_ends_with(book_member, ".xml") ||
      (!backend->zip.find(book_member) && backend->zip.find("xl/workbook.xml")))
    return CommandError::invalid(saved_under_other_name(false, path));
  std::string error;
  auto book = open_records(backend->zip, book_member, error);
  if (!book) return CommandError::invalid("the archive holds no readable workbook part (" + error + ")");
  const std::string base = folder_of(book_member);
  auto rels = read_typed_relationships(backend->zip, relationships_part_of(book_member));

  bool seen_prop = false;
  std::vector<std::string> bundle_names;  // every sheet entry's, charts included
  std::vector<bool> self_books;           // by supporting book: this workbook's own
  struct Xti {
    uint32_t book;
    int32_t first, last;
  };
  std::vector<Xti> xtis;
  uint32_t type;
  std::string_view body;
  while (book->next(type, body, error)) {
    Fields f(body);
    if (type == kWbProp && !seen_prop) {
      seen_prop = true;
      uint32_t flags;
      if (f.u32(flags)) backend->date1904 = flags & 1;
    } else if (type == kCalcProp) {
      // After the engine's id, the mode, the count, the delta and the
      // threads, the flags: a full calculation on load (bit 0), or on every
      // calculation for want of the cells' dependencies (bit 8), is what
      // programs that do not calculate ask for.
      uint16_t flags;
      if (f.skip(24) && f.u16(flags) && (flags & 0x0101)) backend->trust.recalc = ResultTrust::Recalc::Asked;
    } else if (type == kSupSelf || type == kSupSame || type == kSupBookSrc || type == kSupAddin) {
      if (self_books.size() < 0x10000) self_books.push_back(type == kSupSelf || type == kSupSame);
    } else if (type == kExternSheet) {
      uint32_t count;
      if (f.u32(count)) {
        for (uint32_t i = 0; i < count && xtis.size() < 0x10000; ++i) {
          Xti x;
          uint32_t first, last;
          if (!f.u32(x.book) || !f.u32(first) || !f.u32(last)) break;
          x.first = static_cast<int32_t>(first), x.last = static_cast<int32_t>(last);
          xtis.push_back(x);
        }
      }
    } else if (type == kBundleSh) {
      uint32_t state, tab;
      std::string rel_id, name;
      if (!f.u32(state) || !f.u32(tab) || !f.wide(rel_id, true) || !f.wide(name)) {
        return CommandError::invalid(book_member + ": a sheet entry is damaged");
      }
      if (bundle_names.size() < 0x10000) bundle_names.push_back(name);
      std::string member;
      bool worksheet = false;
      if (auto it = rels.find(rel_id); it != rels.end() && !it->second.external) {
        // A chart sheet holds no cells: it is no sheet to read.
        if (type_ends_with(it->second.type, "/chartsheet")) continue;
        member = resolve_target(base, it->second.target);
        worksheet = type_ends_with(it->second.type, "/worksheet");
      }
      if (backend->names.size() >= 0x10000) return CommandError::invalid("the workbook lists too many sheets");
      backend->names.push_back(std::move(name));
      backend->members.push_back(std::move(member));
      backend->worksheet.push_back(worksheet);
      // The state's low bits: 0 visible, 1 hidden, 2 very hidden.
      const uint32_t shown = state & 3;
      backend->visibility.push_back(shown == 1   ? SheetVisibility::Hidden
                                    : shown == 2 ? SheetVisibility::VeryHidden
                                                 : SheetVisibility::Visible);
    }
  }
  if (!error.empty()) return CommandError::invalid(error);
  for (const Xti& x : xtis) {
    const bool own = x.book < self_books.size() && self_books[x.book] && x.first == x.last && x.first >= 0 &&
                     static_cast<size_t>(x.first) < bundle_names.size();
    backend->extern_sheets.push_back(own ? bundle_names[static_cast<size_t>(x.first)] : std::string());
  }

  std::string strings_member = base + "sharedStrings.bin";
  std::string styles_member = base + "styles.bin";
  for (const auto& [id, rel] : rels) {
    if (type_ends_with(rel.type, "/sharedStrings"))
      strings_member = resolve_target(base, rel.target);
    else if (type_ends_with(rel.type, "/styles"))
      styles_member = resolve_target(base, rel.target);
  }
  if (auto err = load_binary_strings(*backend, strings_member)) {
    bound = backend->bound;
    return CommandError::invalid(*err);
  }
  load_binary_styles(*backend, styles_member);
  return BackendResult(std::unique_ptr<WorkbookReader::Backend>(std::move(backend)));
}

}  // namespace corvane
