// OpenDocument spreadsheets (.ods): every sheet lives in content.xml as a
// table of rows and cells with repeat counts. Empty repeats (a file padded to
// the sheet's last row) cost nothing; repeats of cells that hold a value are
// expanded only within the sheet limits and the cell budget. content.xml is
// streamed: opening lists the tables and which of them are hidden, reading a
// sheet goes on from the table read last (or streams the part again up to an
// earlier table), so sheets read in order cost one pass over the part and no
// more than one sheet's cells are ever held.
#include <cctype>
#include <charconv>
#include <cstring>
#include <new>
#include <set>

#include "import/workbook_backends.h"
#include "import/zip_members.h"
#include "util/text.h"

namespace corvane {
namespace {

using Ev = XmlStream::Event;

uint64_t repeat_count(std::string_view s) {
  if (s.empty()) return 1;
  uint64_t v = 1;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || v == 0) return 1;
  return std::min<uint64_t>(v, 1ull << 24);
}

std::string_view attr_or(const XmlStream& x, std::string_view local) {
  const std::string_view* v = x.attribute(local);
  return v ? *v : std::string_view();
}

std::string valid_utf8(std::string s) { return is_valid_utf8(s) ? s : repair_utf8(s); }

// One table cell as read: views of its attributes and of the text of its
// paragraphs, into the bytes the stream holds or into OdsCellTexts.
struct OdsCell {
  std::string_view office_type, calc_type, value, date_value, time_value, boolean_value, formula;
  std::optional<std::string_view> string_value;
  uint64_t repeat = 1;
  uint64_t rows_spanned = 1, columns_spanned = 1;  // a merged range it begins
  std::string_view text;                           // paragraphs joined by "\n"
  std::string_view link;                           // the first link in its paragraphs
};

// What a cell read through the stream's events holds until its end.
struct OdsCellTexts {
  std::string office_type, calc_type, value, date_value, time_value, boolean_value, formula, string_value;
  std::string text, link;
};

// One attribute of a cell's start tag, by its local name; `calc` when its
// prefix is "calcext:".
void take_cell_attribute(OdsCell& c, std::string_view n, bool calc, std::string_view value) {
  if (n == "value-type") {
    (calc ? c.calc_type : c.office_type) = value;
  } else if (n == "value") {
    c.value = value;
  } else if (n == "date-value") {
    c.date_value = value;
  } else if (n == "time-value") {
    c.time_value = value;
  } else if (n == "boolean-value") {
    c.boolean_value = value;
  } else if (n == "string-value") {
    c.string_value = value;
  } else if (n == "formula") {
    c.formula = value;
  } else if (n == "number-columns-repeated") {
    c.repeat = repeat_count(value);
  } else if (n == "number-rows-spanned") {
    c.rows_spanned = repeat_count(value);
  } else if (n == "number-columns-spanned") {
    c.columns_spanned = repeat_count(value);
  }
}

bool blank(std::string_view s) { return trim_ws(s).empty(); }

// The value of one cell, or nothing when it holds none. A formula whose
// type names a number, date, time or flag but whose value is missing or
// blank was never calculated: it holds none either.
std::optional<CellValue> cell_value(const OdsCell& c) {
  const bool formula = !c.formula.empty();
  // Writers without the extended value type store a formula's error as an
  // empty text that shows the error's code: it is that error.
  const bool error_as_text = formula && c.calc_type.empty() && (c.office_type == "string" || c.office_type.empty()) &&
                             (!c.string_value || c.string_value->empty());
  if (c.calc_type == "error" || error_as_text) {
    CellValue v;
    if (parse_cell_error(trim_ws(c.text), v.error)) {
      v.kind = CellKind::Error;
      return v;
    }
    if (!error_as_text) return CellValue::of_text(valid_utf8(std::string(c.text)));
  }
  const std::string_view type = c.office_type;
  // A flag a formula gives is stored as the number 1 or 0, its extended
  // type saying it is a flag.
  if (double d; c.calc_type == "boolean" && type == "float" && parse_stored_number(c.value, d)) {
    CellValue v;
    v.kind = CellKind::Bool;
    v.boolean = d != 0;
    return v;
  }
  if (type == "float" || type == "percentage" || type == "currency") {
    double d;
    if (parse_stored_number(c.value, d)) return number_cell(d);
    if (formula && blank(c.value)) return std::nullopt;
    return CellValue::of_text(valid_utf8(std::string(c.text)));
  }
  if (formula && ((type == "date" && blank(c.date_value)) || (type == "time" && blank(c.time_value)) ||
                  (type == "boolean" && blank(c.boolean_value)))) {
    return std::nullopt;
  }
  if (type == "date" || type == "time") {
    CellValue v;
    v.kind = type == "date" ? CellKind::DateTimeIso : CellKind::DurationIso;
    v.text = valid_utf8(std::string(type == "date" ? c.date_value : c.time_value));
    return v;
  }
  if (type == "boolean") {
    CellValue v;
    v.kind = CellKind::Bool;
    v.boolean = c.boolean_value == "true";
    return v;
  }
  if (type == "string") {
    if (c.string_value) return CellValue::of_text(valid_utf8(std::string(*c.string_value)));
    return CellValue::of_text(valid_utf8(std::string(c.text)));
  }
  if (c.text.empty()) return std::nullopt;
  return CellValue::of_text(valid_utf8(std::string(c.text)));
}

std::string formula_text(std::string_view s) {
  if (s.empty()) return {};
  // "of:=SUM([.A1:.A3])": the namespace prefix and "=" are not the formula.
  if (size_t colon = s.find(':'); colon != std::string_view::npos && colon < 8 && s.find('=') == colon + 1) {
    s.remove_prefix(colon + 1);
  }
  while (!s.empty() && s.front() == '=') s.remove_prefix(1);
  return valid_utf8(std::string(s));
}

// A row's cell that holds something, until the row is placed.
struct OdsRowItem {
  uint64_t col, repeat;
  CellValue value;
  std::string formula;
  std::string link;
};

struct TableCursor {
  std::vector<CellRange::Placed> values;
  std::vector<FormulaRange::Placed> formulas;
  std::vector<CellPosition> uncached;
  SheetLinks links;
  std::vector<CellSpan> merged;
  uint64_t row = 0;
  HeldBytes held;
  // Reused from cell to cell and row to row.
  OdsCellTexts texts;
  std::vector<OdsRowItem> items;
};

// A link as the other formats give it. A relative link in a package is
// written from inside it, one folder down, so "../D-101.pdf" names the file
// beside the workbook.
std::string link_target(std::string_view href) {
  if (href.starts_with("../")) href.remove_prefix(3);
  return valid_utf8(std::string(href));
}

// Reads one paragraph from just after its Start: spans and links flattened,
// <text:s> spaces, tabs and line breaks kept, notes left out; the target of
// the first link goes to `link` when it is empty.
bool read_paragraph(XmlStream& x, std::string& out, std::string& link) {
  const size_t depth = x.depth();
  for (;;) {
    Ev e = x.next();
    if (e == Ev::Error || e == Ev::End_of_document) return false;
    if (e == Ev::End) {
      if (x.depth() < depth) return true;
    } else if (e == Ev::Text) {
      if (out.size() > XmlStream::kMaxTokenBytes) return false;
      out += x.text();
    } else {
      const std::string_view name = x.name();
      if (name == "s") {
        out.append(std::min<uint64_t>(repeat_count(attr_or(x, "c")), 1024), ' ');
        if (!x.skip_element()) return false;
      } else if (name == "tab") {
        out.push_back('\t');
        if (!x.skip_element()) return false;
      } else if (name == "line-break") {
        out.push_back('\n');
        if (!x.skip_element()) return false;
      } else if (name == "note" || name == "annotation") {
        if (!x.skip_element()) return false;
      } else if (name == "a" && link.empty()) {
        if (const std::string_view* href = x.attribute("href"); href && !blank(*href)) link = link_target(*href);
      }
    }
  }
}

// From just after a cell's Start to its End; `c` views `texts`.
bool read_cell(XmlStream& x, OdsCell& c, OdsCellTexts& texts) {
  c = OdsCell{};
  for (const XmlStream::Attribute& a : x.attributes()) {
    take_cell_attribute(c, a.name, a.qualified.substr(0, 8) == "calcext:", a.value);
  }
  // The attributes' views end with the next event: the cell keeps copies.
  auto keep = [](std::string& store, std::string_view& v) {
    store.assign(v);
    v = store;
  };
  keep(texts.office_type, c.office_type);
  keep(texts.calc_type, c.calc_type);
  keep(texts.value, c.value);
  keep(texts.date_value, c.date_value);
  keep(texts.time_value, c.time_value);
  keep(texts.boolean_value, c.boolean_value);
  keep(texts.formula, c.formula);
  if (c.string_value) keep(texts.string_value, *c.string_value);
  texts.text.clear();
  texts.link.clear();
  const size_t depth = x.depth();
  bool first = true;
  for (;;) {
    Ev e = x.next();
    if (e == Ev::Error || e == Ev::End_of_document) return false;
    if (e == Ev::End && x.depth() < depth) break;
    if (e != Ev::Start) continue;
    if (x.name() == "p") {
      if (!first) texts.text.push_back('\n');
      first = false;
      if (!read_paragraph(x, texts.text, texts.link)) return false;
    } else if (!x.skip_element()) {
      return false;
    }
  }
  c.text = texts.text;
  c.link = texts.link;
  return true;
}

bool ods_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether `s` holds `word` at `k`, compared a byte at a time.
bool ods_holds_at(std::string_view s, size_t k, std::string_view word) {
  if (s.size() < k || s.size() - k < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (s[k + i] != word[i]) return false;
  }
  return true;
}

// One <table:table-cell> element at the start of `s` in its plainest form:
// attributes with names of letters, '-' and prefixes, and values in quotes
// with nothing to decode; then nothing, or one <text:p> holding a text with
// nothing to decode, and its end tag; or the tag closed "/>". Its length,
// with `c` viewing `s`, else 0: anything else is the events' to read.
size_t plain_ods_cell(std::string_view s, OdsCell& c) {
  constexpr std::string_view kOpen = "<table:table-cell", kClose = "</table:table-cell>";
  constexpr std::string_view kP = "<text:p>", kEndP = "</text:p>";
  if (!ods_holds_at(s, 0, kOpen) || s.size() <= kOpen.size()) return 0;
  size_t k = kOpen.size();
  if (!(ods_space(s[k]) || s[k] == '>' || s[k] == '/')) return 0;
  c = OdsCell{};
  for (;;) {
    while (k < s.size() && ods_space(s[k])) ++k;
    if (k >= s.size()) return 0;
    if (s[k] == '>') {
      ++k;
      break;
    }
    if (s[k] == '/') return k + 1 < s.size() && s[k + 1] == '>' ? k + 2 : 0;
    const size_t name = k;
    size_t local = k;
    while (k < s.size() &&
           ((s[k] >= 'a' && s[k] <= 'z') || (s[k] >= 'A' && s[k] <= 'Z') || s[k] == '-' || s[k] == ':')) {
      if (s[k] == ':') local = k + 1;
      ++k;
    }
    if (k == name || local == k || k + 1 >= s.size() || s[k] != '=' || (s[k + 1] != '"' && s[k + 1] != '\'')) {
      return 0;
    }
    const std::string_view qualified = s.substr(name, k - name);
    const char quote = s[k + 1];
    k += 2;
    const void* close = std::memchr(s.data() + k, quote, s.size() - k);
    if (!close) return 0;
    const size_t end = static_cast<size_t>(static_cast<const char*>(close) - s.data());
    const std::string_view value = s.substr(k, end - k);
    for (const char ch : value) {
      if (ch == '&' || ch == '<' || ch == '\t' || ch == '\n' || ch == '\r') return 0;
    }
    if (qualified.starts_with("xmlns")) return 0;
    take_cell_attribute(c, s.substr(local, k - 2 - local), qualified.substr(0, 8) == "calcext:", value);
    k = end + 1;
  }
  if (ods_holds_at(s, k, kClose)) return k + kClose.size();
  if (!ods_holds_at(s, k, kP)) return 0;
  k += kP.size();
  // A cell's figure or text is short; anything longer is the events' to
  // read and to bound.
  constexpr size_t kPlainTextBytes = 4096;
  const size_t span = std::min(s.size() - k, kPlainTextBytes + kEndP.size());
  const void* lt = std::memchr(s.data() + k, '<', span);
  if (!lt) return 0;
  const size_t end = static_cast<size_t>(static_cast<const char*>(lt) - s.data());
  const std::string_view text = s.substr(k, end - k);
  for (const char ch : text) {
    if (ch == '&' || ch == '\r') return 0;
  }
  if (!ods_holds_at(s, end, kEndP) || !ods_holds_at(s, end + kEndP.size(), kClose)) return 0;
  c.text = text;
  return end + kEndP.size() + kClose.size();
}

// Takes one cell of a row read so far: its merged range, and what it holds
// into `items`; an error text for a cell beyond the limits.
std::optional<std::string> take_row_cell(TableCursor& t, std::vector<OdsRowItem>& items, const OdsCell& cell,
                                         bool covered, uint64_t& col) {
  const uint64_t repeat = cell.repeat;
  if ((cell.rows_spanned > 1 || cell.columns_spanned > 1) && !covered && col <= kMaxSheetCol && t.row <= kMaxSheetRow) {
    // Kept for the row's first repeat only: a repeated row that starts a
    // range downwards would overlap its own repeats.
    if (!t.held.room_for_one_more(t.merged)) return std::string(kTooLarge);
    const auto row = static_cast<uint32_t>(t.row), first = static_cast<uint32_t>(col);
    t.merged.push_back({row, first,
                        static_cast<uint32_t>(std::min<uint64_t>(t.row + cell.rows_spanned - 1, kMaxSheetRow)),
                        static_cast<uint32_t>(std::min<uint64_t>(col + cell.columns_spanned - 1, kMaxSheetCol))});
  }
  std::string formula = formula_text(cell.formula);
  auto value = cell_value(cell);
  if (value || !formula.empty() || !cell.link.empty()) {
    if (col + repeat - 1 > kMaxSheetCol) return "cell beyond the sheet's last column";
    items.push_back({col, repeat, value ? std::move(*value) : CellValue{}, std::move(formula), std::string(cell.link)});
  }
  col += repeat;
  return std::nullopt;
}

// From just after a row's Start to its End; an error text for a row beyond
// the limits, std::nullopt otherwise (XML faults show in x.error()).
std::optional<std::string> read_row(XmlStream& x, TableCursor& t, bool& xml_ok) {
  const uint64_t repeat_rows = repeat_count(attr_or(x, "number-rows-repeated"));
  std::vector<OdsRowItem>& items = t.items;
  items.clear();
  uint64_t col = 0;
  const size_t depth = x.depth();
  OdsCell cell;
  xml_ok = false;
  for (;;) {
    // Cells in their plainest form are taken straight from the bytes held:
    // most sheets hold nothing else, and reading each cell's events costs
    // more than the cell. The first other thing is left to the events.
    const std::string_view held = x.buffered();
    size_t taken = 0;
    while (taken < held.size()) {
      const size_t n = plain_ods_cell(held.substr(taken), cell);
      if (n == 0) break;
      if (auto err = take_row_cell(t, items, cell, false, col)) {
        x.consume_buffered(taken);
        xml_ok = true;
        return err;
      }
      taken += n;
    }
    x.consume_buffered(taken);
    Ev e = x.next();
    if (e == Ev::Error || e == Ev::End_of_document) return std::nullopt;
    if (e == Ev::End && x.depth() < depth) break;
    if (e != Ev::Start) continue;
    const std::string_view name = x.name();
    if (name != "table-cell" && name != "covered-table-cell") {
      if (!x.skip_element()) return std::nullopt;
      continue;
    }
    const bool covered = name == "covered-table-cell";
    if (!read_cell(x, cell, t.texts)) return std::nullopt;
    if (auto err = take_row_cell(t, items, cell, covered, col)) {
      xml_ok = true;
      return err;
    }
  }
  xml_ok = true;
  if (!items.empty()) {
    if (t.row + repeat_rows - 1 > kMaxSheetRow) return "cell beyond the sheet's last row";
    // Counted before anything is expanded, so a few bytes of repeat counts
    // cannot allocate gigabytes first.
    uint64_t per_row = 0;
    for (const OdsRowItem& it : items) {
      per_row += it.repeat * ((it.value.kind != CellKind::Empty) + !it.formula.empty() + !it.link.empty());
    }
    if (!t.held.cells_within(t.values.size() + t.formulas.size() + per_row * repeat_rows)) {
      return "the sheet holds more cells than can be read";
    }
    for (uint64_t r = 0; r < repeat_rows; ++r) {
      for (OdsRowItem& it : items) {
        const bool has_value = it.value.kind != CellKind::Empty;
        for (uint64_t k = 0; k < it.repeat; ++k) {
          const auto row = static_cast<uint32_t>(t.row + r);
          const auto cc = static_cast<uint32_t>(it.col + k);
          // The last copy of a cell takes its texts over.
          const bool last = r + 1 == repeat_rows && k + 1 == it.repeat;
          if (has_value) {
            if (!t.held.room_for_one_more(t.values) || !t.held.add_text(it.value.text)) return std::string(kTooLarge);
            t.values.push_back({row, cc, last ? std::move(it.value) : it.value});
          }
          if (!it.formula.empty()) {
            if (!t.held.room_for_one_more(t.formulas) || !t.held.add_text(it.formula)) {
              return std::string(kTooLarge);
            }
            t.formulas.push_back({row, cc, last ? std::move(it.formula) : it.formula});
            if (!has_value) {
              // A formula with no value was saved without being computed.
              if (!t.held.room_for_one_more(t.uncached)) return std::string(kTooLarge);
              t.uncached.push_back({row, cc});
            }
          }
          if (!it.link.empty()) {
            // Counted like the other formats' links: a map node and its text.
            constexpr uint64_t kLinkNodeBytes =
                sizeof(SheetLinks::value_type) + 4 * sizeof(void*) + HeldBytes::kAllocationOverhead;
            if (!t.held.add(kLinkNodeBytes) || !t.held.add_text(it.link)) return std::string(kTooLarge);
            t.links.insert_or_assign(CellPosition{row, cc}, it.link);
          }
        }
      }
    }
  }
  t.row += repeat_rows;
  return std::nullopt;
}

// Walks content.xml to the tables of the spreadsheet body one by one,
// noting on the way the automatic table styles that hide a table.
class ContentWalk {
 public:
  explicit ContentWalk(XmlStream x) : x_(std::move(x)) {}

