// The write scaffold and the project version lock, the audit writer, the
// checked column reads and the record look-up, on a real workspace.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/workspace_activity.h"
#include "repo/project_write.h"
#include "support/workspace_fixture.h"
#include "util/clock.h"

namespace corvane::testing {
namespace {

// Runs the functions that guard project writes against a real database holding two hand-made
// projects, one live at version 7 and one deleted at version 3. The version read and bump are
// first called directly, then through transactions, with a second connection playing a rival
// writer. The later tests use the same connection for audit rows, column reads and the record
// look-up. The clock stands still from SetUp on, so a timestamp written by the code can be
// compared as exact text, while rows inserted by hand carry short marks such as 'old' or 'x'.
class VersionLockTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    // The last argument counts nanoseconds: 120'000'000 comes out as .120 in the stored
    // timestamps.
    set_test_clock(make_utc_time(2025, 1, 31, 9, 15, 2, 120'000'000));
    conn = db();
    // Audit rows refer to a user through a foreign key, so user 1 must exist before a test writes
    // one.
    ASSERT_TRUE(conn->exec("INSERT INTO users (id, uuid, name, username, password_hash, created_at, updated_at) "
                           "VALUES (1, 'u1', 'Ann', 'ann', 'h', 'x', 'x')")
                    .ok());
    live = add_project("LIVE", 7, false);
    deleted = add_project("GONE", 3, true);
  }
  void TearDown() override {
    // The connection is given back before the base tear-down. Left to the member's destructor, it
    // would go only after TearDown had finished.
    conn = PooledConnection();
    set_test_clock(std::nullopt);
    WorkspaceFixture::TearDown();
  }

  // The code also serves as uuid and name. Both timestamps start as 'old', so a project that still
  // shows 'old' has not been written to since. The returned id is the connection's last insert, so
  // nothing else may be inserted on it in between.
  int32_t add_project(const std::string& code, int32_t version, bool is_deleted) {
    auto st = conn->execute(
        "INSERT INTO projects (uuid, eps_node_id, code, name, version, created_at, updated_at, deleted_at) "
        "VALUES (?1, 1, ?1, ?1, ?2, 'old', 'old', ?3)",
        code, version, is_deleted ? std::optional<std::string>("x") : std::nullopt);
    EXPECT_TRUE(st.ok());
    return static_cast<int32_t>(conn->last_insert_rowid());
  }
  std::string updated_at(int32_t project) {
    auto st = conn->query("SELECT updated_at FROM projects WHERE id = ?1", project);
    EXPECT_TRUE(st.ok() && st->step().value());
    return st->text(0);
  }

  // Counts the whole table, whatever the project, so a test that expects an exact number empties
  // the table first.
  int64_t audit_rows() {
    auto st = conn->query("SELECT COUNT(*) FROM audit_events");
    EXPECT_TRUE(st.ok() && st->step().value());
    return st->int64(0);
  }

  // Kept for the whole test, so that in_transaction() can be asked of the very connection the code
  // under test used.
  PooledConnection conn;
  int32_t live = 0;
  int32_t deleted = 0;
};

TEST_F(VersionLockTest, BumpRaisesTheMatchingVersionOnly) {
  struct Case {
    int32_t expected;
    bool conflict;
  };
  // The order matters: the three conflicts run while the version is still 7, one below it, one
  // above it and zero. The match comes last because it moves the version to 8.
  for (Case c : {Case{6, true}, Case{8, true}, Case{0, true}, Case{7, false}}) {
    SCOPED_TRACE(c.expected);
    auto r = bump_project_version(*conn, live, c.expected);
    if (c.conflict) {
      ASSERT_FALSE(r.ok());
      // The conflict carries the stored version, not the one sent: a caller that expected 6 is
      // told 7.
      EXPECT_EQ(r.error(), CommandError::conflict(7));
      EXPECT_EQ(r.error().message, "Someone saved a newer copy of this project.");
      EXPECT_EQ(updated_at(live), "old") << "nothing written";
    } else {
      ASSERT_TRUE(r.ok()) << r.error().message;
      EXPECT_EQ(r.value(), 8);
    }
  }
  EXPECT_EQ(read_project_version(*conn, live).value(), 8);
  EXPECT_EQ(updated_at(live), "2025-01-31T09:15:02.120+00:00");
}

