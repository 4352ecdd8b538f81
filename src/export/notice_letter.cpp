/*
 * Turns a letter's text into the bytes of a word-processing file. notice_letter_archive builds two
 * fixed package parts and the document, then zips them in memory; letter_document_xml splits the
 * body with letter_lines and has word_paragraph_xml turn each line into a paragraph. Any zip step
 * that fails ends the build with its error.
 */
#include "export/notice_letter.h"

#include "util/text.h"
#include "util/zip_writer.h"

namespace corvane {
namespace {

constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

std::string content_types_xml() {
  return std::string(kXmlDeclaration) +
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/word/document.xml" )"
         R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
         R"(</Types>)";
}

std::string relationships_xml() {
  return std::string(kXmlDeclaration) +
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" )"
         R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
         R"(Target="word/document.xml"/>)"
         R"(</Relationships>)";
}

// True for empty text as well, which is how a blank line becomes an empty paragraph.
bool only_white_space(std::u32string_view text) {
  for (char32_t c : text) {
    if (!is_white_space(c)) return false;
  }
  return true;
}

}  // namespace

// The views point into `body`, which must outlive them. "a\r\n\nb" gives "a", an empty line and
// "b".
std::vector<std::string_view> letter_lines(std::string_view body) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t lf = body.find('\n'); lf != std::string_view::npos; lf = body.find('\n', start)) {
    size_t end = lf;
    // The test against `start` keeps an empty line from looking at a byte before its own
    // beginning.
    if (end > start && body[end - 1] == '\r') --end;
    lines.push_back(body.substr(start, end - start));
    start = lf + 1;
  }
  if (start < body.size()) lines.push_back(body.substr(start));
  return lines;
}

std::string word_paragraph_xml(std::string_view line) {
  const std::u32string chars = decode_utf8(line);
  if (only_white_space(chars)) return "<w:p/>";
  // The size is in half-points, so 22 is 11 pt. Without xml:space="preserve", leading and trailing
  // spaces could be lost.
  std::string out =
      R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:sz w:val="22"/></w:rPr>)"
      R"(<w:t xml:space="preserve">)";
  for (char32_t c : chars) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (xml_allows(c)) append_utf8(out, c);
    }
  }
  out += "</w:t></w:r></w:p>";
  return out;
}

std::string letter_document_xml(std::string_view body) {
  std::string out = std::string(kXmlDeclaration) +
                    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                    "<w:body>";
  for (std::string_view line : letter_lines(body)) out += word_paragraph_xml(line);
  // Measures are in twentieths of a point: 11906 by 16838 is A4, and 1440 is a margin of one inch.
  // The section properties must be the last element of the body.
  out += R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" )"
         R"(w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"
         "</w:body></w:document>";
  return out;
}

Result<std::string> notice_letter_archive(std::string_view body, SystemTime now) {
  constexpr int kDeflateLevel = 6;
  const DosTime mtime = dos_time(now);
  // The part names must match the paths given in the content types and the relationships, or the
  // document part is not found.
  const std::string members[3][2] = {
      {"[Content_Types].xml", content_types_xml()},
      {"_rels/.rels", relationships_xml()},
      {"word/document.xml", letter_document_xml(body)},
  };
  MemoryZip zip;
  CVZ_TRY_STATUS(zip.begin());
  for (const auto& m : members) CVZ_TRY_STATUS(zip.add(m[0], m[1], mtime, kDeflateLevel));
  return zip.finish();
}

}  // namespace corvane
