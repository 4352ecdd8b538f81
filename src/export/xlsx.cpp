/*
 * Wraps libxlsxwriter for the exports and turns cell values read from workbooks back into text. A
 * writer runs inside write_workbook_replacing, which makes the workbook on a temporary path, lets
 * a callback fill it, saves it and has the result checked before it takes the target's place.
 * Within the callback, begin_sheet sets up a SheetWriter, the cell writers store cleaned content
 * and record the width each column needs, and apply_column_widths comes last to set those widths.
 * Worksheets and formats belong to the workbook and are gone once it is saved or dropped.
 */
#include "export/xlsx.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <system_error>

#include "util/replace_file.h"
#include "util/text.h"

namespace corvane {
namespace {

// libxlsxwriter prints numbers with printf when the file is written, so a
// process locale with a decimal comma would corrupt every number. The C
// numeric locale is set for this thread only, leaving other threads alone.
class CNumericLocale {
 public:
  // Starts from a copy of the thread's current locale, so only the numeric category changes.
  // newlocale takes over `base` when it succeeds, which is why `base` is freed here only when it
  // fails. If either step fails, `c_` stays zero and the thread's locale is left as it was.
  CNumericLocale() {
    locale_t base = duplocale(uselocale(static_cast<locale_t>(0)));
    if (!base) return;
    c_ = newlocale(LC_NUMERIC_MASK, "C", base);
    if (!c_) {
      freelocale(base);
      return;
    }
    previous_ = uselocale(c_);
  }
  ~CNumericLocale() {
    if (!c_) return;
    // The old locale has to be back in force before `c_` is freed, since a locale still in use
    // must not be freed.
    uselocale(previous_);
    freelocale(c_);
  }
  // A copy would free the same locale a second time.
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  locale_t c_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

// Column widths in characters: no column made by begin_sheet is narrower than the first, and none
// is set wider than the second, however long its text.
constexpr double kStartWidth = 8;
constexpr double kMaxWidth = 70;
constexpr uint32_t kTitleColour = 0x4B5832;

// Lets a cell be written to the right of the last heading: with 3 widths, column 5 extends the
// list to 6, the new ones at the start width.
void grow_to(SheetWriter& sheet, uint16_t col) {
  if (col >= sheet.widths.size()) sheet.widths.resize(static_cast<size_t>(col) + 1, kStartWidth);
}

void widen(SheetWriter& sheet, uint16_t col, double estimate) {
  grow_to(sheet, col);
  sheet.widths[col] = std::max(sheet.widths[col], estimate);
}

// from_chars takes a decimal point whatever the locale, where strtod would follow it. Text that
// does not parse or is out of a double's range gives 0.
double decimal_as_double(const std::string& plain) {
  double d = 0;
  auto r = std::from_chars(plain.data(), plain.data() + plain.size(), d);
  return r.ec == std::errc() ? d : 0;
}

std::string fold_case(std::string_view s) { return to_lower_full(s); }

// Spreadsheet programs treat "Costs" and "COSTS" as the same sheet name, so both sides are folded.
// The set keeps the names as they were written, so a plain lookup would miss such a pair and each
// entry is compared in turn.
bool name_taken(const std::set<std::string>& used, const std::string& candidate) {
  const std::string folded = fold_case(candidate);
  for (const std::string& u : used) {
    if (fold_case(u) == folded) return true;
  }
  return false;
}

// Functions newer than the first version of the file format. The file
// stores them with a prefix; written bare, a spreadsheet program shows
// #NAME? instead of their result.
constexpr std::string_view kFutureFunctions[] = {"ACOT",
                                                 "ACOTH",
                                                 "AGGREGATE",
                                                 "ANCHORARRAY",
                                                 "ARABIC",
                                                 "ARRAYTOTEXT",
                                                 "BASE",
                                                 "BETA.DIST",
                                                 "BETA.INV",
                                                 "BINOM.DIST",
                                                 "BINOM.DIST.RANGE",
                                                 "BINOM.INV",
                                                 "BITAND",
                                                 "BITLSHIFT",
                                                 "BITOR",
                                                 "BITRSHIFT",
                                                 "BITXOR",
                                                 "BYCOL",
                                                 "BYROW",
                                                 "CEILING.MATH",
                                                 "CEILING.PRECISE",
                                                 "CHISQ.DIST",
                                                 "CHISQ.DIST.RT",
                                                 "CHISQ.INV",
                                                 "CHISQ.INV.RT",
                                                 "CHISQ.TEST",
                                                 "CHOOSECOLS",
                                                 "CHOOSEROWS",
                                                 "COMBINA",
                                                 "CONCAT",
                                                 "CONFIDENCE.NORM",
                                                 "CONFIDENCE.T",
                                                 "COT",
                                                 "COTH",
                                                 "COVARIANCE.P",
                                                 "COVARIANCE.S",
                                                 "CSC",
                                                 "CSCH",
                                                 "DAYS",
                                                 "DECIMAL",
                                                 "DROP",
                                                 "ERF.PRECISE",
                                                 "ERFC.PRECISE",
                                                 "EXPAND",
                                                 "EXPON.DIST",
                                                 "F.DIST",
                                                 "F.DIST.RT",
                                                 "F.INV",
                                                 "F.INV.RT",
                                                 "F.TEST",
                                                 "FILTERXML",
                                                 "FLOOR.MATH",
                                                 "FLOOR.PRECISE",
                                                 "FORECAST.ETS",
                                                 "FORECAST.ETS.CONFINT",
                                                 "FORECAST.ETS.SEASONALITY",
                                                 "FORECAST.ETS.STAT",
                                                 "FORECAST.LINEAR",
                                                 "FORMULATEXT",
                                                 "GAMMA",
                                                 "GAMMA.DIST",
                                                 "GAMMA.INV",
                                                 "GAMMALN.PRECISE",
                                                 "GAUSS",
                                                 "HSTACK",
                                                 "HYPGEOM.DIST",
                                                 "IFNA",
                                                 "IFS",
                                                 "IMCOSH",
                                                 "IMCOT",
                                                 "IMCSC",
                                                 "IMCSCH",
                                                 "IMSEC",
                                                 "IMSECH",
                                                 "IMSINH",
                                                 "IMTAN",
                                                 "ISFORMULA",
                                                 "ISOMITTED",
                                                 "ISOWEEKNUM",
                                                 "LAMBDA",
                                                 "LET",
                                                 "LOGNORM.DIST",
                                                 "LOGNORM.INV",
                                                 "MAKEARRAY",
                                                 "MAP",
                                                 "MAXIFS",
                                                 "MINIFS",
                                                 "MODE.MULT",
                                                 "MODE.SNGL",
                                                 "MUNIT",
                                                 "NEGBINOM.DIST",
                                                 "NORM.DIST",
                                                 "NORM.INV",
                                                 "NORM.S.DIST",
                                                 "NORM.S.INV",
                                                 "NUMBERVALUE",
                                                 "PDURATION",
                                                 "PERCENTILE.EXC",
                                                 "PERCENTILE.INC",
                                                 "PERCENTRANK.EXC",
                                                 "PERCENTRANK.INC",
                                                 "PERMUTATIONA",
                                                 "PHI",
                                                 "POISSON.DIST",
                                                 "QUARTILE.EXC",
                                                 "QUARTILE.INC",
                                                 "QUERYSTRING",
                                                 "RANDARRAY",
                                                 "RANK.AVG",
                                                 "RANK.EQ",
                                                 "REDUCE",
                                                 "RRI",
                                                 "SCAN",
                                                 "SEC",
                                                 "SECH",
                                                 "SEQUENCE",
                                                 "SHEET",
                                                 "SHEETS",
                                                 "SINGLE",
                                                 "SKEW.P",
                                                 "SORTBY",
                                                 "STDEV.P",
                                                 "STDEV.S",
                                                 "SWITCH",
                                                 "T.DIST",
                                                 "T.DIST.2T",
                                                 "T.DIST.RT",
                                                 "T.INV",
                                                 "T.INV.2T",
                                                 "T.TEST",
                                                 "TAKE",
                                                 "TEXTAFTER",
                                                 "TEXTBEFORE",
                                                 "TEXTJOIN",
                                                 "TEXTSPLIT",
                                                 "TOCOL",
                                                 "TOROW",
                                                 "UNICHAR",
                                                 "UNICODE",
                                                 "UNIQUE",
                                                 "VALUETOTEXT",
                                                 "VAR.P",
                                                 "VAR.S",
                                                 "VSTACK",
                                                 "WEBSERVICE",
                                                 "WEIBULL.DIST",
                                                 "WRAPCOLS",
                                                 "WRAPROWS",
                                                 "XLOOKUP",
                                                 "XMATCH",
                                                 "XOR",
                                                 "Z.TEST"};
// Newer functions that live in the worksheet-function namespace as well.
constexpr std::string_view kWorksheetFutureFunctions[] = {"FILTER", "SORT"};

// The dot counts as part of a name, so NORM.S.DIST is read as one word and looked up whole.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_'; }

// Looks up the whole name in capitals, so "ifna" is found as IFNA while a longer name that merely
// contains it is not. An empty result means the function is stored bare.
std::string_view future_prefix(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto listed = [&](const auto& list) { return std::find(std::begin(list), std::end(list), upper) != std::end(list); };
  if (listed(kFutureFunctions)) return "_xlfn.";
  if (listed(kWorksheetFutureFunctions)) return "_xlfn._xlws.";
  return {};
}

// The formula with the stored prefix before every newer function it calls;
// texts and quoted sheet names are left alone. A formula that already holds
// a prefix is taken as written.
std::string with_future_prefixes(std::string_view formula) {
  if (formula.find("_xlfn.") != std::string_view::npos) return std::string(formula);
  std::string out;
  out.reserve(formula.size());
  size_t i = 0;
  while (i < formula.size()) {
    const char c = formula[i];
    // Copies a quoted stretch unchanged, so "IFS(" inside a text gets no prefix. A doubled quote
    // needs no case of its own: "a""b" is taken as two stretches side by side. Without a closing
    // quote, the rest of the formula is copied as it stands.
    if (c == '"' || c == '\'') {
      const size_t close = formula.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? formula.size() : close + 1;
      out.append(formula.substr(i, end - i));
      i = end;
      continue;
    }
    if (!is_name_char(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < formula.size() && is_name_char(formula[end])) ++end;
    const std::string_view name = formula.substr(i, end - i);
    // Only a name directly before a parenthesis is a call; DAYS as a defined name stays bare.
    // "SUM(IFNA(A1,0))" becomes "SUM(_xlfn.IFNA(A1,0))", as SUM gets an empty prefix.
    if (end < formula.size() && formula[end] == '(') out.append(future_prefix(name));
    out.append(name);
    i = end;
  }
  return out;
}

}  // namespace

// Frees the workbook held so far without saving it, then takes over the other's. The test for
// self-assignment keeps it from freeing the very workbook it is about to keep.
XlsxWorkbook& XlsxWorkbook::operator=(XlsxWorkbook&& o) noexcept {
  if (this != &o) {
    if (wb_) lxw_workbook_free(wb_);
    wb_ = o.wb_;
    o.wb_ = nullptr;
  }
  return *this;
}

XlsxWorkbook::~XlsxWorkbook() {
  if (wb_) lxw_workbook_free(wb_);
}

// Can succeed only once: the workbook is given up whether or not the save works, and a further
// call finds nothing and returns the null-parameter error. Worksheet and format pointers taken
// from it must not be used afterwards.
lxw_error XlsxWorkbook::save() {
  if (!wb_) return LXW_ERROR_NULL_PARAMETER_IGNORED;
  // Has to live until workbook_close returns, because the numbers are printed during that call.
  CNumericLocale c_numbers;
  lxw_workbook* wb = wb_;
  wb_ = nullptr;  // workbook_close frees it in every case
  return workbook_close(wb);
}

// Gives an empty XlsxWorkbook when the library cannot make one, so the caller tests the result
// before using it. No file is complete until save().
XlsxWorkbook new_workbook(const std::filesystem::path& path) {
  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) return XlsxWorkbook();
  // Zeroed so that the properties not set here are null and get left out. The casts are there
  // because the library's struct has plain char pointers.
  lxw_doc_properties props{};
  props.author = const_cast<char*>("Corvane");
  props.company = const_cast<char*>("Corvane");
  workbook_set_properties(wb, &props);
  return XlsxWorkbook(wb);
}

// Each call adds a separate format to the workbook, so a setting made on one does not show up in
// another. Callers override the base afterwards, as the title does with its size of 14.
lxw_format* new_base_format(XlsxWorkbook& wb) {
  lxw_format* f = workbook_add_format(wb.get());
  format_set_font_name(f, "Arial");
  format_set_font_size(f, 10);
  return f;
}

// The pointers in the result belong to `wb` and hold only until it is saved or dropped; a second
// workbook needs its own set.
WorkbookFormats build_workbook_formats(XlsxWorkbook& wb) {
  WorkbookFormats f;
  f.title_format = new_base_format(wb);
  format_set_font_size(f.title_format, 14);
  format_set_bold(f.title_format);
  format_set_font_color(f.title_format, kTitleColour);

  f.heading_format = new_base_format(wb);
  format_set_bold(f.heading_format);
  format_set_font_color(f.heading_format, 0xFFFFFF);
  format_set_pattern(f.heading_format, LXW_PATTERN_SOLID);
  format_set_bg_color(f.heading_format, kTitleColour);
  format_set_align(f.heading_format, LXW_ALIGN_VERTICAL_CENTER);
  format_set_text_wrap(f.heading_format);

  f.text_format = new_base_format(wb);

  f.money_format = new_base_format(wb);
  format_set_num_format(f.money_format, "#,##0.00");

  f.money_bold_format = new_base_format(wb);
  format_set_bold(f.money_bold_format);
  format_set_num_format(f.money_bold_format, "#,##0.00");

  f.number_format = new_base_format(wb);
  // Number formats change only what is shown. A quantity of 1.23456 appears as 1.2346, but the
  // cell keeps the full value for formulas.
  format_set_num_format(f.number_format, "#,##0.0000");

  f.pct_format = new_base_format(wb);
  format_set_num_format(f.pct_format, "0.0%");

  f.date_format = new_base_format(wb);
  format_set_num_format(f.date_format, "yyyy-mm-dd");
  return f;
}

namespace {

// Readers take "_xHHHH_" for an escaped character, so a text that holds one
// literally has its underscore escaped, as "_x005F_".
bool reads_as_escape(std::string_view s, size_t i) {
  auto is_hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // The length is tested before the characters are read: the pattern is seven long, so index i + 6
  // has to exist. "_x0041_" matches at its first underscore, while "_x41_" does not.
  return s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && is_hex(s[i + 2]) && is_hex(s[i + 3]) &&
         is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == '_';
}

std::string escape_underscores(std::string_view s) {
  std::string escaped;
  escaped.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Adds six characters and lets the original underscore close the escape: "_x0041_" is stored
    // as "_x005F_x0041_", which a reader turns back into "_x0041_".
    if (reads_as_escape(s, i)) escaped += "_x005F";
    escaped += s[i];
  }
  return escaped;
}

// A cell holds at most this many UTF-16 code units, and libxlsxwriter refuses
// a text of more characters as it is stored.
constexpr size_t kCellUnits = 32767;

// The byte length of the UTF-8 sequence `lead` begins (the text is valid).
size_t sequence_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The room the character at `i` takes: two units beyond the Basic
// Multilingual Plane, and an escaped underscore's six more stored characters.
size_t cell_room(std::string_view s, size_t i, size_t length) {
  // Counts the character as it will be stored. A plain letter takes 1, an emoji of four bytes
  // takes 2, and the underscore that opens "_x0041_" takes 7.
  return (length == 4 ? 2 : 1) + (reads_as_escape(s, i) ? 6 : 0);
}

// The longest whole-character prefix of `s` that takes at most `room`.
size_t fitting_prefix(std::string_view s, size_t room) {
  // Works on the text before escaping and returns a length in bytes, so a cut at that point splits
  // neither a character nor an escape. With room for 3, "ab" and a four-byte emoji give 2, since
  // the emoji would bring the total to 4.
  size_t i = 0, used = 0;
  while (i < s.size()) {
    const size_t length = sequence_length(static_cast<unsigned char>(s[i]));
    used += cell_room(s, i, length);
    if (used > room) break;
    i += length;
  }
  return i;
}

}  // namespace

// Makes a text fit to be stored in a cell: drops characters XML or a cell cannot hold, escapes
// what would read as an escape, and shortens what is too long. Tabs and carriage returns are
// dropped, not turned into spaces, so "a\tb" becomes "ab".
std::string clean_cell_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : decode_utf8(text)) {
    // Of what XML allows, a cell keeps line feeds but no other control.
    if (!xml_allows(c) || (c < 32 && c != 10) || (c >= 127 && c <= 159)) continue;
    append_utf8(out, c);
  }
  // `out` is kept unescaped beside the escaped copy, because the cut below has to be made on the
  // text before escaping.
  std::string escaped = escape_underscores(out);
  // No more bytes than the cell's room: no more units or characters either.
  if (escaped.size() <= kCellUnits || fitting_prefix(out, kCellUnits) == out.size()) return escaped;
  // Too long for a cell: cut short, ending with "…", rather than fail the file.
  out.resize(fitting_prefix(out, kCellUnits - 1));
  // Takes the one unit left free by the cut to one less than the cell's room.
  out += "\u2026";
  // Escaped afresh from the shortened text, as the cut may have removed the end of a sequence that
  // needed an escape before.
  return escape_underscores(out);
}

