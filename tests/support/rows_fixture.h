// A workspace whose users, projects, bills and BoQ items a test writes straight
// into the tables, so each test states exactly the rows it needs. Every area
// fixture that arranges rows builds on these helpers; figures are decimal text
// (figures.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/figures.h"
#include "support/workspace_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {

class RowsFixture : public WorkspaceFixture {
 protected:
  struct User {
    std::string username{};
    std::vector<std::string> roles{};
    std::string edition = "full";
    bool active = true;
    std::string name{};  // the username when empty
    // No usable password unless a fixture gives one: sessions are opened by filling the slot.
    std::string password_hash = "not-a-hash";
  };
  int32_t add_user(const User& u) {
    const int32_t id = insert(
        "INSERT INTO users (uuid, name, username, password_hash, edition, active, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
        new_ulid(), u.name.empty() ? u.username : u.name, u.username, u.password_hash, u.edition, u.active,
        now_timestamp());
    for (const auto& role : u.roles) {
      insert("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE key = ?2", id, role);
    }
    return id;
  }

  // A project on a root EPS node of its own.
  int32_t add_project(const std::string& code) {
    const std::string now = now_timestamp();
    const int32_t node = insert(
        "INSERT INTO eps_nodes (uuid, name, created_at, updated_at) VALUES (?1, 'Root', ?2, ?2)", new_ulid(), now);
    return insert(
        "INSERT INTO projects (uuid, eps_node_id, code, name, currency, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?3, 'SAR', ?4, ?4)",
        new_ulid(), node, code, now);
  }
  void add_member(int32_t project_id, int32_t user_id) {
    insert("INSERT INTO project_members (project_id, user_id) VALUES (?1, ?2)", project_id, user_id);
  }

  int32_t version() { return version(project); }
  int32_t version(int32_t project_id) {
    return std::stoi(scalar("SELECT version FROM projects WHERE id = ?1", project_id));
  }

  // Named "Bill <no>".
  struct Bill {
    std::string no{};
    int32_t sort = 0;
    std::optional<std::string> pay{};
    std::optional<int32_t> project{};  // `project` when not given
  };
  int32_t add_bill(const Bill& b) {
    return insert(
        "INSERT INTO bills (uuid, project_id, no, name, sort, pay, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'Bill ' || ?3, ?4, ?5, ?6, ?6)",
        new_ulid(), b.project.value_or(project), b.no, b.sort, b.pay, now_timestamp());
  }
  int32_t add_bill(const char* no, int32_t sort = 0) { return add_bill(Bill{.no = no, .sort = sort}); }

  // An item belongs to its bill's project.
  struct Item {
    int32_t bill = 0;
    std::string ref{};
    std::string qty = "0";
    std::string rate = "0";
    std::optional<int32_t> parent{};
    bool summary = false;
    std::optional<int32_t> variation{};
    std::optional<std::string> basis{};
    int32_t sort = 0;
    std::optional<std::string> description{}, unit{};  // item_text's when not given
  };
  int32_t add_item(const Item& i) {
    const std::string description = i.description.value_or(item_text.named_by_ref ? "Item " + i.ref : "");
    return insert(
        "INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, rate_s, "
        "variation_id, basis, sort, is_summary, created_at, updated_at) "
        "VALUES (?1, (SELECT project_id FROM bills WHERE id = ?2), ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
        "?13, ?13)",
        new_ulid(), i.bill, i.parent, i.ref, description, i.unit.value_or(item_text.unit), scaled(i.qty),
        scaled(i.rate), i.variation, i.basis, i.sort, i.summary, now_timestamp());
  }

  // How an item reads when a test states no description or unit: blank, or
  // "Item <ref>" in a unit where an area fixture's views show them.
  struct ItemText {
    bool named_by_ref = false;
    std::string unit{};
  };
  ItemText item_text;

  // Makes every later audit insert fail, to see that no change outlives its audit row.
  void refuse_audit_rows() {
    exec("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_events BEGIN SELECT RAISE(ABORT, 'audit refused'); END");
  }

  int32_t project = 0;  // where bills go unless a test names another
};

}  // namespace corvane::testing
