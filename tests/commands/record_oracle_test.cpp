// Commands that name a record by its id alone, called by a user with the
// window's access who is not a member of the record's project: the answer
// for a real record and for an id no record has must be the same, so the
// answers tell nothing of another project's records.
#include <gtest/gtest.h>

#include <functional>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

class RecordOracleTest : public SubcontractFixture {};

TEST_F(RecordOracleTest, ANonMemberHearsTheSameForARealRecordAndAMissingOne) {
  const std::string now = now_timestamp();
  const int32_t stage = insert(
      "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, sort, created_at, updated_at) "
      "VALUES (?1, ?2, 'Concept', 0, 0, ?3, ?3)",
      new_ulid(), project, now);
  const int32_t milestone =
      insert("INSERT INTO milestones (uuid, project_id, no, created_at, updated_at) VALUES (?1, ?2, 'M1', ?3, ?3)",
             new_ulid(), project, now);
  const int32_t ir = insert(
      "INSERT INTO inspection_requests (uuid, project_id, no, date, created_at, updated_at) "
      "VALUES (?1, ?2, 'IR-1', '2025-01-01', ?3, ?3)",
      new_ulid(), project, now);
  auto package = call("save_quote_package", {{"projectId", project},
                                             {"version", version()},
                                             {"input", {{"name", "Steel"}, {"notes", ""}, {"status", "open"}}}});
  ASSERT_TRUE(is_ok(package)) << message_of(package);
  const int32_t package_id = package.value.get<int32_t>();
  auto line = call("save_quote_line",
                   {{"packageId", package_id},
                    {"version", version()},
                    {"line", {{"description", "Beams"}, {"unit", "t"}, {"qty", "2"}, {"rates", Json::array()}}}});
  ASSERT_TRUE(is_ok(line)) << message_of(line);
  const int32_t line_id = line.value.get<int32_t>();

  create_user("outsider", {"commercial"});
  sign_in("outsider");
  const int32_t v = version();
  const auto by_id = [&](int32_t id) { return JsonIn{{"id", id}, {"version", v}}; };
  struct Case {
    const char* command;
    std::function<JsonIn(int32_t)> args;
    int32_t real;
  };
  const std::vector<Case> cases = {
      {"delete_stage", by_id, stage},
      {"delete_milestone", by_id, milestone},
      {"delete_ir", by_id, ir},
      {"delete_quote_line", by_id, line_id},
      {"delete_quote_package", by_id, package_id},
      {"adopt_quotes",
       [&](int32_t id) {
         return JsonIn{{"packageId", id}, {"version", v}, {"supplierId", 1}, {"markupPct", "0"}};
       },
       package_id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Envelope real = call(c.command, c.args(c.real));
    const Envelope missing = call(c.command, c.args(987654));
    EXPECT_EQ(kind_of(real), "notFound");
    EXPECT_EQ(message_of(real), message_of(missing));
    EXPECT_EQ(kind_of(real), kind_of(missing));
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_stages WHERE deleted_at IS NULL"), 1);
}

}  // namespace
}  // namespace corvane::testing
