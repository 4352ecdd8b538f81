// The workspace pool: the write-ahead log is folded into the file by the
// pool's own thread after a long commit, not by the command that committed;
// and the connection handed out is the one returned last.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "support/workspace_fixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

class Checkpoints : public WorkspaceFixture {};

TEST_F(Checkpoints, ALongCommitIsFoldedIntoTheFileAfterwards) {
  const auto before = fs::file_size(workspace_path);
  {
    auto conn = db();
    // About 8 MB in one commit: far past the pages that call for a checkpoint.
    ASSERT_TRUE(conn->exec("CREATE TABLE scratch (x BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO scratch SELECT zeroblob(4000) FROM n;")
                    .ok());
  }
  // The file grows once the log's pages are copied into it; nothing else
  // writes to it while the workspace is open.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (fs::file_size(workspace_path) < before + 7'000'000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(fs::file_size(workspace_path), before + 7'000'000) << "the log was never folded into the file";

  // Every row is there.
  auto conn = db();
  auto st = conn->query("SELECT count(*), sum(length(x)) FROM scratch");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->int64(0), 2000);
  EXPECT_EQ(st->int64(1), 8'000'000);
}

// Its page cache holds what the previous command read, which the next one
// most likely reads again.
TEST_F(Checkpoints, TheConnectionReturnedLastIsHandedOutNext) {
  for (const bool first_back_last : {true, false}) {
    Connection* first = nullptr;
    Connection* second = nullptr;
    {
      std::optional<PooledConnection> a = db();
      std::optional<PooledConnection> b = db();
      first = &a->get();
      second = &b->get();
      if (first_back_last) {
        b.reset();
        a.reset();
      } else {
        a.reset();
        b.reset();
      }
    }
    EXPECT_EQ(&db().get(), first_back_last ? first : second) << first_back_last;
  }
}

}  // namespace
}  // namespace corvane::testing