  // To the Start of the next table (depth 4): true there, false at the end
  // of the document; an error text when the XML is broken. The caller reads
  // the table to its End or skips it.
  Result<bool> next_table() {
    // document-content 1, automatic-styles 2, style 3, table-properties 4;
    // body 2, spreadsheet 3, table 4.
    if (!started_) {
      started_ = true;
      if (x_.next() == Ev::Error) return CommandError::invalid(x_.error());
    }
    for (;;) {
      const Ev e = x_.next();
      if (e == Ev::Error) return CommandError::invalid(x_.error());
      if (e == Ev::End_of_document) return false;
      const size_t d = x_.depth();
      if (e == Ev::End) {
        if (d < 2) in_body_ = in_styles_ = false;
        if (d < 3) in_sheet_ = false, style_.clear();
        continue;
      }
      if (e != Ev::Start) continue;
      const std::string_view name = x_.name();
      if (d == 2 && name == "body") {
        in_body_ = true;
      } else if (d == 2 && name == "automatic-styles") {
        in_styles_ = true;
      } else if (d == 3 && in_styles_ && name == "style") {
        style_.assign(attr_or(x_, "family") == "table" ? attr_or(x_, "name") : std::string_view());
      } else if (d == 4 && in_styles_ && name == "table-properties" && !style_.empty() &&
                 attr_or(x_, "display") == "false") {
        // A workbook has a few table styles; a part listing more is hostile.
        if (hidden_styles_.size() < kMaxTableStyles) hidden_styles_.insert(style_);
        if (!x_.skip_element()) return CommandError::invalid(x_.error());
      } else if (d == 3 && in_body_ && name == "spreadsheet") {
        in_sheet_ = saw_spreadsheet_ = true;
      } else if (d == 4 && in_sheet_ && name == "table") {
        return true;
      } else if (!x_.skip_element()) {
        return CommandError::invalid(x_.error());
      }
    }
  }

