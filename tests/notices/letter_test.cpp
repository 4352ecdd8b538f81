// The notice letter through export_notice_letter: the three members read back
// byte for byte, the paragraphs a body gives, characters XML forbids left
// out, the file replaced only when complete, the export log and refusals.
#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <tuple>

#include "export/notice_letter.h"
#include "support/notices_fixture.h"
#include "util/zip_writer.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Holds one archive entry as read back: its name and uncompressed text, plus the method and time
// stored in the archive, so the tests can check the container as well as the content.
struct Member {
  std::string name, content;
  int32_t method = 0;
  time_t mtime = 0;
};

// Returns the entries in archive order, which the byte-for-byte test relies on when it indexes
// them. A file that cannot be opened as an archive gives an empty vector, so callers check the
// size before they index.
std::vector<Member> read_members(const fs::path& file) {
  std::vector<Member> out;
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    // st.size is the uncompressed length, so the buffer is filled to its final size first and
    // zip_fread writes straight into it.
    Member m{st.name, std::string(st.size, '\0'), st.comp_method, st.mtime};
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, m.content.data(), st.size);
    zip_fclose(f);
    out.push_back(std::move(m));
  }
  zip_close(z);
  return out;
}

// Binary mode keeps every byte as stored. A file that cannot be opened reads as an empty string.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// Everything up to the text of a non-empty paragraph. w:sz counts half-points, so 22 is 11 pt, and
// xml:space="preserve" keeps leading and trailing spaces from being dropped by the reader.
const std::string kRun =
    R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:sz w:val="22"/></w:rPr><w:t xml:space="preserve">)";
const std::string kRunEnd = "</w:t></w:r></w:p>";

class NoticeLetterTest : public NoticesFixture {
 protected:
  // Returns the envelope unchecked, so the same helper serves successes and refusals.
  // path.string() keeps an embedded NUL, which one of the refusal cases needs.
  Envelope letter(int32_t id, const fs::path& path) {
    return call("export_notice_letter", {{"id", id}, {"path", path.string()}});
  }
  int64_t exports() { return count("SELECT COUNT(*) FROM exports WHERE type = 'notice'"); }
};

TEST_F(NoticeLetterTest, MembersByteForByte) {
  // Three lines in one body cover a text run, an empty paragraph and an escaped ampersand.
  const int32_t id = saved_notice(notice({{"body", "Dear Sir,\n\nA & B"}}));
  const fs::path out = dir.path / "R-1 N-001.docx";
  auto r = letter(id, out);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  const auto members = read_members(out);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "[Content_Types].xml");
  EXPECT_EQ(members[0].content,
            kDecl +
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                R"(<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" )"
                R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
                R"(</Types>)");
  // The length is pinned apart from the text, so editing the expected literal and the writer alike
  // still fails here until the size is reconsidered.
  EXPECT_EQ(members[0].content.size(), 429u);
  EXPECT_EQ(members[1].name, "_rels/.rels");
  EXPECT_EQ(members[1].content,
            kDecl + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                    R"(<Relationship Id="rId1" )"
                    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
                    R"(Target="word/document.xml"/></Relationships>)");
  EXPECT_EQ(members[1].content.size(), 297u);
  EXPECT_EQ(members[2].name, "word/document.xml");
  // Page measures are in twentieths of a point: 11906 by 16838 is A4, and a margin of 1440 is one
  // inch.
  EXPECT_EQ(members[2].content,
            kDecl + R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
                kRun + "Dear Sir," + kRunEnd + "<w:p/>" + kRun + "A &amp; B" + kRunEnd +
                R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" )"
                R"(w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"
                "</w:body></w:document>");
  for (const auto& m : members) {
    EXPECT_EQ(m.method, ZIP_CM_DEFLATE) << m.name;
    EXPECT_EQ(m.mtime, members[0].mtime) << m.name;
  }
  // Today is 2024-01-25 12:00:00 UTC: the first local header's time and date.
  const std::string bytes = file_text(out);
  const DosTime t = dos_time(make_utc_time(2024, 1, 25, 12, 0, 0));
  // Time packs as hour << 11 | minute << 5 | second / 2, and date as (year - 1980) << 9 | month <<
  // 5 | day. Noon gives 24576; 2024-01-25 gives 22528 + 32 + 25 = 22585.
  EXPECT_EQ(t, (DosTime{12 << 11, 44 << 9 | 1 << 5 | 25}));
  // A local header holds its time at bytes 10 and 11 and its date at 12 and 13, low byte first.
  // Without the casts a signed char above 127 would extend its sign and spoil the sum.
  EXPECT_EQ(static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8, t.time);
  EXPECT_EQ(static_cast<uint8_t>(bytes[12]) | static_cast<uint8_t>(bytes[13]) << 8, t.date);
  // The year has seven bits counted from 1980, so 1979 and 2108 lie just outside its range. Both
  // fall back to midnight on 1980-01-01, which is time 0 and date 33.
  for (int year : {1979, 2108}) EXPECT_EQ(dos_time(make_utc_time(year, 6, 1, 10, 0, 0)), (DosTime{0, 1 << 5 | 1}));
  EXPECT_EQ(exports(), 1);
  EXPECT_EQ(scalar("SELECT file || '|' || user_id FROM exports"), out.string() + "|" + std::to_string(admin_id));
}