TEST_F(VersionLockTest, DeletedOrMissingProjectIsNotFound) {
  for (int32_t id : {deleted, 999}) {
    SCOPED_TRACE(id);
    auto read = read_project_version(*conn, id);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), CommandError::not_found("Project not found."));
    // Version 3 is the deleted project's real version, so the refusal comes from the deletion and
    // not from a mismatch.
    auto bump = bump_project_version(*conn, id, 3);
    ASSERT_FALSE(bump.ok());
    EXPECT_EQ(bump.error(), CommandError::not_found("Project not found."));
  }
}

// A writer that waits past the busy time-out is told what holds the lock in
// words, never a conflict: the version it sent may well be the project's.
// The other writer's long work shows in the sign its transaction holds.
TEST_F(VersionLockTest, WriterThatFindsTheDatabaseBusyIsToldWhyInWords) {
  // For an import the words depend on who is waiting. A write to `live` hears that the import goes
  // into this project when the sign names `live`, and into another when the sign holds 0, a
  // project not made yet. A write of no project gets the general import words in both cases. A
  // copy and the demo projects read the same to both.
  const struct {
    const char* what;
    // Called once per case inside the loop, so a sign exists only for its own case. An empty
    // answer is a writer that leaves no sign, which yields the plain busy words.
    std::function<std::optional<LongWrite>()> mark;
    const char* project_write;    // a write to `live`
    const char* workspace_write;  // a write of no project
  } cases[] = {
      {"a plain write", [] { return std::nullopt; }, kWorkspaceBusy, kWorkspaceBusy},
      {"an import into the project", [&] { return std::make_optional<LongWrite>(live); }, kImportingIntoProject,
       kImportingIntoSome},
      {"an import of a new project", [] { return std::make_optional<LongWrite>(0); }, kImportingIntoAnother,
       kImportingIntoSome},
      {"a copy", [] { return std::make_optional<LongWrite>(WorkSign::Work::Copy); }, kCopyingProject, kCopyingProject},
      {"the demo projects", [] { return std::make_optional<LongWrite>(WorkSign::Work::Demo); }, kAddingDemoProjects,
       kAddingDemoProjects},
  };
  // Keep this test quick: the waiting writer gives up after a short wait.
  ASSERT_FALSE(conn->exec_raw("PRAGMA busy_timeout = 50"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto other = db();
    // An optional, so that the transaction can begin inside the inner block and still be open
    // after it.
    std::optional<Result<Transaction>> first;
    {
      // The mark must exist when the transaction begins and is gone at the end of this block. The
      // words the second writer gets can therefore come only from what the transaction took over.
      const auto mark = c.mark();
      first.emplace(begin_project_write(*other, live));
    }
    ASSERT_TRUE(first->ok());
    ASSERT_TRUE(bump_project_version(*other, live, 7).ok());

    auto second = begin_project_write(*conn, live);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), CommandError::invalid(c.project_write));
    // A refused begin must leave no transaction open, or the insert below would run inside it.
    EXPECT_FALSE(conn->in_transaction());
    // A single statement outside any transaction meets the same lock. It names no project, so it
    // gets the workspace words.
    const Status single = conn->execute(
        "INSERT INTO eps_nodes (uuid, parent_id, name, created_at, updated_at) VALUES ('w', 1, 'W', 'x', 'x')");
    ASSERT_FALSE(single.ok());
    EXPECT_EQ(single.error().message, c.workspace_write);

    ASSERT_TRUE((*first)->commit().ok());
    EXPECT_EQ(long_write_words(workspace_path, live), std::nullopt) << "the sign goes with the commit";
    // The first writer committed version 8. The next case bumps from 7 again, so the version is
    // put back.
    ASSERT_TRUE(conn->exec("UPDATE projects SET version = 7 WHERE id = " + std::to_string(live)).ok());
  }
  auto third = begin_project_write(*conn, live);
  ASSERT_TRUE(third.ok());
  // With the lock free, the version is compared at last, and the stale 6 is now answered with a
  // conflict.
  auto stale = bump_project_version(*conn, live, 6);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), CommandError::conflict(7));
}

