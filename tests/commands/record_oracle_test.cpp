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

// The records are made first, by the fixture's own user, who has access to the project. Only then
// does the outsider sign in and call each command twice, with the real id and with a missing one.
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
  // The package and its line are made through commands, so their ids come from the answers.
  // version() is read again for the second call in case the first one moved it.
  auto package = call("save_quote_package", {{"projectId", project},
                                             {"version", version()},
                                             {"input", {{"name", "Steel"}, {"notes", ""}, {"status", "open"}}}});
  // Without a successful answer there is no id to read, so the test ends here.
  ASSERT_TRUE(is_ok(package)) << message_of(package);
  const int32_t package_id = package.value.get<int32_t>();
  auto line = call("save_quote_line",
                   {{"packageId", package_id},
                    {"version", version()},
                    {"line", {{"description", "Beams"}, {"unit", "t"}, {"qty", "2"}, {"rates", Json::array()}}}});
  ASSERT_TRUE(is_ok(line)) << message_of(line);
  const int32_t line_id = line.value.get<int32_t>();

  // Hides the fixture's own `bill`. The item below hangs on this one, the analysis on the item and
  // the analysis line on the analysis, so the inserts must keep this order.
  const int32_t bill = insert(
      "INSERT INTO bills (uuid, project_id, no, name, created_at, updated_at) VALUES (?1, ?2, '1', 'Bill', ?3, ?3)",
      new_ulid(), project, now);
  const int32_t item = insert(
      "INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 'A1', 'Wall', ?4, ?4)",
      new_ulid(), project, bill, now);
  const int32_t type =
      insert("INSERT INTO code_types (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Zone', ?3, ?3)",
             new_ulid(), project, now);
  // This row names only its type, not a project. The analysis line and the period payment are like
  // it: their project can be reached only through the parent row.
  const int32_t value =
      insert("INSERT INTO code_values (uuid, type_id, code, created_at, updated_at) VALUES (?1, ?2, 'Z1', ?3, ?3)",
             new_ulid(), type, now);
  const int32_t udf = insert(
      "INSERT INTO udfs (uuid, project_id, name, type, created_at, updated_at) VALUES (?1, ?2, 'F', 'text', ?3, ?3)",
      new_ulid(), project, now);
  const int32_t register_row = insert(
      "INSERT INTO register_rows (uuid, project_id, register, ref, created_at, updated_at) "
      "VALUES (?1, ?2, 'risk', 'R-1', ?3, ?3)",
      new_ulid(), project, now);
  const int32_t analysis = insert(
      "INSERT INTO rate_analyses (uuid, project_id, item_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
      new_ulid(), project, item, now);
  const int32_t analysis_line =
      insert("INSERT INTO rate_analysis_lines (analysis_id, kind) VALUES (?1, 'labour')", analysis);
  const int32_t subcontract = add_subcontract({});
  const int32_t sc_line = add_line(subcontract, {});
  const int32_t sc_payment = add_payment(subcontract, "advance", "2025-01-10", "100");
  const int32_t period = insert(
      "INSERT INTO periods (uuid, project_id, no, cutoff, created_at, updated_at) VALUES (?1, ?2, 1, '2025-01-31', "
      "?3, ?3)",
      new_ulid(), project, now);
  const int32_t payment = insert(
      "INSERT INTO period_payments (uuid, period_id, date, amount_c, created_at) VALUES (?1, ?2, '2025-02-10', 100, "
      "?3)",
      new_ulid(), period, now);

  // Has to come after every record above is made, since from here on calls are made as a user
  // outside the project.
  create_user("outsider", {"commercial"});
  sign_in("outsider");
  // Read once, after the change of user. Each refused call sends this same number, and the check
  // at the end compares with it.
  const int32_t v = version();
  const auto by_id = [&](int32_t id) { return JsonIn{{"id", id}, {"version", v}}; };
  struct Case {
    const char* command;
    std::function<JsonIn(int32_t)> args;
    // The id of a record that exists; the loop supplies the missing one.
    int32_t real;
  };
  const std::vector<Case> cases = {
      {"delete_stage", by_id, stage},
      {"delete_milestone", by_id, milestone},
      {"delete_ir", by_id, ir},
      {"delete_quote_line", by_id, line_id},
      {"delete_quote_package", by_id, package_id},
      {"delete_bill",
       [&](int32_t id) {
         // The key must be the one the command declares. A wrong key would be rejected before any
         // record is looked up, and would fail the notFound check below.
         return JsonIn{{"billId", id}, {"version", v}};
       },
       bill},
      {"delete_code_type",
       [&](int32_t id) {
         return JsonIn{{"typeId", id}};
       },
       type},
      {"delete_code_value",
       [&](int32_t id) {
         return JsonIn{{"valueId", id}};
       },
       value},
      {"delete_udf",
       [&](int32_t id) {
         return JsonIn{{"udfId", id}};
       },
       udf},
      {"delete_register_row", by_id, register_row},
      {"delete_rate_analysis", by_id, analysis},
      {"delete_rate_analysis_line", by_id, analysis_line},
      {"delete_sc_line", by_id, sc_line},
      {"delete_sc_payment", by_id, sc_payment},
      {"delete_payment",
       [&](int32_t id) {
         return JsonIn{{"paymentId", id}, {"version", v}};
       },
       payment},
      {"delete_period",
       [&](int32_t id) {
         return JsonIn{{"periodId", id}, {"version", v}};
       },
       period},
      {"delete_subcontract", by_id, subcontract},
      {"adopt_quotes",
       [&](int32_t id) {
         // The supplier and the markup are the same in both calls, so the package id is the only
         // difference between them.
         return JsonIn{{"packageId", id}, {"version", v}, {"supplierId", 1}, {"markupPct", "0"}};
       },
       package_id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Envelope real = call(c.command, c.args(c.real));
    // Far above the ids of the few rows made here, so it stands for a record that does not exist.
    const Envelope missing = call(c.command, c.args(987654));
    // Needed beside the two comparisons: if both calls were refused for some other reason, such as
    // a bad argument, they would still match each other.
    EXPECT_EQ(kind_of(real), "notFound");
    // The two ids differ, so a message that quoted the id would fail here too.
    EXPECT_EQ(message_of(real), message_of(missing));
    EXPECT_EQ(kind_of(real), kind_of(missing));
  }
  // Equal answers alone would not show that nothing was done, so the version must not have moved
  // and the stage, whose real id went to delete_stage, must still be undeleted.
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_stages WHERE deleted_at IS NULL"), 1);
}

}  // namespace
}  // namespace corvane::testing
