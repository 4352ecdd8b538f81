// Large answers over loopback: compressed for a client that offers to decode
// them, plain otherwise, and the same text once decoded.
#include "platform/answer_coding.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zstd.h>

#include "support/server_process.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Checks first how an Accept-Encoding value is read, then what a running server does with it. The
// second test builds up a workspace, an administrator, a project and 400 bill rows, each step
// needing the one before, and asks for the same bill with different offers. The answer to the
// request without an offer is the reference: the compressed one must decode to it, and the other
// plain ones must equal it.
TEST(AnswerCoding, ReadsWhichCodingsAClientAccepts) {
  struct Case {
    const char* offered;
    bool zstd;
  };
  // Names match in any letter case and only as a whole, so "zstdx" is no offer. Spaces around the
  // name and its weight are ignored. A weight of zero refuses the coding however it is written (0,
  // 0.0, 0.000), any other weight shown accepts it, and "*" alone does not count as offering zstd.
  const Case cases[] = {
      {"gzip, deflate, br, zstd", true},
      {"ZSTD", true},
      {" zstd ;q=0.5", true},
      {"zstd;q=1.0, gzip", true},
      {"zstd;q=0", false},
      {"zstd; q=0.000", false},
      {"gzip, zstd;q=0.0", false},
      {"gzip, deflate, br", false},
      {"zstdx, xzstd", false},
      {"*", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(accepts_coding(c.offered, "zstd"), c.zstd) << c.offered;
}

// A BoQ with enough rows that its answer is well past the size below which
// answers go plain.
TEST(AnswerCoding, LargeAnswersGoCompressedOnlyToClientsThatOfferIt) {
  // The process id keeps test programs running side by side out of each other's folder; the
  // removal below clears what an earlier process with the same id may have left.
  const fs::path home = fs::path(::testing::TempDir()) / ("corvane_coding_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  testing::ServeProcess s;
  ASSERT_TRUE(s.start(home, true));
  ASSERT_TRUE(s.call("create_workspace", R"({"path":")" + (home / "iso" / "Coded.cvzdb").string() +
                                             R"(","name":"My company","country":"","currency":"SAR"})")
                  .contains("ok"));
  ASSERT_TRUE(s.call("setup_first_admin", R"({"name":"Admin","username":"admin","password":"correct horse battery"})")
                  .contains("ok"));
  auto tree = s.call("get_eps_tree");
  ASSERT_TRUE(tree.contains("ok")) << tree;
  // The project hangs under the first node of the tree that the new workspace already has.
  nlohmann::json input = {{"epsNodeId", tree["ok"]["nodes"][0]["id"]},
                          {"code", "BIG"},
                          {"name", "Large bill"},
                          {"client", ""},
                          {"consultant", ""},
                          {"contractor", ""},
                          {"currency", "SAR"},
                          {"status", "active"},
                          {"contractType", "remeasured"},
                          {"start", nullptr},
                          {"completion", nullptr}};
  auto project = s.call("create_project", nlohmann::json{{"input", input}}.dump());
  ASSERT_TRUE(project.contains("ok")) << project;
  const int64_t id = project["ok"]["id"];
  // The append has to name the project's version, so it is read after the project is created and
  // passed on unchanged.
  auto version = s.call("project_version_of", nlohmann::json{{"projectId", id}}.dump());
  ASSERT_TRUE(version.contains("ok")) << version;
  // The values vary with n, and the quotation marks and the "m²" put escaped and non-ASCII text
  // through the coding. Row 100 has ref "1.100", grade 2 (100 % 7) and quantity "3.5" (100 % 97 is
  // 3).
  nlohmann::json rows = nlohmann::json::array();
  for (int n = 0; n < 400; ++n)
    rows.push_back({{"billNo", "1"},
                    {"ref", "1." + std::to_string(n)},
                    {"description", "Item " + std::to_string(n) + ": supply and fix 50 m² of grade " +
                                        std::to_string(n % 7) + " \"special\" material"},
                    {"unit", "m2"},
                    {"qty", std::to_string(n % 97) + ".5"},
                    {"rate", "12.25"},
                    {"remarks", ""},
                    {"isSummary", false},
                    {"isSubItem", false}});
  auto appended =
      s.call("append_boq_rows",
             nlohmann::json{{"projectId", id}, {"version", version["ok"]}, {"billId", nullptr}, {"rows", rows}}.dump());
  ASSERT_TRUE(appended.contains("ok")) << appended;

  httplib::Client c("127.0.0.1", s.port);
  const std::string load = nlohmann::json{{"projectId", id}}.dump();
  // A null `offered` sets no Accept-Encoding header, which is a different case from an empty one.
  auto ask = [&](const std::string& name, const std::string& body, const char* offered) {
    httplib::Headers h{{"X-Corvane-Token", s.token}};
    if (offered) h.emplace("Accept-Encoding", offered);
    return c.Post(("/invoke/" + name).c_str(), h, body, "application/json");
  };
  auto plain = ask("load_boq", load, nullptr);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->status, 200);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  ASSERT_EQ(plain->body.rfind(R"({"ok":)", 0), 0u) << plain->body.substr(0, 200);
  // Without this the test could pass for the wrong reason: an answer below the minimum goes plain
  // whatever the client offers.
  ASSERT_GT(plain->body.size(), kCodedAnswerMin);

  auto coded = ask("load_boq", load, "gzip, deflate, br, zstd");
  ASSERT_TRUE(coded);
  EXPECT_EQ(coded->status, 200);
  EXPECT_EQ(coded->get_header_value("Content-Encoding"), "zstd");
  EXPECT_EQ(coded->get_header_value("Content-Type"), "application/json");
  EXPECT_LT(coded->body.size(), plain->body.size() / 4);
  // The frame header carries the decoded size. When it is missing or unreadable, zstd returns a
  // huge value instead, so the assertion also guards the allocation below.
  const auto size = ZSTD_getFrameContentSize(coded->body.data(), coded->body.size());
  ASSERT_EQ(size, plain->body.size());
  std::string decoded(size, '\0');
  // Returns the number of bytes written, or an error code that cannot equal the expected size.
  ASSERT_EQ(ZSTD_decompress(decoded.data(), decoded.size(), coded->body.data(), coded->body.size()), size);
  // Compared inside EXPECT_TRUE so that a failure does not print both long bodies.
  EXPECT_TRUE(decoded == plain->body) << "the decoded answer differs from the plain one";

  // Clients that do not offer it, or refuse it, get the same text plain: the
  // library's own codings are never used.
  for (const char* offered : {"gzip, deflate, br", "zstd;q=0, gzip"}) {
    auto r = ask("load_boq", load, offered);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_header("Content-Encoding")) << offered;
    EXPECT_TRUE(r->body == plain->body) << offered;
  }
  // A small answer goes plain whatever is offered.
  auto small = ask("workspace_status", "{}", "zstd");
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->has_header("Content-Encoding"));
  EXPECT_EQ(small->body.rfind(R"({"ok":)", 0), 0u) << small->body;
  s.stop();
}

}  // namespace
}  // namespace corvane
