/*
 * Wraps SQLite connections, statements and transactions, and turns engine errors into the
 * program's CommandError. Writes started through Transaction::immediate, or by a lone Statement on
 * a connection with a write check or an armed guard, go through begin_write and commit_write,
 * where the check and the guard can refuse them. The guard's functions are shared by the whole
 * process, while its marks belong to one connection and are read by SQLite's commit hook. Raw SQL
 * run with exec_raw opens no transaction of its own, which is what lets begin_write and
 * commit_write use it.
 */
#include "util/sqlite.h"

#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include "util/pause_point.h"

namespace corvane {

// Call this before anything else runs on the connection, since SQLite keeps only the latest error.
// The low byte is the primary code: 2067, a UNIQUE failure, gives 19, SQLITE_CONSTRAINT.
SqlError sql_error_from(sqlite3* db, int rc) {
  SqlError e;
  e.kind = SqlError::Kind::Engine;
  e.code = rc & 0xff;
  e.extended = db ? sqlite3_extended_errcode(db) : rc;
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  e.message = msg ? msg : sqlite3_errstr(rc);
  return e;
}

std::string sqlite_runtime_version() { return sqlite3_libversion(); }

namespace {
// Installed before main by the layer that owns it; read only after.
WriteGuard g_write_guard;
}  // namespace

void install_write_guard(const WriteGuard& guard) { g_write_guard = guard; }

// Reads all 64 bits first, so 2147483648 is reported as out of range and does not wrap to a
// negative number.
Result<int32_t> Statement::checked_int32(int col) const {
  const int64_t v = int64(col);
  if (v < INT32_MIN || v > INT32_MAX)
    return CommandError::database("Integer " + std::to_string(v) + " out of range at index " + std::to_string(col));
  return static_cast<int32_t>(v);
}

Result<std::optional<int32_t>> Statement::checked_opt_int32(int col) const {
  // NULL has to be tested first: SQLite reads it as the integer 0.
  if (is_null(col)) return std::optional<int32_t>();
  CVZ_TRY_ASSIGN(const int32_t v, checked_int32(col));
  return std::optional<int32_t>(v);
}

namespace {

// The database's locks failed under it (a network folder that dropped them,
// its index file removed by another program): nothing was written.
constexpr char kWorkspaceLocksLost[] =
    "The workspace's file locks stopped working, so nothing was saved. Close the workspace and open it again.";

}  // namespace

CommandError command_error_from_sql(const SqlError& e) {
  // A refusal already has its final words and kind, so it goes before any reading of the codes.
  if (e.refusal) return *e.refusal;
  if (e.kind == SqlError::Kind::NoRows) return CommandError::not_found("Not found.");
  if (e.kind == SqlError::Kind::Engine && e.code == SQLITE_CONSTRAINT &&
      e.message.find("UNIQUE") != std::string::npos) {
    // SQLite names the column only in its message, as in "UNIQUE constraint failed:
    // projects.code", so these tests depend on the table and column names.
    if (e.message.find("projects.code") != std::string::npos)
      return CommandError::invalid("Another project already uses this code.");
    if (e.message.find("users.username") != std::string::npos)
      return CommandError::invalid("Another user already has this username.");
    return CommandError::invalid("This value is already in use.");
  }
  if (e.kind == SqlError::Kind::Engine && e.code == SQLITE_BUSY) return CommandError::invalid(kWorkspaceBusy);
  if (e.kind == SqlError::Kind::Engine && e.code == SQLITE_PROTOCOL) return CommandError::database(kWorkspaceLocksLost);
  // The write guard's last word (Connection::arm_write_guard).
  if (e.kind == SqlError::Kind::Engine && e.extended == SQLITE_CONSTRAINT_COMMITHOOK)
    return CommandError::database("database error: a change to figures sent out was committed past their check");
  return CommandError::database(e.message);
}

// ---- Statement ----

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    this->~Statement();
    conn_ = o.conn_;
    db_ = o.db_;
    stmt_ = o.stmt_;
    owned_ = o.owned_;
    // The duty to end the open transaction moves with the statement; the source gives it up below
    // so that it is not ended twice.
    own_write_ = o.own_write_;
    o.stmt_ = nullptr;
    o.own_write_ = false;
  }
  return *this;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (owned_) {
    // Reset comes before the commit, because SQLite refuses a COMMIT while a writing statement is
    // still pending, such as an INSERT with RETURNING whose rows were not all read.
    sqlite3_reset(stmt_);
    end_own_write();
    sqlite3_finalize(stmt_);
  } else {
    // The handle belongs to the connection's cache, so it is rewound and unbound for its next
    // user, not finalized.
    sqlite3_reset(stmt_);
    end_own_write();
    sqlite3_clear_bindings(stmt_);
  }
  stmt_ = nullptr;
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  end_own_write();
  sqlite3_clear_bindings(stmt_);
}

