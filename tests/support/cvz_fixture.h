// A project ("V-1") with a small set of rows in several kinds of tables (a
// bill and its items, an application with quantities, a subcontract of a
// shared subcontractor, item codes of a project and of a workspace-wide code
// type), and helpers that read a project file's members back.
#pragma once

#include <optional>
#include <string>

#include "auth/session.h"
#include "import/zip_members.h"
#include "repo/files/reads.h"
#include "support/valuation_fixture.h"
#include "util/replace_file.h"
#include "util/zip_writer.h"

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

  // A zip archive of these members, in order, at `file`.
  static void write_zip(const std::filesystem::path& file,
                        const std::vector<std::pair<std::string, std::string>>& members) {
    MemoryZip zip;
    ASSERT_TRUE(zip.begin().ok());
    for (const auto& [name, content] : members) ASSERT_TRUE(zip.add(name, content, DosTime{}).ok());
    auto bytes = zip.finish();
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(write_file_replacing(file, bytes.value()).ok());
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
