#include "util/record.h"

#include <gtest/gtest.h>

namespace corvane {

#define SAMPLE_FIELDS(F)                           \
  F(int32_t, id, "id")                             \
  F(std::string, name, "name")                     \
  F(std::optional<int32_t>, parent_id, "parentId") \
  F(std::vector<std::string>, tags, "tags")
CVZ_RECORD_ARRAY(SampleRecord, SAMPLE_FIELDS)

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

TEST(Record, TypeScriptDeclarationFollowsTheFields) {
  TsEmitter e;
  EXPECT_EQ(Codec<std::vector<SampleRecord>>::ts(e), "SampleRecord[]");
  ASSERT_EQ(e.declarations().size(), 1u);
  EXPECT_EQ(e.declarations()[0],
            "export interface SampleRecord {\n  id: number;\n  name: string;\n  parentId: number | null;\n"
            "  tags: string[];\n}\n");
}

}  // namespace
}  // namespace corvane