// The letter is written from the notice as it stands: its number, clause,
// recipient, subject and dates fill their placeholders at writing, so later
// edits count; a blank field leaves its placeholder, as do the user's own.
TEST_F(NoticeLetterTest, TheLetterFollowsTheNoticeAsItStands) {
  auto drafted = call("draft_notice", {{"projectId", project}, {"templateId", template_id("A1")}});
  ASSERT_TRUE(is_ok(drafted)) << message_of(drafted);
  JsonIn n = JsonIn::parse(drafted.value.dump());
  // The body is a single line, so the letter has one run and the helper below can read all the
  // placeholders from it.
  n["body"] = "{{date}}|To: {{to}}|{{ref}} {{ subject }}|{{clause}}|{{event_date}}|{{details}}|{{project}}";
  const int32_t id = saved_notice(n);
  const fs::path out = dir.path / "letter.docx";
  // Exports again to the same path on each call, then cuts out the text of the first run. Without
  // three members it returns an empty string, so the comparison fails instead of indexing past the
  // end.
  auto text = [&] {
    EXPECT_TRUE(is_ok(letter(id, out)));
    const auto members = read_members(out);
    if (members.size() != 3) return std::string();
    const std::string& xml = members[2].content;
    const size_t from = xml.find(kRun) + kRun.size();
    return xml.substr(from, xml.find(kRunEnd) - from);
  };
  EXPECT_EQ(text(), "2024-01-25|To: The Engineer|N-001 Notice of claim|20.1|{{event_date}}|{{details}}|{{project}}");
  // With the id set, the next save updates the same notice instead of creating another.
  n["id"] = id;
  n["recipient"] = "Resident Engineer";
  n["subject"] = "Notice of delay";
  n["no"] = "N-007";
  // A lone space counts as blank, just as the null date does, so both placeholders reappear in the
  // second letter.
  n["clause"] = " ";
  n["date"] = nullptr;
  n["eventDate"] = "2024-01-20";
  ASSERT_TRUE(is_ok(save_notice(n)));
  EXPECT_EQ(text(),
            "{{date}}|To: Resident Engineer|N-007 Notice of delay|{{clause}}|2024-01-20|{{details}}|{{project}}");
}

TEST(NoticeLetterText, ParagraphsOfABody) {
  const std::string body_start =
      kDecl + R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
              "<w:body>";
  // Cuts off the fixed head by its length and stops at the section properties, leaving the
  // paragraphs alone. Text in a body cannot match that marker, because its angle brackets are
  // escaped.
  auto paragraphs = [&](const std::string& body) {
    const std::string xml = letter_document_xml(body);
    return xml.substr(body_start.size(), xml.find("<w:sectPr>") - body_start.size());
  };
  auto run = [](const std::string& text) { return kRun + text + kRunEnd; };
  // A newline ends a line instead of opening a new one, so "a\n" is one paragraph and "a\n\n" is
  // two. A carriage return is dropped before a newline but kept elsewhere. Lines of nothing but
  // white space, the no-break space included, become empty paragraphs, while "  x " keeps its
  // spaces. An empty body has no paragraph, but "\v" is a line with nothing left in it and gives
  // one.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a\n\nb", run("a") + "<w:p/>" + run("b")},
      {"a\n", run("a")},
      {"a\n\n", run("a") + "<w:p/>"},
      {"a\r\nb\r\n", run("a") + run("b")},
      {"a\rb", run("a\rb")},
      {"  \n\t\n\u00a0\n  x ", "<w:p/><w:p/><w:p/>" + run("  x ")},
      {R"(<a href="x">&amp; 'q')", run("&lt;a href=&quot;x&quot;&gt;&amp;amp; 'q'")},
      // Characters XML 1.0 forbids are left out; a tab stays.
      {std::string("a\vb\fc\x01"
                   "d\te") +
           std::string(1, '\0') + "f",
       run("abcd\tef")},
      {"\v", "<w:p/>"},
      // So are the noncharacters: U+FFFE, U+FFFF, U+FDD0, U+1FFFE.
      {"a\uFFFEb\uFFFFc\uFDD0d\U0001FFFEe", run("abcde")},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(paragraphs(body), expected) << body;
}