TEST_F(VersionLockTest, ProjectWriteCommitsEverythingOrNothing) {
  struct Case {
    const char* name;
    int32_t expected;
    bool bump_again;
    bool body_fails;
    Result<int32_t> answer;
    bool body_runs;
  };
  // Each case starts at version 7. The bump made on entry gives 8, which is the answer of a plain
  // write; a second bump in the body gives 9. Sending 6 is refused before the body runs.
  const Case cases[] = {
      {"commits", 7, false, false, 8, true},
      {"counts as two changes", 7, true, false, 9, true},
      {"body refuses after writing", 7, true, true, CommandError::invalid("Refused."), true},
      {"stale version", 6, false, false, CommandError::conflict(7), false},
  };
  Session s;
  s.user_id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases may have committed a new version and an audit row, so both are reset.
    ASSERT_TRUE(conn->exec("UPDATE projects SET version = 7, updated_at = 'old'; DELETE FROM audit_events").ok());
    bool ran = false;
    auto r = with_project_write(*conn, live, c.expected, [&](ProjectWrite& w) -> Status {
      ran = true;
      // The version is already raised when the body starts: 7 was sent and the body sees 8.
      EXPECT_EQ(w.version, 8);
      // The audit row is written before the body can refuse, so that the rollback has something to
      // undo. The macro leaves the lambda with the error if the write fails.
      CVZ_TRY_STATUS(w.audit(s, "project", live, "touch"));
      if (c.bump_again) CVZ_TRY_STATUS(w.bump_again());
      if (c.body_fails) return CommandError::invalid("Refused.");
      return {};
    });
    EXPECT_EQ(ran, c.body_runs);
    EXPECT_FALSE(conn->in_transaction());
    // An assertion, because the lines below ask for a value or an error according to this answer.
    ASSERT_EQ(r.ok(), c.answer.ok());
    if (!r.ok()) {
      EXPECT_EQ(r.error(), c.answer.error());
      EXPECT_EQ(read_project_version(*conn, live).value(), 7);
      EXPECT_EQ(updated_at(live), "old");
      EXPECT_EQ(audit_rows(), 0) << "the body's audit row went with it";
      continue;
    }
    EXPECT_EQ(r.value(), c.answer.value());
    EXPECT_EQ(read_project_version(*conn, live).value(), r.value()) << "the answer is the version committed";
    EXPECT_EQ(audit_rows(), 1);
  }
}

TEST_F(VersionLockTest, ResultBodiesAnswerTheirOwnValueOrRollBack) {
  Session s;
  s.user_id = 1;
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    ASSERT_TRUE(conn->exec("DELETE FROM audit_events").ok());
    // The version is read afresh each round. The successful first round raises it from 7 to 8, so
    // a fixed 7 would end the second in a conflict before its body ran.
    auto project = with_project_write(*conn, live, read_project_version(*conn, live).value(),
                                      [&](ProjectWrite& w) -> Result<std::string> {
                                        CVZ_TRY_STATUS(w.audit(s, "project", live, "touch"));
                                        if (fails) return CommandError::not_found("Gone.");
                                        return std::string("answer");
                                      });
    // A workspace write takes no project and no version, and its audit row is stored without a
    // project.
    auto workspace = with_workspace_write(*conn, [&]() -> Result<int32_t> {
      CVZ_TRY_STATUS(audit_event(*conn, 1, std::nullopt, "user", 1, "touch"));
      if (fails) return CommandError::invalid("Refused.");
      return 42;
    });
    EXPECT_FALSE(conn->in_transaction());
    if (fails) {
      EXPECT_EQ(project.error(), CommandError::not_found("Gone."));
      EXPECT_EQ(workspace.error(), CommandError::invalid("Refused."));
      EXPECT_EQ(audit_rows(), 0);
    } else {
      EXPECT_EQ(project.value(), "answer");
      EXPECT_EQ(workspace.value(), 42);
      // One row from each of the two writes; in the failing round both are rolled back, which
      // leaves none.
      EXPECT_EQ(audit_rows(), 2);
    }
  }
}

