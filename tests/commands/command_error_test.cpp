/*
 * Checks how failures from the database, the connection pool and authentication become a
 * CommandError, and how that error is turned into JSON and user-facing text. The plain tests build
 * their errors in memory and compare the result. The SqlConversion tests instead run statements
 * that break a constraint in a real SQLite database, so the conversion meets the error codes and
 * texts the engine itself produces. The fixture opens a fresh in-memory database for each test, so
 * no rows carry over between tests.
 */
#include "commands/command_error.h"

#include <gtest/gtest.h>

#include "app/pool.h"
#include "auth/session.h"
#include "util/decimal.h"
#include "util/numbers.h"
#include "util/sqlite.h"

namespace corvane {
namespace {

TEST(CommandError, JsonHasKindAndMessageOnlyExceptConflict) {
  EXPECT_EQ(command_error_to_json(CommandError::not_found("Not found.")).dump(),
            R"({"kind":"notFound","message":"Not found."})");
  EXPECT_EQ(command_error_to_json(CommandError::conflict(7)).dump(),
            R"({"kind":"conflict","message":"Someone saved a newer copy of this project.","currentVersion":7})");
  // Each error here is built with version 3, yet its object must hold two fields. Only a conflict
  // may carry currentVersion, so a stray version on another kind must not reach the client.
  for (auto k : {ErrorKind::Database, ErrorKind::NotFound, ErrorKind::Invalid, ErrorKind::Forbidden,
                 ErrorKind::NotLoggedIn, ErrorKind::NoWorkspace}) {
    EXPECT_EQ(command_error_to_json(CommandError{k, "m", 3}).size(), 2u) << error_kind_name(k);
  }
}

TEST(CommandError, TextOfSessionAndWorkspaceErrorsIsFixed) {
  // The stored message "other" must be ignored for these two kinds, which have one wording each.
  // Forbidden, below, shows the opposite rule: its stored text is passed through.
  EXPECT_EQ(command_error_message({ErrorKind::NotLoggedIn, "other", 0}), "Please log in.");
  EXPECT_EQ(command_error_message({ErrorKind::NoWorkspace, "other", 0}), "No workspace is open.");
  EXPECT_EQ(command_error_message({ErrorKind::Forbidden, "as stored", 0}), "as stored");
}

TEST(CommandError, ScaledOverflowNamesTheField) {
  EXPECT_EQ(scaled_overflow_error("Rate").message, "Rate is too large.");
  EXPECT_EQ(scaled_overflow_error("Rate").kind, ErrorKind::Invalid);
}

// Real engine errors from a small in-memory database.
class SqlConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp keeps the test body from running, so no test goes on with a
    // database that failed to open or lacks its tables.
    ASSERT_FALSE(Connection::open(":memory:", true, db_));
    ASSERT_TRUE(db_.exec("PRAGMA foreign_keys = ON;"
                         "CREATE TABLE projects (id INTEGER PRIMARY KEY, code TEXT NOT NULL, deleted_at TEXT) STRICT;"
                         "CREATE UNIQUE INDEX projects_code ON projects (code) WHERE deleted_at IS NULL;"
                         "CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT NOT NULL, deleted_at TEXT) STRICT;"
                         "CREATE UNIQUE INDEX users_username ON users (username) WHERE deleted_at IS NULL;"
                         "CREATE TABLE variations (id INTEGER PRIMARY KEY, ref TEXT UNIQUE,"
                         " project_id INTEGER REFERENCES projects (id), pct INTEGER CHECK (pct >= 0)) STRICT;"
                         "INSERT INTO projects (code) VALUES ('P1'); INSERT INTO users (username) VALUES ('a');"
                         "INSERT INTO variations (ref, project_id) VALUES ('V1', 1);")
                    .ok());
  }
  // Runs a statement that is expected to fail and returns its converted error. If it succeeds, the
  // test is marked failed and a default error is returned, since error() is read only from a
  // failed result.
  CommandError fail(const char* sql) {
    auto st = db_.execute(sql);
    EXPECT_FALSE(st.ok()) << sql;
    return st.ok() ? CommandError{} : st.error();
  }
  Connection db_;
};