  XmlStream& stream() { return x_; }
  bool saw_spreadsheet() const { return saw_spreadsheet_; }
  // At a table's Start: whether its style hides it.
  bool table_hidden() const { return hidden_styles_.find(attr_or(x_, "style-name")) != hidden_styles_.end(); }

 private:
  static constexpr size_t kMaxTableStyles = 0x10000;
  XmlStream x_;
  bool started_ = false, in_body_ = false, in_styles_ = false, in_sheet_ = false, saw_spreadsheet_ = false;
  std::string style_;  // the table style being read
  std::set<std::string, std::less<>> hidden_styles_;
};

std::optional<XmlStream> open_content(const std::filesystem::path& path, std::optional<ZipArchive>& zip,
                                      std::string& error) {
  ZipArchive::OpenError open_error;
  zip = ZipArchive::open(path, open_error);
  if (!zip) {
    error = "cannot open the file: " + open_error.message;
    return std::nullopt;
  }
  auto x = open_xml_part(*zip, "content.xml", error);
  if (!x) error = "content.xml: " + error;
  return x;
}

// Reads the table the stream stands at, from its Start to its End.
std::optional<std::string> read_table(XmlStream& s, const std::string& name, TableCursor& t,
                                      std::optional<std::string>& sheet_error) {
  // Rows sit directly in the table or inside row groups and header rows.
  std::vector<size_t> containers{s.depth()};
  for (;;) {
    Ev e = s.next();
    if (e == Ev::Error || e == Ev::End_of_document) return s.error();
    const size_t d = s.depth();
    if (e == Ev::End) {
      while (!containers.empty() && d < containers.back()) containers.pop_back();
      if (containers.empty()) return std::nullopt;
      continue;
    }
    if (e != Ev::Start) continue;
    const std::string_view element = s.name();
    if (d == containers.back() + 1 && element == "table-row") {
      bool xml_ok = true;
      if (auto err = read_row(s, t, xml_ok)) {
        sheet_error = name + ": " + *err;
        return std::nullopt;
      }
      if (!xml_ok) return s.error().empty() ? std::string("content.xml: malformed XML") : s.error();
    } else if (d == containers.back() + 1 &&
               (element == "table-row-group" || element == "table-header-rows" || element == "table-rows")) {
      containers.push_back(d);
    } else if (!s.skip_element()) {
      return s.error();
    }
  }
}

struct OdsBackend final : WorkbookReader::Backend {
  std::filesystem::path path;
  // The walk of the last sheet read, standing just after its table, and the
  // archive it reads from; gone after a failure.
  std::optional<ZipArchive> zip;
  std::optional<ContentWalk> walk;
  size_t next_table = 0;  // the index of the table the walk comes to next
  // The first sheet, read while the tables were listed, when it is shown:
  // a workbook of one sheet is then streamed once, not twice. Dropped when
  // another sheet is asked for first.
  std::optional<SheetData> first_sheet;