std::optional<SqlError> Statement::begin_own_write() {
  Status begun = conn_->begin_write();
  if (begun.ok()) {
    own_write_ = true;
    return std::nullopt;
  }
  SqlError e{SqlError::Kind::Other, 0, 0, begun.error().message};
  // Carries the complete CommandError, so command_error_from_sql returns it with its own kind and
  // not as a general database error.
  e.refusal = std::move(begun).error();
  return e;
}

// Every change of the statement is made by its first step (rows it returns
// are kept until read), so once it is done or reset the transaction ends.
void Statement::end_own_write() {
  if (!own_write_) return;
  own_write_ = false;
  // Autocommit being on means the transaction has already ended, and there is nothing to commit.
  if (sqlite3_get_autocommit(db_)) return;
  (void)conn_->commit_write();
}

Statement& Statement::bind(int idx, int64_t v) {
  // Parameter indexes start at 1, unlike the column indexes of the readers below, which start at
  // 0.
  sqlite3_bind_int64(stmt_, idx, v);
  return *this;
}
Statement& Statement::bind(int idx, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
  sqlite3_bind_text(stmt_, idx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::bind(int idx, std::nullptr_t) {
  sqlite3_bind_null(stmt_, idx);
  return *this;
}

std::optional<SqlError> Statement::step_raw(bool& has_row) {
  has_row = false;
  // Opens a transaction only for the first step of a writing statement with none open around it.
  // Inside a Transaction autocommit is off, so the outer commit does the checking; a statement
  // already returning rows is busy and does not begin again.
  if (conn_ && !own_write_ && (conn_->write_check() || conn_->write_guard_armed()) && sqlite3_get_autocommit(db_) &&
      !sqlite3_stmt_busy(stmt_) && !sqlite3_stmt_readonly(stmt_)) {
    if (auto e = begin_own_write()) return e;
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    // A transaction begun for this statement stays open while rows are being read; it ends at the
    // last step, a reset or the destructor.
    has_row = true;
    return std::nullopt;
  }
  if (rc == SQLITE_DONE) {
    if (own_write_) {
      // Cleared before the commit, which ends the transaction whether it succeeds or is refused,
      // so a later reset does not try to end it again.
      own_write_ = false;
      Status committed = conn_->commit_write();
      if (!committed.ok()) {
        SqlError e{SqlError::Kind::Other, 0, 0, committed.error().message};
        e.refusal = std::move(committed).error();
        return e;
      }
    }
    return std::nullopt;
  }
  // The error is copied out before the reset and the rollback, which may replace the connection's
  // message.
  SqlError e = sql_error_from(db_, rc);
  sqlite3_reset(stmt_);
  // A write that met another program's lock past the busy wait: what that
  // program is doing, where it shows.
  if ((rc & 0xff) == SQLITE_BUSY && conn_ && conn_->busy_words()) {
    if (auto words = conn_->busy_words()(*conn_)) e.refusal = std::move(*words);
  }
  if (own_write_) {
    own_write_ = false;
    conn_->rollback_write();
  }
  return e;
}

Result<bool> Statement::step() {
  bool row = false;
  if (auto e = step_raw(row)) return command_error_from_sql(*e);
  return row;
}

// Steps past any rows to the end, where a transaction begun for this statement commits and can
// still report a refusal.
Status Statement::run() {
  for (;;) {
    auto r = step();
    if (!r.ok()) return std::move(r).error();
    if (!r.value()) return {};
  }
}

// Leaves the statement on its row for the column readers. A write that returns a row is not
// committed yet at this point.
Status Statement::expect_row() {
  auto r = step();
  if (!r.ok()) return std::move(r).error();
  if (!r.value()) return command_error_from_sql(SqlError::no_rows());
  return {};
}

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
int64_t Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }
std::string Statement::text(int col) const { return std::string(text_view(col)); }
std::string_view Statement::text_view(int col) const {
  // The text is fetched before its length, because fetching may convert the value to UTF-8 and
  // change the byte count. The view lasts only until the statement is stepped, reset or destroyed;
  // NULL reads as empty, and opt_text tells the two apart.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (!p) return {};
  return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}
std::optional<int64_t> Statement::opt_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return int64(col);
}
std::optional<int32_t> Statement::opt_int32(int col) const {
  if (is_null(col)) return std::nullopt;
  return int32(col);
}
std::optional<std::string> Statement::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}
int Statement::column_count() const { return sqlite3_column_count(stmt_); }

