#include "util/record.h"

#include <gtest/gtest.h>

#include "domain/subcontract/records.h"
#include "util/enum_codec.h"

namespace corvane {

#define SAMPLE_FIELDS(F)                           \
  F(int32_t, id, "id")                             \
  F(std::string, name, "name")                     \
  F(std::optional<int32_t>, parent_id, "parentId") \
  F(std::vector<std::string>, tags, "tags")
CVZ_RECORD_ARRAY(SampleRecord, SAMPLE_FIELDS)
CVZ_RECORD_DEFINE(SampleRecord, SAMPLE_FIELDS)

using SampleTexts = std::map<std::string, std::string>;
#define SAMPLE_HOLDER_FIELDS(F)                      \
  F(std::vector<SampleRecord>, rows, "rows")         \
  F(std::vector<SampleRecord>, none, "none")         \
  F(std::optional<SampleRecord>, one, "one")         \
  F(SampleTexts, texts, "texts")                     \
  F(std::vector<SampleTexts>, text_list, "textList") \
  F(Json, doc, "doc")
CVZ_RECORD(SampleHolder, SAMPLE_HOLDER_FIELDS)
CVZ_RECORD_DEFINE(SampleHolder, SAMPLE_HOLDER_FIELDS)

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
CVZ_RECORD_DEFINE(SampleCoded, SAMPLE_CODED_FIELDS)

// A record whose fields are documented one by one.
const char* sample_docs(std::string_view key) { return key == "name" ? "Shown on the bill." : nullptr; }
#define SAMPLE_DOCUMENTED_FIELDS(F) \
  F(int32_t, id, "id")              \
  F(std::string, name, "name")
CVZ_RECORD_DOC(SampleDocumented, SAMPLE_DOCUMENTED_FIELDS, sample_docs)
CVZ_RECORD_DEFINE(SampleDocumented, SAMPLE_DOCUMENTED_FIELDS)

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

// A record's reader: "ok", or its text for the first fault.
template <class T>
std::string read_as(const std::string& text) {
  T v;
  return read_json_value(JsonIn::parse(text), v).value_or("ok");
}

// The readers of some of the system's own records, which hold what every
// record's reader does; an area's record needs no reading test of its own.
TEST(Record, ReadersOfTheSystemsRecordsNameTheFirstFault) {
  // A subcontractor and a subcontract's terms as the windows send them.
  const std::string entry =
      R"({"name":"A","trade":"Steel","contact":"","phone":"","email":"","crNo":"CR-1","vatNo":"","rating":0,)"
      R"("notes":""})";
  const std::string terms =
      R"({"subcontractorId":1,"ref":"SC-001","package":"Steel","value":null,"retentionPct":"10",)"
      R"("retentionLimitPct":"5","advancePct":"10","recoveryPct":"10","vatPct":"15","payDays":30,"mosPct":"60",)"
      R"("status":"active"})";
  auto with = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* shows;
    std::string (*read)(const std::string&);
    std::string json;
    std::string answer;
  };
  const Case cases[] = {
      {"optional members left out", read_as<ScPayment>,
       R"({"type":"interim","date":"2025-01-01","amount":"1,500.00","ref":""})", "ok"},
      {"optional members given as null", read_as<ScPayment>,
       R"({"id":null,"type":"advance","date":"2025-01-01","amount":"5","certId":null,"ref":"A"})", "ok"},
      {"only the required member", read_as<ScQtyEdit>, R"({"lineId":3})", "ok"},
      {"an unknown key passed over", read_as<ScQtyEdit>, R"({"lineId":3,"qtyCum":null,"thisQty":"3","other":1})", "ok"},
      {"a required member missing", read_as<ScPayment>, R"({"type":"interim","date":"2025-01-01","amount":"1"})",
       "missing field `ref`"},
      {"the first required member missing", read_as<ScQtyEdit>, R"({"qtyCum":"1"})", "missing field `lineId`"},
      {"a required member missing from the middle", read_as<SubcontractInput>, with(terms, R"("package":"Steel",)", ""),
       "missing field `package`"},
      {"the last member missing", read_as<Subcontractor>, with(entry, R"(,"notes":"")", ""), "missing field `notes`"},
      {"a key in another spelling is not the member", read_as<SubcontractInput>,
       with(terms, R"("ref":"SC-001")", R"("reference":"SC-001")"), "missing field `ref`"},
      {"a key in snake case is not the member", read_as<Subcontractor>,
       with(entry, R"("crNo":"CR-1")", R"("cr_no":"x")"), "missing field `crNo`"},
      {"a number for a text", read_as<ScPayment>, R"({"type":"interim","date":"2025-01-01","amount":1500,"ref":""})",
       "invalid type: integer `1500`, expected a string"},
      {"a whole number for a percentage text", read_as<SubcontractInput>,
       with(terms, R"("retentionPct":"10")", R"("retentionPct":10)"), "invalid type: integer `10`, expected a string"},
      {"a fraction for a whole number", read_as<SubcontractInput>, with(terms, R"("payDays":30)", R"("payDays":30.5)"),
       "invalid type: floating point `30.5`, expected i32"},
      {"null for a text", read_as<Subcontractor>, with(entry, R"("phone":"")", R"("phone":null)"),
       "invalid type: null, expected a string"},
      {"a text for a whole number", read_as<Subcontractor>, with(entry, R"("rating":0)", R"("rating":"3")"),
       "invalid type: string \"3\", expected i32"},
      {"null for the record", read_as<SubcontractInput>, "null",
       "invalid type: null, expected struct SubcontractInput"},
      {"a text for the record", read_as<Subcontractor>, R"("Acme")",
       "invalid type: string \"Acme\", expected struct Subcontractor"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.json), c.answer) << c.shows << ": " << c.json;
}