// Uniqueness failures are worded by column: projects.code and users.username have their own
// sentences, and variations.ref gets the general one. Foreign key, CHECK and NOT NULL failures
// stay of kind Database.
TEST_F(SqlConversion, ConstraintFailuresMapByKindAndColumn) {
  struct Case {
    const char* sql;
    ErrorKind kind;
    const char* message;  // nullptr: the engine's own text
  } cases[] = {
      {"INSERT INTO projects (code) VALUES ('P1')", ErrorKind::Invalid, "Another project already uses this code."},
      {"INSERT INTO users (username) VALUES ('a')", ErrorKind::Invalid, "Another user already has this username."},
      {"INSERT INTO variations (ref) VALUES ('V1')", ErrorKind::Invalid, "This value is already in use."},
      {"INSERT INTO variations (ref, project_id) VALUES ('V2', 99)", ErrorKind::Database, nullptr},
      {"INSERT INTO variations (ref, pct) VALUES ('V3', -1)", ErrorKind::Database, nullptr},
      {"INSERT INTO projects (code) VALUES (NULL)", ErrorKind::Database, nullptr},
  };
  for (const auto& c : cases) {
    auto e = fail(c.sql);
    EXPECT_EQ(e.kind, c.kind) << c.sql;
    // Where the text is the engine's, its exact wording is not pinned. The test only makes sure
    // that the failure was not reported as a uniqueness one.
    if (c.message)
      EXPECT_EQ(e.message, c.message) << c.sql;
    else
      EXPECT_EQ(e.message.find("UNIQUE"), std::string::npos) << e.message;
  }
}

TEST(CommandError, NoRowsAndPoolAndAuthConversions) {
  EXPECT_EQ(command_error_from_sql(SqlError::no_rows()), CommandError::not_found("Not found."));
  EXPECT_EQ(command_error_from_pool("").message, "timed out waiting for connection");
  // The pool's detail follows the fixed sentence after a colon and a space.
  EXPECT_EQ(command_error_from_pool("disk I/O error").message, "timed out waiting for connection: disk I/O error");

  using K = AuthError::Kind;
  struct Case {
    AuthError in;
    ErrorKind kind;
    const char* message;
  } cases[] = {
      {AuthError::of(K::BadCredentials), ErrorKind::Invalid, "Incorrect username or password."},
      {AuthError::too_many_attempts(1), ErrorKind::Invalid, "Too many failed attempts. Try again in 1 minute(s)."},
      {AuthError::of(K::Disabled), ErrorKind::Invalid, "This account is disabled."},
      {AuthError::of(K::PasswordTooShort), ErrorKind::Invalid, "Passwords must be at least 10 characters."},
      {AuthError::of(K::Forbidden), ErrorKind::Forbidden, "You do not have permission to do this."},
      {AuthError::of(K::ReadOnly), ErrorKind::Forbidden, "This edition is read-only."},
      {AuthError::of(K::NotMember), ErrorKind::Forbidden, "You are not a member of this project."},
      {AuthError::of(K::NotLoggedIn), ErrorKind::NotLoggedIn, "Please log in."},
      // A carried database text stays as it is, even when it mentions UNIQUE.
      {AuthError::database("UNIQUE constraint failed: users.username"), ErrorKind::Database,
       "UNIQUE constraint failed: users.username"},
  };
  // Several authentication kinds fold into one error kind: Forbidden, ReadOnly and NotMember all
  // become Forbidden and differ only in their message. The argument of too_many_attempts shows up
  // in the text, so 1 reads "1 minute(s)".
  for (const auto& c : cases) {
    auto e = command_error_from_auth(c.in);
    EXPECT_EQ(e.kind, c.kind) << c.message;
    EXPECT_EQ(e.message, c.message);
  }
}

}  // namespace
}  // namespace corvane
