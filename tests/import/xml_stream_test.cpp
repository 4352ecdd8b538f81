// The streaming XML reader: the same events whatever sizes the source hands
// its bytes in, entities and line ends as XML has them, and faults as errors.
#include "import/xml_stream.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

// A reader of `doc` whose source gives at most `piece` bytes a call.
XmlStream stream_of(const std::string& doc, size_t piece, const char* part = "part.xml") {
  // The stream goes on calling the lambda after this function returns, so the position is shared
  // and held by the lambda. The pointer also lets a lambda that is not mutable move it on.
  auto at = std::make_shared<size_t>(0);
  // `doc` is held by reference and must outlive the stream.
  return XmlStream(
      [&doc, piece, at](char* buf, size_t n, std::string&) -> std::optional<size_t> {
        size_t k = std::min({n, piece, doc.size() - *at});
        std::copy_n(doc.data() + *at, k, buf);
        *at += k;
        return k;
      },
      part);
}

// Every event as a line of text.
std::string events(const std::string& doc, size_t piece) {
  XmlStream x = stream_of(doc, piece);
  std::string out;
  // Only Error and End_of_document leave the loop.
  for (;;) {
    XmlStream::Event e = x.next();
    switch (e) {
      case XmlStream::Event::Start:
        out += "<" + std::string(x.name());
        // Values are written without quotes or escapes, so a '>' in the output may belong to a
        // value: a='1 &gt; 0' prints as a=1 > 0.
        for (const auto& a : x.attributes()) out += " " + std::string(a.name) + "=" + std::string(a.value);
        out += ">";
        break;
      case XmlStream::Event::End: out += "</" + std::string(x.name()) + ">"; break;
      case XmlStream::Event::Text: out += "[" + std::string(x.text()) + "]"; break;
      case XmlStream::Event::Error: return out + "ERROR " + x.error();
      case XmlStream::Event::End_of_document: return out;
    }
  }
}

TEST(XmlStream, TheSameEventsWhateverThePieceSizes) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\r\n<!DOCTYPE x [<!ENTITY a \"boom\"> <!ELEMENT x ANY>]>"
      "<x:root xmlns:x=\"urn:x\" a='1 &gt; 0' b=\"tab\there\">"
      "<!-- a comment with <tags> -->"
      "<c r=\"A1\" t=\"s\"><v>12</v></c><empty/>"
      "<t>a &amp; b &#x263A; &#65; &a; &unknown &#0;\r\nline</t>"
      "<![CDATA[<raw> & ]]]]><e/></x:root>\n  trailing padding";
  // The declaration, DOCTYPE, comment and trailing text give no events, and prefixes are dropped,
  // so xmlns:x becomes x. A tab in a value turns into a space, and "\r\n" in text into "\n". &a;
  // stays as written although the DOCTYPE declares it, as do &unknown and &#0;. The CDATA section
  // ends at its last "]]>", so two brackets belong to its text and the third is the one events()
  // adds.
  const std::string expected =
      "<root x=urn:x a=1 > 0 b=tab here><c r=A1 t=s><v>[12]</v></c><empty></empty>"
      "<t>[a & b \u263A A &a; &unknown &#0;\nline]</t>[<raw> & ]]]<e></e></root>";
  // Pieces of one byte split every entity, tag and "\r\n" across calls, while 1 << 20 exceeds the
  // document and so limits nothing.
  for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{1} << 20}) {
    EXPECT_EQ(events(doc, piece), expected) << "pieces of " << piece;
  }
}