TEST_F(NoticeLetterTest, FailuresAndRefusals) {
  const int32_t id = saved_notice(notice({{"body", "Text"}}));
  const fs::path out = dir.path / "letter.docx";
  {
    // The inner scope closes the stream, so the old text is on disk before any export is tried.
    std::ofstream old(out);
    old << "previous letter";
  }
  fs::create_directories(dir.path / "folder.docx");
  // A pipe would take the letter's bytes away unseen; a link would be
  // replaced by the letter, not its file.
  ASSERT_EQ(::mkfifo((dir.path / "pipe.docx").c_str(), 0600), 0);
  // The link points at the seeded letter, so the later check of that file's text also shows that
  // nothing was written through the link.
  fs::create_symlink(out, dir.path / "link.docx");
  // Paths refused for what they are come back as "invalid"; failures of the write itself are
  // "database" and carry the "Could not write the letter" prefix. The NUL path would name the
  // existing letter if it were cut at the NUL, so that file's unchanged text matters for this case
  // too.
  const std::tuple<fs::path, std::string, std::string> failures[] = {
      {dir.path / "missing" / "letter.docx", "Could not write the letter: Choose a folder that exists.", "database"},
      {dir.path / "folder.docx", "Choose a file, not a folder.", "invalid"},
      {fs::path((dir.path / "letter.docx").string() + std::string(1, '\0') + "x"), "The path contains a NUL character.",
       "invalid"},
      {dir.path / "pipe.docx", "Choose a file, not a device or a pipe.", "invalid"},
      {dir.path / "link.docx", "Could not write the letter: not a regular file", "database"},
  };
  for (const auto& [path, message, kind] : failures) {
    auto r = letter(id, path);
    EXPECT_EQ(kind_of(r), kind);
    EXPECT_EQ(message_of(r), message);
  }
  EXPECT_EQ(file_text(out), "previous letter");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
  EXPECT_EQ(names.count("letter.docx"), 1u);
  EXPECT_TRUE(fs::is_fifo(dir.path / "pipe.docx"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.docx"));
  // A failed export must not leave a temporary file beside the target.
  for (const auto& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
  EXPECT_EQ(exports(), 0);

  // The same path twice replaces the file and logs twice.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(is_ok(letter(id, out)));
  EXPECT_EQ(read_members(out).size(), 3u);
  EXPECT_EQ(exports(), 2);

  // A deleted notice is not found before any access check, and no file is touched.
  const int32_t gone = saved_notice(notice({{"no", "N-2"}}));
  ASSERT_TRUE(is_ok(call("delete_notice", {{"id", gone}, {"version", version()}})));
  create_user("nobody", {"site"});
  sign_in("nobody");
  const fs::path other = dir.path / "other.docx";
  EXPECT_EQ(message_of(letter(gone, other)), "Notice not found.");
  EXPECT_EQ(message_of(letter(id, other)), "You do not have permission to do this.");
  // This user has read access to notices but is no member, so the refusal can come from the
  // membership check alone.
  sign_in_with_notices("outsider", "read", "full", false);
  EXPECT_EQ(message_of(letter(id, other)), "You are not a member of this project.");
  EXPECT_FALSE(fs::exists(other));
  // Read access together with membership is enough to export. The path refused to the others is
  // now written.
  sign_in_with_notices("reader", "read");
  EXPECT_TRUE(is_ok(letter(id, other)));
}

}  // namespace
}  // namespace corvane::testing
