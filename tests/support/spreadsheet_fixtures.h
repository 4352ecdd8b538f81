// Small workbook fixtures made inside the tests: a scratch folder, zip
// archives from member texts (hand-written .xlsx and .ods parts), a minimal
// legacy .xls file, and an independent reader (Python's openpyxl) to check
// what our writer produced.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/compound_file_writer.h"

namespace corvane::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ =
        std::filesystem::temp_directory_path() / ("corvane-sheet-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

using Members = std::vector<std::pair<std::string, std::string>>;

void write_zip(const std::filesystem::path& file, const Members& members);

void write_bytes(const std::filesystem::path& file, const std::string& bytes);

std::string read_bytes(const std::filesystem::path& file);

// ---- hand-written OOXML ----

struct XlsxSheet {
  std::string name{};
  std::string sheet_data{};     // the rows, inside <sheetData>
  std::string after_data = {};  // elements after </sheetData> (hyperlinks, …)
  std::string rels = {};        // the sheet's relationships part, empty for none
  std::string state = {};       // "hidden" or "veryHidden"; empty when shown
};

Members xlsx_members(const std::vector<XlsxSheet>& sheets, const std::string& shared_strings = "",
                     const std::string& styles = "", bool date1904 = false);

// Cells of a hand-written sheet: an inline text kept as written, and a
// number, optionally with a style index.
std::string text_cell(const std::string& ref, const std::string& text);
std::string number_cell(const std::string& ref, const std::string& number, int style = 0);

// ---- hand-written OpenDocument ----

// `generator`, when given, names the program that saved the file in its
// meta.xml; a file without one reads as written by a program that does not
// calculate.
Members ods_members(const std::string& tables, const std::string& generator = "");

// ---- a minimal legacy workbook: one BIFF8 stream in a compound file ----

class Biff {
 public:
  void u8(uint8_t v) { b_.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void f64(double d) {
    uint64_t x;
    std::memcpy(&x, &d, 8);
    u32(static_cast<uint32_t>(x)), u32(static_cast<uint32_t>(x >> 32));
  }
  void text(const std::string& s) { b_ += s; }
  void record(uint16_t type, const Biff& body) {
    u16(type);
    u16(static_cast<uint16_t>(body.b_.size()));
    b_ += body.b_;
  }
  const std::string& bytes() const { return b_; }
  std::string& bytes() { return b_; }

 private:
  std::string b_;
};

// A record written as given, for the cell kinds the writer does not build
// (formulas, booleans, errors) and for damaged records.
struct XlsRecord {
  uint16_t type;
  std::string body;
};

struct XlsCell {
  uint16_t row, col;
  // text, number, integer (RK), or a record whose cell is at row, col
  std::variant<std::string, double, int32_t, XlsRecord> value;
};

// A FORMULA record: the stored result (eight bytes: a number, or what
// xls_flagged_result gives), the parsed tokens and the record's flags
// (0x0002: calculate when the workbook is opened).
XlsCell xls_formula(uint16_t row, uint16_t col, const std::string& result, const std::string& tokens,
                    uint16_t flags = 0);

// A stored result that is not a number: 0 a text (in the STRING record
// after the formula), 1 a Boolean, 2 an error code, 3 an empty text.
std::string xls_flagged_result(uint8_t kind, uint8_t value = 0);

// The STRING record with a formula's text result, in one-byte characters.
XlsCell xls_string_result(const std::string& text);

// Parsed tokens: a text constant (one-byte characters when every unit fits
// in one), a cell reference, a small integer and a call of a function by its
// index with `args` arguments.
std::string xls_ptg_str(const std::u16string& s);
std::string xls_ptg_ref(uint16_t row, uint16_t col, bool relative = true);
std::string xls_ptg_int(uint16_t v);
std::string xls_ptg_call(uint16_t function, uint8_t args);

// The workbook stream of one sheet. `extra_globals` are records written
// among the workbook's globals (DATEMODE, FILEPASS, FORMAT, RECALCID, …);
// `pad` keeps the stream above the compound file's small-stream size.
std::string xls_workbook_stream(const std::string& sheet_name, const std::vector<XlsCell>& cells,
                                const std::string& extra_globals = {}, bool pad = true);

void write_xls(const std::filesystem::path& file, const std::string& sheet_name, const std::vector<XlsCell>& cells,
               const std::string& extra_globals = {});

// ---- the independent reader ----

// A Python with openpyxl, or nothing (the caller then skips).
std::optional<std::string> openpyxl_python();

// Runs a script with the workbook path as its argument and reads its JSON
// output.
nlohmann::json run_openpyxl(const std::string& python, const std::filesystem::path& dir, const std::string& script,
                            const std::filesystem::path& workbook);

}  // namespace corvane::testing
