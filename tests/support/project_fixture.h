// A workspace with a signed-in first Administrator, and helpers to create and
// sign in other users and to create projects through the commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rows_fixture.h"

namespace corvane::testing {

inline constexpr const char* kAdminPassword = "first admin password";
inline constexpr const char* kTempPassword = "temporary password";

class ProjectFixture : public RowsFixture {
 protected:
  void SetUp() override {
    RowsFixture::SetUp();
    auto r = call("setup_first_admin", {{"name", "Admin"}, {"username", "admin"}, {"password", kAdminPassword}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    admin_id = r.value["userId"].get<int32_t>();
    root_node = std::stoi(scalar("SELECT id FROM eps_nodes WHERE parent_id IS NULL"));
  }

  // Creates a user through the user commands as the Administrator and leaves
  // the Administrator signed in.
  int32_t create_user(const std::string& username, std::vector<std::string> roles, const std::string& edition = "full",
                      const std::string& name = "") {
    sign_in_admin();
    JsonIn input = {{"name", name.empty() ? username : name},
                    {"username", username},
                    {"email", nullptr},
                    {"edition", edition},
                    {"active", true},
                    {"roles", roles}};
    auto r = call("create_user", {{"input", input}, {"tempPassword", kTempPassword}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  void sign_in(const std::string& username) {
    auto r = call("login", {{"username", username}, {"password", kTempPassword}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
  }
  void sign_in_admin() {
    auto r = call("login", {{"username", "admin"}, {"password", kAdminPassword}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
  }

  // A valid ProjectInput under the root node.
  JsonIn project_input(const std::string& code, const std::string& name = "Project") {
    return {{"epsNodeId", root_node}, {"code", code},       {"name", name},
            {"client", ""},           {"consultant", ""},   {"contractor", ""},
            {"currency", "SAR"},      {"status", "active"}, {"contractType", "remeasured"}};
  }
  // Creates a project and answers its summary.
  Json create(const JsonIn& input) {
    auto r = call("create_project", {{"input", input}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  int32_t create_project(const std::string& code) { return create(project_input(code)).value("id", 0); }

  int32_t admin_id = 0;
  int32_t root_node = 0;
};

}  // namespace corvane::testing
