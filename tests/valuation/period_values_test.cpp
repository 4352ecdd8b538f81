// Editing an application's header values through the command: which value
// may change in which status, how amounts and dates are read and stored, the
// order of refusals, the version lock and the audit trail.
#include <algorithm>
#include <string>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Most tests take header() before a call and compare it afterwards: a refused edit must leave the
// line identical, an accepted one must change it.
class PeriodValuesTest : public HeaderFixture {
 protected:
  // Quotes the stored version unless the case gives one.
  Envelope set(int32_t period, JsonIn values, std::optional<int32_t> v = std::nullopt) {
    // version() is read afresh for each call, so edits made one after another each quote the
    // current version. Only a test that passes v itself can meet the version lock.
    return call("set_period_values", {{"periodId", period}, {"version", v.value_or(version())}, {"values", values}});
  }
  // The columns this command writes, in one line.
  std::string header(int32_t period) {
    // In SQL, joining NULL with || makes the whole result NULL, so the nullable amounts go through
    // IFNULL. It also keeps an unset amount ("NULL") distinct from a stored zero ("0").
    return column(period,
                  "cutoff || '|' || mos_c || '|' || IFNULL(mos_appr_c, 'NULL') || '|' || IFNULL(ded_c, 'NULL') || "
                  "'|' || ipc_ref || '|' || notes");
  }
};

TEST_F(PeriodValuesTest, ValuesAreStoredAndReadBack) {
  const int32_t id = add_period({.no = 1, .cutoff = "2026-01-31"});
  const int32_t before = version();
  // Each text exercises a different clean-up: the date is trimmed and padded to 2026-02-03,
  // 1,234.565 is 123456.5 cents and rounds to 123457, and the reference loses its outer blanks.
  // Notes keep theirs. mosAppr isn't given and stays NULL.
  auto e = set(id, {{"cutoff", " 2026-2-3 "},
                    {"mos", "1,234.565"},
                    {"ded", " 12,000 "},
                    {"ipcRef", "  IPC-07 "},
                    {"notes", "  as agreed  "}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value["version"], before + 1);  // the new version, read back after the commit
  EXPECT_EQ(version(), before + 1);
  EXPECT_EQ(header(id), "2026-02-03|123457|NULL|1200000|IPC-07|  as agreed  ");

  // The same values are read through the queries too, where cents come back as plain text with two
  // decimals and no thousands separators: 123457 reads "1234.57".
  const Json d = detail(id);
  EXPECT_EQ(d["version"], before + 1);
  EXPECT_EQ(d["summary"]["cutoff"], "2026-02-03");
  EXPECT_EQ(d["summary"]["ipcRef"], "IPC-07");
  EXPECT_EQ(d["mos"], "1234.57");
  EXPECT_EQ(d["mosAppr"], nullptr);
  EXPECT_EQ(d["ded"], "12000.00");
  EXPECT_EQ(d["notes"], "  as agreed  ");
  EXPECT_EQ(periods_view()["periods"][0]["cutoff"], "2026-02-03");
}

TEST_F(PeriodValuesTest, AmountsAreReadAsMoney) {
  struct Case {
    const char* field;
    const char* text;
    const char* column;
    const char* stored;
  };
  // Amounts are stored in whole cents. 1,000,000.994 is 100000099.4 cents and rounds down, while
  // 2,500.125 is 250012.5 cents and rounds away from zero to 250013. Blank text means zero for mos
  // but NULL for ded.
  const std::vector<Case> cases = {
      {"mos", "", "mos_c", "0"},  // an empty amount is zero
      {"mos", "   ", "mos_c", "0"},
      {"mos", "0.005", "mos_c", "1"},  // half away from zero
      {"mos", "-0.005", "mos_c", "-1"},
      {"mos", "1,000,000.994", "mos_c", "100000099"},
      {"mos", "1.5e3", "mos_c", "150000"},
      {"ded", "   ", "ded_c", "NULL"},  // blank carries forward
      {"ded", "", "ded_c", "NULL"},
      {"ded", "0", "ded_c", "0"},  // zero is a value, not a carry-forward
      {"ded", "2,500.125", "ded_c", "250013"},
  };
  // Both amounts start non-zero, so a case that expects 0 or NULL can't pass merely because the
  // command left the column alone.
  const int32_t id = add_period({.no = 1, .mos = "7.77", .ded = "5.55"});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
    auto e = set(id, {{c.field, c.text}});
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(column(id, c.column), c.stored);
    // Puts both columns back directly, without the command, so that each case starts from 777 and
    // 555 cents whatever the previous one stored.
    insert("UPDATE periods SET mos_c = ?2, ded_c = ?3 WHERE id = ?1", id, cents("7.77"), cents("5.55"));
  }
  // A submitted application is needed here because mosAppr is refused in other statuses. 99.999 is
  // 9999.9 cents and rounds to 10000, and the blank ded clears the stored 5 cents to NULL.
  const int32_t submitted = add_period({.no = 2, .cutoff = "2026-02-28", .status = "submitted", .ded = "0.05"});
  ASSERT_TRUE(is_ok(set(submitted, {{"mosAppr", "99.999"}, {"ded", " "}})));
  EXPECT_EQ(column(submitted, "mos_appr_c || '|' || IFNULL(ded_c, 'NULL')"), "10000|NULL");
}

