// A project whose dashboard inputs a test saves, lists, deletes, downloads and
// uploads through the commands, with small workbooks written on the spot and
// read back through the application's own reader.
#pragma once

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "import/workbook_reader.h"
#include "support/project_fixture.h"
#include "support/sheet_cells.h"

namespace corvane::testing {

class DashboardInputsFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("D-1");
  }

  Envelope list(std::optional<int32_t> project_id = std::nullopt) {
    return call("list_dashboard_inputs", {{"projectId", project_id.value_or(project)}});
  }
  // The rows of one type as the list gives them.
  Json rows(const std::string& kind) {
    auto r = list();
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value["rows"][kind] : Json::array();
  }

  Envelope save(const std::string& kind, const JsonIn& values, std::optional<int32_t> id = std::nullopt,
                std::optional<int32_t> at_version = std::nullopt) {
    JsonIn args = {
        {"projectId", project}, {"version", at_version.value_or(version())}, {"kind", kind}, {"values", values}};
    if (id) args["id"] = *id;
    return call("save_dashboard_input", args);
  }
  int32_t saved(const std::string& kind, const JsonIn& values, std::optional<int32_t> id = std::nullopt) {
    auto r = save(kind, values, id);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  Envelope remove(const std::string& kind, int32_t id) {
    return call("delete_dashboard_input", {{"projectId", project}, {"version", version()}, {"kind", kind}, {"id", id}});
  }
  Envelope download(const std::filesystem::path& path) {
    return call("download_dashboard_inputs", {{"projectId", project}, {"path", path.string()}});
  }
  Envelope upload(const std::filesystem::path& path, bool apply, std::optional<int32_t> at_version = std::nullopt) {
    return call("upload_dashboard_inputs", {{"projectId", project},
                                            {"version", at_version.value_or(version())},
                                            {"path", path.string()},
                                            {"apply", apply}});
  }

  // A column of a stored row ("NULL" for null).
  std::string stored(const std::string& table, int32_t id, const std::string& column) {
    return scalar("SELECT " + column + " FROM " + table + " WHERE id = ?1", id);
  }

  // A member of the project whose role gives "dashboard" the access given
  // ("read" or "write"; empty: none), signed in.
  void sign_in_with_access(const std::string& username, const std::string& access, bool member = true) {
    exec(
        "DELETE FROM role_modules WHERE module = 'dashboard' AND role_id = (SELECT id FROM roles WHERE key = "
        "'payment')");
    if (!access.empty()) {
      insert(
          "INSERT INTO role_modules (role_id, module, access) SELECT id, 'dashboard', ?1 FROM roles WHERE key = "
          "'payment'",
          access);
    }
    const int32_t id = create_user(username, {"payment"});
    if (member) add_member(project, id);
    sign_in(username);
  }

  // entity|entity id|action|after of the latest audit event.
  std::string last_audit() {
    return scalar(
        "SELECT entity || '|' || IFNULL(entity_id, 'none') || '|' || action || '|' || IFNULL(after, 'none') "
        "FROM audit_events ORDER BY id DESC LIMIT 1");
  }

  // A cell of a workbook a test writes: nothing, text, a number, a boolean or
  // a date cell holding a serial day.
  using Serial = SheetSerial;
  using Cell = SheetCell;
  using Sheet = std::pair<std::string, std::vector<std::vector<Cell>>>;
  // Sheets named in `hidden` are hidden in the workbook.
  static void write_book(const std::filesystem::path& path, const std::vector<Sheet>& sheets,
                         const std::vector<std::string>& hidden = {}) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (const auto& [name, rows] : sheets) {
      lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
      write_sheet_rows(ws, rows, date);
      if (std::find(hidden.begin(), hidden.end(), name) != hidden.end()) worksheet_hide(ws);
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }

  // Every sheet of a workbook by name, its cells in sheet positions.
  static std::vector<std::pair<std::string, SheetData>> read_book(const std::filesystem::path& path) {
    std::vector<std::pair<std::string, SheetData>> out;
    auto book = WorkbookReader::open(path);
    EXPECT_TRUE(book.ok()) << (book.ok() ? "" : book.error().message);
    if (!book.ok()) return out;
    for (size_t i = 0; i < book->sheet_names().size(); ++i) {
      auto sheet = book->read_sheet(i);
      EXPECT_TRUE(sheet.ok());
      if (sheet.ok()) out.emplace_back(book->sheet_names()[i], std::move(*sheet));
    }
    return out;
  }

  TempDir files;
};

}  // namespace corvane::testing
