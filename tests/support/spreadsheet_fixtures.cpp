// Compiled once into the test programs' support library.
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {

// Builds the parts of small workbooks from text and bytes the caller supplies, and reads finished
// ones back through Python. The XML builders return ordered member lists that write_zip packs into
// an archive. The xls_ functions return token bytes or raw records, which the header's workbook
// stream copies in as they stand. Texts go in unescaped and unchecked, so a test can write
// malformed content, and must itself escape markup characters it means literally.
void write_zip(const std::filesystem::path& file, const Members& members) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("cannot create zip");
  for (const auto& [name, text] : members) {
    // The zero leaves the buffer with the caller. libzip reads it only in zip_close, so the
    // members must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    // A repeated member name replaces the earlier entry instead of failing.
    zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  }
  if (zip_close(z) != 0) throw std::runtime_error("cannot write zip");
}

// Replaces an existing file. The stream closes on return, so another process can read the file
// straight away.
void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Stream buffer iterators keep whitespace and zero bytes. A file that cannot be opened gives an
  // empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each sheet adds to the workbook and relationship texts as the loop runs, so those two parts are
// closed and added last.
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
    // One number ties a sheet's pieces together: the second sheet gets sheetId 2, rId2 and
    // worksheets/sheet2.xml.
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
    // The ids rIdS and rIdT cannot collide with the numbered sheet ids.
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

// The number is text, so its spelling reaches the file unchanged: B2, 1.50 and style 3 give <c
// r="B2" s="3"><v>1.50</v></c>. Style 0 is the default and is left out.
std::string number_cell(const std::string& ref, const std::string& number, int style) {
  return "<c r=\"" + ref + "\"" + (style ? " s=\"" + std::to_string(style) + "\"" : "") + "><v>" + number + "</v></c>";
}

Members ods_members(const std::string& tables, const std::string& generator) {
  // The mimetype member comes first, where OpenDocument expects it, and write_zip keeps this
  // order.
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

// The position is written into the body because raw records are copied without one, and repeated
// in the XlsCell so the sheet's dimensions include it. The result must be exactly eight bytes, as
// nothing pads it.
XlsCell xls_formula(uint16_t row, uint16_t col, const std::string& result, const std::string& tokens, uint16_t flags) {
  Biff b;
  // Format 15 is the single cell record after the 15 style records in the workbook's globals.
  b.u16(row), b.u16(col), b.u16(15);
  b.text(result);
  b.u16(flags), b.u32(0), b.u16(static_cast<uint16_t>(tokens.size()));
  b.text(tokens);
  return {row, col, XlsRecord{0x0006, b.bytes()}};
}

std::string xls_flagged_result(uint8_t kind, uint8_t value) {
  // The closing FF FF marks the eight bytes as something other than a number. Kind 1 with value 1
  // gives 01 00 01 00 00 00 FF FF.
  return std::string{static_cast<char>(kind), 0, static_cast<char>(value), 0, 0, 0, '\xFF', '\xFF'};
}

XlsCell xls_string_result(const std::string& text) {
  Biff b;
  b.u16(static_cast<uint16_t>(text.size())), b.u8(0), b.text(text);
  // Row and column 0 are placeholders that leave the sheet's dimensions alone. Cells are written
  // in list order, so this one must directly follow its formula.
  return {0, 0, XlsRecord{0x0207, b.bytes()}};
}

std::string xls_ptg_str(const std::u16string& s) {
  // One unit above 0xFF makes the whole text two-byte: U+00E9 alone gives 17 01 00 E9, U+20AC
  // alone 17 01 01 AC 20. The length is a single byte counting units, so 255 is the longest text.
  const bool wide = std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 0xFF; });
  Biff b;
  b.u8(0x17), b.u8(static_cast<uint8_t>(s.size())), b.u8(wide ? 1 : 0);
  for (char16_t c : s) wide ? b.u16(c) : b.u8(static_cast<uint8_t>(c));
  return b.bytes();
}

std::string xls_ptg_ref(uint16_t row, uint16_t col, bool relative) {
  Biff b;
  // The top two bits mark the row and column as relative: column 2 becomes 0xC002, or stays 0x0002
  // when absolute.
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
  // Tokens are in postfix order, so the arguments' tokens go before this one. Function 4 with two
  // arguments gives 22 02 04 00.
  b.u8(0x22), b.u8(args), b.u16(function);
  return b.bytes();
}

std::optional<std::string> openpyxl_python() {
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    std::string cmd = std::string(candidate) + " -c \"import openpyxl\" >/dev/null 2>&1";
    // Success means the import itself worked, not just that the interpreter exists.
    if (std::system(cmd.c_str()) == 0) return std::string(candidate);
  }
  return std::nullopt;
}

nlohmann::json run_openpyxl(const std::string& python, const std::filesystem::path& dir, const std::string& script,
                            const std::filesystem::path& workbook) {
  const auto script_path = dir / "check.py";
  write_bytes(script_path, script);
  // The single quotes let paths hold spaces, but not a single quote.
  std::string cmd = python + " '" + script_path.string() + "' '" + workbook.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return nullptr;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output is drained before waiting, since a script blocked on a full pipe would never exit.
  // A failing script gives null.
  if (pclose(p) != 0) return nullptr;
  // Output that is not JSON gives a discarded value instead of an exception, which differs from
  // the null above.
  return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace corvane::testing