TEST_F(PeriodValuesTest, EachValueChangesOnlyInItsStatuses) {
  struct Case {
    const char* field;
    const char* text;
    std::vector<std::string> allowed;  // statuses of an ordinary application
    std::string refusal;
  };
  // ded appears twice because clearing it must obey the same status rule as setting it. ipcRef and
  // notes have no refusal text since all four statuses allow them, so it is never compared.
  const std::vector<Case> cases = {
      {"cutoff", "2026-03-15", {"draft"}, "The cut-off can only change while the application is a draft."},
      {"mos", "10", {"draft"}, "Materials on site (applied) can only change in a draft."},
      {"mosAppr", "10", {"submitted"}, "Certified materials on site can only change once submitted."},
      {"ded", "10", {"draft", "submitted"}, "A certified application is locked."},
      {"ded", "", {"draft", "submitted"}, "A certified application is locked."},
      {"ipcRef", "R", {"draft", "submitted", "certified", "paid"}, ""},
      {"notes", "N", {"draft", "submitted", "certified", "paid"}, ""},
  };
  const std::vector<std::string> statuses = {"draft", "submitted", "certified", "paid"};
  for (const auto& c : cases) {
    for (const auto& status : statuses) {
      SCOPED_TRACE(std::string(c.field) + " on " + status);
      // Every pair of value and status starts with a new application as the only one in the
      // project.
      insert("DELETE FROM periods WHERE project_id = ?1", project);
      // The 0.05 matters to the blank ded case: clearing the column has to change header() from 5
      // to NULL, or the check that an allowed edit altered something would fail.
      const int32_t id = add_period({.no = 1, .cutoff = "2026-01-31", .status = status, .ded = "0.05"});
      const std::string stored = header(id);
      const int32_t v = version();
      // Counted afresh for each pair, because allowed edits earlier in the loop have already left
      // audit rows behind.
      const int64_t audits = period_audits();
      auto e = set(id, {{c.field, c.text}});
      const bool allowed = std::find(c.allowed.begin(), c.allowed.end(), status) != c.allowed.end();
      if (allowed) {
        EXPECT_TRUE(is_ok(e)) << message_of(e);
        EXPECT_NE(header(id), stored);
        EXPECT_EQ(version(), v + 1);
      } else {
        // A refusal must leave no trace: the columns, the project version and the number of audit
        // rows all stay as they were.
        EXPECT_EQ(kind_of(e), "invalid");
        EXPECT_EQ(message_of(e), c.refusal);
        EXPECT_EQ(header(id), stored);
        EXPECT_EQ(version(), v);
        EXPECT_EQ(period_audits(), audits);
      }
    }
  }
}

