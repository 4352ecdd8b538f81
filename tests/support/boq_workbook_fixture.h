// The BoQ fixture with the round trip's calls, and hand-made "edited"
// workbooks written straight with libxlsxwriter, as a user's spreadsheet
// program would leave them: any headings, any columns, texts or numbers.
#pragma once

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "support/boq_fixture.h"

namespace corvane::testing {

class BoqWorkbookFixture : public BoqFixture {
 protected:
  std::filesystem::path file(const std::string& name) const { return dir.path / name; }

  Envelope export_boq(const std::filesystem::path& path, bool for_editing) {
    return call("export_boq_excel", {{"projectId", project}, {"path", path.string()}, {"forEditing", for_editing}});
  }
  Envelope import_updates(const std::filesystem::path& path, std::optional<int32_t> at_version = std::nullopt) {
    return call("import_boq_updates",
                {{"projectId", project}, {"version", at_version.value_or(version())}, {"path", path.string()}});
  }

  // Sets one text column of an item straight in the table (no length checks).
  void set_text(int32_t item, const std::string& column, const std::string& value) {
    static const std::vector<std::string> allowed = {"ref", "description", "unit", "remarks"};
    ASSERT_NE(std::find(allowed.begin(), allowed.end(), column), allowed.end());
    insert("UPDATE boq_items SET " + column + " = ?1 WHERE id = ?2", value, item);
  }
  std::string key_of(int32_t item) { return scalar("SELECT uuid FROM boq_items WHERE id = ?1", item); }
  // Edit-log batches not undone.
  int64_t batches() {
    return count("SELECT COUNT(DISTINCT batch_id) FROM edit_log WHERE project_id = ?1 AND undone = 0", project);
  }

  struct Link {
    std::string target{}, shown{};
  };
  using Value = std::variant<std::string, double, Link>;
  // One sheet: a title row, the headings in row 2, then the rows.
  static void write_edited(const std::filesystem::path& path, const std::vector<std::string>& headings,
                           const std::vector<std::vector<Value>>& rows) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Bill 1");
    worksheet_write_string(ws, 0, 0, "Edited copy", nullptr);
    for (size_t c = 0; c < headings.size(); ++c)
      worksheet_write_string(ws, 1, static_cast<lxw_col_t>(c), headings[c].c_str(), nullptr);
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const auto row = static_cast<lxw_row_t>(r + 2);
        const auto col = static_cast<lxw_col_t>(c);
        if (const auto* s = std::get_if<std::string>(&rows[r][c])) {
          if (!s->empty()) worksheet_write_string(ws, row, col, s->c_str(), nullptr);
        } else if (const auto* link = std::get_if<Link>(&rows[r][c])) {
          worksheet_write_url_opt(ws, row, col, link->target.c_str(), nullptr, link->shown.c_str(), nullptr);
        } else {
          worksheet_write_number(ws, row, col, std::get<double>(rows[r][c]), nullptr);
        }
      }
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }
};

}  // namespace corvane::testing
