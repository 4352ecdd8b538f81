// A signed-in administrator and a project whose bills, items, codes and user
// fields are written straight into the tables, so each test states exactly
// the BoQ it needs. The commands under test are called through the dispatcher.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/rows_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {

class BoqFixture : public RowsFixture {
 protected:
  void SetUp() override {
    RowsFixture::SetUp();
    admin = add_user({"admin", {"admin"}});
    start_session(state, admin);
    project = add_project("P-1");
  }

  // ---- arranging ----

  int32_t add_code_type(const std::string& name) {
    const std::string now = now_timestamp();
    return insert("INSERT INTO code_types (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
                  new_ulid(), project, name, now);
  }
  int32_t add_code_value(int32_t type, const std::string& code) {
    const std::string now = now_timestamp();
    return insert("INSERT INTO code_values (uuid, type_id, code, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
                  new_ulid(), type, code, now);
  }
  int32_t add_udf(const std::string& type, const std::string& options = "[]") {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO udfs (uuid, project_id, name, type, options, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?5)",
        new_ulid(), project, type, options, now);
  }

  // ---- calling ----

  Json load() {
    auto e = call("load_boq", {{"projectId", project}});
    EXPECT_EQ(e.kind, Envelope::Kind::Ok) << e.to_json().dump();
    return e.value;
  }

  struct Cell {
    int32_t item;
    std::string field{};
    std::optional<std::string> value{};
  };
  Envelope edit(const std::vector<Cell>& cells, std::optional<int32_t> at_version = std::nullopt) {
    JsonIn edits = JsonIn::array();
    for (const auto& c : cells) {
      JsonIn e = {{"itemId", c.item}, {"field", c.field}};
      if (c.value) e["value"] = *c.value;
      edits.push_back(e);
    }
    return call("edit_boq_cells",
                {{"projectId", project}, {"version", at_version.value_or(version())}, {"edits", edits}});
  }
  Envelope undo(bool redo = false, std::optional<int32_t> at_version = std::nullopt) {
    return call("undo_boq", {{"projectId", project}, {"version", at_version.value_or(version())}, {"redo", redo}});
  }
  // Signs in as another user for one call.
  template <class F>
  auto as_user(int32_t user, F&& f) {
    start_session(state, user);
    auto r = f();
    start_session(state, admin);
    return r;
  }

  // The item of a view or patch with this id (null when absent).
  static Json item_of(const Json& answer, int32_t id) {
    for (const auto& i : answer["items"]) {
      if (i["id"] == id) return i;
    }
    return nullptr;
  }
  static std::vector<int32_t> ids_of(const Json& list) {
    std::vector<int32_t> ids;
    for (const auto& i : list) ids.push_back(i["id"].get<int32_t>());
    return ids;
  }

  int32_t admin = 0;
};

}  // namespace corvane::testing
