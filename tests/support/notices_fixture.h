// One project ("R-1", consultant and client set) with today pinned, whose
// notices a test saves through the commands or writes straight into the
// table; claims rows come from the registers fixture.
#pragma once

#include <optional>
#include <string>

#include "support/registers_fixture.h"

namespace corvane::testing {

class NoticesFixture : public RegistersFixture {
 protected:
  void SetUp() override {
    RegistersFixture::SetUp();
    exec("UPDATE projects SET name = 'Tower', client = 'Client Co', consultant = 'The Engineer'");
  }

  // A notice as the window sends it: a draft "N-001" with a subject.
  static JsonIn notice(const JsonIn& fields = JsonIn::object()) {
    JsonIn n = {{"no", "N-001"},    {"type", "claim"},    {"clause", "20.1"},  {"days", 28},
                {"recipient", "E"}, {"subject", "Delay"}, {"status", "draft"}, {"body", ""}};
    for (auto it = fields.begin(); it != fields.end(); ++it) n[it.key()] = it.value();
    return n;
  }
  Envelope save_notice(const JsonIn& n, std::optional<int32_t> at_version = std::nullopt) {
    return call("save_notice", {{"projectId", project}, {"version", at_version.value_or(version())}, {"notice", n}});
  }
  int32_t saved_notice(const JsonIn& n) {
    auto r = save_notice(n);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  Json notices_ok(std::optional<int32_t> project_id = std::nullopt) {
    auto r = call("list_notices", {{"projectId", project_id.value_or(project)}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  std::string stored_notice(int32_t id, const std::string& column) {
    return scalar("SELECT " + column + " FROM notices WHERE id = ?1", id);
  }
  int32_t template_id(const std::string& uuid_end) {
    return std::stoi(scalar("SELECT id FROM notice_templates WHERE uuid = ?1", "01TPL0000000000000000000" + uuid_end));
  }

  // A user whose roles give "notices" the access given ("read" or "write"),
  // signed in; a member of the project unless told otherwise.
  void sign_in_with_notices(const std::string& username, const std::string& access, const std::string& edition = "full",
                            bool member = true) {
    insert(
        "INSERT OR REPLACE INTO role_modules (role_id, module, access) "
        "SELECT id, 'notices', ?1 FROM roles WHERE key = 'payment'",
        access);
    const int32_t id = create_user(username, {"payment"}, edition, "Sam Sender");
    if (member) add_member(project, id);
    sign_in(username);
  }
};

}  // namespace corvane::testing