// ---- Connection ----

Connection::Connection(Connection&& o) noexcept
    : db_(o.db_),
      cache_(std::move(o.cache_)),
      write_check_(std::move(o.write_check_)),
      busy_words_(std::move(o.busy_words_)),
      marks_(std::move(o.marks_)) {
  // The emptied source then closes nothing. Move a connection before preparing on it: a Statement
  // keeps the address of the Connection that made it. The marks stay at the same heap address, so
  // SQLite's hooks still find them.
  o.db_ = nullptr;
  o.cache_.clear();
}

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    // Closes the old database while its marks are still alive, since its hooks point at them.
    close();
    db_ = o.db_;
    cache_ = std::move(o.cache_);
    write_check_ = std::move(o.write_check_);
    busy_words_ = std::move(o.busy_words_);
    marks_ = std::move(o.marks_);
    o.db_ = nullptr;
    o.cache_.clear();
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::arm_write_guard() {
  if (!db_) return;
  // The marks are set up once per connection, while the installed arm function runs on every call.
  if (!marks_) arm_marks();
  if (g_write_guard.arm) g_write_guard.arm(*this);
}

// SQL that calls guarded_write() sets the unchecked mark. The commit hook then turns a COMMIT into
// a rollback until commit_write has run the check and cleared the mark; command_error_from_sql
// recognizes that outcome by SQLITE_CONSTRAINT_COMMITHOOK.
void Connection::arm_marks() {
  marks_ = std::make_unique<GuardMarks>();
  GuardMarks* marks = marks_.get();
  sqlite3_create_function_v2(
      db_, "guarded_write", 0, SQLITE_UTF8, marks,
      [](sqlite3_context* ctx, int, sqlite3_value**) {
        static_cast<GuardMarks*>(sqlite3_user_data(ctx))->unchecked = true;
        sqlite3_result_null(ctx);
      },
      nullptr, nullptr, nullptr);
  // The database's last word: no commit while a watched write waits for its check.
  sqlite3_commit_hook(
      db_, [](void* m) { return static_cast<GuardMarks*>(m)->unchecked ? 1 : 0; }, marks);
  // An undone write needs no check, so its mark must not block the next transaction.
  sqlite3_rollback_hook(
      db_, [](void* m) { static_cast<GuardMarks*>(m)->unchecked = false; }, marks);
}

Status Connection::guard_begin() {
  if (!marks_ || !g_write_guard.begin) return {};
  Status begun = g_write_guard.begin(*this);
  // The transaction is already open here, so a refusal has to close it before the caller sees the
  // error.
  if (!begun.ok()) rollback_write();
  return begun;
}

void Connection::guard_ended(bool committed) {
  if (marks_ && g_write_guard.ended) g_write_guard.ended(committed);
}