TEST_F(VersionLockTest, CheckedReadsRefuseWhatDoesNotFit32Bits) {
  struct Case {
    std::optional<int64_t> stored;
    Result<std::optional<int32_t>> read;
  };
  // The limits themselves are read, and one step past either is an error, not a wrapped number:
  // 2147483647 fits and 2147483648 does not. A null reads as an empty optional.
  const Case cases[] = {
      {INT32_MAX, std::optional<int32_t>(INT32_MAX)},
      {INT32_MIN, std::optional<int32_t>(INT32_MIN)},
      {int64_t{INT32_MAX} + 1, CommandError::database("Integer 2147483648 out of range at index 1")},
      {int64_t{INT32_MIN} - 1, CommandError::database("Integer -2147483649 out of range at index 1")},
      {std::nullopt, std::optional<int32_t>()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or(0));
    // The constant 0 fills the first column, so the value under test sits at index 1, the index
    // the error text names.
    auto st = conn->query("SELECT 0, ?1", c.stored);
    ASSERT_TRUE(st.ok() && st->step().value());
    auto opt = st->checked_opt_int32(1);
    ASSERT_EQ(opt.ok(), c.read.ok());
    if (!c.read.ok()) {
      EXPECT_EQ(opt.error(), c.read.error());
      EXPECT_EQ(st->checked_int32(1).error(), c.read.error());
      continue;
    }
    EXPECT_EQ(opt.value(), c.read.value());
    if (c.stored) {
      EXPECT_EQ(st->checked_int32(1).value(), *c.stored);
    }
  }
}

TEST_F(VersionLockTest, AuditRowsStoreCompactSortedJson) {
  // An ordered_json keeps its keys as written, zeta before alpha. Turning it into nlohmann::json
  // in the first case sorts the keys at each level, while the list stays 3, 1.
  nlohmann::ordered_json after = {{"zeta", 1}, {"alpha", {{"y", "é"}, {"b", nullptr}}}, {"list", {3, 1}}};
  struct Case {
    std::optional<int32_t> project;
    std::optional<int32_t> entity_id;
    std::optional<nlohmann::json> before;
    std::optional<nlohmann::json> after;
    std::optional<std::string> before_text;
    std::optional<std::string> after_text;
  };
  // A JSON null and no value at all are different: the first is stored as the text null, the
  // second as an SQL NULL.
  const Case cases[] = {
      {live, 5, std::nullopt, nlohmann::json(after), std::nullopt,
       R"({"alpha":{"b":null,"y":"é"},"list":[3,1],"zeta":1})"},
      {std::nullopt, std::nullopt, nlohmann::json(nullptr), nlohmann::json::object(), "null", "{}"},
      {std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(write_audit_event(*conn, 1, c.project, "bill", c.entity_id, "save", c.before, c.after));
    auto st = conn->query(
        "SELECT user_id, at, project_id, entity, entity_id, action, before, after "
        "FROM audit_events WHERE id = ?1",
        conn->last_insert_rowid());
    ASSERT_TRUE(st.ok() && st->step().value());
    EXPECT_EQ(st->int32(0), 1);
    EXPECT_EQ(st->text(1), "2025-01-31T09:15:02.120+00:00");
    EXPECT_EQ(st->opt_int32(2), c.project);
    EXPECT_EQ(st->text(3), "bill");
    EXPECT_EQ(st->opt_int32(4), c.entity_id);
    EXPECT_EQ(st->text(5), "save");
    EXPECT_EQ(st->opt_text(6), c.before_text);
    EXPECT_EQ(st->opt_text(7), c.after_text);
  }
}

TEST_F(VersionLockTest, AuditInsertFailureComesBackUnconverted) {
  // No user 99: the foreign key refuses the row.
  auto e = write_audit_event(*conn, 99, std::nullopt, "user", 99, "create", std::nullopt, std::nullopt);
  // The engine's own error is returned, with its kind and message, and not a CommandError.
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, SqlError::Kind::Engine);
  EXPECT_NE(e->message.find("FOREIGN KEY"), std::string::npos) << e->message;
}

TEST_F(VersionLockTest, RecordLookUpSkipsDeletedRows) {
  ASSERT_TRUE(conn->exec("INSERT INTO bills (id, uuid, project_id, no, name, created_at, updated_at, deleted_at) "
                         "VALUES (10, 'b1', " +
                         std::to_string(live) +
                         ", '1', 'Live', 'x', 'x', NULL), "
                         "(11, 'b2', " +
                         std::to_string(live) + ", '2', 'Gone', 'x', 'x', 'x')")
                  .ok());
  EXPECT_EQ(project_of_record(*conn, RecordTable::Bills, 10).value(), live);
  // Row 11 is deleted and row 12 was never inserted; the caller cannot tell the two apart.
  for (int32_t id : {11, 12}) {
    auto r = project_of_record(*conn, RecordTable::Bills, id);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), CommandError::not_found("Record not found."));
  }
  // Every table of the list exists with the columns the look-up reads.
  for (RecordTable t : kRecordTables) {
    auto r = project_of_record(*conn, t, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Record not found.") << record_table_name(t);
  }
}

}  // namespace
}  // namespace corvane::testing
