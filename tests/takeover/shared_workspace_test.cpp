// Two programs on one workspace, each importing the same takeover workbook
// into the same project at the same moment: the project ends with the rows
// of one import, and the program that came second finds them all imported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/stdio_program.h"
#include "support/takeover_fixture.h"

namespace corvane::testing {
namespace {

class SharedTakeover : public TakeoverFixture {
 protected:
  // Three certificates each paid once, three variations, twenty costs and
  // three pool entries.
  std::string workbook() {
    Rows ipcs{{"IPC no.", "Cut-off", "Work done", "Gross", "Net to date"}};
    Rows payments{{"IPC no.", "Payment date", "Amount"}};
    for (int m = 1; m <= 3; ++m) {
      const std::string month = "2026-0" + std::to_string(m);
      const double to_date = 1000.0 * m;
      ipcs.push_back({std::to_string(m), month + "-28", to_date, to_date, to_date});
      payments.push_back({std::to_string(m), "2026-04-0" + std::to_string(m), "1000"});
    }
    Rows variations{{"Ref.", "Title", "Status", "Amount"}};
    Rows pool{{"Name"}};
    for (int k = 1; k <= 3; ++k) {
      variations.push_back({"VO-" + std::to_string(k), "Change " + std::to_string(k), "draft", "100"});
      pool.push_back({"Pool member " + std::to_string(k)});
    }
    Rows costs{{"Date", "Description", "Amount"}};
    for (int k = 1; k <= 20; ++k) {
      char date[16];
      std::snprintf(date, sizeof date, "2026-01-%02d", k);
      costs.push_back({std::string(date), "Cost " + std::to_string(k), "10"});
    }
    return book({{"IPC valuations", ipcs},
                 {"Payment register", payments},
                 {"Variation register", variations},
                 {"Cost report", costs},
                 {"Subcontractor pool", pool}});
  }

  // "periods/payments/variations/expenses" of a project as stored.
  std::string stored(int32_t project_id) {
    return scalar(
        "SELECT (SELECT COUNT(*) FROM periods WHERE project_id = ?1) || '/' || "
        "(SELECT COUNT(*) FROM period_payments y JOIN periods p ON p.id = y.period_id WHERE p.project_id = ?1) || "
        "'/' || (SELECT COUNT(*) FROM variations WHERE project_id = ?1) || '/' || "
        "(SELECT COUNT(*) FROM expenses WHERE project_id = ?1)",
        project_id);
  }

  void start(StdioProgram& program, const std::string& name) {
    const auto home = dir.path / name;
    ASSERT_TRUE(program.start(home, home / "iso"));
    const Json opened = program.call("open_workspace", {{"path", workspace_path.string()}});
    ASSERT_TRUE(opened.contains("ok")) << opened.dump();
    const Json login = program.call("login", {{"username", "admin"}, {"password", kAdminPassword}});
    ASSERT_TRUE(login.contains("ok")) << login.dump();
  }
};

TEST_F(SharedTakeover, TwoProgramsImportingOneWorkbookAtOnceMakeTheRowsOfOne) {
  const std::string path = workbook();
  StdioProgram first, second;
  ASSERT_NO_FATAL_FAILURE(start(first, "first"));
  ASSERT_NO_FATAL_FAILURE(start(second, "second"));
  // A few rounds, each into a fresh project: the two calls leave together.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const int32_t target = round == 0 ? project : create_project("S-" + std::to_string(round));
    const Json args = {{"projectId", target}, {"path", path}};
    const int a = first.send("import_takeover", args);
    const int b = second.send("import_takeover", args);
    const Json answers[] = {first.answer(a), second.answer(b)};
    std::vector<std::string> summaries;
    for (const Json& answer : answers) {
      ASSERT_TRUE(answer.contains("ok")) << answer.dump();
      summaries.push_back(counts(answer["ok"]));
      EXPECT_TRUE(answer["ok"]["findings"].empty()) << answer.dump();
    }
    std::sort(summaries.begin(), summaries.end());
    // The pool is the workspace's: only the first round adds to it.
    const std::string whole = round == 0 ? "3/3/3/20/3" : "3/3/3/20/0";
    EXPECT_EQ(summaries, (std::vector<std::string>{"0/0/0/0/0", whole}));
    EXPECT_EQ(stored(target), "3/3/3/20");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM subcontractors"), 3);
  EXPECT_EQ(first.finish(), 0);
  EXPECT_EQ(second.finish(), 0);
}

}  // namespace
}  // namespace corvane::testing
