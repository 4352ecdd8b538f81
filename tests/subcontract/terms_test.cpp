// A subcontract's terms: the proposal, the save with its checks in order,
// the reference's uniqueness among live subcontracts, the version lock and
// the audit, and the delete.
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// Sends subcontract terms through the save, defaults and delete commands, then checks the answer,
// the stored row, the project version and the last audit entry. A helper builds a payload that
// saves as it stands, so a test changes just the fields it is about. Calls send the version read
// at that moment, which keeps the lock out of the way unless a test passes a stale number. Rows
// that must exist beforehand come from fixture helpers or plain SQL.
class TermsTest : public SubcontractFixture {
 protected:
  void SetUp() override {
    SubcontractFixture::SetUp();
    acme = add_subcontractor("Acme");
  }
  // Carries no id, so saving it creates a subcontract. A second save in one test needs another
  // reference or an id.
  JsonIn terms(const std::string& ref = "SC-001") {
    return {{"subcontractorId", acme}, {"ref", ref},           {"package", "Steel"},
            {"value", nullptr},        {"retentionPct", "10"}, {"retentionLimitPct", "5"},
            {"advancePct", "10"},      {"recoveryPct", "10"},  {"vatPct", "15"},
            {"payDays", 30},           {"mosPct", "60"},       {"status", "active"}};
  }
  Envelope save(const JsonIn& t, std::optional<int32_t> v = std::nullopt, std::optional<int32_t> in = std::nullopt) {
    return call("save_subcontract",
                {{"projectId", in.value_or(project)}, {"version", v.value_or(version())}, {"subcontract", t}});
  }
  // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value; a
  // refused save logs its message, returns 0 and the test runs on.
  int32_t saved(const JsonIn& t) {
    auto r = save(t);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  int32_t acme = 0;
};

TEST_F(TermsTest, ProposalFromTheProjectsSettings) {
  // Percentages are stored times 10,000, so 150000 is proposed as "15". The 121 pay days come back
  // as 60, while 45 further down is passed through.
  exec(
      "UPDATE project_settings SET retention_pct_s = 100000, retention_limit_pct_s = 100000, advance_pct_s = 150000, "
      "recovery_pct_s = 150000, vat_pct_s = 0, mos_pct_s = 600000, pay_days = 121");
  EXPECT_EQ(ok("subcontract_defaults", {{"projectId", project}}).dump(),
            R"({"id":null,"subcontractorId":0,"ref":"SC-001","package":"","value":null,"retentionPct":"10",)"
            R"("retentionLimitPct":"10","advancePct":"15","recoveryPct":"15","vatPct":"0","payDays":60,"mosPct":"60",)"
            R"("status":"active"})");
  exec("UPDATE project_settings SET pay_days = 45, retention_pct_s = 125000");
  // R1 and R2 are deleted, yet the proposal is SC-010: nine rows plus one, deleted ones included.
  // Counting live rows alone would give SC-008.
  for (int i = 1; i <= 9; ++i)
    add_subcontract({.ref = "R" + std::to_string(i), .subcontractor = acme, .deleted = i < 3});
  const Json p = ok("subcontract_defaults", {{"projectId", project}});
  EXPECT_EQ(p["ref"], "SC-010");
  EXPECT_EQ(p["payDays"], 45);
  EXPECT_EQ(p["retentionPct"], "12.5");
  // Adds R10 to R999 in one statement, making 999 rows; the next number outgrows the three-digit
  // padding and is not cut.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
      "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, updated_at) "
      "SELECT 'u' || i, " +
      std::to_string(project) + ", " + std::to_string(acme) + ", 'R' || i, 'x', 'x' FROM n");
  EXPECT_EQ(ok("subcontract_defaults", {{"projectId", project}})["ref"], "SC-1000");
}

TEST_F(TermsTest, ProposalSavedUnchangedNeedsASubcontractor) {
  const Json p = ok("subcontract_defaults", {{"projectId", project}});
  // The proposal's subcontractor id is 0, which matches no row. Getting this message also shows
  // that the proposed reference and status passed, as both are checked earlier.
  EXPECT_EQ(message_of(save(JsonIn::parse(p.dump()))),
            "Choose a subcontractor from the pool. Subcontractors are added in the Directory tab.");
}

