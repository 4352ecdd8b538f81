// A project created through the commands whose register rows and settings a
// test writes straight into the tables (or saves through the commands), with
// today pinned; registers are read back through list_register.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/project_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {

class RegistersFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("R-1");
    set_today(2024, 1, 25);
  }
  void TearDown() override {
    set_test_clock(std::nullopt);
    ProjectFixture::TearDown();
  }

  // The local date of the views' "today" (noon UTC keeps it on that day).
  void set_today(int year, int month, int day) { set_test_clock(make_utc_time(year, month, day, 12, 0, 0)); }

  // A stored row; `data` is the JSON text of its values.
  struct Row {
    std::string reg = "risk";
    std::string data = "{}";
    std::string status{};
    std::string ref = "X-1";
    int32_t sort = 0;
    bool deleted = false;
    std::optional<int32_t> project{};
  };
  int32_t add_row(const Row& r) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO register_rows (uuid, project_id, register, ref, data, status, sort, created_at, updated_at, "
        "deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9)",
        new_ulid(), r.project.value_or(project), r.reg, r.ref, r.data, r.status, r.sort, now,
        r.deleted ? std::optional<std::string>(now) : std::nullopt);
  }

  Envelope view(const std::string& reg, std::optional<int32_t> project_id = std::nullopt) {
    return call("list_register", {{"projectId", project_id.value_or(project)}, {"register", reg}});
  }
  // The view, which the test expects to answer.
  Json view_ok(const std::string& reg) {
    auto r = view(reg);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }

  Envelope save(const std::string& reg, const JsonIn& row, std::optional<int32_t> at_version = std::nullopt) {
    return call("save_register_row",
                {{"projectId", project}, {"version", at_version.value_or(version())}, {"register", reg}, {"row", row}});
  }
  static JsonIn row_input(const JsonIn& values, const std::string& status = "", const std::string& ref = "",
                          std::optional<int32_t> id = std::nullopt) {
    JsonIn row = {{"ref", ref}, {"status", status}, {"values", values}};
    if (id) row["id"] = *id;
    return row;
  }

  // A member of the project whose roles give "registers" the given access
  // ("read" or "write"), signed in.
  void sign_in_with_access(const std::string& username, const std::string& access, const std::string& edition = "full",
                           bool member = true) {
    insert(
        "INSERT OR REPLACE INTO role_modules (role_id, module, access) "
        "SELECT id, 'registers', ?1 FROM roles WHERE key = 'payment'",
        access);
    const int32_t id = create_user(username, {"payment"}, edition);
    if (member) add_member(project, id);
    sign_in(username);
  }

  // entity|entity id|action|after of the latest audit event.
  std::string last_audit() {
    return scalar(
        "SELECT entity || '|' || IFNULL(entity_id, 'none') || '|' || action || '|' || IFNULL(after, 'none') "
        "FROM audit_events ORDER BY id DESC LIMIT 1");
  }
};

}  // namespace corvane::testing
