// A project created through the commands with the Administrator signed in;
// positions, staff, attendance and expenses are saved through the commands
// (or written straight into the tables where a test needs a row the commands
// would refuse), and read back through the commands and the tables.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/project_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {

class MeasureFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("M-1");
    other = create_project("M-2");
  }

  // A live item of the project (or of `in`).
  int32_t item(std::optional<int32_t> in = std::nullopt) {
    const int32_t p = in.value_or(project);
    return add_item({.bill = add_bill(Bill{.no = "B" + std::to_string(++bill_count), .project = p}), .ref = "1"});
  }

  static JsonIn position(const std::string& title, const std::string& rate, const std::string& unit = "day",
                         JsonIn item = nullptr, JsonIn id = nullptr) {
    return {{"id", id}, {"title", title}, {"unit", unit}, {"rate", rate}, {"itemId", item}};
  }
  Envelope save_position(const JsonIn& p, std::optional<int32_t> in = std::nullopt, std::optional<int32_t> v = {}) {
    const int32_t target = in.value_or(project);
    return call("save_position", {{"projectId", target}, {"version", v.value_or(version(target))}, {"position", p}});
  }
  int32_t new_position(const std::string& title, const std::string& rate, std::optional<int32_t> in = std::nullopt) {
    auto r = save_position(position(title, rate), in);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }

  static JsonIn staff(const std::string& name, int32_t position_id, JsonIn id = nullptr) {
    return {{"id", id}, {"name", name}, {"idNo", ""}, {"positionId", position_id}};
  }
  Envelope save_staff(const JsonIn& s, std::optional<int32_t> in = std::nullopt, std::optional<int32_t> v = {}) {
    const int32_t target = in.value_or(project);
    return call("save_staff", {{"projectId", target}, {"version", v.value_or(version(target))}, {"staff", s}});
  }
  int32_t new_staff(const std::string& name, int32_t position_id, std::optional<int32_t> in = std::nullopt) {
    auto r = save_staff(staff(name, position_id), in);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }

  struct Edit {
    int32_t staff = 0;
    std::string date, units;
  };
  Envelope set_attendance(const std::vector<Edit>& edits, std::optional<int32_t> v = {}) {
    JsonIn list = JsonIn::array();
    for (const auto& e : edits) list.push_back({{"staffId", e.staff}, {"date", e.date}, {"units", e.units}});
    return call("set_attendance", {{"projectId", project}, {"version", v.value_or(version())}, {"edits", list}});
  }
  Envelope month(const std::string& m) { return call("attendance_month", {{"projectId", project}, {"month", m}}); }

  // An expense with every required key; `with` overrides or adds keys.
  static JsonIn expense(const JsonIn& with = JsonIn::object()) {
    JsonIn e = {{"costCategory", "labour"}, {"description", "Crane hire"}, {"vendor", "Lift Co"},
                {"docRef", "INV-1"},        {"date", "2025-03-31"},        {"actual", "100"},
                {"status", "approved"}};
    for (auto it = with.begin(); it != with.end(); ++it) e[it.key()] = it.value();
    return e;
  }
  Envelope save_expense(const JsonIn& e, std::optional<int32_t> in = std::nullopt, std::optional<int32_t> v = {}) {
    const int32_t target = in.value_or(project);
    return call("save_expense", {{"projectId", target}, {"version", v.value_or(version(target))}, {"expense", e}});
  }
  int32_t new_expense(const JsonIn& with = JsonIn::object(), std::optional<int32_t> in = std::nullopt) {
    auto r = save_expense(expense(with), in);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  Json expenses() {
    auto r = call("list_expenses", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }

  // entity|entity id|action|after of the latest audit row.
  std::string last_audit() {
    return scalar(
        "SELECT entity || '|' || IFNULL(entity_id, 'NULL') || '|' || action || '|' || IFNULL(before, 'NULL') || "
        "'|' || IFNULL(after, 'NULL') FROM audit_events ORDER BY id DESC LIMIT 1");
  }
  int64_t audit_rows(const std::string& entity) {
    return count("SELECT COUNT(*) FROM audit_events WHERE entity = ?1", entity);
  }

  // A member of the project with the role, signed in on return.
  void sign_in_member(const std::string& username, std::vector<std::string> roles, const std::string& edition = "full",
                      bool member = true) {
    const int32_t id = create_user(username, std::move(roles), edition);
    if (member) add_member(project, id);
    sign_in(username);
  }

  int32_t other = 0;  // a second project
  int bill_count = 0;
};

}  // namespace corvane::testing
