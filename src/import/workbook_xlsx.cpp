// OOXML workbooks (.xlsx, .xlsm, .xlam): the package relationships lead to
// the workbook part, which lists the sheets; shared strings and cell styles
// are read once, each sheet's part when it is asked for.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

#include "import/workbook_backends.h"
#include "import/workbook_links.h"
#include "import/zip_members.h"
#include "util/text.h"
#include "util/user_file.h"

namespace corvane {

namespace {

std::string valid_utf8(std::string s) { return is_valid_utf8(s) ? s : repair_utf8(s); }

using Ev = XmlStream::Event;

std::string_view attr_or(const XmlStream& x, std::string_view local, std::string_view fallback = {}) {
  const std::string_view* v = x.attribute(local);
  return v ? *v : fallback;
}

constexpr size_t kMaxRelationships = 100'000;

}  // namespace

std::map<std::string, PartRelationship> read_typed_relationships(ZipArchive& zip, const std::string& member) {
  std::map<std::string, PartRelationship> rels;
  std::string error;
  auto x = open_xml_part(zip, member, error);
  if (!x) return rels;
  for (Ev e; (e = x->next()) != Ev::End_of_document && e != Ev::Error;) {
    if (e != Ev::Start || x->name() != "Relationship" || x->depth() != 2) continue;
    // A workbook names one part per sheet and a few more; a part listing
    // more than this is hostile, and the rest of it is not kept.
    if (rels.size() >= kMaxRelationships) break;
    const std::string_view* id = x->attribute("Id");
    const std::string_view* target = x->attribute("Target");
    if (!id || !target) continue;
    rels[std::string(*id)] = PartRelationship{std::string(attr_or(*x, "Type")), std::string(*target),
                                              attr_or(*x, "TargetMode") == "External"};
  }
  return rels;
}

bool type_ends_with(const std::string& type, std::string_view tail) {
  return type.size() >= tail.size() && type.compare(type.size() - tail.size(), tail.size(), tail) == 0;
}

std::string resolve_target(std::string_view base_dir, std::string_view target) {
  std::string joined;
  if (!target.empty() && target.front() == '/')
    joined = std::string(target.substr(1));
  else
    joined = std::string(base_dir) + std::string(target);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    std::string seg = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('/');
    out += parts[i];
  }
  return out;
}

bool member_ends_with(std::string_view member, std::string_view ext) {
  if (member.size() < ext.size()) return false;
  const std::string_view tail = member.substr(member.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(ext[i])))
      return false;
  }
  return true;
}

std::string saved_under_other_name(bool binary, const std::filesystem::path& path) {
  const std::string saved_as = path.extension().string();
  return binary ? "This is an .xlsb workbook saved as " + saved_as + ": rename it to .xlsb and import it again."
                : "This is an .xlsx workbook saved as " + saved_as + ": rename it to .xlsx and import it again.";
}

std::string folder_of(const std::string& member) {
  size_t slash = member.rfind('/');
  return slash == std::string::npos ? std::string() : member.substr(0, slash + 1);
}

bool starts_with_cfb_signature(const std::filesystem::path& path) {
  static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  unsigned char head[8] = {};
  std::string error;
  FILE* f = open_user_stream(path, error);
  if (!f) return false;
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && std::memcmp(head, kSig, sizeof head) == 0;
}

