// Legacy binary workbooks (.xls, .xla): the BIFF8 record stream inside a
// compound file, read by our own code. Cells come typed as the other formats
// give them: numbers formatted as dates by their XF and FORMAT records, and a
// formula cell by the result the file stores with it. Formula texts are kept
// in the file as parsed tokens only; those a bill uses are rendered back into
// text as the other formats store it, and a shared formula, whose tokens stand
// in another record, gives none.
//
// The parse runs in a child process (util/sandbox.h) that reads every sheet
// at once and sends back a compact encoding of what the reader needs, within
// the same memory and time limits whatever the file holds.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "import/compound_file.h"
#include "import/formula_tokens.h"
#include "import/le_bytes.h"
#include "import/workbook_backends.h"
#include "import/xls_records.h"
#include "util/file_errors.h"
#include "util/text.h"
#include "util/user_file.h"

namespace corvane {
namespace {

constexpr char kPasswordProtected[] = "the workbook is password-protected; remove the password first";
constexpr char kOlderFormat[] =
    "the workbook is in an older .xls format that cannot be read; save the workbook as .xlsx and import that file";
constexpr char kCutShort[] = "the workbook's records are cut short or damaged";

// The encoded workbook the child may answer: with the cells of one sheet
// built from it, the parent stays within the reader's memory cap.
constexpr size_t kMaxXlsAnswerBytes = 128u << 20;

// ---- the encoding between child and parent ----
// Varints for counts and coordinates, 8 raw bytes for a double, texts as a
// length and their bytes. Layout:
//   ok:u8 (0: error text follows and nothing else; 2: a bound passed,
//          ReadBound:u8 and text follow)
//   date1904:u8 sheets:var names:text…
//   per sheet: ok:u8 (0: error text; 2: a bound passed, ReadBound:u8 and text)
//              | cells:var (row:var col:var kind:u8 payload)…
//                uncached:var (row:var col:var)… links:var (row:var col:var text)…
//                formulas:var (row:var col:var text)…
//                untexted:var (row:var col:var)… merged:var (row:var col:var row:var col:var)…
//   trust:u8 (the Recalc of ResultTrust, plus 4 for an empty text as a stand-in)

void put_var(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void put_text(std::string& out, std::string_view s) {
  put_var(out, s.size());
  out.append(s);
}

void put_number(std::string& out, double d) {
  char raw[sizeof d];
  std::memcpy(raw, &d, sizeof raw);
  out.append(raw, sizeof raw);
}

struct Decoder {
  std::string_view in;
  bool failed = false;

  uint64_t var() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (in.empty()) break;
      auto b = static_cast<uint8_t>(in.front());
      in.remove_prefix(1);
      v |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return v;
    }
    failed = true;
    return 0;
  }
  uint8_t byte() {
    if (in.empty()) {
      failed = true;
      return 0;
    }
    auto b = static_cast<uint8_t>(in.front());
    in.remove_prefix(1);
    return b;
  }
  std::string text() {
    uint64_t n = var();
    if (failed || n > in.size()) {
      failed = true;
      return {};
    }
    std::string s(in.substr(0, n));
    in.remove_prefix(n);
    return s;
  }
  double number() {
    double d = 0;
    if (in.size() < sizeof d) {
      failed = true;
      return 0;
    }
    std::memcpy(&d, in.data(), sizeof d);
    in.remove_prefix(sizeof d);
    return d;
  }
  // One cell's payload, into `v` when given.
  void payload(CellKind kind, CellValue* v) {
    switch (kind) {
      case CellKind::Int: {
        auto i = static_cast<int64_t>(var());
        if (v) v->integer = i;
        break;
      }
      case CellKind::Float:
      case CellKind::DateTime:
      case CellKind::Duration: {
        double d = number();
        if (v) v->number = d;
        break;
      }
      case CellKind::Text: {
        std::string t = text();
        if (v) v->text = std::move(t);
        break;
      }
      case CellKind::Bool: {
        bool b = byte() != 0;
        if (v) v->boolean = b;
        break;
      }
      case CellKind::Error: {
        uint8_t e = byte();
        if (e > static_cast<uint8_t>(CellError::GettingData)) failed = true;
        if (v) v->error = static_cast<CellError>(e);
        break;
      }
      default: failed = true;
    }
  }
};

// ---- reading the workbook stream (in the child) ----

// What the workbook globals say that the sheets need.
struct Globals {
  bool date1904 = false;
  std::vector<NumberFormatKind> xf_kinds;  // by XF index
  std::vector<std::string> shared;
  struct Sheet {
    std::string name;
    uint32_t offset;
    SheetVisibility visibility;
  };
  std::vector<Sheet> sheets;
  // A calculation engine's RECALCID: the program that saved the workbook
  // calculated its formulas, unless the engine it names is 0, which a
  // writer that does not calculate writes to ask for a calculation.
  bool recalc_id = false;
  bool recalc_engine_zero = false;
  // Every BOUNDSHEET8's name, in order, and the sheet each EXTERNSHEET
  // entry names (empty for another workbook's, or more than one sheet).
  std::vector<std::string> all_sheet_names;
  std::vector<uint32_t> self_books;  // the SUPBOOK records of this workbook, by index
  std::vector<std::string> extern_sheets;
  // Set when reading stopped at a bound rather than at damage.
  ReadBound bound = ReadBound::None;
};

CellError biff_error(uint8_t code) {
  switch (code) {
    case 0x00: return CellError::Null;
    case 0x07: return CellError::Div0;
    case 0x17: return CellError::Ref;
    case 0x1D: return CellError::Name;
    case 0x24: return CellError::Num;
    case 0x2A: return CellError::NA;
    case 0x2B: return CellError::GettingData;
    default: return CellError::Value;
  }
}

// Reads the globals up to their EOF record; an error text, or empty.
std::string read_globals(std::string_view stream, Globals& g) {
  BiffRecords records(stream, 0);
  BiffRecord r;
  if (!records.next(r)) return kCutShort;
  // The BOF records of BIFF2 to BIFF4, then BIFF5's, which BIFF8 shares and
  // tells apart by its version.
  if (r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409) return kOlderFormat;
  if (r.type != kBiffBof || r.body.size() < 4) return kCutShort;
  if (biff_u16(r.body.data()) != 0x0600) return kOlderFormat;
  std::map<uint32_t, NumberFormatKind> custom;
  std::vector<uint16_t> xf_formats;
  uint64_t held = 0;
  size_t supbooks = 0;
  bool ended = false;
  while (!ended && records.next(r)) {
    const char* p = r.body.data();
    const size_t n = r.body.size();
    switch (r.type) {
      case 0x002F: return kPasswordProtected;  // FILEPASS
      case 0x0022:                             // DATEMODE
        if (n >= 2) g.date1904 = biff_u16(p) != 0;
        break;
      case 0x01C1:  // RECALCID: its record type again, a reserved word, the engine
        g.recalc_id = true;
        if (n >= 8) g.recalc_engine_zero = biff_u32(p + 4) == 0;
        break;
      case 0x01AE:  // SUPBOOK: this workbook's own has a sheet count and 0x0401
        if (n == 4 && biff_u16(p + 2) == 0x0401) g.self_books.push_back(static_cast<uint32_t>(supbooks));
        ++supbooks;
        break;
      case 0x0017: {  // EXTERNSHEET: a count, then each entry's book, first and last sheet
        ContinuedBody body;
        body.add(r.body);
        while (records.peek_type() == kBiffContinue && records.next(r)) body.add(r.body);
        uint16_t count = 0;
        if (!body.u16(count)) break;
        for (uint16_t i = 0; i < count; ++i) {
          uint16_t book, first, last;
          if (!body.u16(book) || !body.u16(first) || !body.u16(last)) break;
          std::string name;
          if (first == last && std::find(g.self_books.begin(), g.self_books.end(), book) != g.self_books.end()) {
            name = std::to_string(first);  // an index until the names are all read
          }
          g.extern_sheets.push_back(std::move(name));
        }
        break;
      }
      case 0x041E: {  // FORMAT
        if (n < 2) break;
        ContinuedBody body;
        body.add(r.body.substr(2));
        std::string code;
        if (body.unicode_string(code)) custom[biff_u16(p)] = number_format_code_kind(code);
        break;
      }
      case 0x00E0:  // XF
        if (n >= 4) xf_formats.push_back(biff_u16(p + 2));
        break;
      case 0x0085: {  // BOUNDSHEET8
        if (n < 8) break;
        const uint8_t type = static_cast<uint8_t>(p[5]);
        // A macro module is no sheet, and a chart sheet holds no cells.
        ContinuedBody body;
        body.add(r.body.substr(6));
        std::string name;
        if (!body.byte_string(name)) return kCutShort;
        g.all_sheet_names.push_back(name);
        if (type == 6 || type == 2) break;
        if (g.sheets.size() >= 0x10000) return kCutShort;
        // The state's low bits: 0 visible, 1 hidden, 2 very hidden.
        const uint8_t state = static_cast<uint8_t>(p[4]) & 3;
        g.sheets.push_back({std::move(name), biff_u32(p),
                            state == 1   ? SheetVisibility::Hidden
                            : state == 2 ? SheetVisibility::VeryHidden
                                         : SheetVisibility::Visible});
        break;
      }
      case 0x00FC: {  // SST
        ContinuedBody body;
        body.add(r.body);
        while (records.peek_type() == kBiffContinue && records.next(r)) body.add(r.body);
        uint32_t total = 0, unique = 0;
        if (!body.u32(total) || !body.u32(unique)) return kCutShort;
        // Every string takes at least three bytes, whatever the count says.
        g.shared.reserve(std::min<uint64_t>(unique, body.remaining() / 3));
        for (uint32_t i = 0; i < unique; ++i) {
          std::string s;
          if (!body.rich_string(s)) break;  // a short table: its cells say so
          held += s.capacity() + sizeof s;
          if (held > kMaxHeldBytes) {
            g.bound = ReadBound::Held;
            return kTooLarge;
          }
          g.shared.push_back(std::move(s));
        }
        break;
      }
      case kBiffEof: ended = true; break;
      default: break;
    }
  }
  if (!ended) return kCutShort;
  for (std::string& e : g.extern_sheets) {
    if (e.empty()) continue;
    const size_t i = std::stoul(e);
    e = i < g.all_sheet_names.size() ? g.all_sheet_names[i] : std::string();
  }
  g.xf_kinds.reserve(xf_formats.size());
  for (uint16_t f : xf_formats) {
    auto it = custom.find(f);
    g.xf_kinds.push_back(it != custom.end() ? it->second : builtin_number_format_kind(f));
  }
  return {};
}

class SheetEncoder {
 public:
  explicit SheetEncoder(const Globals& g) : g_(g) {}

