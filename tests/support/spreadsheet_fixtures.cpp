// Compiled once into the test programs' support library.
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {

void write_zip(const std::filesystem::path& file, const Members& members) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("cannot create zip");
  for (const auto& [name, text] : members) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  }
  if (zip_close(z) != 0) throw std::runtime_error("cannot write zip");
}

void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Members xlsx_members(const std::vector<XlsxSheet>& sheets, const std::string& shared_strings, const std::string& styles,
                     bool date1904) {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  Members m;
  m.push_back({"[Content_Types].xml",
               "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Default Extension=\"rels\" ContentType=\"application/"
               "vnd.openxmlformats-package.relationships+xml\"/></Types>"});
  m.push_back({"_rels/.rels",
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
               "2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                   rel_ns + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  std::string book = "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel_ns + "\">";
  if (date1904) book += "<workbookPr date1904=\"1\"/>";
  book += "<sheets>";
  std::string rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/relationships\">";
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string state = sheets[i].state.empty() ? "" : " state=\"" + sheets[i].state + "\"";
    book += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\"" + state + " r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel_ns + "/worksheet\" Target=\"worksheets/sheet" + n +
            ".xml\"/>";
    m.push_back({"xl/worksheets/sheet" + n + ".xml",
                 "<?xml version=\"1.0\"?><worksheet xmlns=\"" + ns + "\" xmlns:r=\"" + rel_ns + "\"><sheetData>" +
                     sheets[i].sheet_data + "</sheetData>" + sheets[i].after_data + "</worksheet>"});
    if (!sheets[i].rels.empty()) m.push_back({"xl/worksheets/_rels/sheet" + n + ".xml.rels", sheets[i].rels});
  }
  book += "</sheets></workbook>";
  if (!shared_strings.empty()) {
    rels += "<Relationship Id=\"rIdS\" Type=\"" + rel_ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    m.push_back(
        {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst xmlns=\"" + ns + "\">" + shared_strings + "</sst>"});
  }
  if (!styles.empty()) {
    rels += "<Relationship Id=\"rIdT\" Type=\"" + rel_ns + "/styles\" Target=\"styles.xml\"/>";
    m.push_back(
        {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + ns + "\">" + styles + "</styleSheet>"});
  }
  rels += "</Relationships>";
  m.push_back({"xl/workbook.xml", book});
  m.push_back({"xl/_rels/workbook.xml.rels", rels});
  return m;
}

std::string text_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + text + "</t></is></c>";
}

std::string number_cell(const std::string& ref, const std::string& number, int style) {
  return "<c r=\"" + ref + "\"" + (style ? " s=\"" + std::to_string(style) + "\"" : "") + "><v>" + number + "</v></c>";
}

Members ods_members(const std::string& tables, const std::string& generator) {
  Members m = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
               {"content.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
                "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.3\">"
                "<office:body><office:spreadsheet>" +
                    tables +
                    "</office:spreadsheet></office:body>"
                    "</office:document-content>"}};
  if (!generator.empty()) {
    m.push_back({"meta.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"><office:meta><meta:generator>" +
                     generator + "</meta:generator></office:meta></office:document-meta>"});
  }
  return m;
}

XlsCell xls_formula(uint16_t row, uint16_t col, const std::string& result, const std::string& tokens, uint16_t flags) {
  Biff b;
  b.u16(row), b.u16(col), b.u16(15);
  b.text(result);
  b.u16(flags), b.u32(0), b.u16(static_cast<uint16_t>(tokens.size()));
  b.text(tokens);
  return {row, col, XlsRecord{0x0006, b.bytes()}};
}

std::string xls_flagged_result(uint8_t kind, uint8_t value) {
  return std::string{static_cast<char>(kind), 0, static_cast<char>(value), 0, 0, 0, '\xFF', '\xFF'};
}

XlsCell xls_string_result(const std::string& text) {
  Biff b;
  b.u16(static_cast<uint16_t>(text.size())), b.u8(0), b.text(text);
  return {0, 0, XlsRecord{0x0207, b.bytes()}};
}

std::string xls_ptg_str(const std::u16string& s) {
  const bool wide = std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 0xFF; });
  Biff b;
  b.u8(0x17), b.u8(static_cast<uint8_t>(s.size())), b.u8(wide ? 1 : 0);
  for (char16_t c : s) wide ? b.u16(c) : b.u8(static_cast<uint8_t>(c));
  return b.bytes();
}

std::string xls_ptg_ref(uint16_t row, uint16_t col, bool relative) {
  Biff b;
  b.u8(0x24), b.u16(row), b.u16(static_cast<uint16_t>(col | (relative ? 0xC000 : 0)));
  return b.bytes();
}

std::string xls_ptg_int(uint16_t v) {
  Biff b;
  b.u8(0x1E), b.u16(v);
  return b.bytes();
}

std::string xls_ptg_call(uint16_t function, uint8_t args) {
  Biff b;
  b.u8(0x22), b.u8(args), b.u16(function);
  return b.bytes();
}

std::string xls_workbook_stream(const std::string& sheet_name, const std::vector<XlsCell>& cells,
                                const std::string& extra_globals, bool pad) {
  std::vector<std::string> sst;
  for (const XlsCell& c : cells) {
    if (auto* s = std::get_if<std::string>(&c.value)) sst.push_back(*s);
  }
  auto bof = [](uint16_t kind) {
    Biff r;
    r.u16(0x0600), r.u16(kind), r.u16(0x0DBB), r.u16(0x07CC), r.u32(0), r.u32(6);
    return r;
  };
  auto globals = [&](uint32_t sheet_pos) {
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
    Biff sheet;
    sheet.u32(sheet_pos), sheet.u8(0), sheet.u8(0), sheet.u8(static_cast<uint8_t>(sheet_name.size())), sheet.u8(0),
        sheet.text(sheet_name);
    g.record(0x0085, sheet);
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
  Biff w = globals(0);
  w = globals(static_cast<uint32_t>(w.bytes().size()));
  w.record(0x0809, bof(0x0010));
  uint16_t max_row = 0, max_col = 0;
  for (const XlsCell& c : cells) max_row = std::max(max_row, c.row), max_col = std::max(max_col, c.col);
  Biff dim;
  dim.u32(0), dim.u32(max_row + 1u), dim.u16(0), dim.u16(static_cast<uint16_t>(max_col + 1)), dim.u16(0);
  w.record(0x0200, dim);
  uint32_t sst_index = 0;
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
}

void write_xls(const std::filesystem::path& file, const std::string& sheet_name, const std::vector<XlsCell>& cells,
               const std::string& extra_globals) {
  std::string stream = xls_workbook_stream(sheet_name, cells, extra_globals);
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

std::optional<std::string> openpyxl_python() {
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    std::string cmd = std::string(candidate) + " -c \"import openpyxl\" >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return std::string(candidate);
  }
  return std::nullopt;
}

nlohmann::json run_openpyxl(const std::string& python, const std::filesystem::path& dir, const std::string& script,
                            const std::filesystem::path& workbook) {
  const auto script_path = dir / "check.py";
  write_bytes(script_path, script);
  std::string cmd = python + " '" + script_path.string() + "' '" + workbook.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return nullptr;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) return nullptr;
  return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace corvane::testing
