#include "util/record.h"

#include <gtest/gtest.h>

#include "util/enum_codec.h"

namespace corvane {

#define SAMPLE_FIELDS(F)                           \
  F(int32_t, id, "id")                             \
  F(std::string, name, "name")                     \
  F(std::optional<int32_t>, parent_id, "parentId") \
  F(std::vector<std::string>, tags, "tags")
CVZ_RECORD_ARRAY(SampleRecord, SAMPLE_FIELDS)

using SampleTexts = std::map<std::string, std::string>;
#define SAMPLE_HOLDER_FIELDS(F)                      \
  F(std::vector<SampleRecord>, rows, "rows")         \
  F(std::vector<SampleRecord>, none, "none")         \
  F(std::optional<SampleRecord>, one, "one")         \
  F(SampleTexts, texts, "texts")                     \
  F(std::vector<SampleTexts>, text_list, "textList") \
  F(Json, doc, "doc")
CVZ_RECORD(SampleHolder, SAMPLE_HOLDER_FIELDS)

// Codes: an enumeration, an optional one, and one kept as the text that came.
#define SAMPLE_STATUS_VALUES(V) \
  V(Open, "open")               \
  V(OnHold, "on-hold")
CVZ_ENUM(SampleStatus, SAMPLE_STATUS_VALUES)
#define SAMPLE_CODED_FIELDS(F)                 \
  F(SampleStatus, status, "status")            \
  F(std::optional<SampleStatus>, next, "next") \
  F(CodeText<SampleStatus>, typed, "typed")
CVZ_RECORD(SampleCoded, SAMPLE_CODED_FIELDS)

namespace {

TEST(Record, WritesKeysInDeclaredOrder) {
  SampleRecord r{3, "Bill", std::nullopt, {"a"}};
  EXPECT_EQ(to_json_value(r).dump(), R"({"id":3,"name":"Bill","parentId":null,"tags":["a"]})");
}

TEST(Record, StrictReaderAcceptsObjectsAndArraysInFieldOrder) {
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"id":1,"name":"x","tags":[]})", true},  // optional field missing
      {R"({"id":1,"name":"x","parentId":null,"tags":[]})", true},
      {R"([1,"x",null,["t"]])", true},
      {R"({"id":"1","name":"x","tags":[]})", false},         // id as text
      {R"({"id":2147483648,"name":"x","tags":[]})", false},  // beyond 32 bits
      {R"({"id":-2147483648,"name":"x","tags":[]})", true},
      {R"({"id":1.0,"name":"x","tags":[]})", false},
      {R"({"name":"x","tags":[]})", false},  // required field missing
      {R"({"id":1,"name":"x","tags":[1]})", false},
      {R"("text")", false},
  };
  for (const auto& c : cases) {
    SampleRecord r;
    auto err = read_json_value(JsonIn::parse(c.json), r);
    EXPECT_EQ(!err.has_value(), c.ok) << c.json << " -> " << err.value_or("");
  }
  SampleRecord r;
  EXPECT_EQ(read_json_value(JsonIn::parse(R"({"name":"x","tags":[]})"), r).value(), "missing field `id`");
}

// An enumeration refuses any other text and any other type, naming its texts;
// a code kept as text takes any text and leaves the refusal to the body.
TEST(Record, CodesAreReadByTheirTexts) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: read
  } cases[] = {
      {R"({"status":"on-hold","next":null,"typed":"open"})", nullptr},
      {R"({"status":"open","next":"on-hold","typed":"closed"})", nullptr},
      {R"({"status":"Open","typed":""})", "unknown variant `Open`, expected `open` or `on-hold`"},
      {R"({"status":1,"typed":""})", "invalid type: integer `1`, expected `open` or `on-hold`"},
      {R"({"status":"open","next":"","typed":""})", "unknown variant ``, expected `open` or `on-hold`"},
      {R"({"status":"open","next":["open"],"typed":""})", "invalid type: sequence, expected `open` or `on-hold`"},
      {R"({"status":"open","typed":null})", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    SampleCoded r;
    const auto err = read_json_value(JsonIn::parse(c.json), r);
    EXPECT_EQ(err.value_or("read"), c.error ? c.error : "read") << c.json;
  }
  SampleCoded r;
  ASSERT_FALSE(read_json_value(JsonIn::parse(R"({"status":"on-hold","next":"open","typed":"closed"})"), r));
  EXPECT_EQ(r.status, SampleStatus::OnHold);
  EXPECT_EQ(r.next, SampleStatus::Open);
  EXPECT_EQ(r.typed, "closed");
  EXPECT_EQ(r.typed.value(), std::nullopt);
  // Written back as the same texts, by the document and by the text writer.
  const char* written = R"({"status":"on-hold","next":"open","typed":"closed"})";
  EXPECT_EQ(to_json_value(r).dump(), written);
  EXPECT_EQ(to_json_text(r), written);
}