namespace {

bool parse_uint(std::string_view s, uint64_t& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The text of a shared or inline string, read from inside its element (<si>
// or <is>, at `depth`): plain <t>, or the runs of rich text; phonetic guides
// (<rPh>) are not part of the text. Returns with the element's End consumed;
// false on an error.
bool read_rich_text(XmlStream& x, size_t depth, std::string& raw) {
  bool in_t = false;
  for (;;) {
    Ev e = x.next();
    if (e == Ev::Error || e == Ev::End_of_document) return false;
    if (e == Ev::Start) {
      const std::string_view name = x.name();
      const size_t d = x.depth();
      if (name == "t" && (d == depth + 1 || d == depth + 2)) {
        in_t = true;
      } else if (name == "rPh" && d == depth + 1) {
        if (!x.skip_element()) return false;
      }
    } else if (e == Ev::End) {
      if (x.depth() < depth) return true;
      in_t = false;
    } else if (in_t) {
      raw += x.text();
    }
  }
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether `s` holds `word` at `k`, compared a byte at a time: the words are
// a tag or two, shorter than a call to compare them.
bool holds_at(std::string_view s, size_t k, std::string_view word) {
  if (s.size() < k || s.size() - k < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (s[k + i] != word[i]) return false;
  }
  return true;
}

// The attributes of a start tag in `s` from `k` up to its '>' or "/>",
// written in their plainest form: each name of ASCII letters (with a prefix
// where `prefixed`), each value in quotes holding nothing to decode. Each is
// given to `take(name, value)`. The place after the tag, `closed` set for
// "/>"; npos for a tag of any other form or one not held whole.
template <class Take>
size_t plain_attributes(std::string_view s, size_t k, bool& closed, Take&& take, bool prefixed = false) {
  for (;;) {
    while (k < s.size() && is_xml_space(s[k])) ++k;
    if (k >= s.size()) return std::string_view::npos;
    if (s[k] == '>') {
      closed = false;
      return k + 1;
    }
    if (s[k] == '/') {
      if (k + 1 >= s.size() || s[k + 1] != '>') return std::string_view::npos;
      closed = true;
      return k + 2;
    }
    const size_t name = k;
    while (k < s.size() && ((s[k] >= 'a' && s[k] <= 'z') || (s[k] >= 'A' && s[k] <= 'Z') || (prefixed && s[k] == ':')))
      ++k;
    const size_t name_end = k;
    while (k < s.size() && is_xml_space(s[k])) ++k;
    if (name_end == name || k >= s.size() || s[k] != '=') return std::string_view::npos;
    ++k;
    while (k < s.size() && is_xml_space(s[k])) ++k;
    if (k >= s.size() || (s[k] != '"' && s[k] != '\'')) return std::string_view::npos;
    const char quote = s[k++];
    const void* close = std::memchr(s.data() + k, quote, s.size() - k);
    if (!close) return std::string_view::npos;
    const size_t end = static_cast<size_t>(static_cast<const char*>(close) - s.data());
    const std::string_view value = s.substr(k, end - k);
    for (const char c : value) {
      if (c == '&' || c == '\t' || c == '\n' || c == '\r') return std::string_view::npos;
    }
    take(s.substr(name, name_end - name), value);
    k = end + 1;
  }
}

// A child's text in `s` from `k` up to its end tag `close` ("</v>"), holding
// nothing to decode: the place after the end tag with `text` set, else npos.
size_t plain_text_until(std::string_view s, size_t k, std::string_view close, std::string_view& text) {
  // A cell's figure or formula is short; anything longer is the events' to
  // read and to bound.
  constexpr size_t kPlainTextBytes = 4096;
  const size_t span = std::min(s.size() - k, kPlainTextBytes + close.size());
  const void* lt = std::memchr(s.data() + k, '<', span);
  if (!lt) return std::string_view::npos;
  const size_t end = static_cast<size_t>(static_cast<const char*>(lt) - s.data());
  if (!holds_at(s, end, close)) return std::string_view::npos;
  text = s.substr(k, end - k);
  for (const char c : text) {
    if (c == '&' || c == '\r') return std::string_view::npos;
  }
  return end + close.size();
}

struct XlsxBackend final : WorkbookReader::Backend {
  explicit XlsxBackend(ZipArchive z) : zip(std::move(z)) {}
  ZipArchive zip;
  std::vector<std::string> members;  // per sheet; empty when unresolved
  std::vector<std::string> shared;
  uint64_t shared_bytes = 0;  // what `shared` holds, against kMaxHeldBytes
  std::vector<NumberFormatKind> xf_kinds;

  Result<SheetData> read_sheet(size_t index) override;
};

// One <si> element at the start of `s` written <si><t>text</t></si>, the
// <t> with any plain attributes (xml:space) and its text with nothing to
// decode: its length with `text` set, else 0.
size_t plain_shared_string(std::string_view s, std::string_view& text) {
  if (s.size() < 7 || !holds_at(s, 0, "<si><t") || !(is_xml_space(s[6]) || s[6] == '>')) return 0;
  bool closed = false;
  size_t k = plain_attributes(
      s, 6, closed, [](std::string_view, std::string_view) {}, true);
  if (k == std::string_view::npos || closed) return 0;
  k = plain_text_until(s, k, "</t>", text);
  if (k == std::string_view::npos || !holds_at(s, k, "</si>")) return 0;
  return k + 5;
}

std::optional<std::string> load_shared_strings(XlsxBackend& b, const std::string& member) {
  if (!b.zip.find(member)) return std::nullopt;
  std::string error;
  auto x = open_xml_part(b.zip, member, error);
  if (!x) return member + ": " + error;
  HeldBytes held;
  auto too_large = [&] {
    b.bound = held.passed();
    return std::string(kTooLarge);
  };
  std::string raw;
  for (;;) {
    // Between the strings, most written <si><t>text</t></si>: taken straight
    // from the bytes held, the first other thing left to the events.
    if (x->depth() == 1) {
      const std::string_view bytes = x->buffered();
      size_t taken = 0;
      std::string_view text;
      for (size_t n; (n = plain_shared_string(bytes.substr(taken), text)) != 0; taken += n) {
        if (!held.room_for_one_more(b.shared)) return too_large();
        b.shared.push_back(unescape_ooxml_text(text));
        if (!held.add_text(b.shared.back())) return too_large();
      }
      x->consume_buffered(taken);
    }
    Ev e = x->next();
    if (e == Ev::Error) return x->error();
    if (e == Ev::End_of_document) break;
    if (e != Ev::Start || x->depth() != 2 || x->name() != "si") continue;
    raw.clear();
    if (!read_rich_text(*x, 2, raw)) return x->error();
    if (!held.room_for_one_more(b.shared)) return too_large();
    b.shared.push_back(unescape_ooxml_text(raw));
    if (!held.add_text(b.shared.back())) return too_large();
  }
  b.shared_bytes = held.used();
  return std::nullopt;
}

// Cell styles only matter for telling dates from numbers; a styles part that
// cannot be read leaves every number a number.
void load_styles(XlsxBackend& b, const std::string& member) {
  std::string error;
  auto x = open_xml_part(b.zip, member, error);
  if (!x) return;
  std::map<uint64_t, NumberFormatKind> custom;
  std::vector<NumberFormatKind> kinds;
  bool in_xfs = false, in_fmts = false;
  for (;;) {
    Ev e = x->next();
    if (e == Ev::Error) return;
    if (e == Ev::End_of_document) break;
    const size_t d = x->depth();
    if (e == Ev::End) {
      if (d < 2) in_xfs = in_fmts = false;
      continue;
    }
    if (e != Ev::Start) continue;
    const std::string_view name = x->name();
    if (d == 2) {
      in_fmts = name == "numFmts";
      in_xfs = name == "cellXfs";
    } else if (d == 3 && in_fmts && name == "numFmt") {
      uint64_t id;
      const std::string_view* code = x->attribute("formatCode");
      if (parse_uint(attr_or(*x, "numFmtId"), id) && code) custom[id] = number_format_code_kind(*code);
    } else if (d == 3 && in_xfs && name == "xf") {
      uint64_t id = 0;
      NumberFormatKind kind = NumberFormatKind::Number;
      if (parse_uint(attr_or(*x, "numFmtId"), id)) {
        auto it = custom.find(id);
        kind = it != custom.end()
                   ? it->second
                   : builtin_number_format_kind(static_cast<uint32_t>(std::min<uint64_t>(id, 0xFFFFFFFF)));
      }
      if (kinds.size() >= kMaxCellsPerSheet) return;
      kinds.push_back(kind);
    }
  }
  // Only the first of the cellXfs lists counts, as the file format has one.
  b.xf_kinds = std::move(kinds);
}

// "B12" without '$' signs, the way nearly every file writes a cell's place,
// read without copying; anything else is left to parse_cell_ref.
std::optional<CellPosition> plain_cell_ref(std::string_view s) {
  size_t i = 0;
  uint32_t col = 0;
  while (i < s.size() && i < 3 && s[i] >= 'A' && s[i] <= 'Z') col = col * 26 + static_cast<uint32_t>(s[i++] - 'A' + 1);
  if (i == 0 || i == s.size() || s.size() - i > 7 || s[i] == '0') return std::nullopt;
  uint32_t row = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    row = row * 10 + static_cast<uint32_t>(s[i] - '0');
  }
  return CellPosition{row - 1, col - 1};
}

// Whether a name or type is `word`, compared a byte at a time: the words
// are a letter or a few, shorter than a call to compare them.
bool xlsx_word_is(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != word[i]) return false;
  }
  return true;
}

struct SharedMaster {
  std::string text;
  uint32_t row, col;
};

// One <c> element as it is read: views into the bytes the stream holds, or
// into the texts its events were gathered in (CellTexts).
struct CellInXml {
  uint32_t row = 0, col = 0;
  std::string_view type;
  uint64_t style = 0;
  bool has_style = false;
  bool has_v = false, has_is = false, has_f = false;
  std::string_view v, is_raw, f, f_type, f_si, f_ref;
};

// What a cell read through the stream's events holds until its end.
struct CellTexts {
  std::string type, v, is_raw, f, f_type, f_si, f_ref;
};

// Where a cell read straight from the bytes says it stands and what it is:
// its attributes r, t and s (the first of each).
struct PlainCellAttributes {
  const std::string_view *ref = nullptr, *type = nullptr, *style = nullptr;
  std::string_view ref_v, type_v, style_v;
};

// One <c> element at the start of `s` in its plainest form: attributes as
// plain_attributes reads them, then nothing but an <f> (with plain
// attributes) and a <v>, each at most once and holding a text with nothing
// to decode, and "</c>"; or "<c .../>". Its length, with `cell` and `at`
// filled, else 0.
size_t plain_cell(std::string_view s, CellInXml& cell, PlainCellAttributes& at) {
  if (s.size() < 4 || s[0] != '<' || s[1] != 'c' || !(is_xml_space(s[2]) || s[2] == '>' || s[2] == '/')) return 0;
  bool closed = false;
  size_t k = plain_attributes(s, 2, closed, [&](std::string_view name, std::string_view value) {
    if (name.size() != 1) return;
    if (name[0] == 'r' && !at.ref) at.ref_v = value, at.ref = &at.ref_v;
    if (name[0] == 't' && !at.type) at.type_v = value, at.type = &at.type_v;
    if (name[0] == 's' && !at.style) at.style_v = value, at.style = &at.style_v;
  });
  if (k == std::string_view::npos) return 0;
  cell.has_v = cell.has_is = cell.has_f = false;
  cell.v = cell.is_raw = cell.f = cell.f_type = cell.f_si = cell.f_ref = {};
  if (closed) return k;
  for (;;) {
    if (s.size() - k < 4) return 0;
    if (holds_at(s, k, "</c>")) return k + 4;
    if (holds_at(s, k, "<v>") && !cell.has_v) {
      cell.has_v = true;
      k = plain_text_until(s, k + 3, "</v>", cell.v);
    } else if (holds_at(s, k, "<f") && !cell.has_f && (is_xml_space(s[k + 2]) || s[k + 2] == '>' || s[k + 2] == '/')) {
      cell.has_f = true;
      bool f_closed = false;
      bool seen_t = false, seen_si = false, seen_ref = false;
      k = plain_attributes(s, k + 2, f_closed, [&](std::string_view name, std::string_view value) {
        if (name == "t" && !seen_t) seen_t = true, cell.f_type = value;
        if (name == "si" && !seen_si) seen_si = true, cell.f_si = value;
        if (name == "ref" && !seen_ref) seen_ref = true, cell.f_ref = value;
      });
      if (k != std::string_view::npos && !f_closed) k = plain_text_until(s, k, "</f>", cell.f);
    } else {
      return 0;
    }
    if (k == std::string_view::npos) return 0;
  }
}

// The cells an array formula fills, in sheet coordinates.
struct ArrayRange {
  uint32_t first_row, first_col, last_row, last_col;
};

class SheetReader {
 public:
  SheetReader(const XlsxBackend& b, const std::string& name, const Relationships& rels)
      : b_(b), name_(name), rels_(rels), held_(b.shared_bytes) {}
  Result<SheetData> read(XmlStream& x, uint64_t part_bytes);
  ReadBound passed() const { return held_.passed(); }

