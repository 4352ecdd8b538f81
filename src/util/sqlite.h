// A thin RAII layer over the SQLite C API: connections, statements with bound
// parameters, transactions. Every failure becomes a SqlError, and the
// Result-returning calls turn it into a CommandError with
// command_error_from_sql.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/protected_paths.h"
#include "util/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

struct SqlError {
  enum class Kind { NoRows, Engine, Other };
  Kind kind = Kind::Other;
  int code = 0;      // primary result code (engine failures)
  int extended = 0;  // extended result code
  std::string message;
  // A write the connection's write check turned down: the check's own error.
  std::optional<CommandError> refusal = std::nullopt;
  static SqlError no_rows() { return {Kind::NoRows, 0, 0, "Query returned no rows"}; }
};

class Connection;

class Statement {
 public:
  Statement() = default;
  Statement(Connection* conn, sqlite3* db, sqlite3_stmt* stmt, bool owned)
      : conn_(conn), db_(db), stmt_(stmt), owned_(owned) {}
  Statement(Statement&& o) noexcept { *this = std::move(o); }
  Statement& operator=(Statement&& o) noexcept;
  ~Statement();

  // Parameters are 1-based, as in the SQL text (?1, ?2 ...).
  Statement& bind(int idx, int64_t v);
  Statement& bind(int idx, int32_t v) { return bind(idx, static_cast<int64_t>(v)); }
  Statement& bind(int idx, bool v) { return bind(idx, static_cast<int64_t>(v ? 1 : 0)); }
  Statement& bind(int idx, std::string_view v);
  Statement& bind(int idx, const std::string& v) { return bind(idx, std::string_view(v)); }
  Statement& bind(int idx, const char* v) { return bind(idx, std::string_view(v)); }
  Statement& bind(int idx, std::nullptr_t);
  template <class T>
  Statement& bind(int idx, const std::optional<T>& v) {
    return v ? bind(idx, *v) : bind(idx, nullptr);
  }
  template <class... A>
  Statement& bind_all(const A&... args) {
    int i = 0;
    (bind(++i, args), ...);
    return *this;
  }

  // True when a row is ready, false when done.
  Result<bool> step();
  // Steps to completion, for statements that return no rows.
  Status run();
  // Fails with "Not found." when there is no row.
  Status expect_row();
  std::optional<SqlError> step_raw(bool& has_row);

  bool is_null(int col) const;
  int64_t int64(int col) const;
  int32_t int32(int col) const { return static_cast<int32_t>(int64(col)); }
  bool boolean(int col) const { return int64(col) != 0; }
  std::string text(int col) const;
  std::string_view text_view(int col) const;
  std::optional<int64_t> opt_int64(int col) const;
  std::optional<int32_t> opt_int32(int col) const;
  // A stored integer that must fit 32 bits; anything else fails the read as a
  // database error ("Integer 4294967296 out of range at index 0").
  Result<int32_t> checked_int32(int col) const;
  Result<std::optional<int32_t>> checked_opt_int32(int col) const;
  std::optional<std::string> opt_text(int col) const;
  int column_count() const;

  sqlite3_stmt* raw() const { return stmt_; }
  void reset();

 private:
  // A write stepped outside any transaction on a connection with a write
  // check runs in a write transaction of its own, begun here and ended when
  // the statement is done or reset.
  std::optional<SqlError> begin_own_write();
  void end_own_write();
  Connection* conn_ = nullptr;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = true;
  bool own_write_ = false;
};

// Run first inside every write transaction of a connection that has one
// (Transaction::immediate, and a write statement outside a transaction): the
// checks that must see the state the write changes, with no other program
// able to change it before the commit. A refusal rolls the transaction back
// before anything is written. Set by whoever lends the connection to a
// command or a job, for that use only.
using WriteCheck = std::function<Status(Connection&)>;
// Asked when a write transaction could not begin because the database stayed
// locked past the busy wait: what another program is doing, in words, or
// nothing to keep the database's own error.
using BusyWords = std::function<std::optional<CommandError>(Connection&)>;