TEST_F(TermsTest, SaveRefusalsInOrder) {
  const int32_t gone = add_subcontractor("Gone", true);
  const auto with = [&](std::initializer_list<std::pair<const char*, JsonIn>> changes) {
    JsonIn t = terms();
    for (const auto& [k, v] : changes) t[k] = v;
    return t;
  };
  struct Case {
    JsonIn input;
    const char* message;
  };
  // Inputs with two bad fields pin the order: reference before status, subcontractor before value,
  // value before retention. 100.00001 would round to 100 at the four stored decimals, so its
  // refusal shows the range is tested on the unrounded figure.
  const Case cases[] = {
      {with({{"ref", "   "}, {"status", "x"}}), "Subcontract reference is required."},
      {with({{"status", "Active"}}), "Status is active or closed."},
      {with({{"status", "active "}}), "Status is active or closed."},
      {with({{"subcontractorId", gone}, {"value", "abc"}}),
       "Choose a subcontractor from the pool. Subcontractors are added in the Directory tab."},
      {with({{"value", "abc"}, {"retentionPct", "x"}}), "Value must be a number."},
      {with({{"value", "1e17"}}), "Value is too large."},
      {with({{"retentionPct", "100.00001"}}), "Retention must be between 0 and 100 %."},
      {with({{"retentionPct", "-0.5"}}), "Retention must be between 0 and 100 %."},
      {with({{"retentionPct", "12,5"}}), "Retention must be a number."},
      {with({{"retentionLimitPct", "x"}}), "Retention limit must be a number."},
      {with({{"advancePct", "101"}}), "Advance must be between 0 and 100 %."},
      {with({{"recoveryPct", "101"}}), "Recovery must be between 0 and 100 %."},
      {with({{"vatPct", "101"}}), "VAT must be between 0 and 100 %."},
      {with({{"mosPct", "150"}}), "Materials on site must be between 0 and 100 %."},
      {with({{"payDays", -30}}), "Pay days cannot be negative."},
  };
  // Read once before the loop, so the comparison afterwards catches a refused save that still
  // moved the version.
  const int32_t v = version();
  for (const auto& c : cases) EXPECT_EQ(message_of(save(c.input)), c.message) << c.input.dump();
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM subcontracts"), 0);
}

TEST_F(TermsTest, StoredForms) {
  struct Case {
    JsonIn value;
    std::string retention;
    const char* value_c;
    const char* retention_s;
  };
  // Value is kept in hundredths and retention in ten-thousandths, halves rounding up: 1,250.505
  // becomes 125050.5, then 125051, and 12.34565 becomes 123457. A blank value is stored as NULL,
  // distinct from "0", but a blank retention is stored as 0.
  const Case cases[] = {
      {nullptr, "", "NULL", "0"},       {"  ", "100", "NULL", "1000000"},
      {"0", "12.34565", "0", "123457"}, {"1,250.505", "10", "125051", "100000"},
      {"-10", "0", "-1000", "0"},
  };
  int n = 0;
  for (const auto& c : cases) {
    JsonIn t = terms("SC-" + std::to_string(++n));
    t["value"] = c.value;
    t["retentionPct"] = c.retention;
    t["payDays"] = 5;
    const int32_t id = saved(t);
    // IFNULL is needed because joining a NULL with || would make the whole text NULL.
    EXPECT_EQ(scalar("SELECT IFNULL(value_c, 'NULL') || '|' || retention_pct_s || '|' || pay_days FROM subcontracts "
                     "WHERE id = ?1",
                     id),
              std::string(c.value_c) + "|" + c.retention_s + "|5")
        << c.value.dump();
  }
  JsonIn t = terms("SC-100");
  // A payload without the value key must save too, just as one with null does.
  t.erase("value");
  t["ref"] = "  SC-007 ";
  EXPECT_EQ(scalar("SELECT ref FROM subcontracts WHERE id = ?1", saved(t)), "SC-007");
}