// Estimates a column width from the longest line, as a cell with line feeds is only as wide as
// that one. "ab\nabcd" has a longest line of 4 and gives 1.1 * 4 + 2 = 6.4; an empty text gives 2.
double longest_line_chars(std::string_view text) {
  size_t longest = 0;
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    // With no line feed left, the piece runs to the end of the text, and the loop stops after
    // measuring it.
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    longest = std::max(longest, count_scalars(line));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return 1.1 * static_cast<double>(longest) + 2;
}

// Makes a name the format accepts and no earlier sheet has. The caller keeps one `used` set for
// the whole workbook, since it is the only record of the names already given.
std::string unique_sheet_name(std::string_view text, std::set<std::string>& used) {
  std::string cleaned = clean_cell_text(text);
  for (char& c : cleaned) {
    // These seven characters are not allowed in a sheet name: "A/B" becomes "A-B".
    if (c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\') c = '-';
  }
  std::string_view trimmed = trim_ws(cleaned);
  while (!trimmed.empty() && trimmed.front() == '\'') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '\'') trimmed.remove_suffix(1);
  // A text with nothing left after cleaning still needs a name; further ones become "Sheet (2)",
  // "Sheet (3)" and so on.
  const std::string base = trimmed.empty() ? std::string("Sheet") : std::string(trimmed);

  // Cutting to 31 characters can leave an apostrophe at the end, which the
  // workbook format refuses; the base never starts with one, so some of it
  // always remains.
  auto prefix = [&](size_t n) {
    std::string p = utf8_prefix(base, n);
    while (p.size() > 1 && p.back() == '\'') p.pop_back();
    return p;
  };
  std::string candidate = prefix(31);
  // The suffix is counted into the limit of 31: " (2)" takes 4 and leaves 27 for the base, " (10)"
  // leaves 26. The base is cut anew on each turn, so a longer number never pushes the name past
  // the limit.
  for (int n = 2; name_taken(used, candidate); ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    candidate = prefix(31 - suffix.size()) + suffix;
  }
  used.insert(candidate);
  return candidate;
}