 private:
  std::optional<std::string> start_cell(CellInXml& c, const std::string_view* ref, const std::string_view* type,
                                        const std::string_view* style, int64_t row, int64_t& last_col);
  std::optional<std::string> finish_cell(const CellInXml& c);
  std::optional<std::string> read_plain_cells(XmlStream& x, int64_t row, int64_t& last_col);
  bool add_link(const XmlStream& x);
  bool add_merged(const XmlStream& x);

  const XlsxBackend& b_;
  const std::string& name_;
  const Relationships& rels_;  // the sheet's, for its links
  HeldBytes held_;
  std::vector<CellRange::Placed> values_;
  std::vector<FormulaRange::Placed> formulas_;
  std::vector<CellPosition> uncached_;
  // Array formulas saved without results: the other cells they fill are
  // left out of the file, and are as unknown as the formula's own.
  std::vector<ArrayRange> unvalued_arrays_;
  // Array formulas saved with results: the other cells they fill hold
  // results with no formula of their own.
  std::vector<ArrayRange> stand_in_arrays_;
  // Formula cells with a stored result and no text to compute it from.
  std::vector<CellPosition> textless_;
  std::map<std::string, SharedMaster, std::less<>> masters_;
  SheetLinks links_;
  std::vector<CellSpan> merged_;
};

// Links are counted against the held bytes like cells: a sheet may list far
// more hyperlink elements than it has cells.
bool SheetReader::add_link(const XmlStream& x) {
  constexpr uint64_t kLinkNodeBytes =
      sizeof(SheetLinks::value_type) + 4 * sizeof(void*) + HeldBytes::kAllocationOverhead;
  const std::string* link = add_hyperlink(x, rels_, links_);
  return !link || (held_.add(kLinkNodeBytes) && held_.add_text(*link) && held_.in_time());
}

// A merged range, "B2:B4"; one that cannot be read is left out.
bool SheetReader::add_merged(const XmlStream& x) {
  const std::string_view ref = attr_or(x, "ref");
  const size_t colon = ref.find(':');
  if (colon == std::string_view::npos) return true;
  auto first = parse_cell_ref(ref.substr(0, colon));
  auto last = parse_cell_ref(ref.substr(colon + 1));
  if (!first || !last || std::max(first->first, last->first) > kMaxSheetRow ||
      std::max(first->second, last->second) > kMaxSheetCol) {
    return true;
  }
  if (!held_.room_for_one_more(merged_)) return false;
  merged_.push_back({std::min(first->first, last->first), std::min(first->second, last->second),
                     std::max(first->first, last->first), std::max(first->second, last->second)});
  return held_.in_time();
}

// Places a cell by its reference, or after the row's last cell without one.
std::optional<std::string> SheetReader::start_cell(CellInXml& c, const std::string_view* ref,
                                                   const std::string_view* type, const std::string_view* style,
                                                   int64_t row, int64_t& last_col) {
  int64_t cell_row = row, cell_col = last_col + 1;
  if (ref) {
    if (auto pos = plain_cell_ref(*ref); pos || (pos = parse_cell_ref(*ref))) {
      cell_row = pos->first;
      cell_col = pos->second;
    }
  }
  if (cell_row > kMaxSheetRow || cell_col > kMaxSheetCol) {
    return "cell reference beyond the sheet's limits in " + name_;
  }
  last_col = cell_col;
  c.row = static_cast<uint32_t>(cell_row);
  c.col = static_cast<uint32_t>(cell_col);
  c.type = type ? *type : std::string_view();
  c.has_style = parse_uint(style ? *style : std::string_view(), c.style);
  return std::nullopt;
}

// The cells that follow in the row, while they are written in their
// plainest form and held whole (plain_cell): most sheets hold nothing else,
// and reading each element's events costs more than the cell. The first
// other thing is left to the events, which read it as they read any cell.
std::optional<std::string> SheetReader::read_plain_cells(XmlStream& x, int64_t row, int64_t& last_col) {
  CellInXml cell;
  const std::string_view held = x.buffered();
  size_t taken = 0;
  std::optional<std::string> error;
  while (taken < held.size()) {
    PlainCellAttributes at;
    const size_t n = plain_cell(held.substr(taken), cell, at);
    if (n == 0) break;
    if ((error = start_cell(cell, at.ref, at.type, at.style, row, last_col))) break;
    if ((error = finish_cell(cell))) break;
    taken += n;
  }
  x.consume_buffered(taken);
  return error;
}

std::optional<std::string> SheetReader::finish_cell(const CellInXml& c) {
  std::string_view type = c.type.empty() ? std::string_view("n") : std::string_view(c.type);
  const bool inline_text = xlsx_word_is(type, "inlineStr");
  // An empty or blank <v> holds no number, flag, code or string index:
  // programs that never calculate write it for a formula's result. Only a
  // text result can be empty.
  const bool has_value = inline_text ? c.has_is : c.has_v && (xlsx_word_is(type, "str") || !trim_stored(c.v).empty());
  if (has_value) {
    const std::string_view raw = c.v;
    const std::string* shared = nullptr;
    if (!inline_text && xlsx_word_is(type, "s")) {
      uint64_t idx;
      if (!parse_uint(trim_stored(raw), idx) || idx >= b_.shared.size()) {
        return "shared string index out of range in cell " + std::to_string(c.row + 1) + ":" +
               std::to_string(c.col + 1);
      }
      shared = &b_.shared[idx];
    }
    if (!held_.room_for_one_more(values_)) return std::string(kTooLarge);
    // Made where it is kept: a sheet's cells are many.
    CellRange::Placed& placed = values_.emplace_back();
    placed.row = c.row;
    placed.col = c.col;
    // Texts are made whole and moved in, each taking no more than it holds.
    CellValue& value = placed.value;
    if (inline_text) {
      value.kind = CellKind::Text;
      value.text = unescape_ooxml_text(c.is_raw);
    } else if (shared) {
      value.kind = CellKind::Text;
      value.text = std::string(*shared);
    } else if (xlsx_word_is(type, "str")) {
      value.kind = CellKind::Text;
      value.text = unescape_ooxml_text(raw);
    } else if (xlsx_word_is(type, "b")) {
      value.kind = CellKind::Bool;
      value.boolean = trim_stored(raw) == "1" || trim_stored(raw) == "true";
    } else if (xlsx_word_is(type, "e")) {
      CellError e;
      if (parse_cell_error(trim_stored(raw), e)) {
        value.kind = CellKind::Error;
        value.error = e;
      } else {
        value.kind = CellKind::Text;  // a code newer than the list
        value.text = std::string(raw);
      }
    } else if (xlsx_word_is(type, "d")) {
      value.kind = CellKind::DateTimeIso;
      value.text = std::string(raw);
    } else {
      double d;
      if (!parse_stored_number(raw, d)) {
        value.kind = CellKind::Text;
        value.text = std::string(raw);
      } else {
        CellKind kind = CellKind::Float;
        if (c.has_style && c.style < b_.xf_kinds.size()) {
          if (b_.xf_kinds[c.style] == NumberFormatKind::Date)
            kind = CellKind::DateTime;
          else if (b_.xf_kinds[c.style] == NumberFormatKind::Duration)
            kind = CellKind::Duration;
        }
        value = number_cell(d, kind);
      }
    }
    if (!held_.add_text(value.text)) return std::string(kTooLarge);
  }
  if (c.has_f && xlsx_word_is(c.f_type, "array") && !c.f_ref.empty()) {
    const size_t colon = c.f_ref.find(':');
    auto first = parse_cell_ref(std::string_view(c.f_ref).substr(0, colon));
    auto last = colon == std::string::npos ? first : parse_cell_ref(std::string_view(c.f_ref).substr(colon + 1));
    if (first && last && first->first <= kMaxSheetRow && last->first <= kMaxSheetRow && first->second <= kMaxSheetCol &&
        last->second <= kMaxSheetCol) {
      auto& arrays = has_value ? stand_in_arrays_ : unvalued_arrays_;
      if (!held_.room_for_one_more(arrays)) return std::string(kTooLarge);
      arrays.push_back({std::min(first->first, last->first), std::min(first->second, last->second),
                        std::max(first->first, last->first), std::max(first->second, last->second)});
    }
  }
  if (c.has_f && !has_value) {
    if (!held_.room_for_one_more(uncached_)) return std::string(kTooLarge);
    uncached_.push_back({c.row, c.col});
  }
  if (c.has_f) {
    std::string text(c.f);
    if (xlsx_word_is(c.f_type, "shared")) {
      if (!text.empty()) {
        if (auto it = masters_.find(c.f_si); it != masters_.end())
          it->second = {text, c.row, c.col};
        else
          masters_.emplace(std::string(c.f_si), SharedMaster{text, c.row, c.col});
      } else if (auto it = masters_.find(c.f_si); it != masters_.end()) {
        text = shift_formula(it->second.text, static_cast<int64_t>(c.row) - it->second.row,
                             static_cast<int64_t>(c.col) - it->second.col);
      }
    }
    if (text.empty() && has_value) {
      // No formula to compute it again from: whether the stored result
      // stands is the workbook's to say.
      if (!held_.room_for_one_more(textless_)) return std::string(kTooLarge);
      textless_.push_back({c.row, c.col});
    }
    if (!text.empty()) {
      if (!held_.room_for_one_more(formulas_)) return std::string(kTooLarge);
      formulas_.push_back({c.row, c.col, valid_utf8(std::move(text))});
      if (!held_.add_text(formulas_.back().value)) return std::string(kTooLarge);
    }
  }
  if (!held_.cells_within(values_.size() + formulas_.size())) {
    return "the sheet " + name_ + " holds more cells than can be read";
  }
  return std::nullopt;
}

Result<SheetData> SheetReader::read(XmlStream& x, uint64_t part_bytes) {
  // A cell takes at least about 30 bytes of XML; reserving saves regrowing.
  held_.reserve_for(values_, part_bytes, 32);
  auto xml_error = [&] { return CommandError::invalid(x.error()); };
  Ev e = x.next();
  if (e == Ev::Error) return xml_error();
  if (e != Ev::Start || x.name() != "worksheet") {
    return CommandError::invalid("the sheet " + name_ + " is not a worksheet");
  }
  // Depths: worksheet 1, sheetData 2, row 3, c 4, v/f/is 5.
  bool seen_data = false, in_data = false;
  int64_t last_row = -1, row = 0, last_col = -1;
  CellInXml cell;
  CellTexts texts;
  enum class Into : uint8_t { None, V, F } into = Into::None;
  bool in_cell = false;
  for (;;) {
    // Inside a row, between its cells.
    if (in_data && !in_cell && x.depth() == 3) {
      if (auto err = read_plain_cells(x, row, last_col)) return CommandError::invalid(*err);
    }
    e = x.next();
    if (e == Ev::Error) return xml_error();
    if (e == Ev::End_of_document) break;
    const size_t d = x.depth();
    if (e == Ev::Text) {
      if (into == Into::V)
        texts.v += x.text();
      else if (into == Into::F)
        texts.f += x.text();
      continue;
    }
    if (e == Ev::End) {
      into = Into::None;
      if (d == 3 && in_cell) {
        in_cell = false;
        cell.v = texts.v;
        cell.f = texts.f;
        cell.is_raw = texts.is_raw;
        if (auto err = finish_cell(cell)) return CommandError::invalid(*err);
      } else if (d == 2 && in_data) {
        last_row = row;
      } else if (d == 1 && in_data) {
        in_data = false;
      }
      continue;
    }
    // A start tag.
    const std::string_view name = x.name();
    if (d == 2 && !seen_data && xlsx_word_is(name, "sheetData")) {
      in_data = seen_data = true;
    } else if (!in_data) {
      // Outside the cells only links are read, wherever they stand; another
      // sheetData's content is passed over, links and all.
      if (xlsx_word_is(name, "hyperlink")) {
        if (!add_link(x)) return CommandError::invalid(kTooLarge);
      } else if (xlsx_word_is(name, "mergeCell")) {
        if (!add_merged(x)) return CommandError::invalid(kTooLarge);
      } else if (xlsx_word_is(name, "sheetData") && !x.skip_element()) {
        return xml_error();
      }
    } else if (d == 3) {
      if (!xlsx_word_is(name, "row")) {
        if (!x.skip_element()) return xml_error();
        continue;
      }
      uint64_t rn = 0;
      row = parse_uint(attr_or(x, "r"), rn) && rn > 0 ? static_cast<int64_t>(rn - 1) : last_row + 1;
      last_col = -1;
    } else if (d == 4) {
      if (!xlsx_word_is(name, "c")) {
        if (!x.skip_element()) return xml_error();
        continue;
      }
      // One pass over the attributes for the three a cell has; the first of
      // a name counts, as with XmlStream::attribute.
      const std::string_view *ref = nullptr, *type = nullptr, *style = nullptr;
      for (const XmlStream::Attribute& a : x.attributes()) {
        if (a.name.size() != 1) continue;
        const std::string_view** slot = a.name[0] == 'r'   ? &ref
                                        : a.name[0] == 't' ? &type
                                        : a.name[0] == 's' ? &style
                                                           : nullptr;
        if (slot && !*slot) *slot = &a.value;
      }
      if (auto err = start_cell(cell, ref, type, style, row, last_col)) return CommandError::invalid(*err);
      // The attributes' views end with the event: what the cell keeps is copied.
      texts.type.assign(cell.type);
      cell.type = texts.type;
      cell.has_v = cell.has_is = cell.has_f = false;
      texts.v.clear();
      texts.f.clear();
      texts.is_raw.clear();
      cell.f_type = cell.f_si = cell.f_ref = {};
      in_cell = true;
    } else if (d == 5 && in_cell) {
      // The first of each child counts, as a file holds one.
      if (xlsx_word_is(name, "v") && !cell.has_v) {
        cell.has_v = true;
        into = Into::V;
      } else if (xlsx_word_is(name, "f") && !cell.has_f) {
        cell.has_f = true;
        cell.f_type = texts.f_type.assign(attr_or(x, "t"));
        cell.f_si = texts.f_si.assign(attr_or(x, "si"));
        cell.f_ref = texts.f_ref.assign(attr_or(x, "ref"));
        into = Into::F;
      } else if (xlsx_word_is(name, "is") && !cell.has_is) {
        cell.has_is = true;
        if (!read_rich_text(x, 5, texts.is_raw)) return xml_error();
      } else if (!x.skip_element()) {
        return xml_error();
      }
    } else if (!x.skip_element()) {
      return xml_error();
    }
  }
  CellRange values(std::move(values_));
  for (const ArrayRange& a : unvalued_arrays_) {
    for (uint32_t r = a.first_row; r <= a.last_row; ++r) {
      for (uint32_t col = a.first_col; col <= a.last_col; ++col) {
        if (values.at_sheet(r, col)) continue;
        if (!held_.room_for_one_more(uncached_)) return CommandError::invalid(kTooLarge);
        uncached_.push_back({r, col});
        if (!held_.cells_within(uncached_.size())) {
          return CommandError::invalid("the sheet " + name_ + " holds more cells than can be read");
        }
      }
    }
  }
  for (const ArrayRange& a : stand_in_arrays_) {
    for (uint32_t r = a.first_row; r <= a.last_row; ++r) {
      for (uint32_t col = a.first_col; col <= a.last_col; ++col) {
        if (r == a.first_row && col == a.first_col) continue;  // the formula's own cell
        if (!values.at_sheet(r, col)) continue;
        if (!held_.room_for_one_more(textless_)) return CommandError::invalid(kTooLarge);
        textless_.push_back({r, col});
        if (!held_.cells_within(textless_.size())) {
          return CommandError::invalid("the sheet " + name_ + " holds more cells than can be read");
        }
      }
    }
  }
  // Cells come in sheet order almost always; the list is kept by row, then
  // column, whatever the file's order.
  if (!std::is_sorted(uncached_.begin(), uncached_.end())) {
    std::sort(uncached_.begin(), uncached_.end());
  }
  uncached_.erase(std::unique(uncached_.begin(), uncached_.end()), uncached_.end());
  std::sort(textless_.begin(), textless_.end());
  textless_.erase(std::unique(textless_.begin(), textless_.end()), textless_.end());
  SheetData data{std::move(values), FormulaRange(std::move(formulas_)), std::move(links_), std::move(uncached_),
                 std::move(merged_)};
  data.textless_formulas = std::move(textless_);
  return data;
}

Result<SheetData> XlsxBackend::read_sheet(size_t index) {
  const std::string& name = names[index];
  const std::string& member = members[index];
  if (member.empty()) return CommandError::invalid("the sheet " + name + " has no part in the archive");
  // Read before the sheet is streamed: its links name them.
  const Relationships rels = read_link_relationships(zip, relationships_part_of(member));
  std::string error;
  uint64_t part_bytes = 0;
  auto x = open_xml_part(zip, member, error, &part_bytes);
  if (!x) return CommandError::invalid(member + ": " + error);
  SheetReader reader(*this, name, rels);
  auto sheet = reader.read(*x, part_bytes);
  if (!sheet) bound = reader.passed();
  return sheet;
}

}  // namespace

