// The report export job through its events: refusals before any job, the
// job's failures in its own words, cancellation, and what a finished export
// leaves behind (the file and its exports row).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/reports_fixture.h"
#include "support/xlsx_package.h"

namespace corvane::testing {
namespace {

// The tests work on one small bill and read a job as strings of status, progress, message and
// error, with a dash for an empty part. What the events claim is then checked against the tables
// and the disk.
class ReportExport : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    // A comes to 2 x 10 = 20 and B to 1 x 5.5 = 5.5, so the bill is worth 25.5, the figure the
    // workbook test expects.
    const int32_t bill = add_bill("1");
    add_item({.bill = bill, .ref = "A", .qty = "2", .rate = "10"});
    add_item({.bill = bill, .ref = "B", .qty = "1", .rate = "5.5"});
  }
  std::string path(const std::string& name) { return (dir.path / name).string(); }
  // Rows of every status count, so a refusal that left even a failed job behind would show.
  int64_t job_rows() { return count("SELECT COUNT(*) FROM jobs"); }
};

TEST_F(ReportExport, RefusesBeforeAnyJobExists) {
  add_role("r_none", {"users"});
  create_user("nobody", {"r_none"});
  struct Case {
    const char* user;
    const char* key;
    const char* refusal;
  };
  // A null user means the Administrator. Keys are matched by case: BOQ is unknown while boq is a
  // report. The ipc refusal rests on the fixture having no period; the Arabic test adds one and
  // the same key exports.
  const std::vector<Case> cases = {
      {nullptr, "BOQ", "refused Unknown report."},
      {"nobody", "boq", "refused You do not have permission to do this."},
      {nullptr, "ipc", "refused There is no payment application yet."},
  };
  for (const auto& c : cases) {
    if (c.user)
      sign_in(c.user);
    else
      sign_in_admin();
    // The whole list is compared, so the refusal must be the single entry, with no running event
    // before it.
    EXPECT_EQ(export_report(c.key, "xlsx", path("x.xlsx")), std::vector<std::string>{c.refusal}) << c.key;
  }
  // A format outside its list is refused before a job is made.
  sign_in_admin();
  for (const char* format : {"PDF", "xls", ""})
    EXPECT_EQ(export_report("boq", format, path("a.pdf")), std::vector<std::string>{"refused Export as PDF or Excel."})
        << format;
  // Covers all six attempts above, the three cases and the three formats.
  EXPECT_EQ(job_rows(), 0);
}

TEST_F(ReportExport, AWorkbookExportIsWrittenAndRecorded) {
  const std::string file = path("boq summary.xlsx");
  EXPECT_EQ(export_report("boq_summary", "xlsx", file),
            (std::vector<std::string>{"running 0 Started -", "running 10 Preparing the report -", "running 95 Saved -",
                                      kExportDone}));
  const XlsxPackage x(file);
  const std::string sheet = "BOQ summary by bill";
  EXPECT_EQ(x.text(sheet, "A6"), "1");
  // Row 6 holds the only bill, so the total in row 7 sums a range of one cell. The cell must carry
  // both the formula and its computed value.
  EXPECT_EQ(x.cell(sheet, "D7")->formula, "SUM(D6:D6)");
  EXPECT_EQ(x.cell(sheet, "D7")->value, "25.5");
  EXPECT_EQ(scalar("SELECT user_id || '|' || type || '|' || file FROM exports"),
            std::to_string(admin_id) + "|report:boq_summary|" + file);
  // IFNULL is needed because joining a NULL message would turn the whole SQLite string into NULL.
  EXPECT_EQ(scalar("SELECT status || '|' || progress || '|' || IFNULL(message, '-') FROM jobs"), "done|100|-");
}

TEST_F(ReportExport, TheJobFailsInItsOwnWords) {
  struct Case {
    const char* format;
    std::string path;
    const char* error_start;
  };
  const std::vector<Case> cases = {
      {"xlsx", path("no/such/folder/a.xlsx"), "Could not write the workbook: "},
  };
  for (const auto& c : cases) {
    auto reports = export_report("boq", c.format, c.path);
    // back() on an empty vector is undefined, so an empty list has to end the test here.
    ASSERT_FALSE(reports.empty());
    const std::string last = reports.back();
    // rfind from position 0 is a starts-with check; the wording after the prefix is left open.
    EXPECT_EQ(last.rfind(std::string("failed 0 - ") + c.error_start, 0), 0u) << c.format << ": " << last;
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.format;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 0);
}

TEST_F(ReportExport, TheArabicEditionIsExportedWhenAsked) {
  // Without a period the ipc report is refused before any job.
  add_period({.no = 1});
  const std::string file = path("ipc.xlsx");
  ASSERT_EQ(export_report("ipc", "xlsx", file, {{"lang", "ar"}}).back(), kExportDone);
  const XlsxPackage x(file);
  ASSERT_EQ(x.sheet_names().size(), 1u);
  const std::string sheet = x.sheet_names()[0];
  EXPECT_EQ(sheet, "شهادة الدفع المرحلية");
  EXPECT_EQ(x.text(sheet, "A5"), "رقم الشهادة");
}

// A cancel while the PDF is laid out kills the engine's processes at once and
// ends the job as cancelled, whatever a dying process seemed to need; the
// user's file is not written.
TEST_F(ReportExport, ACancelDuringTheLayoutEndsTheJobAsCancelled) {
  const std::string file = path("boq.pdf");
  // The job is started directly because export_report returns only with the finished list of
  // events, too late to cancel anything.
  auto r =
      call("start_report_export",
           {{"projectId", project}, {"key", "boq"}, {"params", JsonIn::object()}, {"format", "pdf"}, {"path", file}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const std::string id = r.value.get<std::string>();
  // Waiting for this message puts the cancel inside the preparation step; an earlier cancel could
  // end the job before the layout had begun.
  jobs.wait_report(id, "Preparing the report");
  EXPECT_EQ(call("cancel_job", {{"jobId", id}}).value, true);
  EXPECT_EQ(wait_job(id).back(), "cancelled 0 - -");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 0);
}

TEST_F(ReportExport, TwoExportsOfOneReportRunSideBySide) {
  // The lambda returns a string, so it can use EXPECT_TRUE but not ASSERT_TRUE, which needs a
  // function returning void.
  auto start = [&](const std::string& file) {
    auto r = call(
        "start_report_export",
        {{"projectId", project}, {"key", "boq"}, {"params", JsonIn::object()}, {"format", "xlsx"}, {"path", file}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value.get<std::string>();
  };
  // Both jobs are started before either is waited for, which lets them overlap. Each has its own
  // file, so neither can overwrite the other's result.
  const std::string one = start(path("1.xlsx")), two = start(path("2.xlsx"));
  EXPECT_NE(one, two);
  EXPECT_EQ(wait_job(one).back(), kExportDone);
  EXPECT_EQ(wait_job(two).back(), kExportDone);
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports WHERE type = 'report:boq'"), 2);
}

}  // namespace
}  // namespace corvane::testing
