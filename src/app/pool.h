// The workspace connection pool: four configured connections to one file,
// handed out one per command and returned when dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "util/sqlite.h"

namespace corvane {

class ConnectionPool;

// A connection on loan from the pool; goes back when destroyed.
class PooledConnection {
 public:
  PooledConnection() = default;
  PooledConnection(std::shared_ptr<ConnectionPool> pool, std::unique_ptr<Connection> conn,
                   std::chrono::steady_clock::time_point born)
      : pool_(std::move(pool)), conn_(std::move(conn)), born_(born) {}
  PooledConnection(PooledConnection&&) noexcept = default;
  PooledConnection& operator=(PooledConnection&&) noexcept;
  ~PooledConnection();

  Connection& operator*() { return *conn_; }
  Connection* operator->() { return conn_.get(); }
  Connection& get() { return *conn_; }

 private:
  void give_back();
  std::shared_ptr<ConnectionPool> pool_;
  std::unique_ptr<Connection> conn_;
  std::chrono::steady_clock::time_point born_;
};

struct PoolSettings {
  int size = 4;
  std::chrono::milliseconds timeout{30'000};
  std::chrono::minutes max_life{30};
  std::chrono::minutes max_idle{10};
};

// Errors: the text after "timed out waiting for connection" (may be empty)
// and the database's result code of that failure (0 when none).
struct PoolError {
  std::string last_error;
  int code = 0;
};

// Whether a connection that failed with this result code may succeed when
// tried again: only while another connection holds a lock. A file that is not
// a database, or is damaged, stays so however long one waits.
bool connect_error_may_pass(int code);

class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
 public:
  // Opens all connections to the file, which must be there, or fails within
  // the time-out.
  static std::shared_ptr<ConnectionPool> build(const std::string& path, PoolSettings settings, PoolError& error);
  ~ConnectionPool();

  Result<PooledConnection> get();
  // Waits for a free connection and returns the pool's error text on failure.
  std::optional<PooledConnection> try_get(PoolError& error);
  const std::string& path() const { return path_; }
  // Closes every idle connection (used before the file is checkpointed or replaced).
  void close_idle();
  // Has the log folded into the file on the pool's own thread once a commit
  // leaves it long, so that no command's answer waits for a checkpoint.
  // Every connection the pool opens is watched so.
  void watch_commits(Connection& c);

 private:
  friend class PooledConnection;
  struct Idle {
    std::unique_ptr<Connection> conn;
    std::chrono::steady_clock::time_point born;
    std::chrono::steady_clock::time_point idle_since;
  };
  ConnectionPool(std::string path, PoolSettings s) : path_(std::move(path)), settings_(s) {}
  std::unique_ptr<Connection> connect(std::string& error, int& code);
  void put_back(std::unique_ptr<Connection> conn, std::chrono::steady_clock::time_point born);
  static int after_commit(void* pool, sqlite3* db, const char* schema, int pages);
  void checkpoint_loop();

  std::string path_;
  PoolSettings settings_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Idle> idle_;
  int live_ = 0;
  std::string last_error_;
  int last_code_ = 0;

  std::mutex checkpoint_mu_;
  std::condition_variable checkpoint_cv_;
  bool checkpoint_wanted_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

// The pragmas every workspace connection starts with; then it is armed with
// the write guard (util/sqlite.h).
std::optional<SqlError> init_connection(Connection& c);

// The error of a connection that did not come in time; `last_error` is the
// pool's last connect failure, empty when it kept none.
CommandError command_error_from_pool(const std::string& last_error);

}  // namespace corvane