TEST_F(PeriodValuesTest, PastCertificateKeepsItsCutoff) {
  // Even a past certificate stored as a draft keeps its cut-off; its other
  // values follow its status.
  const std::string hist = R"({"wd":"1","vo":"0","claims":"0","mos":"0","gross":"1","ret":"0","adv":"0","ded":"0"})";
  // The status is draft, which would let an ordinary application change its cut-off, so the
  // refusal below can only come from the stored history.
  const int32_t id = add_period({.no = 1, .cutoff = "2026-01-31", .status = "draft", .hist = hist});
  auto e = set(id, {{"cutoff", "2026-02-15"}});
  EXPECT_EQ(message_of(e), "The cut-off can only change while the application is a draft.");
  EXPECT_TRUE(is_ok(set(id, {{"mos", "5"}, {"ipcRef", "P-1"}})));
  EXPECT_EQ(header(id), "2026-01-31|500|NULL|NULL|P-1|");
}

TEST_F(PeriodValuesTest, RefusalsComeInOrderAndUndoEarlierColumns) {
  struct Case {
    const char* name;
    const char* status;
    JsonIn values;
    std::string message;
  };
  // Several cases carry two faults, and the message shows which check runs first: a value's status
  // comes before its text, and the cut-off before the amounts. In the last case the amount itself
  // would fit a 64-bit integer, but its cents, about -1e19, pass the limit of about -9.2e18.
  const std::vector<Case> cases = {
      {"certified amount refused after the applied one passed",
       "draft",
       {{"mos", "50"}, {"mosAppr", "50"}},
       "Certified materials on site can only change once submitted."},
      {"a bad amount after a good cut-off",
       "draft",
       {{"cutoff", "2026-02-10"}, {"mos", "ten"}},
       "Materials on site must be a number."},
      {"a bad cut-off before a bad amount",
       "draft",
       {{"cutoff", "2026-02-30"}, {"mos", "ten"}},
       "Cut-off must be a date (YYYY-MM-DD)."},
      {"the status refusal of the cut-off before its date",
       "submitted",
       {{"cutoff", "soon"}, {"mos", "ten"}},
       "The cut-off can only change while the application is a draft."},
      {"the status refusal of an amount before its number",
       "submitted",
       {{"mos", "ten"}},
       "Materials on site (applied) can only change in a draft."},
      {"a bad certified amount",
       "submitted",
       {{"ded", "5"}, {"mosAppr", "1.2.3"}},
       "Materials on site must be a number."},
      {"bad deductions after good values",
       "draft",
       {{"cutoff", "2026-02-10"}, {"mos", "5"}, {"ded", "abc"}, {"ipcRef", "X"}, {"notes", "Y"}},
       "Deductions must be a number."},
      {"deductions on a paid application",
       "paid",
       {{"ipcRef", "X"}, {"ded", " "}},
       "A certified application is locked."},
      {"an amount too large to store", "draft", {{"mos", "99999999999999999999"}}, "Materials on site is too large."},
      {"deductions too large to store",
       "submitted",
       {{"ded", "-99,999,999,999,999,999.5"}},
       "Deductions is too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    insert("DELETE FROM periods WHERE project_id = ?1", project);
    // mos and ded are stored as 100 and 7 cents, values no case sends, so a column written before
    // the refusal and not rolled back would show in the comparison.
    const int32_t id = add_period({.no = 1, .cutoff = "2026-01-31", .status = c.status, .mos = "1.00", .ded = "0.07"});
    // updated_at is joined to the compared text because a refused edit mustn't stamp the row
    // either.
    const std::string stored = header(id) + column(id, "updated_at");
    const int32_t v = version();
    auto e = set(id, c.values);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(header(id) + column(id, "updated_at"), stored);
    EXPECT_EQ(version(), v);
    // The rows of earlier cases aren't cleared from the audit trail, but every case here is
    // refused, so the count stays at zero throughout the loop.
    EXPECT_EQ(period_audits(), 0);
  }
}

TEST_F(PeriodValuesTest, NothingGivenStillBumpsStampsAndAudits) {
  // The application is created on 1 January and edited on 2 February, so the stamp checked below
  // can only come from the edit.
  set_today(2026, 1, 1);
  const int32_t id = add_period({.no = 1});
  const std::string stored = header(id);
  set_today(2026, 2, 2);
  const int32_t v = version();
  auto e = set(id, JsonIn::object());
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value["version"], v + 1);
  EXPECT_EQ(header(id), stored);
  EXPECT_EQ(column(id, "substr(updated_at, 1, 10)"), "2026-02-02");
  // The audit records a value that wasn't given as null. It lists five of the six values: notes
  // has no key at all.
  EXPECT_EQ(last_audit(), "set_values|" + std::to_string(id) + "|" + std::to_string(project) +
                              R"(|none|{"cutoff":null,"ded":null,"ipcRef":null,"mos":null,"mosAppr":null})");
}