// Null is returned exactly when `error` is set, so callers test the pointer and pass the error on.
// The name is checked first to give the library's exact reason for a refusal; a failure after that
// is reported as lack of memory.
lxw_worksheet* add_worksheet(XlsxWorkbook& wb, const std::string& name, lxw_error& error) {
  error = workbook_validate_sheet_name(wb.get(), name.c_str());
  if (error != LXW_NO_ERROR) return nullptr;
  lxw_worksheet* ws = workbook_add_worksheet(wb.get(), name.c_str());
  if (!ws) error = LXW_ERROR_MEMORY_MALLOC_FAILED;
  return ws;
}

// Sets up the part the sheets share: title in row 0, headings in row 1, data from row 2 on. It has
// to come before the cell writers, which take the worksheet, formats and widths from `out`.
lxw_error begin_sheet(lxw_worksheet* worksheet, const WorkbookFormats& formats, std::string_view title,
                      const std::vector<std::string>& headings, SheetWriter& out) {
  // Replaces whatever `out` held. It keeps the address of `formats`, which therefore has to
  // outlive the SheetWriter. The title is left out of the widths, so a long one does not stretch
  // the first column.
  out = SheetWriter{std::vector<double>(headings.size(), kStartWidth), worksheet, &formats};
  lxw_error e = worksheet_write_string(worksheet, 0, 0, clean_cell_text(title).c_str(), formats.title_format);
  if (e != LXW_NO_ERROR) return e;
  for (size_t i = 0; i < headings.size(); ++i) {
    // Checked before the narrowing cast below, which could otherwise wrap a large index round to a
    // low column.
    if (i > LXW_COL_MAX - 1) return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
    const std::string heading = clean_cell_text(headings[i]);
    e = worksheet_write_string(worksheet, 1, static_cast<lxw_col_t>(i), heading.c_str(), formats.heading_format);
    if (e != LXW_NO_ERROR) return e;
    out.widths[i] = std::max(kStartWidth, longest_line_chars(heading));
  }
  // Keeps rows 0 and 1 in view while scrolling; in print only the headings, row 1, are repeated on
  // each page.
  worksheet_freeze_panes(worksheet, 2, 0);
  e = worksheet_repeat_rows(worksheet, 1, 1);
  if (e != LXW_NO_ERROR) return e;
  worksheet_set_landscape(worksheet);
  // One page wide and, by the 0, as many pages tall as the rows need.
  worksheet_fit_to_pages(worksheet, 1, 0);
  return LXW_NO_ERROR;
}