BackendResult open_xlsx_backend(const std::filesystem::path& path, ReadBound& bound) {
  ZipArchive::OpenError open_error;
  auto zip = ZipArchive::open(path, open_error);
  if (!zip) {
    if (open_error.file_failed) return CommandError::invalid("cannot open the file: " + open_error.message);
    if (starts_with_cfb_signature(path)) {
      return CommandError::invalid(kProtectedPackage);
    }
    return CommandError::invalid("the file is not a valid OOXML (zip) archive: " + open_error.message);
  }
  auto backend = std::make_unique<XlsxBackend>(std::move(*zip));

  std::string book_member = "xl/workbook.xml";
  for (const auto& [id, rel] : read_typed_relationships(backend->zip, "_rels/.rels")) {
    if (type_ends_with(rel.type, "/officeDocument") && !rel.external) {
      book_member = resolve_target("", rel.target);
      break;
    }
  }
  // A binary workbook's part cannot be read as XML; its name says what it is.
  if (member_ends_with(book_member, ".bin") ||
      (!backend->zip.find(book_member) && backend->zip.find("xl/workbook.bin")))
    return CommandError::invalid(saved_under_other_name(true, path));
  std::string error;
  auto book = open_xml_part(backend->zip, book_member, error);
  if (!book) return CommandError::invalid("the archive holds no readable workbook part (" + error + ")");
  Ev e = book->next();
  if (e == Ev::Error) return CommandError::invalid(book->error());
  if (e != Ev::Start || book->name() != "workbook") {
    return CommandError::invalid(book_member + " is not a workbook part");
  }

  const std::string base = folder_of(book_member);
  size_t slash = book_member.rfind('/');
  std::string rels_member = base + "_rels/" + book_member.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
  auto rels = read_typed_relationships(backend->zip, rels_member);

  bool seen_pr = false, in_sheets = false, seen_sheets = false;
  for (;;) {
    e = book->next();
    if (e == Ev::Error) return CommandError::invalid(book->error());
    if (e == Ev::End_of_document) break;
    const size_t d = book->depth();
    if (e == Ev::End && d < 2) in_sheets = false;
    if (e != Ev::Start) continue;
    const std::string_view name = book->name();
    if (d == 2 && name == "workbookPr" && !seen_pr) {
      seen_pr = true;
      const std::string_view date = attr_or(*book, "date1904");
      backend->date1904 = date == "1" || date == "true";
    } else if (d == 2 && name == "calcPr") {
      // Programs that do not calculate ask for every formula to be
      // calculated on opening; their stored results are stand-ins.
      for (std::string_view flag : {"fullCalcOnLoad", "forceFullCalc"}) {
        const std::string_view v = attr_or(*book, flag);
        if (v == "1" || v == "true") backend->trust.recalc = ResultTrust::Recalc::Asked;
      }
    } else if (d == 2) {
      in_sheets = name == "sheets" && !seen_sheets;
      seen_sheets = seen_sheets || in_sheets;
    } else if (d == 3 && in_sheets && name == "sheet") {
      const std::string_view* sheet_name = book->attribute("name");
      const std::string_view* id = book->attribute("id");
      if (!sheet_name) continue;
      std::string member;
      if (id) {
        if (auto it = rels.find(std::string(*id)); it != rels.end() && !it->second.external) {
          // A chart sheet holds no cells: it is no sheet to read.
          if (type_ends_with(it->second.type, "/chartsheet")) continue;
          member = resolve_target(base, it->second.target);
        }
      }
      if (backend->names.size() >= 0x10000) return CommandError::invalid("the workbook lists too many sheets");
      const std::string_view state = attr_or(*book, "state");
      backend->names.push_back(valid_utf8(std::string(*sheet_name)));
      backend->members.push_back(member);
      backend->visibility.push_back(state == "hidden"       ? SheetVisibility::Hidden
                                    : state == "veryHidden" ? SheetVisibility::VeryHidden
                                                            : SheetVisibility::Visible);
    }
  }

  std::string strings_member = base + "sharedStrings.xml";
  std::string styles_member = base + "styles.xml";
  for (const auto& [id, rel] : rels) {
    if (type_ends_with(rel.type, "/sharedStrings"))
      strings_member = resolve_target(base, rel.target);
    else if (type_ends_with(rel.type, "/styles"))
      styles_member = resolve_target(base, rel.target);
  }
  if (auto err = load_shared_strings(*backend, strings_member)) {
    bound = backend->bound;
    return CommandError::invalid(*err);
  }
  load_styles(*backend, styles_member);
  return BackendResult(std::unique_ptr<WorkbookReader::Backend>(std::move(backend)));
}

}  // namespace corvane
