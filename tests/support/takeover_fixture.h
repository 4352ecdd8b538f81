// A project a test takes over from tiny workbooks written on the spot with
// the application's own workbook writer, imported through the commands.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "export/xlsx.h"
#include "support/project_fixture.h"
#include "support/sheet_cells.h"

namespace corvane::testing {

class TakeoverFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("T-1");
  }

  // A cell: nothing, text, a number, a boolean or a date cell holding a serial day.
  using Serial = SheetSerial;
  using Cell = SheetCell;
  using Rows = std::vector<std::vector<Cell>>;
  using Sheet = std::pair<std::string, Rows>;

  // Writes the sheets (header row first) and answers the file's path.
  std::string book(const std::vector<Sheet>& sheets) {
    const auto path = dir.path / ("book" + std::to_string(++written) + ".xlsx");
    XlsxWorkbook wb = new_workbook(path);
    lxw_format* date = workbook_add_format(wb.get());
    format_set_num_format(date, "yyyy-mm-dd");
    for (const auto& [name, rows] : sheets) {
      lxw_worksheet* ws = workbook_add_worksheet(wb.get(), name.c_str());
      write_sheet_rows(ws, rows, date);
    }
    EXPECT_EQ(wb.save(), LXW_NO_ERROR);
    return path.string();
  }

  Envelope import_book(const std::string& path, int32_t project_id = 0) {
    return call("import_takeover", {{"projectId", project_id ? project_id : project}, {"path", path}});
  }
  // The summary of an import that must succeed.
  Json imported(const std::string& path) {
    auto r = import_book(path);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // certificates/payments/variations/costs/subcontractors of a summary.
  static std::string counts(const Json& s) {
    std::string out;
    for (const char* k : {"certificates", "payments", "variations", "costs", "subcontractors"}) {
      if (!out.empty()) out += "/";
      out += std::to_string(s.value(k, -1));
    }
    return out;
  }
  // "area: text" of each finding.
  static std::vector<std::string> findings(const Json& s) {
    std::vector<std::string> out;
    for (const Json& f : s["findings"])
      out.push_back(f["area"].get<std::string>() + ": " + f["text"].get<std::string>());
    return out;
  }
  Json listed(const std::string& command, bool with_project = true) {
    auto r = with_project ? call(command, {{"projectId", project}}) : call(command);
    EXPECT_TRUE(is_ok(r)) << command << ": " << message_of(r);
    return r.value;
  }

  int written = 0;
};

}  // namespace corvane::testing