// The width is measured on the cleaned text, which is what the cell stores, and only once the
// write has worked.
lxw_error write_text_cell(SheetWriter& sheet, uint32_t row, uint16_t col, std::string_view text) {
  const std::string cleaned = clean_cell_text(text);
  lxw_error e = worksheet_write_string(sheet.worksheet, row, col, cleaned.c_str(), sheet.formats->text_format);
  if (e != LXW_NO_ERROR) return e;
  widen(sheet, col, longest_line_chars(cleaned));
  return LXW_NO_ERROR;
}

lxw_error write_number_cell(SheetWriter& sheet, uint32_t row, uint16_t col, const Decimal& value, lxw_format* format) {
  const std::string plain = value.to_string();
  lxw_error e = worksheet_write_number(sheet.worksheet, row, col, decimal_as_double(plain), format);
  if (e != LXW_NO_ERROR) return e;
  // The plain text has no thousands separators or added decimals, so 3 more is allowed for them:
  // "1234567.5" has 9 characters and gives 1.1 * 9 + 2 + 3 = 14.9, enough for the 12 of
  // "1,234,567.50".
  widen(sheet, col, longest_line_chars(plain) + 3);
  return LXW_NO_ERROR;
}

// Callers pass the formula with bare function names and compute `cached` themselves; nothing here
// checks that the two agree. The width follows the cached result, not the formula's text.
lxw_error write_formula_cell(SheetWriter& sheet, uint32_t row, uint16_t col, std::string_view formula,
                             const Decimal& cached, lxw_format* format) {
  const std::string plain = cached.to_string();
  // A numeric cached result, so that viewers which do not recalculate show
  // the value as a number.
  lxw_error e = worksheet_write_formula_num(sheet.worksheet, row, col, with_future_prefixes(formula).c_str(), format,
                                            decimal_as_double(plain));
  if (e != LXW_NO_ERROR) return e;
  widen(sheet, col, longest_line_chars(plain) + 3);
  return LXW_NO_ERROR;
}