  bool number(uint16_t row, uint16_t col, uint16_t xf, double d) {
    CellKind kind = CellKind::Float;
    if (xf < g_.xf_kinds.size()) {
      if (g_.xf_kinds[xf] == NumberFormatKind::Date) kind = CellKind::DateTime;
      if (g_.xf_kinds[xf] == NumberFormatKind::Duration) kind = CellKind::Duration;
    }
    // As number_cell has it: an infinity or NaN is the error #NUM!.
    if (!std::isfinite(d)) {
      if (!start(row, col, CellKind::Error)) return false;
      cells_.push_back(static_cast<char>(CellError::Num));
      return true;
    }
    if (!start(row, col, kind)) return false;
    put_number(cells_, d);
    return true;
  }
  bool rk(uint16_t row, uint16_t col, uint16_t xf, uint32_t rk) {
    const bool cents = rk & 1;
    if ((rk & 2) && !cents && (xf >= g_.xf_kinds.size() || g_.xf_kinds[xf] == NumberFormatKind::Number)) {
      if (!start(row, col, CellKind::Int)) return false;
      put_var(cells_, static_cast<uint64_t>(int64_t{static_cast<int32_t>(rk) >> 2}));
      return true;
    }
    return number(row, col, xf, rk_number(rk));
  }
  bool text(uint16_t row, uint16_t col, std::string_view s) {
    if (!start(row, col, CellKind::Text)) return false;
    put_text(cells_, s);
    return true;
  }
  bool flag(uint16_t row, uint16_t col, bool error, uint8_t value) {
    if (!start(row, col, error ? CellKind::Error : CellKind::Bool)) return false;
    cells_.push_back(static_cast<char>(error ? static_cast<uint8_t>(biff_error(value)) : value != 0));
    return true;
  }
  void uncached(uint16_t row, uint16_t col) {
    ++uncached_count_;
    put_var(uncached_, row), put_var(uncached_, col);
  }
  void formula(uint16_t row, uint16_t col, std::string_view text) {
    if (col > kMaxSheetCol || !error_.empty()) return;
    // The parent refuses an answer this large anyway; the child stops
    // growing it here.
    if (size() + formulas_.size() + text.size() > kMaxXlsAnswerBytes) return fail(kTooLarge, ReadBound::Held);
    ++formula_count_;
    put_var(formulas_, row), put_var(formulas_, col);
    put_text(formulas_, text);
  }
  // A formula cell whose text is not given (a shared formula, or tokens
  // not rendered), for a workbook whose stored results may be stand-ins.
  void untexted(uint16_t row, uint16_t col) {
    ++untexted_count_;
    put_var(untexted_, row), put_var(untexted_, col);
  }
  void merged(uint16_t first_row, uint16_t last_row, uint16_t first_col, uint16_t last_col) {
    if (first_row > last_row || first_col > last_col || last_col > kMaxSheetCol || merged_count_ >= 0x100000) return;
    ++merged_count_;
    put_var(merged_, first_row), put_var(merged_, first_col), put_var(merged_, last_row), put_var(merged_, last_col);
  }
  void link(uint16_t row, uint16_t col, std::string target) {
    if (target.empty() || target.size() > 0x10000) return;
    links_[{row, col}] = std::move(target);
  }
  const std::string& error() const { return error_; }
  void fail(std::string why, ReadBound bound = ReadBound::None) {
    if (!error_.empty()) return;
    error_ = std::move(why);
    bound_ = bound;
  }
  void write(std::string& out) const {
    if (!error_.empty()) {
      if (bound_ == ReadBound::None) {
        out.push_back(0);
      } else {
        out.push_back(2);
        out.push_back(static_cast<char>(bound_));
      }
      put_text(out, error_);
      return;
    }
    out.push_back(1);
    put_var(out, count_);
    out += cells_;
    put_var(out, uncached_count_);
    out += uncached_;
    put_var(out, links_.size());
    for (const auto& [pos, target] : links_) {
      put_var(out, pos.first), put_var(out, pos.second);
      put_text(out, target);
    }
    put_var(out, formula_count_);
    out += formulas_;
    put_var(out, untexted_count_);
    out += untexted_;
    put_var(out, merged_count_);
    out += merged_;
  }
  size_t size() const { return cells_.size() + uncached_.size() + untexted_.size() + merged_.size(); }

