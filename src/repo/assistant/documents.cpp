// Document text for the assistant: the reader is chosen by the path's
// lower-cased ending, PDF pages and workbook sheets get markers the model can
// quote, and the text is cut to AI_TEXT_LIMIT characters.
#include "repo/assistant/documents.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "import/pdf_text.h"
#include "import/unread_cells.h"
#include "import/workbook_reader.h"
#include "util/date.h"
#include "util/text.h"
#include "util/user_file.h"

namespace corvane {

namespace {

// A plain-text document larger than this is refused rather than read into
// memory whole: only its first 60,000 characters could be sent anyway.
constexpr uint64_t kMaxPlainTextBytes = 64ull << 20;

enum class DocKind { Pdf, Workbook, Text };

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

DocKind kind_of(const std::string& path) {
  const std::string lower = to_lower_full(path);
  if (ends_with(lower, ".pdf")) return DocKind::Pdf;
  for (std::string_view end : {".xlsx", ".xls", ".xlsm", ".ods"})
    if (ends_with(lower, end)) return DocKind::Workbook;
  return DocKind::Text;
}

// The shortest decimal that reads back as the same number, never with an
// exponent (to_chars in fixed form gives exactly that).
void append_number(std::string& out, double d) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

const char* error_text(CellError e) {
  switch (e) {
    case CellError::Div0: return "#DIV/0!";
    case CellError::NA: return "#N/A";
    case CellError::Name: return "#NAME?";
    case CellError::Null: return "#NULL!";
    case CellError::Num: return "#NUM!";
    case CellError::Ref: return "#REF!";
    case CellError::Value: return "#VALUE!";
    case CellError::GettingData: return "#DATA!";
  }
  return "#VALUE!";
}

// A cell the workbook formats as a date reads as that date, YYYY-MM-DD, with
// its time of day when it has one, never as the serial day number behind it
// (which the model would take for a figure). A time alone, a serial below
// one day, keeps its number.
void append_date(std::string& out, double serial, bool date1904) {
  // The 1904 system counts 1462 days fewer for the same day.
  const double days = date1904 ? serial + 1462 : serial;
  if (!std::isfinite(days) || serial < 1 || days >= 2958466) {  // 2958466 is 10000-01-01
    append_number(out, serial);
    return;
  }
  auto whole = static_cast<int64_t>(std::floor(days));
  auto seconds = static_cast<int64_t>(std::llround((days - static_cast<double>(whole)) * 86400));
  if (seconds >= 86400) {
    ++whole;
    seconds = 0;
  }
  static const int64_t epoch = Date{1899, 12, 30}.to_days();
  out += Date::from_days(epoch + whole).to_string();
  if (seconds == 0) return;
  char time[16];
  if (seconds % 60 == 0)
    std::snprintf(time, sizeof time, "T%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60));
  else
    std::snprintf(time, sizeof time, "T%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  out += time;
}

void append_cell(std::string& out, const CellValue& v, bool date1904) {
  switch (v.kind) {
    case CellKind::Empty: return;
    case CellKind::Int: out += std::to_string(v.integer); return;
    case CellKind::DateTime: append_date(out, v.number, date1904); return;
    case CellKind::Float:
    case CellKind::Duration: append_number(out, v.number); return;
    case CellKind::Text:
    case CellKind::DateTimeIso:
    case CellKind::DurationIso: out += v.text; return;
    case CellKind::Bool: out += v.boolean ? "true" : "false"; return;
    case CellKind::Error: out += error_text(v.error); return;
  }
}

// Past this many bytes a text holds more than AI_TEXT_LIMIT characters (a
// character takes at most four), so reading on would only be cut away.
constexpr size_t kEnoughBytes = AI_TEXT_LIMIT * 4;

// One line per row of the used range that has a non-empty cell text, the
// cells from the range's first column to its last joined by tabs; rows stop
// once the text is long enough to be cut.
void append_rows(std::string& out, const CellRange& cells, bool date1904) {
  std::string line;
  for (uint32_t r = 0; r < cells.height() && out.size() <= kEnoughBytes; ++r) {
    line.clear();
    bool any = false;
    uint32_t col = 0;
    for (const auto* p = cells.row_begin(r); p != cells.row_end(r); ++p) {
      const uint32_t at = p->col - cells.first_col();
      line.append(at - col, '\t');
      col = at;
      const size_t before = line.size();
      append_cell(line, p->value, date1904);
      any = any || line.size() > before;
    }
    if (!any) continue;
    if (cells.width() > 0) line.append(cells.width() - 1 - col, '\t');
    out += line;
    out += '\n';
  }
}

Result<std::string> pdf_text(const std::string& path) {
  auto pages = read_pdf_page_texts(path);
  if (!pages) return CommandError::invalid(pages.error().message);
  std::string out;
  size_t n = 0;
  for (const auto& page : pages.value()) {
    out += "\n[page " + std::to_string(++n) + "]\n";
    out += page;
    if (out.size() > kEnoughBytes) break;
  }
  return out;
}

Result<std::string> workbook_text(const std::string& path) {
  auto book = WorkbookReader::open(path);
  if (!book) return CommandError::invalid("Cannot read the workbook: " + book.error().message);
  std::string out;
  const auto names = book->sheet_names();
  // A formula without its author's result holds no value the assistant may
  // read as a blank: the workbook is refused naming the cells, as every
  // import refuses it; so is a sheet that cannot be read.
  UnreadCells unread;
  for (size_t i = 0; i < names.size(); ++i) {
    auto sheet = book->read_sheet(i);
    if (!sheet) return CommandError::invalid("Cannot read the workbook: " + sheet.error().message);
    for (const CellPosition& pos : sheet->uncached_formulas) unread.add(names[i], pos);
    // Marked, so an answer drawn from workings or a superseded copy says so.
    out += "\n[sheet " + names[i] + (book->sheet_hidden(i) ? " (hidden in the workbook)" : "") + "]\n";
    append_rows(out, sheet->values, book->date1904());
    if (out.size() > kEnoughBytes) break;
  }
  if (auto refused = unread.refusal()) return *refused;
  return out;
}

Result<std::string> plain_text(const std::string& path) {
  std::string error;
  const int fd = open_user_file(path, error);
  if (fd < 0) return CommandError::invalid("Cannot read the file: " + error);
  std::string out;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
  } else if (static_cast<uint64_t>(st.st_size) > kMaxPlainTextBytes) {
    error = "the file is larger than 64 MiB.";
  } else {
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    out.resize(got);
  }
  ::close(fd);
  if (!error.empty()) return CommandError::invalid("Cannot read the file: " + error);
  if (!is_valid_utf8(out)) return CommandError::invalid("Cannot read the file: the file is not valid UTF-8 text.");
  return out;
}

}  // namespace

std::string cut_to_characters(std::string text, size_t limit) {
  // Each character takes at least one byte, so a short text needs no count.
  if (text.size() <= limit) return text;
  size_t i = 0;
  for (size_t n = 0; n < limit && i < text.size(); ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  text.resize(i);
  return text;
}

Result<std::string> read_document_text(const std::string& path) {
  Result<std::string> text = std::string();
  switch (kind_of(path)) {
    case DocKind::Pdf: text = pdf_text(path); break;
    case DocKind::Workbook: text = workbook_text(path); break;
    case DocKind::Text: text = plain_text(path); break;
  }
  if (!text) return text;
  return cut_to_characters(std::move(text).value(), AI_TEXT_LIMIT);
}

}  // namespace corvane