TEST_F(PeriodValuesTest, AuditKeepsTheTextsAsSent) {
  const int32_t id = add_period({.no = 1, .cutoff = "2026-01-31", .status = "submitted"});
  // The notes are sent here but must not appear in the audit text. The blank ded is audited as two
  // spaces, which tells a cleared amount from one not given, where the audit has null.
  ASSERT_TRUE(is_ok(set(id, {{"mosAppr", " 1,000.5 "}, {"ded", "  "}, {"ipcRef", " R-1 "}, {"notes", "secret"}})));
  EXPECT_EQ(last_audit(), "set_values|" + std::to_string(id) + "|" + std::to_string(project) +
                              R"(|none|{"cutoff":null,"ded":"  ","ipcRef":" R-1 ","mos":null,"mosAppr":" 1,000.5 "})");
  const int32_t draft = add_period({.no = 2, .cutoff = "2026-02-28"});
  ASSERT_TRUE(is_ok(set(draft, {{"cutoff", " 2026-3-1 "}, {"mos", "2"}})));
  // The column holds the normalised date while the audit line below keeps the text with its blanks
  // and single digits.
  EXPECT_EQ(column(draft, "cutoff"), "2026-03-01");
  EXPECT_EQ(last_audit(), "set_values|" + std::to_string(draft) + "|" + std::to_string(project) +
                              R"(|none|{"cutoff":" 2026-3-1 ","ded":null,"ipcRef":null,"mos":"2","mosAppr":null})");
}

TEST_F(PeriodValuesTest, CutoffIgnoresTheNeighbours) {
  add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"});
  const int32_t id = add_period({.no = 2, .cutoff = "2026-02-28"});
  // The new cut-off lies a month before that of application 1, and the command accepts it:
  // cut-offs needn't follow the order of the numbers.
  ASSERT_TRUE(is_ok(set(id, {{"cutoff", "2025-12-31"}})));
  EXPECT_EQ(column(id, "cutoff"), "2025-12-31");
}