 private:
  bool start(uint16_t row, uint16_t col, CellKind kind) {
    if (col > kMaxSheetCol) {
      fail("a cell lies beyond the last column of a sheet");
      return false;
    }
    if (++count_ > kMaxCellsPerSheet) {
      fail("the sheet holds more cells than can be read", ReadBound::Cells);
      return false;
    }
    put_var(cells_, row), put_var(cells_, col);
    cells_.push_back(static_cast<char>(kind));
    return true;
  }

  const Globals& g_;
  std::string cells_, uncached_, formulas_, untexted_, merged_, error_;
  ReadBound bound_ = ReadBound::None;
  uint64_t count_ = 0, uncached_count_ = 0, formula_count_ = 0, untexted_count_ = 0, merged_count_ = 0;
  std::map<CellPosition, std::string> links_;
};

bool is_formula_companion(uint16_t type) {
  // SHRFMLA, ARRAY and TABLE may stand between a formula and its STRING.
  return type == 0x04BC || type == 0x0221 || type == 0x0236 || type == kBiffContinue;
}

std::string strip_at_nul(std::string s) {
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

// A HLINK record: the link of its first cell, from the moniker it stores
// (a web address or a file) or else the place in the workbook.
void read_hyperlink(std::string_view body, SheetEncoder& sheet) {
  ContinuedBody b;
  b.add(body);
  uint16_t row, last_row, col, last_col;
  uint32_t version, flags;
  if (!b.u16(row) || !b.u16(last_row) || !b.u16(col) || !b.u16(last_col) || !b.skip(16) || !b.u32(version) ||
      !b.u32(flags)) {
    return;
  }
  auto counted = [&](std::string& out) {
    uint32_t n;
    return b.u32(n) && n <= 0x10000 && b.chars(n, true, out);
  };
  std::string ignored, target, location;
  if ((flags & 0x10) && !counted(ignored)) return;  // display name
  if ((flags & 0x80) && !counted(ignored)) return;  // target frame
  if (flags & 0x01) {
    if (flags & 0x100) {
      if (!counted(target)) return;
    } else {
      uint32_t kind;
      if (!b.u32(kind) || !b.skip(12)) return;
      if (kind == 0x79EAC9E0) {  // a web address
        uint32_t bytes;
        if (!b.u32(bytes) || bytes > 0x20000 || !b.chars(bytes / 2, true, target)) return;
      } else if (kind == 0x00000303) {  // a file path
        uint16_t up, end_server, file_version;
        uint32_t ansi, unicode_size;
        std::string path;
        if (!b.u16(up) || !b.u32(ansi) || ansi > 0x10000 || !b.chars(ansi, false, path) || !b.u16(end_server) ||
            !b.u16(file_version) || !b.skip(20) || !b.u32(unicode_size)) {
          return;
        }
        if (unicode_size > 0) {
          uint32_t bytes;
          std::string wide;
          if (!b.u32(bytes) || bytes > 0x20000 || !b.skip(2) || !b.chars(bytes / 2, true, wide)) return;
          path = wide;
        }
        target.clear();
        for (uint16_t i = 0; i < std::min<uint16_t>(up, 64); ++i) target += "../";
        target += strip_at_nul(path);
      } else {
        return;
      }
    }
  }
  if ((flags & 0x08) && !counted(location)) return;
  target = strip_at_nul(std::move(target));
  sheet.link(row, col, target.empty() ? strip_at_nul(std::move(location)) : std::move(target));
}

// The bytes a record of a cell with a value holds at least (a FORMULA's up
// to its result); 0 for the other records.
size_t cell_record_minimum(uint16_t type) {
  switch (type) {
    case 0x00FD: return 10;  // LABELSST
    case 0x0203: return 14;  // NUMBER
    case 0x027E: return 10;  // RK
    case 0x00BD: return 12;  // MULRK
    case 0x0205: return 8;   // BOOLERR
    case 0x0204:             // LABEL
    case 0x00D6: return 9;   // RSTRING
    case 0x0006: return 14;  // FORMULA
    default: return 0;
  }
}

// A cell record shorter than its kind, or whose text runs past its end, has
// lost its value: the sheet is refused, for read as blank it would pass for
// an empty quantity or description.
std::string damaged_cell(const std::string& sheet, std::string_view body) {
  if (body.size() < 2) return "a damaged cell in " + sheet;
  return "a damaged cell in " + sheet + " at row " + std::to_string(biff_u16(body.data()) + 1);
}

// `calc_on_open` is set by a formula whose record asks for it to be
// calculated when the workbook is opened.
void read_cells(std::string_view stream, const Globals::Sheet& s, const Globals& g, SheetEncoder& sheet,
                bool& calc_on_open) {
  BiffRecords records(stream, s.offset);
  BiffRecord r;
  if (!records.next(r) || r.type != kBiffBof) return sheet.fail(kCutShort);
  int depth = 1;  // a chart inside a sheet is a stream of its own
  // A formula whose text result follows in a STRING record.
  bool waiting = false;
  uint16_t wait_row = 0, wait_col = 0;
  while (sheet.error().empty()) {
    if (!records.next(r)) return sheet.fail(kCutShort);
    if (waiting && r.type != 0x0207 && !is_formula_companion(r.type)) {
      sheet.uncached(wait_row, wait_col);
      waiting = false;
    }
    if (r.type == kBiffBof) ++depth;
    if (r.type == kBiffEof && --depth == 0) break;
    if (depth != 1) continue;
    if (r.type == 0x0207) {  // STRING: the text result of the formula before
      if (!waiting) continue;
      waiting = false;
      ContinuedBody body;
      body.add(r.body);
      while (records.peek_type() == kBiffContinue && records.next(r)) body.add(r.body);
      std::string text;
      if (body.unicode_string(text))
        sheet.text(wait_row, wait_col, text);
      else
        sheet.uncached(wait_row, wait_col);
      continue;
    }
    if (r.type == 0x01B8) {  // HLINK
      read_hyperlink(r.body, sheet);
      continue;
    }
    if (r.type == 0x00E5) {  // MERGEDCELLS: a count, then each range's rows and columns
      const std::string_view b = r.body;
      const size_t count = b.size() >= 2 ? std::min<size_t>(biff_u16(b.data()), (b.size() - 2) / 8) : 0;
      for (size_t i = 0; i < count; ++i) {
        const char* m = b.data() + 2 + 8 * i;
        sheet.merged(biff_u16(m), biff_u16(m + 2), biff_u16(m + 4), biff_u16(m + 6));
      }
      continue;
    }
    const size_t least = cell_record_minimum(r.type);
    if (least == 0) continue;  // BLANK and MULBLANK hold no value
    const char* p = r.body.data();
    const size_t n = r.body.size();
    // A MULRK holds its first column, six bytes a cell and its last column.
    if (n < least || (r.type == 0x00BD && (n - 6) % 6 != 0)) return sheet.fail(damaged_cell(s.name, r.body));
    // Cell records start with the row, the column and the XF index.
    const uint16_t row = biff_u16(p), col = biff_u16(p + 2), xf = biff_u16(p + 4);
    switch (r.type) {
      case 0x00FD: {  // LABELSST
        const uint32_t index = biff_u32(p + 6);
        if (index >= g.shared.size()) {
          return sheet.fail("shared string index out of range in cell " + std::to_string(row + 1) + ":" +
                            std::to_string(col + 1));
        }
        sheet.text(row, col, g.shared[index]);
        break;
      }
      case 0x0203:  // NUMBER
        sheet.number(row, col, xf, biff_f64(p + 6));
        break;
      case 0x027E:  // RK
        sheet.rk(row, col, xf, biff_u32(p + 6));
        break;
      case 0x00BD:  // MULRK: cells side by side, each with its XF
        for (size_t at = 4, c = col; at + 6 + 2 <= n; at += 6, ++c) {
          if (!sheet.rk(row, static_cast<uint16_t>(std::min<size_t>(c, 0xFFFF)), biff_u16(p + at),
                        biff_u32(p + at + 2))) {
            break;
          }
        }
        break;
      case 0x0205:  // BOOLERR
        sheet.flag(row, col, p[7] != 0, static_cast<uint8_t>(p[6]));
        break;
      case 0x0204:    // LABEL
      case 0x00D6: {  // RSTRING
        // A long text's characters may go on in CONTINUE records.
        ContinuedBody body;
        body.add(r.body.substr(6));
        while (records.peek_type() == kBiffContinue && records.next(r)) body.add(r.body);
        std::string text;
        if (!body.unicode_string(text)) return sheet.fail(damaged_cell(s.name, std::string_view(p, n)));
        sheet.text(row, col, text);
        break;
      }
      case 0x0006: {  // FORMULA with the result last computed
        if (biff_u16(p + 12) != 0xFFFF) {
          sheet.number(row, col, xf, biff_f64(p + 6));
        } else if (p[6] == 0) {
          waiting = true, wait_row = row, wait_col = col;
        } else if (p[6] == 1 || p[6] == 2) {
          sheet.flag(row, col, p[6] == 2, static_cast<uint8_t>(p[8]));
        } else if (p[6] == 3) {
          sheet.text(row, col, "");
        } else {
          sheet.uncached(row, col);
        }
        // After the result: flags, a reserved word, the size of the parsed
        // tokens and the tokens; a shared formula's stand in another record.
        if (n >= 16 && (biff_u16(p + 14) & 0x0002)) calc_on_open = true;
        bool has_text = false;
        if (n >= 22 && biff_u16(p + 20) <= n - 22) {
          if (auto text =
                  parsed_formula_text(r.body.substr(22, biff_u16(p + 20)), FormulaTokens::Biff8, &g.extern_sheets)) {
            sheet.formula(row, col, *text);
            has_text = true;
          }
        }
        // Whether the result of a formula without a text stands is the
        // workbook's to say: such formulas are listed for the parent.
        if (!has_text) sheet.untexted(row, col);
        break;
      }
      default: break;
    }
  }
}

bool older_than_biff8(int fd) {
  // The BOF records of the formats before the compound file.
  unsigned char head[2];
  if (::pread(fd, head, 2, 0) != 2) return false;
  return head[0] == 0x09 && (head[1] == 0 || head[1] == 2 || head[1] == 4 || head[1] == 8);
}

// Runs in the child: the whole workbook, encoded.
std::string read_in_child(int fd) {
  std::string out;
  auto fail = [&](const std::string& why, ReadBound bound = ReadBound::None) {
    out.assign(1, bound == ReadBound::None ? '\0' : '\2');
    if (bound != ReadBound::None) out.push_back(static_cast<char>(bound));
    put_text(out, why);
    return out;
  };
  if (older_than_biff8(fd)) return fail(kOlderFormat);
  std::string why;
  auto file = CompoundFile::open(fd, why);
  if (!file) return fail(why);
  // Writers name the stream "Workbook", or "Book" as the formats before
  // BIFF8 did; its first record tells which format it holds.
  const char* name = "Workbook";
  if (!file->has_stream(name)) {
    if (file->has_stream("EncryptedPackage")) return fail(kPasswordProtected);
    if (file->has_stream("Book")) name = "Book";
  }
  auto stream = file->read_stream(name, why);
  if (!stream) return fail(why);
  Globals g;
  if (std::string e = read_globals(*stream, g); !e.empty()) return fail(e, g.bound);
  out.push_back(1);
  out.push_back(g.date1904 ? 1 : 0);
  put_var(out, g.sheets.size());
  for (const Globals::Sheet& s : g.sheets) {
    put_text(out, s.name);
    out.push_back(static_cast<char>(s.visibility));
  }
  bool calc_on_open = false;
  for (const Globals::Sheet& s : g.sheets) {
    SheetEncoder sheet(g);
    read_cells(*stream, s, g, sheet, calc_on_open);
    sheet.write(out);
    // The parent holds the answer while it builds each sheet's cells.
    if (out.size() > kMaxXlsAnswerBytes) return fail(kTooLarge, ReadBound::Held);
  }
  // Programs that calculate write a RECALCID with their engine and leave the
  // bit clear; writers that do not set the bit, or write an engine of 0, and
  // store stand-ins. Without any RECALCID an empty text is one too.
  const ResultTrust::Recalc recalc = g.recalc_id && g.recalc_engine_zero ? ResultTrust::Recalc::StandIns
                                     : !g.recalc_id && calc_on_open      ? ResultTrust::Recalc::Asked
                                                                         : ResultTrust::Recalc::None;
  out.push_back(static_cast<char>(static_cast<uint8_t>(recalc) | (g.recalc_id ? 0 : 4)));
  return out;
}

// A workbook that takes more memory than the child may have is too large,
// not damaged: the answer says so once the memory held is given back.
std::string read_in_child_within_memory(int fd) {
  try {
    return read_in_child(fd);
  } catch (const std::bad_alloc&) {
  }
  std::string out(1, '\2');
  out.push_back(static_cast<char>(ReadBound::Held));
  put_text(out, kTooLarge);
  return out;
}

struct XlsBackend final : WorkbookReader::Backend {
  std::string bytes;                     // the child's answer
  std::vector<std::string_view> sheets;  // each sheet's part of it

  Result<SheetData> read_sheet(size_t index) override {
    HeldBytes held(bytes.size());
    auto sheet = decode_sheet(index, held);
    if (!sheet && bound == ReadBound::None) bound = held.passed();
    return sheet;
  }

  Result<SheetData> decode_sheet(size_t index, HeldBytes& held) {
    Decoder d{sheets[index]};
    if (const uint8_t ok = d.byte(); ok != 1) {
      // The child names the bound a sheet passed; the index checked it.
      if (ok == 2) bound = static_cast<ReadBound>(d.byte());
      std::string why = d.text();
      return CommandError::invalid(d.failed ? std::string(kDamagedWorkbook) : why);
    }
    uint64_t count = d.var();
    if (d.failed || count > kMaxCellsPerSheet) return CommandError::invalid(kDamagedWorkbook);
    SheetData data;
    std::vector<CellRange::Placed> cells;
    held.reserve_for(cells, sheets[index].size(), 12);
    for (uint64_t i = 0; i < count && !d.failed; ++i) {
      uint64_t row = d.var(), col = d.var();
      CellValue value;
      value.kind = static_cast<CellKind>(d.byte());
      d.payload(value.kind, &value);
      if (row > kMaxSheetRow || col > kMaxSheetCol) d.failed = true;
      if (!held.room_for_one_more(cells) || !held.add_text(value.text)) return CommandError::invalid(kTooLarge);
      cells.push_back({static_cast<uint32_t>(row), static_cast<uint32_t>(col), std::move(value)});
    }
    uint64_t uncached = d.var();
    for (uint64_t i = 0; i < uncached && !d.failed; ++i) {
      uint64_t row = d.var(), col = d.var();
      if (row > kMaxSheetRow || col > kMaxSheetCol || !held.room_for_one_more(data.uncached_formulas)) {
        d.failed = true;
        break;
      }
      data.uncached_formulas.emplace_back(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    }
    uint64_t links = d.var();
    for (uint64_t i = 0; i < links && !d.failed; ++i) {
      uint64_t row = d.var(), col = d.var();
      std::string target = d.text();
      if (row > kMaxSheetRow || col > kMaxSheetCol) d.failed = true;
      if (!held.add(target.size() + 64)) return CommandError::invalid(kTooLarge);
      if (!d.failed) data.links[{static_cast<uint32_t>(row), static_cast<uint32_t>(col)}] = std::move(target);
    }
    uint64_t formula_count = d.var();
    if (d.failed || formula_count > kMaxCellsPerSheet) return CommandError::invalid(kDamagedWorkbook);
    std::vector<FormulaRange::Placed> formulas;
    for (uint64_t i = 0; i < formula_count && !d.failed; ++i) {
      uint64_t row = d.var(), col = d.var();
      std::string text = d.text();
      if (row > kMaxSheetRow || col > kMaxSheetCol) d.failed = true;
      if (!held.room_for_one_more(formulas) || !held.add_text(text)) return CommandError::invalid(kTooLarge);
      formulas.push_back({static_cast<uint32_t>(row), static_cast<uint32_t>(col), std::move(text)});
    }
    uint64_t untexted = d.var();
    for (uint64_t i = 0; i < untexted && !d.failed; ++i) {
      uint64_t row = d.var(), col = d.var();
      if (row > kMaxSheetRow || col > kMaxSheetCol) d.failed = true;
      if (d.failed) continue;
      if (!held.room_for_one_more(data.textless_formulas)) return CommandError::invalid(kTooLarge);
      data.textless_formulas.emplace_back(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    }
    uint64_t merged = d.var();
    for (uint64_t i = 0; i < merged && !d.failed; ++i) {
      uint64_t r0 = d.var(), c0 = d.var(), r1 = d.var(), c1 = d.var();
      if (r1 > kMaxSheetRow || c1 > kMaxSheetCol || r0 > r1 || c0 > c1) d.failed = true;
      if (d.failed) break;
      if (!held.room_for_one_more(data.merged)) return CommandError::invalid(kTooLarge);
      data.merged.push_back(
          {static_cast<uint32_t>(r0), static_cast<uint32_t>(c0), static_cast<uint32_t>(r1), static_cast<uint32_t>(c1)});
    }
    if (d.failed) return CommandError::invalid(kDamagedWorkbook);
    std::sort(data.uncached_formulas.begin(), data.uncached_formulas.end());
    data.uncached_formulas.erase(std::unique(data.uncached_formulas.begin(), data.uncached_formulas.end()),
                                 data.uncached_formulas.end());
    std::sort(data.textless_formulas.begin(), data.textless_formulas.end());
    data.values = CellRange(std::move(cells));
    data.formulas = FormulaRange(std::move(formulas));
    return data;
  }
};

// Where each sheet's part of the answer begins, walked without keeping cells.
bool index_sheets(XlsBackend& b, Decoder& d, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    const char* start = d.in.data();
    if (const uint8_t ok = d.byte(); ok == 0 || ok == 2) {
      if (ok == 2 && d.byte() > static_cast<uint8_t>(ReadBound::Time)) return false;
      d.text();
    } else if (ok != 1) {
      return false;
    } else {
      uint64_t cells = d.var();
      for (uint64_t k = 0; k < cells && !d.failed; ++k) {
        d.var(), d.var();
        d.payload(static_cast<CellKind>(d.byte()), nullptr);
      }
      uint64_t uncached = d.var();
      for (uint64_t k = 0; k < uncached && !d.failed; ++k) d.var(), d.var();
      uint64_t links = d.var();
      for (uint64_t k = 0; k < links && !d.failed; ++k) d.var(), d.var(), d.text();
      uint64_t formulas = d.var();
      for (uint64_t k = 0; k < formulas && !d.failed; ++k) d.var(), d.var(), d.text();
      uint64_t untexted = d.var();
      for (uint64_t k = 0; k < untexted && !d.failed; ++k) d.var(), d.var();
      uint64_t merged = d.var();
      for (uint64_t k = 0; k < merged && !d.failed; ++k) d.var(), d.var(), d.var(), d.var();
    }
    if (d.failed) return false;
    b.sheets.emplace_back(start, static_cast<size_t>(d.in.data() - start));
  }
  return true;
}

}  // namespace

XlsSandboxSettings& xls_sandbox_settings() {
  static XlsSandboxSettings settings;
  return settings;
}

BackendResult open_xls_backend(const std::filesystem::path& path, ReadBound& bound) {
  // Opened and checked here, so the child reads exactly this regular file.
  std::string why;
  int fd = open_user_file(path, why);
  if (fd < 0) {
    return CommandError::invalid(why == kChooseAPlainFile
                                     ? "cannot open the file: " + why
                                     : "cannot open the file: it does not exist or cannot be read");
  }
  const XlsSandboxSettings& settings = xls_sandbox_settings();
  SandboxOutcome outcome = run_sandboxed(
      [&] {
        if (settings.in_child) settings.in_child();
        return read_in_child_within_memory(fd);
      },
      settings.limits);
  ::close(fd);
  if (outcome.end == SandboxEnd::CouldNotStart) {
    return CommandError::invalid("the workbook could not be read (" + outcome.bytes + ")");
  }
  if (outcome.end != SandboxEnd::Finished) return CommandError::invalid(kDamagedWorkbook);

  auto backend = std::make_unique<XlsBackend>();
  backend->bytes = std::move(outcome.bytes);
  Decoder d{backend->bytes};
  if (const uint8_t ok = d.byte(); ok != 1) {
    const uint8_t passed = ok == 2 ? d.byte() : 0;
    std::string text = d.text();
    if (d.failed || (ok != 0 && ok != 2) || passed > static_cast<uint8_t>(ReadBound::Time)) {
      return CommandError::invalid(kDamagedWorkbook);
    }
    bound = static_cast<ReadBound>(passed);
    return CommandError::invalid(text);
  }
  backend->date1904 = d.byte() != 0;
  uint64_t count = d.var();
  if (d.failed || count > 0x10000) return CommandError::invalid(kDamagedWorkbook);
  for (uint64_t i = 0; i < count && !d.failed; ++i) {
    backend->names.push_back(d.text());
    const uint8_t shown = d.byte();
    if (shown > static_cast<uint8_t>(SheetVisibility::VeryHidden)) d.failed = true;
    backend->visibility.push_back(static_cast<SheetVisibility>(shown));
  }
  if (d.failed || !index_sheets(*backend, d, count)) return CommandError::invalid(kDamagedWorkbook);
  const uint8_t trust = d.byte();
  if (d.failed || (trust & 3) > 2 || trust > 7) return CommandError::invalid(kDamagedWorkbook);
  backend->trust.recalc = static_cast<ResultTrust::Recalc>(trust & 3);
  backend->trust.empty_text_stand_in = trust & 4;
  return BackendResult(std::unique_ptr<WorkbookReader::Backend>(std::move(backend)));
}

}  // namespace corvane