// A record read from an array: one element per field, in order. A short array
// names the record and its size; a long one is refused once its fields have
// been read, so a bad element is named first.
TEST(Record, ArrayFormRefusesAWrongLength) {
  const struct {
    const char* shows;
    const char* json;
    const char* answer;
  } cases[] = {
      {"one element per field", R"([1,"x",null,["t"]])", "ok"},
      {"no elements", "[]", "invalid length 0, expected struct SampleRecord with 4 elements"},
      {"one element short", R"([1,"x",null])", "invalid length 3, expected struct SampleRecord with 4 elements"},
      {"one element over", R"([1,"x",null,[],2])", "invalid length 5, expected fewer elements in array"},
      {"many elements over", R"([1,"x",null,[],2,3,4,5])", "invalid length 8, expected fewer elements in array"},
      {"a bad field before the surplus", R"(["1","x",null,[],2])", "invalid type: string \"1\", expected i32"},
      {"an object still read by its keys", R"({"id":1,"name":"x","tags":[],"more":2})", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_as<SampleRecord>(c.json), c.answer) << c.shows;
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

// Every type is written from its record's table of fields: a field's line of
// documentation, keys that may be left out, the line above the type, a record
// of no fields, and the fields' own types declared first and only once.
TEST(Record, TypeScriptFromATableOfFields) {
  static constexpr record_detail::TsField kArgs[] = {
      {"rows", false, &Codec<std::vector<SampleRecord>>::ts},
      {"limit", true, &Codec<std::optional<int32_t>>::ts},
      {"first", true, &Codec<SampleRecord>::ts},
  };
  const std::string sample_record =
      "export interface SampleRecord {\n  id: number;\n  name: string;\n  parentId: number | null;\n"
      "  tags: string[];\n}\n";
  struct Case {
    const char* what;
    std::string (*emit)(TsEmitter& e);
    std::string name;
    std::vector<std::string> declarations;
  } cases[] = {
      {"documented fields",
       &Codec<SampleDocumented>::ts,
       "SampleDocumented",
       {"export interface SampleDocumented {\n  id: number;\n  /** Shown on the bill. */\n  name: string;\n}\n"}},
      {"arguments",
       [](TsEmitter& e) {
         return record_detail::ts_interface(e, {"SampleArgs", kArgs, 3, nullptr, "What the command takes."});
       },
       "SampleArgs",
       {sample_record,
        "/** What the command takes. */\nexport interface SampleArgs {\n  rows: SampleRecord[];\n"
        "  limit?: number | null;\n  first?: SampleRecord;\n}\n"}},
      {"no fields",
       [](TsEmitter& e) {
         return record_detail::ts_interface(e, {"SampleNone", kArgs, 0});
       },
       "SampleNone",
       {"export interface SampleNone {\n}\n"}},
      {"a list of a type with spaces", &Codec<std::vector<std::optional<int32_t>>>::ts, "(number | null)[]", {}},
  };
  for (const auto& c : cases) {
    TsEmitter e;
    EXPECT_EQ(c.emit(e), c.name) << c.what;
    EXPECT_EQ(c.emit(e), c.name) << c.what;  // met again: declared once
    EXPECT_EQ(e.declarations(), c.declarations) << c.what;
  }
}

}  // namespace
}  // namespace corvane
