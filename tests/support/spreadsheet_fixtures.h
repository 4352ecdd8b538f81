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

// The workbook stream of several sheets. `extra_globals` are records written
// among the workbook's globals (DATEMODE, FILEPASS, FORMAT, RECALCID, the
// SUPBOOK and EXTERNSHEET of references to other sheets, …); `pad` keeps the
// stream above the compound file's small-stream size.
struct XlsSheet {
  std::string name;
  std::vector<XlsCell> cells;
};
inline std::string xls_workbook_stream(const std::vector<XlsSheet>& sheets, const std::string& extra_globals = {},
                                       bool pad = true) {
  std::vector<std::string> sst;
  for (const XlsSheet& sh : sheets) {
    for (const XlsCell& c : sh.cells) {
      if (auto* s = std::get_if<std::string>(&c.value)) sst.push_back(*s);
    }
  }
  auto bof = [](uint16_t kind) {
    Biff r;
    r.u16(0x0600), r.u16(kind), r.u16(0x0DBB), r.u16(0x07CC), r.u32(0), r.u32(6);
    return r;
  };
  auto globals = [&](const std::vector<uint32_t>& sheet_pos) {
    Biff g;
    g.record(0x0809, bof(0x0005));
    g.text(extra_globals);
    Biff cp;
    cp.u16(0x04B0);
    g.record(0x0042, cp);
    for (int i = 0; i < 16; ++i) {  // 15 style records and one cell record
      Biff xf;
      xf.u16(0), xf.u16(0), xf.u16(i < 15 ? 0xFFF5 : 0x0001), xf.u16(0x20), xf.u16(0), xf.u32(0), xf.u32(0),
          xf.u16(0x20C0);
      g.record(0x00E0, xf);
    }
    for (size_t i = 0; i < sheets.size(); ++i) {
      const std::string& sheet_name = sheets[i].name;
      Biff sheet;
      sheet.u32(sheet_pos[i]), sheet.u8(0), sheet.u8(0), sheet.u8(static_cast<uint8_t>(sheet_name.size())), sheet.u8(0),
          sheet.text(sheet_name);
      g.record(0x0085, sheet);
    }
    Biff strings;
    strings.u32(static_cast<uint32_t>(sst.size())), strings.u32(static_cast<uint32_t>(sst.size()));
    for (const std::string& s : sst) strings.u16(static_cast<uint16_t>(s.size())), strings.u8(0), strings.text(s);
    g.record(0x00FC, strings);
    if (pad) {
      Biff padding;
      for (int i = 0; i < 4096; ++i) padding.u8(0);
      g.record(0x005C, padding);
    }
    g.record(0x000A, Biff());
    return g;
  };
  uint32_t sst_index = 0;
  auto sheet_stream = [&](const std::vector<XlsCell>& cells) {
    Biff w;
    w.record(0x0809, bof(0x0010));
    uint16_t max_row = 0, max_col = 0;
    for (const XlsCell& c : cells) max_row = std::max(max_row, c.row), max_col = std::max(max_col, c.col);
    Biff dim;
    dim.u32(0), dim.u32(max_row + 1u), dim.u16(0), dim.u16(static_cast<uint16_t>(max_col + 1)), dim.u16(0);
    w.record(0x0200, dim);
    for (const XlsCell& c : cells) {
      if (auto* raw = std::get_if<XlsRecord>(&c.value)) {
        Biff body;
        body.text(raw->body);
        w.record(raw->type, body);
        continue;
      }
      Biff r;
      r.u16(c.row), r.u16(c.col), r.u16(15);
      if (std::holds_alternative<std::string>(c.value)) {
        r.u32(sst_index++);
        w.record(0x00FD, r);
      } else if (auto* d = std::get_if<double>(&c.value)) {
        r.f64(*d);
        w.record(0x0203, r);
      } else {
        r.u32((static_cast<uint32_t>(std::get<int32_t>(c.value)) << 2) | 2u);
        w.record(0x027E, r);
      }
    }
    w.record(0x000A, Biff());
    return w.bytes();
  };
  std::vector<std::string> parts;
  for (const XlsSheet& sh : sheets) parts.push_back(sheet_stream(sh.cells));
  std::vector<uint32_t> pos(sheets.size(), 0);
  uint32_t at = static_cast<uint32_t>(globals(pos).bytes().size());
  for (size_t i = 0; i < sheets.size(); ++i) {
    pos[i] = at;
    at += static_cast<uint32_t>(parts[i].size());
  }
  std::string out = globals(pos).bytes();
  for (const std::string& part : parts) out += part;
  return out;
}
inline std::string xls_workbook_stream(const std::string& sheet_name, const std::vector<XlsCell>& cells,
                                       const std::string& extra_globals = {}, bool pad = true) {
  return xls_workbook_stream(std::vector<XlsSheet>{{sheet_name, cells}}, extra_globals, pad);
}

