// A workspace with a signed-in user and a project whose bills and items are
// written straight into the tables, so each test states exactly the BoQ it
// needs. The commands under test are called through the dispatcher.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/workspace_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {

class BoqFixture : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    admin = add_user("admin", "admin");
    start_session(state, admin);
    project = add_project("P-1");
  }

  // ---- arranging ----

  // Users carry no usable password: sessions are opened by filling the slot.
  int32_t add_user(const std::string& username, const std::string& role, const std::string& edition = "full") {
    const std::string now = now_timestamp();
    int32_t id = insert(
        "INSERT INTO users (uuid, name, username, password_hash, edition, created_at, updated_at) "
        "VALUES (?1, ?2, ?2, 'not-a-hash', ?3, ?4, ?4)",
        new_ulid(), username, edition, now);
    insert("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE key = ?2", id, role);
    return id;
  }

  int32_t add_project(const std::string& code) {
    const std::string now = now_timestamp();
    int32_t node = insert("INSERT INTO eps_nodes (uuid, name, created_at, updated_at) VALUES (?1, 'Root', ?2, ?2)",
                          new_ulid(), now);
    return insert(
        "INSERT INTO projects (uuid, eps_node_id, code, name, currency, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?3, 'SAR', ?4, ?4)",
        new_ulid(), node, code, now);
  }

  void add_member(int32_t project_id, int32_t user_id) {
    insert("INSERT INTO project_members (project_id, user_id) VALUES (?1, ?2)", project_id, user_id);
  }

  int32_t add_bill(const std::string& no, int32_t sort = 0, std::optional<int32_t> project_id = std::nullopt) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'Bill ' || ?3, ?4, ?5, ?5)",
        new_ulid(), project_id.value_or(project), no, sort, now);
  }

  struct Item {
    int32_t bill = 0;
    std::string ref;
    int64_t qty_s = 0;
    int64_t rate_s = 0;
    std::optional<int32_t> parent;
    bool summary = false;
    int32_t sort = 0;
    std::optional<int32_t> variation;
    std::string description;
  };
  int32_t add_item(const Item& i, std::optional<int32_t> project_id = std::nullopt) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, qty_s, rate_s, "
        "variation_id, sort, is_summary, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)",
        new_ulid(), project_id.value_or(project), i.bill, i.parent, i.ref, i.description, i.qty_s, i.rate_s,
        i.variation, i.sort, i.summary, now);
  }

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

  int32_t version() { return std::stoi(scalar("SELECT version FROM projects WHERE id = ?1", project)); }

  Json load() {
    auto e = call("load_boq", {{"projectId", project}});
    EXPECT_EQ(e.kind, Envelope::Kind::Ok) << e.to_json().dump();
    return e.value;
  }

  struct Cell {
    int32_t item;
    std::string field;
    std::optional<std::string> value;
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
  int32_t project = 0;
};

}  // namespace corvane::testing