TEST(XmlStream, FaultsAreErrorsWithThePartAndOffset) {
  struct Case {
    const char* doc;
    const char* error;
  };
  // A fault inside a tag is placed at the tag's '<': in the case of the stray '/', that sign is at
  // 12 but 3 is reported. A document that ends too early gives its length, 6 for "<a><b>", and
  // text before the root gives the offset where it stops, 4 for "junk".
  const Case cases[] = {
      {"<a><b></a>", "part.xml: malformed XML (a mismatched end tag at offset 6)"},
      {"<a><b>", "part.xml: malformed XML (the document ends inside an element at offset 6)"},
      {"<a x=1/>", "part.xml: malformed XML (an attribute value without quotes at offset 0)"},
      {"<a x=\"1/>", "part.xml: malformed XML (a tag cut off at offset 0)"},
      {"", "part.xml: malformed XML (no document element at offset 0)"},
      {"junk<a/>", "part.xml: malformed XML (text outside the document element at offset 4)"},
      {"<a><!-- never closed", "part.xml: malformed XML (a comment or section cut off at offset 3)"},
      {"<a><b c d=\"1\"/></a>", "part.xml: malformed XML (an attribute without a value at offset 3)"},
      {"<a><b c=\"1\" / ></a>", "part.xml: malformed XML (a '/' inside a tag at offset 3)"},
      {"<a><b c<=\"1\"/></a>", "part.xml: malformed XML (a '<' inside a tag at offset 3)"},
      {"<a><b c=\"1\"d></a>", "part.xml: malformed XML (an attribute without a value at offset 3)"},
  };
  for (const Case& c : cases) {
    // The offset counts from the start of the document, so it must not change with the size of the
    // pieces.
    for (size_t piece : {size_t{1}, size_t{1} << 20}) {
      const std::string got = events(c.doc, piece);
      // Events before the fault are still delivered, as in "<a><b>ERROR ...", so the message is
      // searched for rather than compared with the whole output.
      EXPECT_NE(got.find(std::string("ERROR ") + c.error), std::string::npos) << c.doc << " → " << got;
    }
  }
}

// Tags written with spaces around their signs, quotes of either kind, a '>'
// in a value or a name with a prefix read as the plainly written ones do.
TEST(XmlStream, TagsWrittenAnyWayGiveTheSameEvents) {
  struct Case {
    const char* doc;
    const char* expected;
  };
  // In the first case one '>' is the value of y and the next closes the tag. Attributes need no
  // space between them, and "\r\n" in a value becomes one space, not two.
  const Case cases[] = {
      {"<a  x = \"1\"\ty='>'  ><b/></a >", "<a x=1 y=>><b></b></a>"},
      {"<p:a p:x=\"1\" q=\"&amp;&#65;\"><p:b/></p:a>", "<a x=1 q=&A><b></b></a>"},
      {"<a x=\"1\"y=\"2\"/>", "<a x=1 y=2></a>"},
      {"<a x=\"line\r\nend\"></a>", "<a x=line end></a>"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      EXPECT_EQ(events(c.doc, piece), c.expected) << c.doc << " in pieces of " << piece;
    }
  }
}

TEST(XmlStream, SkippingUnreadPassesOverTheContent) {
  const std::string doc = "<w><data><row><c>1</c></row><row/></data><link ref=\"B2\"/></w>";
  for (size_t piece : {size_t{1}, size_t{5}, size_t{1} << 20}) {
    XmlStream x = stream_of(doc, piece, "p");
    ASSERT_EQ(x.next(), XmlStream::Event::Start);
    ASSERT_EQ(x.next(), XmlStream::Event::Start);
    ASSERT_EQ(x.name(), "data");
    // The skip applies to the element whose Start was just given and takes its end tag too. The
    // inner rows, one of them self-closing, must not end it early.
    ASSERT_TRUE(x.skip_element_unread());
    ASSERT_EQ(x.next(), XmlStream::Event::Start) << piece;
    EXPECT_EQ(x.name(), "link");
    EXPECT_EQ(*x.attribute("ref"), "B2");
    // These two ends belong to link and w, so the skip has left the nesting depth right.
    EXPECT_EQ(x.next(), XmlStream::Event::End);
    EXPECT_EQ(x.next(), XmlStream::Event::End);
    EXPECT_EQ(x.next(), XmlStream::Event::End_of_document);
  }
}

}  // namespace
}  // namespace corvane