// The check runs inside the transaction, where it sees the pending changes and can still undo
// them. On every path the guard is told how the transaction ended.
Status Connection::commit_write() {
  if (marks_) {
    if (g_write_guard.check) {
      Status checked = g_write_guard.check(*this);
      if (!checked.ok()) {
        rollback_write();
        return checked;
      }
    }
    // Must come before COMMIT: with the mark still set, the commit hook would refuse the very
    // write that was just checked.
    marks_->unchecked = false;
  }
  if (auto e = exec_raw("COMMIT")) {
    // A failed COMMIT may leave the transaction open, as when the database is busy, or may already
    // have rolled it back.
    if (in_transaction()) (void)exec_raw("ROLLBACK");
    guard_ended(false);
    return command_error_from_sql(*e);
  }
  guard_ended(true);
  return {};
}

void Connection::rollback_write() {
  if (in_transaction()) (void)exec_raw("ROLLBACK");
  guard_ended(false);
}

void Connection::clear_cache() {
  // Done before closing: sqlite3_close_v2 keeps the database open in the background until its last
  // statement is finalized.
  for (auto& [sql, st] : cache_) sqlite3_finalize(st);
  cache_.clear();
}

void Connection::close() {
  clear_cache();
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

std::optional<SqlError> Connection::open(const std::string& path, bool create, Connection& out, const char* vfs) {
  // Memory statistics, which nothing here reads, take a process-wide lock on
  // every allocation of every connection; settable only before the first open.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  if (create) {
    flags |= SQLITE_OPEN_CREATE;
    // A database file holds password hashes: it is made readable by its
    // owner only, and SQLite gives its -wal and -shm files the same mode. An
    // empty file is an empty database. (URI names and memory databases are
    // left to SQLite.)
    if (!path.empty() && path != ":memory:" && !path.starts_with("file:")) {
      // O_EXCL creates the file only when it is absent, so an existing database keeps its content
      // and mode. A failure here is left for sqlite3_open_v2 to meet and report.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
  }
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, vfs);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it holds the message and still
    // has to be closed.
    SqlError e = sql_error_from(db, rc);
    sqlite3_close_v2(db);
    return e;
  }
  // From here on calls return extended codes, which is why primary codes are compared after
  // masking with 0xff.
  sqlite3_extended_result_codes(db, 1);
  // Whatever connection `out` held before is closed by this assignment.
  out = Connection(db);
  return std::nullopt;
}

std::optional<SqlError> Connection::exec_raw(std::string_view sql) {
  // sqlite3_exec needs a terminating NUL, which a view does not promise. It runs every statement
  // in the text, as the "ROLLBACK TO ...; RELEASE ..." pairs need.
  std::string s(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
  if (rc == SQLITE_OK) return std::nullopt;
  SqlError e = sql_error_from(db_, rc);
  if (err) {
    e.message = err;
    sqlite3_free(err);
  }
  return e;
}

Status Connection::exec(std::string_view sql) {
  if (auto e = exec_raw(sql)) return command_error_from_sql(*e);
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* st = nullptr;
  // Only the first statement in the text is compiled; the place where the rest begins is not asked
  // for.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr);
  if (rc != SQLITE_OK) return command_error_from_sql(sql_error_from(db_, rc));
  return Statement(this, db_, st, true);
}

Result<Statement> Connection::cached(const std::string& sql) {
  auto it = cache_.find(sql);
  // Statements with the same text share one handle, so let the earlier one go before asking again:
  // a second user would move the first one's rows and bindings, and its destructor would reset
  // both.
  if (it != cache_.end()) return Statement(this, db_, it->second, false);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK) return command_error_from_sql(sql_error_from(db_, rc));
  cache_.emplace(sql, st);
  return Statement(this, db_, st, false);
}

std::string Connection::file_path() const {
  const char* name = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
  return name ? std::string(name) : std::string();
}

int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
int64_t Connection::total_changes() const { return sqlite3_total_changes64(db_); }

// A connection has one such hook, and SQLite's automatic checkpoints use it too; setting it turns
// them off and leaves checkpoints to calls such as checkpoint_passive.
void Connection::on_commit(CommitHook hook, void* arg) { sqlite3_wal_hook(db_, hook, arg); }