// The SUPBOOK of the workbook's own sheets and an EXTERNSHEET whose entry i
// names sheet i, for references to other sheets (xls_ptg_ref3d).
inline std::string xls_sheet_references(uint16_t sheets) {
  Biff g, book, list;
  book.u16(sheets), book.u16(0x0401);
  g.record(0x01AE, book);
  list.u16(sheets);
  for (uint16_t i = 0; i < sheets; ++i) list.u16(0), list.u16(i), list.u16(i);
  g.record(0x0017, list);
  return g.bytes();
}
// A reference to a cell or a range of another sheet, by its EXTERNSHEET entry.
inline std::string xls_ptg_ref3d(uint16_t sheet, uint16_t row, uint16_t col) {
  Biff b;
  b.u8(0x3A), b.u16(sheet), b.u16(row), b.u16(static_cast<uint16_t>(col | 0xC000));
  return b.bytes();
}
inline std::string xls_ptg_area3d(uint16_t sheet, uint16_t r0, uint16_t c0, uint16_t r1, uint16_t c1) {
  Biff b;
  b.u8(0x3B), b.u16(sheet), b.u16(r0), b.u16(r1), b.u16(static_cast<uint16_t>(c0 | 0xC000)),
      b.u16(static_cast<uint16_t>(c1 | 0xC000));
  return b.bytes();
}
// A RECALCID naming the calculation engine (0: none ran, as a writer that
// asks for the workbook to be calculated on opening writes it).
inline std::string xls_recalc_id(uint32_t engine) {
  Biff g, r;
  r.u32(0x01C1), r.u32(engine);
  g.record(0x01C1, r);
  return g.bytes();
}

inline void write_xls_stream(const std::filesystem::path& file, std::string stream);
inline void write_xls(const std::filesystem::path& file, const std::string& sheet_name,
                      const std::vector<XlsCell>& cells, const std::string& extra_globals = {}) {
  write_xls_stream(file, xls_workbook_stream(sheet_name, cells, extra_globals));
}
inline void write_xls(const std::filesystem::path& file, const std::vector<XlsSheet>& sheets,
                      const std::string& extra_globals = {}) {
  write_xls_stream(file, xls_workbook_stream(sheets, extra_globals));
}
inline void write_xls_stream(const std::filesystem::path& file, std::string stream) {
  // The container below has one allocation-table sector: a longer stream
  // goes in one laid out in full.
  if (stream.size() > 126 * 512) {
    CompoundFileWriter container;
    container.add_stream(CompoundFileWriter::kRoot, "Workbook", stream);
    write_bytes(file, container.bytes());
    return;
  }
  const uint32_t stream_size = static_cast<uint32_t>(stream.size());
  const size_t sectors = (stream.size() + 511) / 512;
  stream.resize(sectors * 512, '\0');
  Biff head;
  head.u32(0xE011CFD0), head.u32(0xE11AB1A1);
  for (int i = 0; i < 16; ++i) head.u8(0);
  head.u16(0x3E), head.u16(3), head.u16(0xFFFE), head.u16(9), head.u16(6);
  for (int i = 0; i < 6; ++i) head.u8(0);
  head.u32(0), head.u32(1), head.u32(1), head.u32(0), head.u32(0x1000), head.u32(0xFFFFFFFE), head.u32(0),
      head.u32(0xFFFFFFFE), head.u32(0), head.u32(0);
  for (int i = 1; i < 109; ++i) head.u32(0xFFFFFFFF);
  Biff fat;
  fat.u32(0xFFFFFFFD), fat.u32(0xFFFFFFFE);
  for (size_t i = 0; i < sectors; ++i) fat.u32(i + 1 < sectors ? static_cast<uint32_t>(3 + i) : 0xFFFFFFFE);
  while (fat.bytes().size() < 512) fat.u32(0xFFFFFFFF);
  auto entry = [](const std::string& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    Biff e;
    for (char c : name) e.u16(static_cast<uint16_t>(c));
    e.u16(0);
    while (e.bytes().size() < 64) e.u8(0);
    e.u16(name.empty() ? 0 : static_cast<uint16_t>((name.size() + 1) * 2)), e.u8(type), e.u8(1);
    e.u32(0xFFFFFFFF), e.u32(0xFFFFFFFF), e.u32(child);
    for (int i = 0; i < 16; ++i) e.u8(0);
    e.u32(0);
    for (int i = 0; i < 16; ++i) e.u8(0);
    e.u32(start), e.u32(size), e.u32(0);
    return e;
  };
  std::string dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0).bytes() +
                    entry("Workbook", 2, 0xFFFFFFFF, 2, stream_size).bytes() + entry("", 0, 0xFFFFFFFF, 0, 0).bytes() +
                    entry("", 0, 0xFFFFFFFF, 0, 0).bytes();
  write_bytes(file, head.bytes() + fat.bytes() + dir + stream);
}

// ---- the independent reader ----

// A Python with openpyxl, or nothing (the caller then skips).
std::optional<std::string> openpyxl_python();

// Runs a script with the workbook path as its argument and reads its JSON
// output.
nlohmann::json run_openpyxl(const std::string& python, const std::filesystem::path& dir, const std::string& script,
                            const std::filesystem::path& workbook);

}  // namespace corvane::testing
