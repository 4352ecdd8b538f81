/*
 * Proves that the export works by writing a small sample workbook and reading it back. The file is
 * examined twice, first as a zip of XML parts, then through the import side's workbook reader, and
 * both passes add to one list of problems instead of stopping at the first. run_export_self_check
 * drives this inside a temporary folder of its own, asks the progress reporter between steps
 * whether to go on, and turns any problem into a failed outcome. The folder is removed however the
 * run ends.
 */
#include "export/selfcheck.h"

#include <pugixml.hpp>

#include <random>
#include <set>
#include <system_error>

#include "export/xlsx.h"
#include "import/workbook_reader.h"
#include "import/zip_members.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// Figures are kept as text so that they reach Decimal without passing through binary floating
// point.
struct SampleRow {
  const char* ref;
  const char* description;
  const char* qty;
  const char* rate;
  const char* done;
};

// 2.675 × 1 rounds to 2.68 in decimal but to 2.67 in binary floating point;
// the Arabic text checks that right-to-left text survives the round trip.
const SampleRow kSampleRows[] = {
    {"A-001", "Excavation", "1000", "50", "400"},
    {"A-002", "Concrete", "400", "900", "100"},
    {"A-003", "Rebar 12.5 mm", "18.375", "3125.125", "0"},
    {"A-004", "\u0623\u0639\u0645\u0627\u0644 \u0627\u0644\u062d\u0641\u0631", "2.675", "1", "0"},
};

