// A workspace with a signed-in administrator and two projects whose bills and
// items are written straight into the tables, so each test states exactly the
// BoQ it needs; the commands under test go through the dispatcher.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/workspace_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {

class CodesFixture : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    admin = add_user("admin", "admin");
    start_session(state, admin);
    project = add_project("P-1");
    other_project = add_project("P-2");
  }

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
  void add_member(int32_t project_id, int32_t user_id) {
    insert("INSERT INTO project_members (project_id, user_id) VALUES (?1, ?2)", project_id, user_id);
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
    std::string description;
    int64_t qty_s = 0;
    int64_t rate_s = 0;
    std::optional<int32_t> parent;
    bool summary = false;
    int32_t sort = 0;
    std::optional<int32_t> variation;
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

  int32_t version(int32_t project_id) {
    return std::stoi(scalar("SELECT version FROM projects WHERE id = ?1", project_id));
  }

  // Runs one call as another user, then returns to the administrator.
  Envelope as_user(int32_t user, const std::string& name, const JsonIn& args) {
    start_session(state, user);
    auto r = call(name, args);
    start_session(state, admin);
    return r;
  }

  // Makes the next statement of a kind fail, to see that a command keeps all
  // of its writes or none.
  void refuse(const std::string& when_on) {
    exec("CREATE TRIGGER refuse_write " + when_on + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }

  int32_t admin = 0;
  int32_t project = 0;
  int32_t other_project = 0;
};

inline bool is_ok(const Envelope& e) { return e.kind == Envelope::Kind::Ok; }
inline std::string message_of(const Envelope& e) {
  if (e.kind == Envelope::Kind::Error) return e.value.value("message", "");
  if (e.kind == Envelope::Kind::Rejected) return "rejected: " + e.value.get<std::string>();
  return "ok";
}
inline std::string kind_of(const Envelope& e) {
  return e.kind == Envelope::Kind::Error ? e.value.value("kind", "") : "";
}

}  // namespace corvane::testing
