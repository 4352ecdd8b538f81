// Header words, cell texts, number texts and link texts of BoQ workbooks,
// shared by the BoQ import and the update import of exported BoQs.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "import/boq_excel.h"
#include "util/decimal.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

constexpr uint32_t kHeaderSearchRows = 40;

struct RoleWords {
  BoqRole role;
  // The table is filled as plain aggregates, which gives the arrays behind these lists the table's
  // own lifetime. Filled through a constructor, the lists would refer to arrays already gone.
  std::initializer_list<std::string_view> words;
};

// Words are compared with the output of normalise_heading, so they must be lower case and end in
// no full stop: "no" also serves the heading "No.".
const RoleWords kRoleWords[] = {
    {BoqRole::Bill, {"bill", "bill no", "bill number"}},
    {BoqRole::Ref, {"no", "sn", "s/n", "ref", "item", "code", "boq id", "item no", "boq ref", "item ref", "reference"}},
    {BoqRole::Description, {"details", "description", "item description", "description of work"}},
    {BoqRole::Unit, {"uom", "unit", "units"}},
    {BoqRole::Qty, {"qty", "quantity", "quantities"}},
    {BoqRole::Rate, {"rate", "price", "unit rate", "unit price", "rate (sar)"}},
    {BoqRole::Amount, {"total", "value", "amount", "amount (sar)", "total amount"}},
    {BoqRole::Remarks, {"notes", "links", "remark", "remarks", "comments"}},
};

// Whole headings are tried first, then openings, which let a heading carry a tail: "rate (usd)" is
// a Rate. "unit rate (usd)" has no role, since it is neither a listed text nor starts with a
// listed opening.
std::optional<BoqRole> role_of(std::string_view norm) {
  if (norm.starts_with("corvane item key")) return BoqRole::Key;
  for (const RoleWords& rw : kRoleWords) {
    for (std::string_view w : rw.words) {
      if (norm == w) return rw.role;
    }
  }
  if (norm.starts_with("description")) return BoqRole::Description;
  if (norm.starts_with("rate")) return BoqRole::Rate;
  if (norm.starts_with("amount")) return BoqRole::Amount;
  if (norm.starts_with("qty") || norm.starts_with("quantity")) return BoqRole::Qty;
  return std::nullopt;
}

std::string normalise_heading(const CellValue& v) {
  std::string lower = to_lower_full(trim_ws(cell_to_text(v)));
  std::string_view s = lower;
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  // Dropping the full stops can bare a blank, so the text is trimmed again: "Qty ." becomes "qty "
  // and then "qty".
  return std::string(trim_ws(s));
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char can give for bytes outside
    // ASCII.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::string_view trim_cell_text(std::string_view s) {
  auto plain = [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    // A byte from 0x80 up may belong to a blank outside ASCII, so such a text goes to the full
    // trim.
    return c < 0x80 && c != ' ' && (c < '\t' || c > '\r');
  };
  if (!s.empty() && plain(s.front()) && plain(s.back())) return s;
  return trim_ws(s);
}

namespace {

// The shortest text of a number that is a decimal of at most six places,
// written without the general conversion: below 2^32, doubles are closer
// together than 1e-6, so when such a decimal reads back as the number it is
// the only one that does, and so the shortest. Writes nothing (ptr == buf)
// for other numbers.
std::to_chars_result short_decimal_chars(char* buf, double x) {
  // Written as a negated comparison so that NaN is turned away too. The bound also keeps the
  // scaled value below 2^53, where a double holds every whole number exactly.
  if (!(std::abs(x) < 4294967296.0)) return {buf, std::errc()};
  const double scaled = std::nearbyint(x * 1e6);
  // 12.5 scales to 12500000 and divides back to 12.5. The sum 0.1 + 0.2 scales to 300000, which
  // gives 0.3, a different double, so it is left to the caller.
  if (scaled / 1e6 != x) return {buf, std::errc()};
  const auto n = static_cast<int64_t>(scaled);
  uint64_t whole = static_cast<uint64_t>(n < 0 ? -n : n) / 1000000;
  uint64_t fraction = static_cast<uint64_t>(n < 0 ? -n : n) % 1000000;
  char* p = buf;
  if (n < 0) *p++ = '-';
  p = std::to_chars(p, p + 24, whole).ptr;
  if (fraction != 0) {
    *p++ = '.';
    int digits = 6;
    while (fraction % 10 == 0) fraction /= 10, --digits;
    // Filled from the last place backwards, so zeros after the point are kept: 12.05 leaves
    // fraction 50000, cut to 5 with two digits, and is written as "05".
    for (int i = digits - 1; i >= 0; --i, fraction /= 10) p[i] = static_cast<char>('0' + fraction % 10);
    p += digits;
  }
  return {p, std::errc()};
}

}  // namespace

