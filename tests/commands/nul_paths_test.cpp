// Paths with a NUL through the dispatcher. The system reads a path only up to
// its first NUL, so ".../plan.xer\0.txt" would open plan.xer: every command
// that reads a file the user named refuses such a path and reads nothing.
#include <gtest/gtest.h>

#include "support/spreadsheet_fixtures.h"
#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

class NulPathsTest : public SubcontractFixture {};

TEST_F(NulPathsTest, EveryCommandThatReadsAFileRefusesAPathWithANul) {
  ScratchDir dir;
  const std::string book = (dir / "rates.xlsx").string();
  write_zip(book, xlsx_members({{"Sheet 1",
                                 "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
                                 "<c r=\"B1\" t=\"inlineStr\"><is><t>Rate</t></is></c></row>"
                                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Wall</t></is></c>"
                                 "<c r=\"B2\"><v>5</v></c></row>"}}));
  const std::string plan = (dir / "plan.xer").string();
  write_bytes(plan, "ERMHDR\t19.12\n");
  const std::string workspace = workspace_path.string();
  const std::string nul("\0", 1);
  const int32_t sc = add_subcontract({});
  // One sentence on every road, whatever the reader or the name after the
  // NUL would have made of the file.
  const std::string workbook_refusal = "The path contains a NUL character.";
  struct Case {
    std::string command;
    JsonIn args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"import_rate_library", {{"path", book + nul + ".xlsx"}}, workbook_refusal},
      {"preview_boq_import", {{"path", book + nul + ".xlsx"}}, workbook_refusal},
      {"import_fee_schedule",
       {{"projectId", project}, {"version", version()}, {"path", book + nul + ".xlsx"}},
       workbook_refusal},
      {"verify_sc_application", {{"subcontractId", sc}, {"path", book + nul + ".xlsx"}}, workbook_refusal},
      {"import_irs",
       {{"projectId", project}, {"version", version()}, {"path", book + nul + ".xlsx"}},
       workbook_refusal},
      {"import_boq_updates",
       {{"projectId", project}, {"version", version()}, {"path", book + nul + ".xlsx"}},
       workbook_refusal},
      {"preview_boq_updates", {{"projectId", project}, {"path", book + nul + ".xlsx"}}, workbook_refusal},
      {"import_rate_library", {{"path", book + nul + ".txt"}}, workbook_refusal},
      {"start_xer_import", {{"projectId", project}, {"path", plan + nul + ".txt"}}, workbook_refusal},
      {"preview_boq_import", {{"path", (dir / "bill.pdf").string() + nul + ".pdf"}}, workbook_refusal},
      // A job is never started for such a path.
      {"start_project_backup", {{"projectId", project}, {"path", (dir / "b.zip").string() + nul}}, workbook_refusal},
      {"start_report_export",
       {{"projectId", project},
        {"key", "boq"},
        {"params", JsonIn::object()},
        {"format", "pdf"},
        {"path", (dir / "r.pdf").string() + nul}},
       workbook_refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Envelope e = call(c.command, c.args);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), c.message);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM rate_library"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM schedules"), 0);

  // Opening a workspace: the name before the NUL is a real file.
  const Envelope open = call("open_workspace", {{"path", workspace + nul + ".cvzdb"}});
  EXPECT_EQ(kind_of(open), "invalid");
  EXPECT_EQ(message_of(open), "The path contains a NUL character.");
}

}  // namespace
}  // namespace corvane::testing
