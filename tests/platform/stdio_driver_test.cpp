// Drives the real binary through its stdio driver, as a script would.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

std::vector<nlohmann::ordered_json> run_script(const std::string& script) {
  // One file per test: ctest runs the tests of this program side by side.
  const std::string in_path = ::testing::TempDir() + "stdio_script_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
  std::ofstream(in_path) << script;
  std::string cmd = std::string(CORVANE_BINARY) + " --stdio < " + in_path + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<nlohmann::ordered_json> out;
  char buf[65536];
  while (p && fgets(buf, sizeof buf, p)) out.push_back(nlohmann::ordered_json::parse(buf));
  if (p) pclose(p);
  return out;
}

TEST(StdioDriver, AnswersEachLineWithItsId) {
  auto lines = run_script(R"({"id":1,"cmd":"no_such_command","args":{}})"
                          "\n"
                          R"({"id":2,"cmd":"project_version_of","args":{}})"
                          "\n"
                          R"({"id":"three","cmd":"project_version_of","args":{"projectId":true}})"
                          "\n"
                          R"({"id":4,"cmd":"project_version_of","args":{"projectId":1}})"
                          "\n"
                          "not json\n"
                          R"({"id":6,"cmd":"logout"})"
                          "\n");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].dump(), R"({"id":1,"rejected":"Command no_such_command not found"})");
  EXPECT_EQ(
      lines[1].dump(),
      R"({"id":2,"rejected":"invalid args `projectId` for command `project_version_of`: command project_version_of missing required key projectId"})");
  EXPECT_EQ(lines[2]["id"], "three");
  EXPECT_EQ(
      lines[2]["rejected"].get<std::string>().rfind("invalid args `projectId` for command `project_version_of`: ", 0),
      0u);
  EXPECT_EQ(lines[3].dump(), R"({"id":4,"error":{"kind":"notLoggedIn","message":"Please log in."}})");
  EXPECT_TRUE(lines[4].contains("rejected"));
  EXPECT_EQ(lines[5].dump(), R"({"id":6,"ok":null})");
}

TEST(StdioDriver, RefusesDeepNestingAndRepeatedKeysAndGoesOn) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  auto lines = run_script(R"({"id":1,"cmd":"logout","args":)" + deep + "}\n" +  //
                          std::string(100'000, '{') + "\n" +                    //
                          R"({"id":3,"cmd":"project_version_of","args":{"projectId":1,"projectId":2}})"
                          "\n"
                          R"({"id":4,"cmd":"logout","cmd":"project_version_of","args":{}})"
                          "\n"
                          R"({"id":5,"cmd":"logout"})"
                          "\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].dump(),
            R"({"id":1,"rejected":"The JSON is nested too deeply (more than 256 levels of arrays and objects)."})");
  EXPECT_EQ(lines[1]["id"], nullptr);
  EXPECT_TRUE(lines[1].contains("rejected"));
  EXPECT_EQ(
      lines[2].dump(),
      R"({"id":3,"rejected":"invalid args `projectId` for command `project_version_of`: duplicate field `projectId`"})");
  EXPECT_EQ(lines[3].dump(), R"({"id":4,"rejected":"The key `cmd` is given twice."})");
  EXPECT_EQ(lines[4].dump(), R"({"id":5,"ok":null})");
}

// A line that is not valid JSON is still answered, to its id where that was
// read whole before the fault, else to null; the next line runs as usual.
TEST(StdioDriver, AnswersALineThatIsNotJsonToTheIdItCanRead) {
  const std::string digits(400, '7');
  const struct {
    std::string line;
    nlohmann::ordered_json id;
  } cases[] = {
      {R"({"id":1,"cmd":"logout","args":{"n":1e400}})", 1},
      {R"({"id":"two","cmd":"logout","args":{"n":)" + digits + "}}", "two"},
      {R"({"id":3,"cmd":"logout","args":{"s":"\ud800"}})", 3},
      {R"({"cmd":"logout","args":{"n":1e400},"id":4})", nullptr},
      {R"({"id":1e400,"cmd":"logout"})", nullptr},
      {R"({"id":[6,"\udc00"],"cmd":"logout"})", nullptr},
      {R"({"id":7,"cmd":"logout")", 7},
  };
  std::string script;
  for (const auto& c : cases) script += c.line + "\n";
  script += R"({"id":8,"cmd":"logout"})"
            "\n";
  auto lines = run_script(script);
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line.substr(0, 60));
    EXPECT_EQ(lines[i]["id"], cases[i].id);
    // In the words the HTTP road answers arguments that are no JSON with.
    EXPECT_EQ(lines[i]["rejected"], "The arguments are not valid JSON.");
  }
  EXPECT_EQ(lines.back().dump(), R"({"id":8,"ok":null})");
}

// Bytes that are not UTF-8 are no JSON text at all: answered in the words the
// HTTP road answers them with, to the id read before them.
TEST(StdioDriver, ALineThatIsNotUtf8IsNotValidJson) {
  auto lines = run_script(
      "{\"id\":1,\"cmd\":\"logout\",\"args\":{\"s\":\"a\xff\"}}\n"
      "{\"id\":2,\"cmd\":\"logout\",\"args\":{\"s\":\"\xc3\"}}\n"
      "\xfe\xff\n"
      R"({"id":4,"cmd":"logout"})"
      "\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].dump(), R"({"id":1,"rejected":"The arguments are not valid JSON."})");
  EXPECT_EQ(lines[1].dump(), R"({"id":2,"rejected":"The arguments are not valid JSON."})");
  EXPECT_EQ(lines[2].dump(), R"({"id":null,"rejected":"The arguments are not valid JSON."})");
  EXPECT_EQ(lines[3].dump(), R"({"id":4,"ok":null})");
}

// A line without an id, or with a null one, is refused and not run: its
// answer could not be matched to it.
TEST(StdioDriver, RunsNoLineWithoutAnId) {
  const std::string folder = ::testing::TempDir() + "stdio_no_id";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string args = R"({"path":")" + folder + R"(/W.cvzdb","name":"W","currency":"SAR"})";
  auto lines =
      run_script(R"({"cmd":"create_workspace","args":)" + args + "}\n" +
                 R"({"id":null,"cmd":"create_workspace","args":)" + args + "}\n" + R"({"id":3,"cmd":"logout"})" + "\n");
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i]["id"], nullptr);
    EXPECT_EQ(lines[i]["rejected"], "Each line must be a JSON object with \"id\", \"cmd\" and \"args\".");
  }
  EXPECT_EQ(lines[2].dump(), R"({"id":3,"ok":null})");
  EXPECT_FALSE(std::filesystem::exists(folder + "/W.cvzdb"));
}

}  // namespace
