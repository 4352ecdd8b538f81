// A small writer of text-only PDF files, for feeding the PDF reader: pages of
// lines in Helvetica, a line's cells ("|" between them) set at fixed columns
// the way a BoQ table prints them. It can also leave a page with an image and
// no text, a page the page tree points at but that does not exist, and a
// password lock whose password nobody knows.
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

struct PdfPage {
  std::vector<std::string> lines;  // UTF-8; only characters of the Windows Latin page print
  bool image = false;              // adds a small grey picture
};

struct PdfOptions {
  int missing_page = -1;  // this page (from 0) points at an object the file lacks
  bool locked = false;    // a user password is set
  // The first page's content is, besides its lines, this many bytes of
  // text-showing operators, deflated: a small file that inflates to a lot.
  uint64_t inflated_bytes = 0;
};

namespace pdf_detail {

// UTF-8 to the font's WinAnsi bytes, PDF-string escaped.
inline std::string win_ansi(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t len = 1;
    if (c >= 0xf0) {
      cp = c & 0x07, len = 4;
    } else if (c >= 0xe0) {
      cp = c & 0x0f, len = 3;
    } else if (c >= 0xc0) {
      cp = c & 0x1f, len = 2;
    }
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3f);
    i += len;
    char b = '?';
    if (cp == 0x2013) {
      b = static_cast<char>(0x96);
    } else if (cp == 0x2014) {
      b = static_cast<char>(0x97);
    } else if (cp < 0x100) {
      b = static_cast<char>(cp);
    }
    if (b == '(' || b == ')' || b == '\\') out.push_back('\\');
    out.push_back(b);
  }
  return out;
}

// Columns of a BoQ row: ref, description, unit, quantity, rate, amount.
inline constexpr int kColumns[] = {30, 80, 470, 530, 620, 710};

inline std::string content(const PdfPage& page) {
  std::string s;
  double y = 1150;
  for (const auto& line : page.lines) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
      cells.push_back(line.substr(start, bar - start));
    }
    cells.push_back(line.substr(start));
    for (size_t c = 0; c < cells.size() && c < std::size(kColumns); ++c) {
      if (cells[c].empty()) continue;
      s += "BT /F1 8 Tf 2 Tw " + std::to_string(kColumns[c]) + " " + std::to_string(static_cast<int>(y)) + " Td (" +
           win_ansi(cells[c]) + ") Tj ET\n";
    }
    y -= 13;
  }
  if (page.image) s += "q 200 0 0 200 100 400 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x40\x80\xc0\xff EI Q\n";
  return s;
}

// `data` in the zlib format a FlateDecode stream holds. The deflating is
// libzip's (the tests link no compressor of their own): the member of a zip
// archive written in memory holds the raw deflate data.
inline std::string zlib_deflated(const std::string& data) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(archive);
  zip_t* z = zip_open_from_source(archive, ZIP_TRUNCATE, &error);
  zip_source_t* member = zip_source_buffer(z, data.data(), data.size(), 0);
  const zip_int64_t index = zip_file_add(z, "d", member, 0);
  zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
  zip_close(z);
  std::string bytes;
  zip_source_open(archive);
  char buf[65536];
  for (zip_int64_t n; (n = zip_source_read(archive, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  zip_source_close(archive);
  zip_source_free(archive);
  zip_error_fini(&error);
  auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // The local header: the compressed size at 18, the name and extra lengths at 26 and 28.
  const std::string raw = bytes.substr(30 + u16(26) + u16(28), u32(18));
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const uint32_t adler = (b << 16) | a;
  std::string out = "\x78\xda" + raw;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((adler >> shift) & 0xff));
  return out;
}

// Text-showing operators for `bytes` bytes of content: page after page of
// lines of 8-point letters, each inside the page (the reader drops letters
// outside it, and tiny ones past a count).
inline std::string text_flood(uint64_t bytes) {
  std::string run = "BT /F1 8 Tf 9 TL 30 1150 Td\n";
  for (int line = 0; line < 125; ++line) run += "(" + std::string(100, 'W') + ") '\n";
  run += "ET\n";
  std::string s;
  s.reserve(static_cast<size_t>(bytes) + run.size());
  while (s.size() < bytes) s += run;
  return s;
}

}  // namespace pdf_detail

inline std::string pdf_bytes(const std::vector<PdfPage>& pages, const PdfOptions& options = {}) {
  // Objects: 1 catalog, 2 page tree, 3 font, then per page its page and content.
  std::vector<std::string> objects(3);
  std::string kids;
  for (size_t p = 0; p < pages.size(); ++p) {
    const size_t page_no = objects.size() + 1;
    const std::string text = pdf_detail::content(pages[p]);
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 1190] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents " +
        std::to_string(page_no + 1) + " 0 R >>");
    if (p == 0 && options.inflated_bytes > 0) {
      const std::string packed = pdf_detail::zlib_deflated(text + pdf_detail::text_flood(options.inflated_bytes));
      objects.push_back("<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
                        "\nendstream");
    } else {
      objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "endstream");
    }
    kids += (static_cast<int>(p) == options.missing_page ? std::string("999") : std::to_string(page_no)) + " 0 R ";
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  std::string trailer_extra;
  if (options.locked) {
    // Standard security, revision 2: with these check values no password
    // (the empty one included) opens the file.
    const std::string check(64, 'A');
    objects.push_back("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -44 /O <" + check + "> /U <" + check + "> >>");
    trailer_extra = " /Encrypt " + std::to_string(objects.size()) +
                    " 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]";
  }
  std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    std::string n = std::to_string(off);
    out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailer_extra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

inline void write_pdf(const std::filesystem::path& path, const std::vector<PdfPage>& pages,
                      const PdfOptions& options = {}) {
  std::ofstream(path, std::ios::binary) << pdf_bytes(pages, options);
}

}  // namespace corvane::testing
