// The project backup pack as the front end starts it: the members in order,
// the progress, the project file inside, what a reader of projects only
// gets, and a cancel that leaves the user's file alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/jobs.h"
#include "import/zip_members.h"
#include "support/cvz_fixture.h"
#include "support/job_events.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Runs a backup job through the same command the front end calls and collects its reports as text.
// SetUp wraps the event emitter so that a test can cancel the job at a chosen progress message.
class PackTest : public CvzFixture {
 protected:
  void SetUp() override {
    CvzFixture::SetUp();
    // The job's temporary folders go here, so the test sees them all.
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    events.listen(state);
    // Copied by value: the wrapper replaces the function in the same place, so a reference would
    // make it call itself.
    const auto listening = *state.emitter;
    *state.emitter = [this, listening](const std::string& name, const Json& payload) {
      // The cancel is requested inside the emitter call, so the step that reported cannot go on
      // before cancel_job returns. A payload without a message compares as null and matches
      // nothing.
      if (cancel_at && payload.value("message", Json()) == cancel_at)
        (void)cancel_job(state, payload["jobId"].get<std::string>());
      listening(name, payload);
    };
  }
  // The variable belongs to the whole process, so a later test would otherwise inherit this test's
  // folder.
  void TearDown() override {
    ::unsetenv("TMPDIR");
    CvzFixture::TearDown();
  }

  // Returns the reports as lines of state, percent and message, with a dash for no message. A job
  // that does not start fails the test and gives an empty list.
  std::vector<std::string> pack(const std::string& path) {
    auto started = call("start_project_backup", {{"projectId", project}, {"path", path}});
    EXPECT_TRUE(is_ok(started)) << message_of(started);
    return is_ok(started) ? events.wait(started.value) : std::vector<std::string>{};
  }
  static std::vector<std::string> members(const fs::path& zip) {
    ZipArchive::OpenError error;
    auto archive = ZipArchive::open(zip, error);
    EXPECT_TRUE(archive.has_value()) << error.message;
    std::vector<std::string> out;
    // Names keep the archive's order, which the tests rely on. The check of archive makes a failed
    // open return an empty list rather than read through nothing.
    for (uint64_t i = 0; archive && i < archive->entry_count(); ++i) out.push_back(archive->entry_name(i));
    return out;
  }

  fs::path tmp = dir.path / "tmp";
  JobEvents events;
  // Null means no cancel. Otherwise it must equal the whole message and be set before pack() is
  // called.
  const char* cancel_at = nullptr;
};

TEST_F(PackTest, WritesEveryWorkbookThenTheProjectFile) {
  const int32_t bill = add_bill("1");
  add_item({.bill = bill, .ref = "1.1", .qty = "10", .rate = "5"});
  // Number 7 and this cutoff give the workbook name IPC 07 2025-03-31.xlsx.
  add_period({.no = 7, .cutoff = "2025-03-31"});
  // Both the slash and the ampersand are replaced, giving the folder SC_01 Falcon _ Sons.
  add_subcontract(add_subcontractor("Falcon & Sons"), "SC/01");
  // Taken exactly as given, a doubled separator too.
  const std::string path = dir.path.string() + "//V-1 pack.zip";
  const auto reports = pack(path);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), "done 100 - -");

  const auto names = members(path);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "V-1/01_Project/Project and contract terms.xlsx");
  EXPECT_EQ(names[1], "V-1/02_BOQ/BOQ.xlsx");
  EXPECT_EQ(names.back(), "V-1/V-1.cvz");
  // The count leaves out the project file, so ten members are reported as nine workbooks. With
  // fewer than five reports at() throws, which keeps the range of four below within bounds.
  EXPECT_EQ(reports.at(4), "running 35 Writing " + std::to_string(names.size() - 1) + " workbooks -");
  const std::vector<std::string> progress(reports.begin(), reports.begin() + 4);
  EXPECT_EQ(progress, (std::vector<std::string>{"running 0 Started -", "running 2 Collecting the project -",
                                                "running 10 Collecting payment certificates -",
                                                "running 20 Collecting subcontracts -"}));
  for (const char* expected :
       {"V-1/03_Variations/VO register.xlsx", "V-1/04_Payment_certificates/IPC 07 2025-03-31.xlsx",
        "V-1/04_Payment_certificates/IPA-IPC calendar.xlsx", "V-1/06_Subcontracts/SC_01 Falcon _ Sons/Statement.xlsx",
        "V-1/07_Registers/Risk _ opportunity.xlsx", "V-1/07_Registers/Price adjustment (cl. 13.8).xlsx",
        "V-1/02_BOQ/BOQ summary by bill.xlsx"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end())
        << expected << " in " << ::testing::PrintToString(names);
  // A set drops duplicates, so equal sizes prove that no two members share a name.
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());

  // The project file inside reads as one.
  ZipArchive::OpenError error;
  auto archive = ZipArchive::open(path, error);
  ASSERT_TRUE(archive);
  auto cvz = archive->read("V-1/V-1.cvz");
  ASSERT_TRUE(cvz);
  const fs::path inner = dir.path / "inner.cvz";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // next line reads them.
  std::ofstream(inner, std::ios::binary) << *cvz;
  EXPECT_NE(member(inner, "manifest.json").find("\"cvz\""), std::string::npos);

  // The recorded path keeps its doubled separator too.
  EXPECT_EQ(scalar("SELECT file FROM exports WHERE type = 'backup'"), path);
  EXPECT_TRUE(fs::is_empty(tmp));
}

// The project file holds the whole project, so it goes into the pack of a
// reader of projects only while the project holds nothing more than its terms.
TEST_F(PackTest, AReaderOfProjectsOnlyGetsTheTermsAndAProjectFileOfNothingMore) {
  add_role("projects_only", {"projects"});
  const int32_t reader = add_user({"reader", {"projects_only"}});
  add_member(project, reader);
  start_session(state, reader);
  const fs::path path = dir.path / "pack.zip";
  EXPECT_EQ(pack(path.string()).back(), "done 100 - -");
  EXPECT_EQ(members(path), (std::vector<std::string>{"V-1/01_Project/Project and contract terms.xlsx", "V-1/V-1.cvz"}));
  // One bill is already more than the terms, so V-1.cvz drops out. The second pack goes to the
  // same path and replaces the first.
  add_bill("1");
  EXPECT_EQ(pack(path.string()).back(), "done 100 - -");
  EXPECT_EQ(members(path), (std::vector<std::string>{"V-1/01_Project/Project and contract terms.xlsx"}));
}

TEST_F(PackTest, ACancelBeforeTheZipLeavesTheUsersFileAlone) {
  const fs::path path = dir.path / "pack.zip";
  std::ofstream(path) << "the user's file";
  // This message comes at 20 percent, before the report at 35 that the workbooks are being
  // written.
  cancel_at = "Collecting subcontracts";
  EXPECT_EQ(pack(path.string()).back(), "cancelled 0 - -");
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's file");
  // A cancelled pack is not recorded as an export.
  EXPECT_EQ(count("SELECT count(*) FROM exports"), 0);
  EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
}  // namespace corvane::testing