TEST_F(PeriodValuesTest, VersionLockComesAfterTheLookUpsAndBeforeTheStatusChecks) {
  const int32_t certified = add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"});
  const int32_t deleted = add_period({.no = 2, .cutoff = "2026-02-28"});
  // The row stays in the table with deleted_at set. The command must treat it like an id that
  // doesn't exist.
  insert("UPDATE periods SET deleted_at = '2026-03-01T00:00:00+00:00' WHERE id = ?1", deleted);
  const int32_t v = version();

  // The call is wrong in three ways: a stale version, a cut-off edit on a certified application
  // and a ded that isn't a number. The conflict has to win.
  auto e = set(certified, {{"cutoff", "2026-01-15"}, {"ded", "x"}}, v - 1);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(message_of(e), "Someone saved a newer copy of this project.");
  EXPECT_EQ(e.value["currentVersion"], v);

  // The stale version is sent here as well, so notFound shows that the application is looked up
  // before the version is compared. The second id belongs to no row.
  for (int32_t missing : {deleted, deleted + 100}) {
    e = set(missing, {{"notes", "x"}}, v - 1);
    EXPECT_EQ(kind_of(e), "notFound");
    EXPECT_EQ(message_of(e), "Payment application not found.");
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(period_audits(), 0);

  // A status change committed since the caller's read shows as a stale copy.
  const int32_t draft = add_period({.no = 3, .cutoff = "2026-03-31"});
  // The same version is quoted twice. The first edit uses it up, so the second is refused although
  // it touches a different column: the lock covers the project, not single values.
  const int32_t seen = version();
  ASSERT_TRUE(is_ok(set(draft, {{"notes", "first"}}, seen)));
  e = set(draft, {{"mos", "1"}}, seen);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(column(draft, "mos_c || '|' || notes"), "0|first");
}

TEST_F(PeriodValuesTest, FailedAuditLeavesNothingBehind) {
  const int32_t id = add_period({.no = 1});
  const std::string stored = header(id);
  const int32_t v = version();
  // From here on the audit row can't be written. The edit and its audit share one transaction, so
  // the values and the version bump must be undone with it.
  refuse_audit_rows();
  auto e = set(id, {{"mos", "5"}, {"notes", "n"}});
  EXPECT_EQ(kind_of(e), "database");
  EXPECT_EQ(header(id), stored);
  EXPECT_EQ(version(), v);
}

TEST_F(PeriodValuesTest, AccessIsWriteOnPaymentApplicationsWithMembership) {
  const int32_t id = add_period({.no = 1});
  for (const auto& c : access_refusals()) {
    SCOPED_TRACE(c.username);
    sign_in_as(c.username, c.roles, c.edition, c.member);
    // The amount is invalid on purpose: a forbidden answer rather than a number error shows that
    // access is checked before the values are read.
    auto e = set(id, {{"mos", "abc"}});
    EXPECT_EQ(kind_of(e), "forbidden");
    EXPECT_EQ(message_of(e), c.message);
  }
  sign_in_as("payer", {"payment"}, "full", true);
  EXPECT_TRUE(is_ok(set(id, {{"mos", "5"}})));
  EXPECT_EQ(column(id, "mos_c"), "500");
}

TEST_F(PeriodValuesTest, ValuesOfTheWrongShapeRefuseTheCall) {
  const int32_t id = add_period({.no = 1});
  const int32_t v = version();
  // These refusals come from reading the arguments, before any edit, which is why the version and
  // the audit count stay unchanged.
  const std::string prefix = "rejected: invalid args `values` for command `set_period_values`: ";
  EXPECT_EQ(message_of(set(id, {{"mos", 5}})), prefix + "invalid type: integer `5`, expected a string");
  EXPECT_EQ(message_of(set(id, JsonIn::array({nullptr, "5", nullptr, nullptr, nullptr}))),
            prefix + "invalid length 5, expected struct PeriodValues with 6 elements");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(period_audits(), 0);

  // Six values in order, nulls left alone; keys of other names ignored.
  ASSERT_TRUE(is_ok(set(id, JsonIn::array({nullptr, "5", nullptr, "1", " R ", nullptr}))));
  // Key names are case-sensitive: "Mos" is unknown, so even its number isn't refused and mos keeps
  // its 500 cents. A null mosAppr counts as not given, so the draft doesn't refuse it.
  ASSERT_TRUE(is_ok(set(id, {{"Mos", 9}, {"notes", "n"}, {"mosAppr", nullptr}})));
  EXPECT_EQ(header(id), "2026-01-31|500|NULL|100|R|n");
}

}  // namespace
}  // namespace corvane::testing
