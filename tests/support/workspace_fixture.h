// A test with a real workspace: a fresh temporary folder, an AppState whose
// configuration folder lies inside it, and a newly created workspace file
// opened the way the application opens one. Commands go through the
// dispatcher with call(); everything is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/workspace.h"
#include "commands/dispatch.h"
#include "repo/valuation/kept_valuations.h"
#include "util/ulid.h"
#include "util/write_confirmation.h"

namespace corvane::testing {

// A temporary folder that removes itself.
struct TempDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("corvane-test-" + new_ulid());
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

class WorkspaceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    state.config_dir = dir.path / "config";
    state.default_workspace = dir.path / "Default.cvzdb";
    workspace_path = dir.path / "Test.cvzdb";
    // Fixtures arrange rows with plain SQL, which leaves the version alone.
    state.keep_valuations = false;
    set_guard_keeps_valuations(false);
    set_guard_reads_checked(true);
    auto opened = open_workspace_db(state, workspace_path, NewWorkspace{"Test", "SA", "SAR"});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
  }

  void TearDown() override { close_workspace_db(state); }

  // `confirmIssued: true` answers "Change" to the question, as the window
  // does: the call goes plain, and where it is refused with kind "issued" it
  // goes again carrying the fingerprint of the change the refusal named.
  Envelope call(std::string name, JsonIn args = JsonIn::object()) {
    auto yes = args.is_object() ? args.find("confirmIssued") : args.end();
    if (!args.is_object() || yes == args.end() || !yes->is_boolean()) return call_command(state, name, args);
    const bool answer = yes->get<bool>();
    args.erase("confirmIssued");
    Envelope first = call_command(state, name, args);
    if (!answer || first.kind != Envelope::Kind::Error || first.value.value("kind", "") != "issued") return first;
    args["confirmIssued"] = first.value["issued"]["fingerprint"];
    return call_command(state, name, args);
  }

  // A connection of the open workspace, for arranging rows and reading them back.
  PooledConnection db() {
    auto conn = workspace_connection(state);
    EXPECT_TRUE(conn.ok()) << conn.error().message;
    return std::move(conn).value();
  }

  // Rows a test arranges are its own: they meet the write guard of the
  // workspace as any write does, confirmed (a certified item still never
  // becomes a heading). A pragma runs as it is.
  void exec(const std::string& sql) {
    auto conn = db();
    if (sql.starts_with("PRAGMA")) {
      auto r = conn->exec(sql);
      ASSERT_TRUE(r.ok()) << sql << ": " << r.error().message;
      return;
    }
    const Status r = confirmed([&]() -> Status {
      CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(conn.get()));
      CVZ_TRY_STATUS(conn->exec(sql));
      return tx.commit();
    });
    ASSERT_TRUE(r.ok()) << sql << ": " << r.error().message;
  }

  template <class... A>
  int32_t insert(const std::string& sql, const A&... args) {
    auto conn = db();
    const Status r = confirmed([&] { return conn->execute(sql, args...); });
    EXPECT_TRUE(r.ok()) << sql << ": " << (r.ok() ? "" : r.error().message);
    return static_cast<int32_t>(conn->last_insert_rowid());
  }

  // A write of the test's own, answered "Change" where the guard asks:
  // run once, and where refused with kind "issued" (which rolled it back)
  // run again confirmed for the change the refusal named.
  template <class Write>
  static Status confirmed(const Write& write) {
    Status first = write();
    if (first.ok() || first.error().kind != ErrorKind::Issued) return first;
    const auto named = nlohmann::json::parse(first.error().details, nullptr, false);
    if (named.is_discarded() || !named.contains("fingerprint")) return first;
    const IssuedChangeConfirmation answer(named["fingerprint"].get<std::string>());
    return write();
  }

  // The first column of the first row as text ("NULL" for null).
  template <class... A>
  std::string scalar(const std::string& sql, const A&... args) {
    auto conn = db();
    auto st = conn->query(sql, args...);
    EXPECT_TRUE(st.ok()) << sql;
    if (!st.ok()) return {};
    auto row = st->step();
    EXPECT_TRUE(row.ok() && row.value()) << sql;
    if (!row.ok() || !row.value()) return {};
    return st->is_null(0) ? "NULL" : st->text(0);
  }
  template <class... A>
  int64_t count(const std::string& sql, const A&... args) {
    return std::stoll(scalar(sql, args...));
  }

  TempDir dir;  // declared first, so it goes last
  AppState state;
  std::filesystem::path workspace_path;
};

// The answer's parts, for short assertions: "ok", the error's message, or
// "rejected: ..." for an argument refusal.
inline bool is_ok(const Envelope& e) { return e.kind == Envelope::Kind::Ok; }
inline std::string message_of(const Envelope& e) {
  if (e.kind == Envelope::Kind::Error) return e.value.value("message", "");
  if (e.kind == Envelope::Kind::Rejected) return "rejected: " + e.value.get<std::string>();
  return "ok";
}
inline std::string kind_of(const Envelope& e) {
  return e.kind == Envelope::Kind::Error ? e.value.value("kind", "") : "";
}

}  // namespace corvane::testing