// The page asks for lists of records as rows; it turns them back into the
// objects, so every other object key starting with '~' is escaped.
TEST(Record, RowsFormWritesListsOfRecordsAsKeysAndRows) {
  const SampleHolder h{
      {{1, "A \"quoted\"", std::nullopt, {}}, {2, "B", 1, {"x", "~y"}}},
      {},
      SampleRecord{3, "C", std::nullopt, {}},
      {{"~k", "looks like a list"}, {"plain", "p"}, {"~", "t"}},
      {{{"~r", "r"}}},
      Json::parse(R"({"~k":[1],"n":{"~~x":true,"y":[{"~r":0}]},"z":"~k"})"),
  };
  EXPECT_EQ(to_json_text(h, TextForm::Rows),
            R"({"rows":{"~k":["id","name","parentId","tags"],"~r":[[1,"A \"quoted\"",null,[]],[2,"B",1,["x","~y"]]]},)"
            R"("none":[],"one":{"id":3,"name":"C","parentId":null,"tags":[]},)"
            R"("texts":{"plain":"p","~~":"t","~~k":"looks like a list"},"textList":[{"~~r":"r"}],)"
            R"("doc":{"~~k":[1],"n":{"~~~x":true,"y":[{"~~r":0}]},"z":"~k"}})");
  // Objects, the default, stay as the document writer gives them.
  EXPECT_EQ(to_json_text(h), to_json_value(h).dump(-1, ' ', false, Json::error_handler_t::replace));
  EXPECT_EQ(to_json_text(std::vector<SampleRecord>{}, TextForm::Rows), "[]");
}

TEST(Record, TypeScriptDeclarationFollowsTheFields) {
  TsEmitter e;
  EXPECT_EQ(Codec<std::vector<SampleRecord>>::ts(e), "SampleRecord[]");
  ASSERT_EQ(e.declarations().size(), 1u);
  EXPECT_EQ(e.declarations()[0],
            "export interface SampleRecord {\n  id: number;\n  name: string;\n  parentId: number | null;\n"
            "  tags: string[];\n}\n");
  EXPECT_TRUE(e.makers().empty());  // only answers' records get makers

  TsEmitter answers;
  answers.answers = true;
  Codec<SampleRecord>::ts(answers);
  const std::map<std::string, std::string> makers{
      {R"(["id","name","parentId","tags"])", R"((r) => ({"id": r[0], "name": r[1], "parentId": r[2], "tags": r[3]}))"}};
  EXPECT_EQ(answers.makers(), makers);
}

// A code kept as text has the enumeration's type; every enumeration met joins
// the registry once, under its name.
TEST(Record, CodesAreTypedByTheirEnumeration) {
  TsEmitter e;
  EXPECT_EQ(Codec<SampleCoded>::ts(e), "SampleCoded");
  ASSERT_EQ(e.declarations().size(), 2u);
  EXPECT_EQ(e.declarations()[0],
            "export type SampleStatus = \"open\" | \"on-hold\";\n"
            "export const SAMPLE_STATUS_VALUES: readonly SampleStatus[] = [\"open\", \"on-hold\"];\n");
  EXPECT_EQ(e.declarations()[1],
            "export interface SampleCoded {\n  status: SampleStatus;\n  next: SampleStatus | null;\n"
            "  typed: SampleStatus;\n}\n");
  const std::map<std::string, std::string> registry{{"SampleStatus", "SAMPLE_STATUS_VALUES"}};
  EXPECT_EQ(e.enumerations(), registry);
}

}  // namespace
}  // namespace corvane