// The length test must come first: with a shorter name the subtraction would wrap round and
// compare would throw.
bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Line feed is the one control character let through; tab and carriage return count as problems,
// as do DEL and the range 0x80 to 0x9F.
bool has_control_character(std::string_view text) {
  for (char32_t c : decode_utf8(text)) {
    if ((c < 0x20 && c != 0x0A) || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

// Only an archive that cannot be opened ends this check early. A bad entry is noted and the loop
// moves on, so one run can name several broken parts.
void check_package(const std::filesystem::path& file, std::vector<std::string>& problems) {
  ZipArchive::OpenError open_error;
  auto zip = ZipArchive::open(file, open_error);
  if (!zip) {
    problems.push_back((open_error.file_failed ? "cannot open file: " : "not a valid xlsx (zip) file: ") +
                       open_error.message);
    return;
  }
  for (uint64_t i = 0; i < zip->entry_count(); ++i) {
    if (auto e = zip->open_error(i)) {
      problems.push_back("zip entry " + std::to_string(i) + ": " + *e);
      continue;
    }
    const std::string name = zip->entry_name(i);
    if (!ends_with(name, ".xml") && !ends_with(name, ".rels")) continue;
    std::string error;
    auto data = zip->read(i, &error);
    // UTF-8 is checked separately because the parser below is simply told the encoding and does
    // not validate the bytes.
    if (data && !is_valid_utf8(*data)) error = "invalid UTF-8 sequence";
    if (!data || !error.empty()) {
      problems.push_back(name + ": not UTF-8 text: " + error);
      continue;
    }
    pugi::xml_document doc;
    // Parsing in place rewrites the buffer, and the document keeps pointing into it. data is
    // declared before doc, so it outlives the document.
    auto parsed = doc.load_buffer_inplace(data->data(), data->size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
      problems.push_back(name + ": malformed XML: " + parsed.description() + " at offset " +
                         std::to_string(parsed.offset));
    }
  }
}

void check_workbook(const std::filesystem::path& file, std::vector<std::string>& problems) {
  auto reader = WorkbookReader::open(file);
  if (!reader) {
    problems.push_back("cannot open workbook: " + reader.error().message);
    return;
  }
  std::set<std::string> seen;
  const std::vector<std::string> names = reader->sheet_names();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Excel allows at most 31 characters in a sheet name. The count is of Unicode characters, not
    // bytes, so an Arabic name is not charged double.
    if (count_scalars(name) > 31) problems.push_back("sheet name longer than 31 characters: " + name);
    if (name.find_first_of("[]:*?/\\") != std::string::npos) {
      problems.push_back("sheet name has a forbidden character: " + name);
    }
    if (!seen.insert(name).second) problems.push_back("duplicate sheet name: " + name);
    auto sheet = reader->read_sheet(i);
    if (!sheet) {
      problems.push_back(name + ": cannot read: " + sheet.error().message);
      continue;
    }
    const CellRange& cells = sheet->values;
    for (uint32_t r = 0; r < cells.height(); ++r) {
      for (const auto* p = cells.row_begin(r); p != cells.row_end(r); ++p) {
        if (p->value.kind == CellKind::Text && has_control_character(p->value.text)) {
          // Positions are reported from 1, so row 2, column 1 reads R3C2. Widening before the
          // addition keeps the largest index from wrapping to 0.
          problems.push_back(name + "!R" + std::to_string(uint64_t{p->row} + 1) + "C" +
                             std::to_string(uint64_t{p->col} + 1) + ": control character in text");
        }
      }
    }
  }
}

// The prefix takes 19 characters and the number is padded to 16 hex digits, so with the terminator
// 36 of the 40 bytes are used.
std::string random_folder_name() {
  std::random_device rd;
  std::uniform_int_distribution<uint64_t> dist;
  char buf[40];
  std::snprintf(buf, sizeof buf, "corvane-self-check-%016llx", static_cast<unsigned long long>(dist(rd)));
  return buf;
}

// Removes the job's folder whatever path the job ends by.
struct FolderGuard {
  // Stays empty until the folder has really been created, so the guard cannot delete a folder that
  // was there before the run.
  std::filesystem::path path;
  ~FolderGuard() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

// Stops at the first error and returns it; the workbook is saved only once every cell and the
// column widths have gone through.
lxw_error write_self_check_workbook(const std::filesystem::path& file) {
  XlsxWorkbook wb = new_workbook(file);
  if (!wb) return LXW_ERROR_MEMORY_MALLOC_FAILED;
  const WorkbookFormats f = build_workbook_formats(wb);
  std::set<std::string> used;
  lxw_error e = LXW_NO_ERROR;
  // The requested name deliberately holds a colon and a slash, which check_workbook reports as
  // forbidden, so the self-check passes only if unique_sheet_name gets rid of them.
  lxw_worksheet* ws = add_worksheet(wb, unique_sheet_name("Self-check: BOQ / values", used), e);
  if (!ws) return e;
  SheetWriter sheet;
  e = begin_sheet(ws, f, "Corvane \u2014 export self-check",
                  {"Ref", "Description", "Qty", "Rate", "Amount", "Done qty", "% done"}, sheet);
  if (e != LXW_NO_ERROR) return e;

  Decimal total;
  uint32_t row = 2;
  for (const SampleRow& s : kSampleRows) {
    const Decimal qty = parse_decimal_or_zero(s.qty);
    const Decimal rate = parse_decimal_or_zero(s.rate);
    const Decimal done = parse_decimal_or_zero(s.done);
    const Decimal amount = (qty * rate).round_half_away(2);
    // Adds the rounded amounts, as the SUM formula below does, so the cached total agrees with the
    // cells: 50,000 + 360,000 + 57,424.17 + 2.68 = 467,426.85.
    total += amount;
    // Mirrors the IF in the cell's formula: a quantity that rounds to 0.00, such as 0.004, gives 0
    // instead of a division. Otherwise 400 done of 1000 gives 0.4.
    const Decimal pct = qty.round_half_away(2).is_zero() ? Decimal() : done / qty;
    const std::string c = cell_ref(row, 2), d = cell_ref(row, 3), fc = cell_ref(row, 5);
    // LXW_NO_ERROR is zero, so the chain goes on while writes succeed and stops with e holding the
    // first error.
    if ((e = write_text_cell(sheet, row, 0, s.ref)) || (e = write_text_cell(sheet, row, 1, s.description)) ||
        (e = write_number_cell(sheet, row, 2, qty, f.number_format)) ||
        (e = write_number_cell(sheet, row, 3, rate, f.money_format)) ||
        (e = write_formula_cell(sheet, row, 4, "ROUND(" + c + "*" + d + ",2)", amount, f.money_format)) ||
        (e = write_number_cell(sheet, row, 5, done, f.number_format)) ||
        (e = write_formula_cell(sheet, row, 6, "IF(ROUND(" + c + ",2)=0,0," + fc + "/" + c + ")", pct, f.pct_format))) {
      return e;
    }
    ++row;
  }
  // The row is now one past the last sample. Four samples fill rows 2 to 5, so the total goes in
  // row 6 and sums E3:E6.
  if ((e = write_text_cell(sheet, row, 1, "Total")) ||
      (e = write_formula_cell(sheet, row, 4, "SUM(" + cell_ref(2, 4) + ":" + cell_ref(row - 1, 4) + ")",
                              total.round_half_away(2), f.money_bold_format)) ||
      (e = apply_column_widths(std::move(sheet)))) {
    return e;
  }
  return wb.save();
}

// The second check runs even when the first has found problems, so a file that cannot be opened
// may be reported by both.
std::vector<std::string> check_written_workbook(const std::filesystem::path& file) {
  std::vector<std::string> problems;
  check_package(file, problems);
  check_workbook(file, problems);
  return problems;
}

SelfCheckOutcome run_export_self_check(const ProgressReporter& report, const std::filesystem::path& temp_root) {
  using Kind = SelfCheckOutcome::Kind;
  FolderGuard folder;
  std::error_code ec;
  for (int attempt = 0; attempt < 8 && folder.path.empty(); ++attempt) {
    std::filesystem::path candidate = temp_root / random_folder_name();
    // A name already taken returns false without an error, and another is tried, up to eight
    // times. A real error, such as a missing parent folder, would only repeat, so it ends the
    // loop.
    if (std::filesystem::create_directory(candidate, ec))
      folder.path = candidate;
    else if (ec)
      break;
  }
  if (folder.path.empty()) {
    // ec is clear when all the attempts merely met existing folders, hence the fixed text.
    return {Kind::Failed, ec ? ec.message() : "could not create a temporary folder"};
  }

  // A false answer from the reporter means cancel. The guard already holds the folder, so
  // returning here still removes it.
  if (!report(20, "Writing workbook")) return {Kind::Cancelled, {}};
  const std::filesystem::path file = folder.path / "self-check.xlsx";
  if (lxw_error e = write_self_check_workbook(file); e != LXW_NO_ERROR) {
    return {Kind::Failed, lxw_strerror(e)};
  }
  if (!report(60, "Checking workbook")) return {Kind::Cancelled, {}};

  std::vector<std::string> problems = check_written_workbook(file);
  if (!problems.empty()) {
    std::string joined;
    for (const std::string& p : problems) joined += (joined.empty() ? "" : "; ") + p;
    return {Kind::Failed, joined};
  }
  // Cancelling is still possible at this point, and then the outcome is Cancelled although the
  // workbook passed.
  if (!report(90, "Workbook is valid")) return {Kind::Cancelled, {}};
  return {Kind::Finished, {}};
}

}  // namespace corvane