  Result<SheetData> read_sheet(size_t index) override;
};

Result<SheetData> OdsBackend::read_sheet(size_t index) {
  if (first_sheet && index == 0) {
    SheetData data = std::move(*first_sheet);
    first_sheet.reset();
    return data;
  }
  first_sheet.reset();
  if (!walk || index < next_table) {
    // A fresh archive for a walk from the start: reading content.xml again
    // is not the archive inflating beyond its limits.
    walk.reset();
    std::string error;
    auto x = open_content(path, zip, error);
    if (!x) return CommandError::invalid(error);
    walk.emplace(std::move(*x));
    next_table = 0;
  }
  auto failed = [&](CommandError e) {
    walk.reset();
    return e;
  };
  for (;;) {
    auto at_table = walk->next_table();
    if (!at_table) return failed(at_table.error());
    if (!*at_table) return failed(CommandError::invalid("content.xml: the table of " + names[index] + " is missing"));
    if (next_table++ == index) break;
    if (!walk->stream().skip_element()) return failed(CommandError::invalid(walk->stream().error()));
  }
  TableCursor t;
  std::optional<std::string> sheet_error;
  auto err = read_table(walk->stream(), names[index], t, sheet_error);
  if (err || sheet_error) {
    bound = t.held.passed();
    // A sheet refused for its size leaves the walk inside its table.
    return failed(CommandError::invalid(err ? *err : *sheet_error));
  }
  return SheetData{CellRange(std::move(t.values)), FormulaRange(std::move(t.formulas)), std::move(t.links),
                   std::move(t.uncached), std::move(t.merged)};
}

}  // namespace

