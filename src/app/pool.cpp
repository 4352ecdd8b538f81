#include "app/pool.h"

#include <spdlog/spdlog.h>

#include <sqlite3.h>

#include <algorithm>
#include <thread>

#include "app/workspace_activity.h"
#include "util/pause_point.h"

namespace corvane {
namespace {

// SQLite's own default: the log is folded once a commit leaves it this long.
constexpr int kCheckpointPages = 1000;

}  // namespace

std::optional<SqlError> init_connection(Connection& c) {
  // The wait comes first: switching to WAL takes a lock too, and a connection
  // opened while another writes or checkpoints must wait, not fail.
  if (auto e = c.exec_raw("PRAGMA busy_timeout = " + std::to_string(busy_wait().count()))) return e;
  auto st = c.prepare("PRAGMA journal_mode = WAL");
  if (!st.ok()) return c.last_error();
  bool row = false;
  if (auto e = st->step_raw(row)) return e;
  if (!row) return SqlError{SqlError::Kind::Other, 0, 0, "PRAGMA journal_mode returned no row"};
  st = Statement();
  // A page cache of 32 MiB rather than SQLite's 2: the views of a large bill
  // read the same item and quantity pages several times over, and re-reading
  // them from the file costs a third of the time of those views.
  for (const char* sql : {"PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON", "PRAGMA temp_store = MEMORY",
                          "PRAGMA cache_size = -32768"}) {
    if (auto e = c.exec_raw(sql)) return e;
  }
  // Every write to the workspace meets the guard of figures sent out.
  c.arm_write_guard();
  return std::nullopt;
}

PooledConnection& PooledConnection::operator=(PooledConnection&& o) noexcept {
  if (this != &o) {
    give_back();
    pool_ = std::move(o.pool_);
    conn_ = std::move(o.conn_);
    born_ = o.born_;
  }
  return *this;
}

PooledConnection::~PooledConnection() { give_back(); }

void PooledConnection::give_back() {
  if (pool_ && conn_) {
    // A command that failed half way must not hand an open transaction on,
    // nor its checks to the next one.
    if (conn_->in_transaction()) (void)conn_->exec_raw("ROLLBACK");
    conn_->set_write_check(nullptr);
    pool_->put_back(std::move(conn_), born_);
  }
  pool_.reset();
  conn_.reset();
}

bool connect_error_may_pass(int code) {
  return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_PROTOCOL;
}

std::unique_ptr<Connection> ConnectionPool::connect(std::string& error, int& code) {
  auto c = std::make_unique<Connection>();
  // Only a file that is there: one removed from under an open would
  // otherwise come back as an empty database, with its logs.
  auto e = Connection::open(path_, false, *c);
  if (!e) e = init_connection(*c);
  if (e) {
    error = e->message;
    code = e->code;
    return nullptr;
  }
  watch_commits(*c);
  c->set_busy_words([](Connection& self) { return busy_words(self.file_path(), std::nullopt); });
  return c;
}

void ConnectionPool::watch_commits(Connection& c) { c.on_commit(&ConnectionPool::after_commit, this); }

// Runs on the committing thread once the write lock is free: it only asks.
int ConnectionPool::after_commit(void* pool, sqlite3*, const char*, int pages) {
  if (pages >= kCheckpointPages) {
    auto* self = static_cast<ConnectionPool*>(pool);
    {
      std::lock_guard lock(self->checkpoint_mu_);
      self->checkpoint_wanted_ = true;
    }
    self->checkpoint_cv_.notify_one();
  }
  return 0;
}

void ConnectionPool::checkpoint_loop() {
  std::unique_ptr<Connection> conn;
  std::unique_lock lock(checkpoint_mu_);
  for (;;) {
    checkpoint_cv_.wait(lock, [this] { return checkpoint_wanted_ || stopping_; });
    if (stopping_) break;
    checkpoint_wanted_ = false;
    lock.unlock();
    std::string error;
    int code = 0;
    if (!conn) conn = connect(error, code);
    if (!conn) {
      spdlog::warn("workspace checkpoint: {}", error);
    } else if (auto e = conn->checkpoint_passive()) {
      spdlog::warn("workspace checkpoint: {}", e->message);
    }
    lock.lock();
  }
  lock.unlock();
  conn.reset();
}

std::shared_ptr<ConnectionPool> ConnectionPool::build(const std::string& path, PoolSettings settings,
                                                      PoolError& error) {
  std::shared_ptr<ConnectionPool> pool(new ConnectionPool(path, settings));
  pool->checkpointer_ = std::thread(&ConnectionPool::checkpoint_loop, pool.get());
  auto deadline = std::chrono::steady_clock::now() + settings.timeout;
  auto pause = std::chrono::milliseconds(200);
  while (pool->live_ < settings.size) {
    std::string err;
    int code = 0;
    auto c = pool->connect(err, code);
    if (c) {
      auto now = std::chrono::steady_clock::now();
      pool->idle_.push_back({std::move(c), now, now});
      ++pool->live_;
      continue;
    }
    spdlog::error("workspace connection failed: {}", err);
    pool->last_error_ = err;
    pool->last_code_ = code;
    pause = std::min(pause * 2, std::chrono::milliseconds(settings.timeout.count() / 2));
    if (!connect_error_may_pass(code) || std::chrono::steady_clock::now() + pause > deadline) {
      error.last_error = err;
      error.code = code;
      return nullptr;
    }
    std::this_thread::sleep_for(pause);
  }
  return pool;
}

ConnectionPool::~ConnectionPool() {
  {
    std::lock_guard lock(checkpoint_mu_);
    stopping_ = true;
  }
  checkpoint_cv_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
}

std::optional<PooledConnection> ConnectionPool::try_get(PoolError& error) {
  std::unique_lock lock(mu_);
  auto deadline = std::chrono::steady_clock::now() + settings_.timeout;
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    auto stale = [&](const Idle& idle) {
      return now - idle.born > settings_.max_life || now - idle.idle_since > settings_.max_idle;
    };
    // The longest idle wait at the front; retire those past their time even
    // though the last-returned connection is the one handed out.
    while (!idle_.empty() && stale(idle_.front())) {
      idle_.pop_front();
      --live_;
    }
    while (!idle_.empty()) {
      // The connection returned last: its page cache holds what the previous
      // command read, which the next one most likely reads again. Handing out
      // the longest idle one instead sends a large write to a cold cache.
      Idle idle = std::move(idle_.back());
      idle_.pop_back();
      if (!stale(idle) && !idle.conn->exec_raw("SELECT 1;")) {
        return PooledConnection(shared_from_this(), std::move(idle.conn), idle.born);
      }
      --live_;  // retired: old, idle too long or failed its test
    }
    if (live_ < settings_.size) {
      ++live_;
      lock.unlock();
      std::string err;
      int code = 0;
      auto c = connect(err, code);
      lock.lock();
      if (c) return PooledConnection(shared_from_this(), std::move(c), std::chrono::steady_clock::now());
      --live_;
      last_error_ = err;
      last_code_ = code;
      spdlog::error("workspace connection failed: {}", err);
      // No connection is coming back to wait for, and waiting cannot mend the file.
      if (!connect_error_may_pass(code) && live_ == 0) {
        error = {last_error_, last_code_};
        return std::nullopt;
      }
    }
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty()) {
      error = {last_error_, last_code_};
      return std::nullopt;
    }
  }
}

CommandError command_error_from_pool(const std::string& last_error) {
  std::string m = "timed out waiting for connection";
  if (!last_error.empty()) m += ": " + last_error;
  return CommandError::database(std::move(m));
}

Result<PooledConnection> ConnectionPool::get() {
  PoolError err;
  auto c = try_get(err);
  if (!c) return command_error_from_pool(err.last_error);
  return std::move(*c);
}

void ConnectionPool::put_back(std::unique_ptr<Connection> conn, std::chrono::steady_clock::time_point born) {
  {
    std::lock_guard lock(mu_);
    idle_.push_back({std::move(conn), born, std::chrono::steady_clock::now()});
  }
  cv_.notify_one();
}

void ConnectionPool::close_idle() {
  std::lock_guard lock(mu_);
  live_ -= static_cast<int>(idle_.size());
  idle_.clear();
}

}  // namespace corvane