// Call it after the last cell, since a cell written later could no longer widen its column. A
// column recorded at 8 stays at 8, and one at 120 is set to 70.
lxw_error apply_column_widths(SheetWriter sheet) {
  for (size_t c = 0; c < sheet.widths.size(); ++c) {
    lxw_error e = worksheet_set_column(sheet.worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                       std::min(sheet.widths[c], kMaxWidth), nullptr);
    if (e != LXW_NO_ERROR) return e;
  }
  return LXW_NO_ERROR;
}

lxw_error write_link_cell(lxw_worksheet* worksheet, uint32_t row, uint16_t col, std::string_view target,
                          std::string_view shown, lxw_format* format) {
  // The target does not go through clean_cell_text, which could shorten it or add an escape and so
  // change where the link leads. Only the shown text does, with the target standing in when none
  // is given.
  const std::string url = xml_text(target);
  const std::string text = clean_cell_text(shown.empty() ? target : shown);
  lxw_error e = worksheet_write_url_opt(worksheet, row, col, url.c_str(), format, text.c_str(), nullptr);
  // These errors mean the library will not store this target as a link: it is too long, or the
  // sheet has reached its limit of links. The cell then keeps the text without a link; other
  // errors go back to the caller.
  if (e == LXW_ERROR_WORKSHEET_MAX_URL_LENGTH_EXCEEDED || e == LXW_ERROR_WORKSHEET_MAX_NUMBER_URLS_EXCEEDED ||
      e == LXW_ERROR_255_STRING_LENGTH_EXCEEDED) {
    return worksheet_write_string(worksheet, row, col, text.c_str(), format);
  }
  return e;
}