BackendResult open_ods_backend(const std::filesystem::path& path, ReadBound&) {
  ZipArchive::OpenError open_error;
  auto zip = ZipArchive::open(path, open_error);
  if (!zip) {
    if (open_error.file_failed) return CommandError::invalid("cannot open the file: " + open_error.message);
    return CommandError::invalid("the file is not a valid OpenDocument (zip) archive: " + open_error.message);
  }
  if (auto mimetype = zip->read("mimetype")) {
    std::string_view m = trim_ws(*mimetype);
    if (m != "application/vnd.oasis.opendocument.spreadsheet") {
      return CommandError::invalid("the file is not an OpenDocument spreadsheet");
    }
  }
  if (auto manifest = zip->read("META-INF/manifest.xml")) {
    if (manifest->find("encryption-data") != std::string::npos) {
      return CommandError::invalid("the document is password-protected; remove the password first");
    }
  }
  auto backend = std::make_unique<OdsBackend>();
  backend->path = path;
  std::string error;
  auto x = open_xml_part(*zip, "content.xml", error);
  if (!x) return CommandError::invalid("content.xml: " + error);
  // The first table, when shown, is read on the way; should it pass a
  // bound, the tables are listed again without it, and reading it later
  // says why.
  bool read_first = true;
  for (bool again = true; again;) {
    again = false;
    ContentWalk walk(std::move(*x));
    backend->names.clear();
    backend->visibility.clear();
    for (;;) {
      auto at_table = walk.next_table();
      if (!at_table) return at_table.error();
      if (!*at_table) break;
      if (backend->names.size() >= 0x10000) return CommandError::invalid("content.xml holds too many tables");
      const std::string_view* name = walk.stream().attribute("name");
      backend->names.push_back(valid_utf8(std::string(name ? *name : std::string_view())));
      const bool hidden = walk.table_hidden();
      backend->visibility.push_back(hidden ? SheetVisibility::Hidden : SheetVisibility::Visible);
      if (backend->names.size() == 1 && read_first && !hidden) {
        std::optional<std::string> sheet_error;
        try {
          TableCursor t;
          if (auto err = read_table(walk.stream(), backend->names[0], t, sheet_error)) {
            return CommandError::invalid(*err);
          }
          if (!sheet_error) {
            backend->first_sheet = SheetData{CellRange(std::move(t.values)), FormulaRange(std::move(t.formulas)),
                                             std::move(t.links), std::move(t.uncached), std::move(t.merged)};
            continue;
          }
        } catch (const std::bad_alloc&) {
          // Out of memory is the sheet's to tell, when it is read.
        }
        read_first = false;
        again = true;
        x = open_xml_part(*zip, "content.xml", error);
        if (!x) return CommandError::invalid("content.xml: " + error);
        break;
      }
      if (!walk.stream().skip_element()) return CommandError::invalid(walk.stream().error());
    }
    if (!again && !walk.saw_spreadsheet()) return CommandError::invalid("content.xml holds no spreadsheet");
  }
  return BackendResult(std::unique_ptr<WorkbookReader::Backend>(std::move(backend)));
}

}  // namespace corvane
