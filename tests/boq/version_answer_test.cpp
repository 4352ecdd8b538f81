// The version a write answers is the one it set itself, never one another
// user's change raised the project to between the commit and the reading of
// the answer.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "support/boq_fixture.h"

namespace corvane::testing {
namespace {

class VersionAnswer : public BoqFixture {
 protected:
  void SetUp() override {
    BoqFixture::SetUp();
    bill = add_bill("1");
    item = add_item({.bill = bill, .ref = "1.1", .qty = "1", .rate = "10", .sort = 0});
    other = add_item({.bill = bill, .ref = "1.2", .qty = "1", .rate = "20", .sort = 10});
  }
  void TearDown() override {
    hook_every_connection(nullptr);
    BoqFixture::TearDown();
  }

  // SQLite calls the WAL hook after a commit, once the write lock is free:
  // the moment another writer can slip in before the answer is read.
  static int after_commit(void* self, sqlite3*, const char*, int) {
    auto* t = static_cast<VersionAnswer*>(self);
    if (t->armed.exchange(false)) t->someone_else_saves();
    return SQLITE_OK;
  }
  void hook_every_connection(void* self) {
    std::vector<PooledConnection> held;
    for (int n = 0; n < 4; ++n) held.push_back(db());
    for (auto& c : held) {
      if (self) {
        sqlite3_wal_hook(c->raw(), &VersionAnswer::after_commit, self);
      } else {
        state.workspace->pool->watch_commits(c.get());  // puts the pool's own hook back
      }
    }
  }
  // Another user's edit of the other item, through a connection of its own.
  void someone_else_saves() {
    Connection c;
    ASSERT_FALSE(Connection::open(workspace_path.string(), false, c).has_value());
    ASSERT_TRUE(c.execute("UPDATE boq_items SET rate_s = rate_s + 10000 WHERE id = ?1", other).ok());
    ASSERT_TRUE(c.execute("UPDATE projects SET version = version + 1 WHERE id = ?1", project).ok());
  }

  int32_t bill = 0, item = 0, other = 0;
  std::atomic<bool> armed{false};
};

TEST_F(VersionAnswer, AWriteAnswersTheVersionItSetWhenAnotherCommitsBeforeTheAnswer) {
  ASSERT_TRUE(is_ok(edit({{item, "qty", "2"}})));  // something to undo
  hook_every_connection(this);
  struct Case {
    const char* name;
    std::function<Envelope(int32_t)> write;
  } cases[] = {
      {"edit_boq_cells",
       [&](int32_t v) {
         return edit({{item, "qty", "3"}}, v);
       }},
      {"undo_boq", [&](int32_t v) { return undo(false, v); }},
      {"move_boq_item",
       [&](int32_t v) {
         return call("move_boq_item", {{"projectId", project}, {"version", v}, {"itemId", item}, {"direction", 1}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t before = version();
    armed = true;
    const Envelope e = c.write(before);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_FALSE(armed) << "the other save ran";
    EXPECT_EQ(version(), before + 2);
    EXPECT_EQ(e.value["version"], before + 1) << "this write's own version, not the other user's";
    // The window, holding that version, is told of the other change on its next save.
    const Envelope next = edit({{item, "qty", "4"}}, e.value["version"].get<int32_t>());
    EXPECT_EQ(kind_of(next), "conflict");
  }
}

TEST_F(VersionAnswer, TwoWritersNeverHaveOneVersionAcknowledgedTwice) {
  constexpr int kEdits = 60;
  std::vector<int32_t> acknowledged[2];
  auto writer = [&](int n) {
    const int32_t mine = n == 0 ? item : other;
    int32_t at = version();
    for (int k = 0; k < kEdits; ++k) {
      const Envelope e = edit({{mine, "qty", std::to_string(k + 1)}}, at);
      if (is_ok(e)) {
        at = e.value["version"].get<int32_t>();
        acknowledged[n].push_back(at);
      } else if (kind_of(e) == "conflict") {
        at = e.value["currentVersion"].get<int32_t>();
      } else {
        ADD_FAILURE() << message_of(e);
        return;
      }
    }
  };
  std::thread first(writer, 0), second(writer, 1);
  first.join();
  second.join();
  std::set<int32_t> seen;
  for (const auto& list : acknowledged) {
    for (int32_t v : list) EXPECT_TRUE(seen.insert(v).second) << "version " << v << " acknowledged twice";
  }
  EXPECT_GE(seen.size(), static_cast<size_t>(kEdits));
}

}  // namespace
}  // namespace corvane::testing