// Column letters have no zero digit, hence the `c - 1` at each step. Column 25 gives Z; for column
// 27, c is 28, which yields B and leaves 1, which yields A, so row 0 there is AB1. The additions
// are made in a wider type, so the largest row or column does not wrap.
std::string cell_ref(uint32_t row, uint16_t col) {
  std::string letters;
  for (uint32_t c = static_cast<uint32_t>(col) + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(static_cast<uint64_t>(row) + 1);
}

CommandError workbook_write_error(lxw_error error) {
  return CommandError::database(std::string("Could not write the workbook: ") + lxw_strerror(error));
}

namespace {

// The saved package must end in the zip's closing record: a write cut short
// by a full disk does not.
Status ends_in_zip_end_record(int fd) {
  constexpr size_t kEndRecord = 22;  // no archive comment
  struct stat st {};
  unsigned char tail[4] = {};
  // The closing record begins 22 bytes before the end when no comment follows it, so in a file of
  // 1000 bytes its four signature bytes are read at offset 978. The size is tested first, which
  // keeps that offset from being negative.
  const bool complete = ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kEndRecord) &&
                        ::pread(fd, tail, sizeof tail, st.st_size - static_cast<off_t>(kEndRecord)) == sizeof tail &&
                        tail[0] == 'P' && tail[1] == 'K' && tail[2] == 5 && tail[3] == 6;
  if (!complete) return CommandError::database(std::strerror(EIO));
  return {};
}

}  // namespace

