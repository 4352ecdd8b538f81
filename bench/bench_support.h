// A benchmark's workspace: a temporary folder, a new workspace file opened the
// way the application opens one, an administrator and one project. A bench
// adds its own rows in the same transaction; `error` says why it is not ready.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/workspace.h"
#include "util/clock.h"
#include "util/result.h"
#include "util/sqlite.h"
#include "util/ulid.h"

namespace corvane::bench {

// Owns its folder: the name carries a fresh ULID, so runs side by side do not meet, and the
// destructor deletes it. A copy would delete the folder under the other, so copying is ruled out.
struct BenchWorkspace {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corvane-bench-" + new_ulid());
  AppState state;
  int32_t admin = 0;
  int32_t project = 0;
  bool ready = false;
  std::string error;

  BenchWorkspace() = default;
  BenchWorkspace(const BenchWorkspace&) = delete;
  BenchWorkspace& operator=(const BenchWorkspace&) = delete;
  ~BenchWorkspace() {
    // The database is closed before the folder goes, since Windows will not delete an open file.
    // The error_code form keeps remove_all from reporting a failure by throwing out of a
    // destructor.
    close_workspace_db(state);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // `ready` is set only at the very end; a return before that leaves it false with the reason in
  // `error`.
  void open(const std::function<Status(Connection&)>& more) {
    std::filesystem::create_directories(dir);
    // Set before the workspace opens, so the state already points into the temporary folder.
    state.config_dir = dir / "config";
    auto opened = open_workspace_db(state, dir / "Bench.cvzdb", NewWorkspace{"Bench", "SA", "SAR"});
    if (!opened.ok()) {
      error = opened.error().message;
      return;
    }
    auto conn = workspace_connection(state);
    if (!conn.ok()) {
      error = conn.error().message;
      return;
    }
    if (auto st = fill(conn.value().get(), more); !st.ok()) {
      error = st.error().message;
      return;
    }
    ready = true;
  }

 private:
  // All rows share one timestamp and one transaction, which also spares a commit for each insert.
  Status fill(Connection& c, const std::function<Status(Connection&)>& more) {
    const std::string now = now_timestamp();
    CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(c));
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO users (uuid, name, username, password_hash, created_at, updated_at) "
                  "VALUES (?1, 'Bench', 'bench', 'not-a-hash', ?2, ?2)",
                  new_ulid(), now));
    admin = static_cast<int32_t>(c.last_insert_rowid());
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE key = 'admin'", admin));
    CVZ_TRY_STATUS(c.execute("INSERT INTO eps_nodes (uuid, name, created_at, updated_at) VALUES (?1, 'Root', ?2, ?2)",
                             new_ulid(), now));
    const auto node = c.last_insert_rowid();
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) VALUES (?1, ?2, 'B', "
                  "'B', ?3, ?3)",
                  new_ulid(), node, now));
    project = static_cast<int32_t>(c.last_insert_rowid());
    // Runs after `admin` and `project` are set, so the callback can use both. If it fails, the
    // commit below is not reached.
    CVZ_TRY_STATUS(more(c));
    return tx.commit();
  }
};

}  // namespace corvane::bench