std::optional<BoqHeader> find_boq_header_row(const CellRange& values) {
  const uint32_t rows = std::min(values.height(), kHeaderSearchRows);
  for (uint32_t r = 0; r < rows; ++r) {
    BoqHeader header;
    header.row = r;
    int found = 0;
    // Absent cells are empty and have no role, so only present cells count.
    for (const auto* p = values.row_begin(r); p != values.row_end(r); ++p) {
      auto role = role_of(normalise_heading(p->value));
      if (!role) continue;
      auto& slot = header.columns[static_cast<size_t>(*role)];
      // The first column met with a role keeps it. A second one, such as "Item" after "Ref",
      // neither replaces it nor counts towards the three roles.
      if (slot) continue;
      // Cells carry sheet columns, while the header holds columns counted from the rectangle's
      // left edge.
      slot = p->col - values.first_col();
      ++found;
    }
    if (header.column(BoqRole::Description) && found >= 3) return header;
  }
  return std::nullopt;
}

std::string cell_to_text(const CellValue& v) {
  switch (v.kind) {
    case CellKind::Empty: return "";
    case CellKind::Int: return std::to_string(v.integer);
    case CellKind::Float: {
      // Most cells hold a short decimal such as 12.5: its shortest text is
      // what the decimal route below gives (15 significant digits, then 6
      // places), without building the decimal.
      if (std::abs(v.number) < 1e15 && v.number != 0) {
        char buf[64];
        auto r = short_decimal_chars(buf, v.number);
        // An unmoved pointer means nothing was written. A very small number can overrun this
        // buffer in fixed notation; the error then sends it to the decimal route.
        if (r.ptr == buf) r = std::to_chars(buf, buf + sizeof buf, v.number, std::chars_format::fixed);
        if (r.ec == std::errc()) {
          std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
          const size_t point = t.find('.');
          const size_t places = point == std::string_view::npos ? 0 : t.size() - point - 1;
          size_t significant = 0;
          bool leading = true;
          for (char c : t) {
            if (c < '0' || c > '9') continue;
            // Zeros before the first other digit are not significant: 0.00125 has five places but
            // three significant digits, and is returned as it stands.
            if (leading && c == '0') continue;
            leading = false;
            ++significant;
          }
          if (places <= 6 && significant <= 15) return std::string(t);
        }
      }
      auto d = Decimal::from_double(v.number);
      if (!d) return "0";
      // The sign is dropped after rounding, because a small negative such as -0.0000001 becomes
      // zero only there.
      return d->round_half_even(6).normalize().without_negative_zero().to_string();
    }
    case CellKind::Text: return std::string(trim_cell_text(v.text));
    case CellKind::Bool: return v.boolean ? "true" : "false";
    case CellKind::DateTime:
    case CellKind::Duration: {
      // A date or duration gives its stored number, unrounded, not a calendar text. The buffer has
      // room for the largest double, which has 309 digits in fixed notation.
      char buf[400];
      auto r = std::to_chars(buf, buf + sizeof buf, v.number, std::chars_format::fixed);
      return r.ec == std::errc() ? std::string(buf, r.ptr) : "0";
    }
    case CellKind::DateTimeIso:
    case CellKind::DurationIso: return v.text;
    case CellKind::Error: return std::string("#") + cell_error_name(v.error);
  }
  return "";
}

// Must give the same text as cell_to_text for each kind. For texts `held` is left alone and the
// view lasts only as long as the cell; otherwise `held` is overwritten, which ends an earlier view
// into it.
std::string_view cell_text_view(const CellValue& v, std::string& held) {
  switch (v.kind) {
    case CellKind::Empty: return {};
    case CellKind::Text: return trim_cell_text(v.text);
    case CellKind::DateTimeIso:
    case CellKind::DurationIso: return v.text;
    default: held = cell_to_text(v); return held;
  }
}

namespace {

// Whether a text without thousands commas reads as a floating-point number.
bool number_text_shape(std::string_view s) {
  if (s.empty()) return false;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') ++i;
  std::string_view rest = s.substr(i);
  if (equals_ascii_nocase(rest, "inf") || equals_ascii_nocase(rest, "infinity") || equals_ascii_nocase(rest, "nan")) {
    return true;
  }
  // Moves the shared position past a run of digits and returns its length, so each part of the
  // number can tell whether it had any.
  auto digits = [&]() {
    size_t n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++n;
    return n;
  };
  size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point are enough: ".5" and "5." pass, "." does not.
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over makes it no number: "12 m" stops after the 2.
  return i == s.size();
}

}  // namespace

bool is_number_text(std::string_view text) {
  const std::string_view trimmed = trim_cell_text(text);
  // Most figures hold no comma: read where they stand.
  if (trimmed.find(',') == std::string_view::npos) return number_text_shape(trimmed);
  // Commas that do not separate thousands give nothing here, so "1,250.50" is a number and "1,5"
  // is not.
  const std::optional<std::string> no_commas = without_thousands_commas(trimmed);
  return no_commas && number_text_shape(*no_commas);
}

std::string merge_cell_link_text(std::string_view text, std::string_view link) {
  std::string_view t = trim_ws(text);
  if (t.empty() || t == link) return std::string(link);
  // With text "See A1.pdf" and link "A1.pdf" the text is kept alone. An empty link is found in any
  // text, so it adds no dash.
  if (t.find(link) != std::string_view::npos) return std::string(t);
  return std::string(t) + " \u2014 " + std::string(link);
}

}  // namespace corvane