// Runs `fill` on a workbook made at the temporary path that replace_file supplies. `fill` adds the
// sheets and returns the first error; it must neither save the workbook nor keep pointers from it,
// as saving happens here.
Status write_workbook_replacing(const std::filesystem::path& path,
                                const std::function<lxw_error(XlsxWorkbook&)>& fill) {
  // libxlsxwriter writes the package itself, by the file's name.
  auto lay_out = [&](int, const std::filesystem::path& temp) -> Status {
    XlsxWorkbook wb = new_workbook(temp);
    if (!wb) return CommandError::database(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
    lxw_error e = fill(wb);
    if (e == LXW_NO_ERROR) {
      e = wb.save();
    } else {
      // Dropping the unsaved workbook writes nothing.
      wb = XlsxWorkbook();
    }
    // The library's bare text is passed on, because the "Could not write the workbook" opening is
    // added once, where replace_file has returned.
    if (e != LXW_NO_ERROR) return CommandError::database(lxw_strerror(e));
    return {};
  };
  Status written = replace_file(path, {.fill = lay_out, .verify = ends_in_zip_end_record});
  if (!written.ok()) return replace_failure("Could not write the workbook: ", std::move(written).error());
  return {};
}

// The one rule for turning a read cell into text, used by sheet_text_rows and next_row_texts
// alike. An empty result means the cell says nothing.
std::string cell_text_of(const CellValue& v) {
  switch (v.kind) {
    case CellKind::Int: return std::to_string(v.integer);
    case CellKind::Float: {
      auto d = Decimal::from_double(v.number);
      // Rounding to four places removes the noise of binary fractions: 0.30000000000000004 reads
      // as "0.3", and 1234.56789 as "1234.5679". A tiny negative such as -0.00001 rounds to zero
      // and loses its sign. A number Decimal cannot take gives an empty text.
      return d ? d->round_half_even(4).normalize().without_negative_zero().to_string() : "";
    }
    case CellKind::Text: return trim_ws_copy(v.text);
    case CellKind::Bool:
    case CellKind::Error: return std::string(error_or_flag_text(v));
    default: return "";
  }
}

// Gives the row at the cursor and moves it on by one; nullopt means there is no range or no row
// left, and repeated calls then keep giving it. Each row has as many texts as the range has
// columns, with empty ones for blank cells, so a position in the result is a column counted from
// the range's left edge.
std::optional<std::vector<std::string>> next_row_texts(RowCursor& rows) {
  if (!rows.range || rows.next >= rows.range->height()) return std::nullopt;
  const CellRange& range = *rows.range;
  std::vector<std::string> texts;
  texts.reserve(range.width());
  for (uint32_t c = 0; c < range.width(); ++c) texts.push_back(cell_text_of(range.at(rows.next, c)));
  ++rows.next;
  return texts;
}

}  // namespace corvane
