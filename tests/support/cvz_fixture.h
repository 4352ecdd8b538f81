// A project ("V-1") with a small set of rows in several kinds of tables (a
// bill and its items, an application with quantities, a subcontract of a
// shared subcontractor, item codes of a project and of a workspace-wide code
// type), and helpers that read a project file's members back.
#pragma once

#include <optional>
#include <string>

#include "auth/session.h"
#include "import/zip_members.h"
#include "repo/files/cvz_snapshot.h"
#include "repo/files/reads.h"
#include "support/spreadsheet_fixtures.h"
#include "support/valuation_fixture.h"

namespace corvane::testing {

class CvzFixture : public ValuationFixture {
 protected:
  int32_t add_subcontractor(const std::string& name) {
    return insert("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)", new_ulid(),
                  name, now_timestamp());
  }
  int32_t add_subcontract(int32_t subcontractor, const std::string& ref, std::optional<int32_t> in = std::nullopt) {
    return insert(
        "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
        new_ulid(), in.value_or(project), subcontractor, ref, now_timestamp());
  }
  // A code type of the project, or of the whole workspace when `project_id` is null.
  int32_t add_code_type(std::optional<int32_t> project_id, const std::string& name) {
    return insert("INSERT INTO code_types (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
                  new_ulid(), project_id, name, now_timestamp());
  }
  int32_t add_code_value(int32_t type, const std::string& code) {
    return insert("INSERT INTO code_values (uuid, type_id, code, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
                  new_ulid(), type, code, now_timestamp());
  }
  void code_item(int32_t item, int32_t type, int32_t value) {
    insert("INSERT INTO boq_item_codes (item_id, type_id, value_id) VALUES (?1, ?2, ?3)", item, type, value);
  }

  // "admin", or a user made with create_user.
  void sign_in_as_user(const std::string& username) {
    if (username == "admin") {
      sign_in_admin();
    } else {
      sign_in(username);
    }
  }

  Session session_of(int32_t user_id) {
    auto conn = db();
    auto s = load_session(*conn, user_id);
    EXPECT_TRUE(s.has_value());
    return s.value_or(Session{});
  }

  // The project as a file would carry it, read by the Administrator.
  CvzSnapshot snapshot(std::optional<int32_t> project_id = std::nullopt) {
    auto conn = db();
    auto snap = collect_cvz_snapshot(*conn, session_of(admin_id), project_id.value_or(project));
    EXPECT_TRUE(snap.ok()) << (snap.ok() ? "" : snap.error().message);
    return snap.ok() ? std::move(snap).value() : CvzSnapshot{};
  }
  std::filesystem::path save(const CvzSnapshot& snap, const std::string& name = "file.cvz") {
    const auto path = dir.path / name;
    auto r = write_cvz(snap, path);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return path;
  }
  // The cell of `column` in row `row` of a file table.
  static JsonIn& cell(TableData& t, size_t row, const std::string& column) {
    const size_t at = std::find(t.columns.begin(), t.columns.end(), column) - t.columns.begin();
    return t.rows.at(row).at(at);
  }

  Envelope import_file(const std::filesystem::path& path, const std::string& code,
                       std::optional<int32_t> node = std::nullopt) {
    return call(
        "import_cvz_new",
        {{"path", path.string()}, {"epsNodeId", node.value_or(root_node)}, {"code", code}, {"name", "Imported"}});
  }
  Envelope merge_file(const std::filesystem::path& path, const std::vector<std::string>& force = {},
                      std::optional<int32_t> at_version = std::nullopt) {
    return call("merge_cvz", {{"path", path.string()},
                              {"projectId", project},
                              {"version", at_version.value_or(version())},
                              {"force", force}});
  }

  // The rows of the tables as one text, sorted within each table.
  std::string rows_of(const std::vector<std::string>& tables) {
    auto conn = db();
    JsonIn all = JsonIn::object();
    for (const auto& t : tables) {
      auto cols = table_columns(*conn, t);
      EXPECT_TRUE(cols.ok()) << t;
      std::vector<std::string> names;
      for (const auto& c : cols.value()) names.push_back('"' + c.name + '"');  // edit_log has a column "table"
      auto rows = dump_rows(*conn, t, names, "1", {});
      EXPECT_TRUE(rows.ok()) << t;
      std::vector<std::string> lines;
      for (const auto& r : rows.value()) lines.push_back(JsonIn(r).dump());
      std::sort(lines.begin(), lines.end());
      all[t] = lines;
    }
    return all.dump();
  }
  // Every row of the workspace, to show that a refused command wrote nothing.
  std::string workspace_rows() {
    std::vector<std::string> tables;
    {
      auto conn = db();
      auto st = conn->query(
          "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
          "AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name");
      EXPECT_TRUE(st.ok());
      for (auto row = st->step(); row.ok() && row.value(); row = st->step()) tables.push_back(st->text(0));
    }
    return rows_of(tables);
  }
  // The workspace-wide directories.
  std::string directory_rows() { return rows_of({"subcontractors", "notice_templates", "code_types", "code_values"}); }
  // The rows a project file of the project would carry: its own and the
  // directory rows it refers to.
  std::string project_rows(int32_t project_id) {
    const CvzSnapshot s = snapshot(project_id);
    JsonIn all = JsonIn::object();
    all["project"] = s.project.rows;
    for (const auto& [name, t] : s.tables) all[name] = t.rows;
    return all.dump();
  }

  static constexpr const char* kEmptyProjectJson = R"({"project":{"columns":[],"rows":[]},"tables":{}})";

  // One member of an archive, read whole; empty when missing.
  static std::string member(const std::filesystem::path& file, const std::string& name) {
    ZipArchive::OpenError error;
    auto zip = ZipArchive::open(file, error);
    EXPECT_TRUE(zip.has_value()) << error.message;
    if (!zip) return {};
    auto text = zip->read(name);
    return text.value_or("");
  }
};

}  // namespace corvane::testing