// The guard every write transaction of an armed connection passes, whoever
// begins it and however deep the writes inside it nest: `begin` first thing
// inside the outermost write transaction (after the connection's write
// check), `check` just before its commit (a refusal rolls the transaction
// back and is the commit's answer), `ended` once it has committed or rolled
// back. The layer that owns what is guarded installs it once for the process
// (repo/project_write.cpp); the workspace's connections are armed with it
// when they are opened (app/pool.h). A write the guard watches marks itself
// with the SQL function guarded_write() (its triggers call it): the database
// then refuses the transaction's commit until `check` has passed, so a COMMIT
// sent around Transaction is refused too. `arm`, run as a connection is
// armed (and again once its schema is brought up to date), lays down what
// the guard watches with, so that the database refuses an unguarded commit
// from the connection's first statement on.
struct WriteGuard {
  void (*arm)(Connection&) = nullptr;
  Status (*begin)(Connection&) = nullptr;
  Status (*check)(Connection&) = nullptr;
  void (*ended)(bool committed) = nullptr;
};
void install_write_guard(const WriteGuard& guard);

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db) : db_(db) {}
  Connection(Connection&& o) noexcept;
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  ~Connection();

  // Opens (creating when asked) a file; the error carries SQLite's text.
  // `vfs` names another of SQLite's file layers ("unix-none": no locks, for
  // a file no other connection opens).
  static std::optional<SqlError> open(const std::string& path, bool create, Connection& out, const char* vfs = nullptr);

  // Runs one or more statements without parameters.
  Status exec(std::string_view sql);
  std::optional<SqlError> exec_raw(std::string_view sql);

  // A fresh statement, finalized when dropped.
  Result<Statement> prepare(std::string_view sql);
  // A statement from this connection's cache, reset when dropped.
  Result<Statement> cached(const std::string& sql);

  template <class... A>
  Result<Statement> query(const std::string& sql, const A&... args) {
    auto st = cached(sql);
    if (!st.ok()) return st;
    st->bind_all(args...);
    return st;
  }
  // Runs a statement that returns no rows.
  template <class... A>
  Status execute(const std::string& sql, const A&... args) {
    auto st = query(sql, args...);
    if (!st.ok()) return std::move(st).error();
    return st->run();
  }

  int64_t last_insert_rowid() const;
  int changes() const;
  // Rows inserted, changed or deleted on this connection since it opened,
  // by triggers too.
  int64_t total_changes() const;
  bool in_transaction() const;
  SqlError last_error() const;
  sqlite3* raw() const { return db_; }
  // The file of the main database as the library names it; empty for none.
  std::string file_path() const;
  void close();

  // Called after each commit with the log's length in pages, in place of
  // SQLite's own checkpoint after commits.
  using CommitHook = int (*)(void* arg, sqlite3* db, const char* schema, int pages);
  void on_commit(CommitHook hook, void* arg);
  // Folds what it can of the log into the file without waiting for readers
  // or writers; another checkpoint under way is not an error.
  std::optional<SqlError> checkpoint_passive();

  // See WriteCheck and BusyWords. An empty function removes the hook.
  void set_write_check(WriteCheck check) { write_check_ = std::move(check); }
  const WriteCheck& write_check() const { return write_check_; }
  void set_busy_words(BusyWords words) { busy_words_ = std::move(words); }
  const BusyWords& busy_words() const { return busy_words_; }
  // BEGIN IMMEDIATE, the write check and the write guard's begin; on a
  // refusal nothing is left open.
  Status begin_write();

  // Puts the process's write guard on this connection for its life: every
  // write transaction it begins passes the guard from then on, and a write
  // statement stepped outside a transaction runs in a transaction of its
  // own, as with a write check. Called again on an armed connection (its
  // schema laid down or migrated since), it lays the guard's watch down
  // again for the schema as it now stands.
  void arm_write_guard();
  bool write_guard_armed() const { return marks_ != nullptr; }
  // Ends the outermost write transaction: the guard's check, then COMMIT;
  // any refusal or failure rolls it back.
  Status commit_write();
  // Rolls the outermost write transaction back.
  void rollback_write();

 private:
  friend class Transaction;
  struct GuardMarks {
    bool unchecked = false;  // a write the guard watches waits for its check
  };
  void clear_cache();
  void arm_marks();
  Status guard_begin();
  void guard_ended(bool committed);
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  WriteCheck write_check_;
  BusyWords busy_words_;
  // Whether a write the guard watches waits for its check; held apart from
  // the connection so that the database's hooks keep their address when the
  // connection moves.
  std::unique_ptr<GuardMarks> marks_;
};

// Rolls back on destruction unless committed. Begun while the connection is
// already inside a transaction, it is a savepoint of that transaction: its
// commit keeps the work for the outer commit, its rollback undoes only its
// own, so a caller can run several writes as one unit.
class Transaction {
 public:
  // BEGIN IMMEDIATE: takes the write lock at once, so two writers meet at
  // the start instead of one failing half way. The connection's write check
  // runs first thing inside (Connection::begin_write). Begun under a
  // LongWrite (util/protected_paths.h), it shows itself to other programs
  // until it ends.
  static Result<Transaction> immediate(Connection& c);
  static Result<Transaction> deferred(Connection& c);
  Transaction(Transaction&& o) noexcept : c_(o.c_), nested_(o.nested_), sign_(std::move(o.sign_)) { o.c_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Status commit();
  // Whether this is a savepoint of a transaction begun before it.
  bool nested() const { return nested_; }

 private:
  Transaction(Connection* c, bool nested) : c_(c), nested_(nested) {}
  static Result<Transaction> begin(Connection& c, const char* sql);
  Connection* c_ = nullptr;
  bool nested_ = false;
  WorkSign sign_;
};

// A database another connection kept locked past the busy wait, when the
// connection could not tell what the other program is doing.
inline constexpr char kWorkspaceBusy[] = "Another program is writing to this workspace. Try again in a moment.";

SqlError sql_error_from(sqlite3* db, int rc);
// No rows is "Not found."; a broken uniqueness rule is the user's input
// (named for the project code and the user name); a write check's refusal
// is its own error; a database still locked after the busy wait is
// kWorkspaceBusy; anything else is the engine's own text as a database
// error.
CommandError command_error_from_sql(const SqlError& e);
std::string sqlite_runtime_version();

}  // namespace corvane