TEST_F(TermsTest, CreateAndUpdateAuditTheInputAsReceived) {
  const int32_t v = version();
  JsonIn t = terms(" SC-001 ");
  const int32_t id = saved(t);
  EXPECT_EQ(version(), v + 1);
  // The audit keeps the spaces around the reference that the stored row loses, and shows a null id
  // although the payload had none.
  EXPECT_EQ(last_audit("subcontract"),
            "create|" + std::to_string(id) + "|" + std::to_string(project) +
                R"(|{"advancePct":"10","id":null,"mosPct":"60","package":"Steel","payDays":30,"recoveryPct":"10",)"
                R"("ref":" SC-001 ","retentionLimitPct":"5","retentionPct":"10","status":"active",)"
                R"("subcontractorId":)" +
                std::to_string(acme) + R"(,"value":null,"vatPct":"15"})");
  // The id turns the same payload into an update, so the uniqueness check has to leave out the row
  // being saved.
  t["id"] = id;
  t["status"] = "closed";
  EXPECT_EQ(saved(t), id);  // keeps its own reference
  EXPECT_EQ(last_audit("subcontract").substr(0, 7), "update|");
  const Json d = detail(id);
  EXPECT_EQ(d["terms"]["status"], "closed");
  EXPECT_EQ(d["terms"]["retentionLimitPct"], "5");
}

TEST_F(TermsTest, ReferenceIsUniqueAmongTheProjectsLiveSubcontracts) {
  saved(terms("SC-001"));
  EXPECT_EQ(message_of(save(terms("SC-001"))), "That subcontract reference is already used in this project.");
  // A deleted row does not hold its reference, so the save that follows must succeed; saved()
  // itself reports a refusal.
  add_subcontract({.ref = "SC-002", .subcontractor = acme, .deleted = true});
  saved(terms("SC-002"));
  const int32_t other = create_project("P2");
  add_subcontract({.ref = "SC-003", .subcontractor = acme, .project = other});
  saved(terms("SC-003"));
}

TEST_F(TermsTest, UpdateOfAnotherProjectsOrADeletedSubcontract) {
  const int32_t other = add_subcontract({.ref = "X", .subcontractor = acme, .project = create_project("P2")});
  const int32_t gone = add_subcontract({.ref = "Y", .subcontractor = acme, .deleted = true});
  // Another project's row, a deleted row and an unknown id get the same answer, so the message
  // does not tell them apart.
  for (const int32_t id : {other, gone, 12345}) {
    JsonIn t = terms();
    t["id"] = id;
    EXPECT_EQ(message_of(save(t)), "Subcontract not found.");
    // The version lock comes first.
    const auto stale = save(t, version() - 1);
    EXPECT_EQ(kind_of(stale), "conflict");
    EXPECT_EQ(stale.value["currentVersion"], version());
  }
}

TEST_F(TermsTest, DeleteOnlyWithoutLiveCertificates) {
  const int32_t sc = add_subcontract({.subcontractor = acme});
  const int32_t line = add_line(sc, {.qty = "1", .rate = "1"});
  add_payment(sc, "advance", "2025-01-01", "10.00");
  const int32_t cert = add_cert(sc, {});
  const auto del = [&](int32_t id) { return call("delete_subcontract", {{"id", id}, {"version", version()}}); };
  EXPECT_EQ(message_of(del(sc)), "This subcontract has certificates. Close it instead of deleting it.");
  // Only the certificate is marked deleted. The line and the advance payment stay live, and the
  // delete then succeeds, so neither of them blocks it.
  exec("UPDATE sc_certificates SET deleted_at = 'x' WHERE id = " + std::to_string(cert));
  const int32_t v = version();
  ASSERT_TRUE(is_ok(del(sc)));
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(last_audit("subcontract"), "delete|" + std::to_string(sc) + "|" + std::to_string(project) + "|none");
  // Deleting the subcontract does not cascade: its line keeps an empty deleted_at.
  EXPECT_EQ(scalar("SELECT deleted_at IS NULL FROM subcontract_lines WHERE id = ?1", line), "1");
  EXPECT_EQ(message_of(del(sc)), "Subcontract not found.");
  // The window's access comes first, so a missing id tells a user without it nothing.
  sign_in_as("costs", {"cost"});
  EXPECT_EQ(message_of(del(sc)), "You do not have permission to do this.");
  // This user may read subcontracts, so the call gets as far as the lookup, which treats the
  // deleted row as missing.
  EXPECT_EQ(message_of(call("get_subcontract", {{"id", sc}})), "Subcontract not found.");
}

}  // namespace
}  // namespace corvane::testing