std::optional<SqlError> Connection::checkpoint_passive() {
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  // Busy is no failure here: a passive checkpoint does not wait for others, and what it could not
  // copy stays in the log for a later one.
  if (rc == SQLITE_OK || rc == SQLITE_BUSY) return std::nullopt;
  return sql_error_from(db_, rc);
}
bool Connection::in_transaction() const { return db_ && !sqlite3_get_autocommit(db_); }
SqlError Connection::last_error() const { return sql_error_from(db_, sqlite3_errcode(db_)); }

Status Connection::begin_write() {
  pause_point("write-begin");
  // IMMEDIATE takes the write lock at the start, so another writer is met here and not halfway
  // through the changes. What the check below reads then cannot be changed by another connection
  // before the commit.
  if (auto e = exec_raw("BEGIN IMMEDIATE")) {
    if (e->code == SQLITE_BUSY && busy_words_) {
      if (auto words = busy_words_(*this)) return *words;
    }
    return command_error_from_sql(*e);
  }
  if (write_check_) {
    // A copy: the check may take the hook away (a program signing out).
    const WriteCheck check = write_check_;
    Status checked = check(*this);
    if (!checked.ok()) {
      // The check may have ended the transaction itself, so this is tested first.
      if (in_transaction()) (void)exec_raw("ROLLBACK");
      return checked;
    }
  }
  return guard_begin();
}

// ---- Transaction ----

Result<Transaction> Transaction::begin(Connection& c, const char* sql) {
  // SQLite has no nested BEGIN, so inside an open transaction a savepoint is used and `sql` is
  // ignored.
  const bool nested = c.in_transaction();
  if (auto e = c.exec_raw(nested ? "SAVEPOINT nested_write" : sql)) return command_error_from_sql(*e);
  // Only the outermost transaction tells the guard, matching the single check at its commit.
  if (!nested) CVZ_TRY_STATUS(c.guard_begin());
  return Transaction(&c, nested);
}

Result<Transaction> Transaction::immediate(Connection& c) {
  if (c.in_transaction()) return begin(c, "SAVEPOINT nested_write");
  CVZ_TRY_STATUS(c.begin_write());
  Transaction tx(&c, false);
  // The sign is asked for only once the write lock is held, so a refused begin never shows one.
  tx.sign_ = LongWrite::sign_for(c.file_path());
  if (tx.sign_.held()) pause_point("long-write");
  return tx;
}

Result<Transaction> Transaction::deferred(Connection& c) { return begin(c, "BEGIN DEFERRED"); }

Transaction::~Transaction() {
  // Nothing to undo after commit(), which clears c_, or when SQLite has already rolled back by
  // itself.
  if (!c_ || !c_->in_transaction()) return;
  // ROLLBACK TO undoes the changes but keeps the savepoint, so RELEASE has to remove it. With
  // equal names SQLite picks the innermost, leaving the outer levels as they were.
  if (nested_)
    (void)c_->exec_raw("ROLLBACK TO nested_write; RELEASE nested_write");
  else
    c_->rollback_write();
}

Status Transaction::commit() {
  if (!c_) return {};
  Connection* c = c_;
  // Cleared first so that the destructor leaves the outcome alone; a second commit() then does
  // nothing and succeeds.
  c_ = nullptr;
  // Once committed nobody waits on this write; the sign goes even when the
  // commit fails, which rolls back.
  struct ReleaseAfter {
    // The destructor runs after the return value has been computed, so the sign stays up through
    // the commit itself.
    WorkSign& sign;
    ~ReleaseAfter() { sign.release(); }
  } release{sign_};
  // The outermost commit is the one the guard of the connection checks.
  if (!nested_) return c->commit_write();
  // Releasing a savepoint only merges its changes into the outer transaction, which can still undo
  // them.
  if (auto e = c->exec_raw("RELEASE nested_write")) {
    if (c->in_transaction()) (void)c->exec_raw("ROLLBACK TO nested_write; RELEASE nested_write");
    return command_error_from_sql(*e);
  }
  return {};
}

}  // namespace corvane
