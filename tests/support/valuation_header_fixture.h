// A valuation project with readers of the project version, one application
// row and the latest audit event of an application, shared by the tests of
// past certificates and of header values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {

class HeaderFixture : public ValuationFixture {
 protected:
  // The workspace readers with bound parameters.
  template <class... A>
  std::string value_of(const std::string& sql, const A&... args) {
    return WorkspaceFixture::scalar(sql, args...);
  }
  template <class... A>
  int64_t count_of(const std::string& sql, const A&... args) {
    return WorkspaceFixture::count(sql, args...);
  }
  int32_t version() { return static_cast<int32_t>(count_of("SELECT version FROM projects WHERE id = ?1", project)); }
  // One column of one application row as text, "NULL" for null.
  std::string column(int32_t period, const std::string& name) {
    return value_of("SELECT " + name + " FROM periods WHERE id = ?1", period);
  }
  int64_t period_audits() { return count("SELECT COUNT(*) FROM audit_events WHERE entity = 'period'"); }
  // action|entity id|before|after of the latest event on applications.
  std::string last_audit() {
    return scalar(
        "SELECT action || '|' || entity_id || '|' || IFNULL(project_id, 'none') || '|' || IFNULL(before, 'none') "
        "|| '|' || IFNULL(after, 'none') FROM audit_events WHERE entity = 'period' ORDER BY id DESC LIMIT 1");
  }
  // A user who may write payment applications and is a member of the project,
  // signed in; the roles and edition vary the refusals.
  void sign_in_as(const std::string& username, std::vector<std::string> roles, const std::string& edition,
                  bool member) {
    const int32_t id = add_user(username, std::move(roles), edition);
    if (member) insert("INSERT INTO project_members (project_id, user_id) VALUES (?1, ?2)", project, id);
    sign_in(username);
  }
};

// The access refusals every write of applications shares.
struct AccessCase {
  const char* username;
  std::vector<std::string> roles;
  const char* edition;
  bool member;
  const char* message;
};
inline std::vector<AccessCase> access_refusals() {
  return {
      {"reader", {"subcon"}, "full", true, "You do not have permission to do this."},
      {"viewer", {"payment"}, "viewer", true, "This edition is read-only."},
      {"outsider", {"payment"}, "full", false, "You are not a member of this project."},
  };
}

}  // namespace corvane::testing
