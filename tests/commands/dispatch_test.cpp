/*
 * Checks the rows of the command table against each other, then drives commands through the
 * dispatcher on a bare AppState. The table test compares names, gates, modes and flags and runs no
 * command. Each dispatcher test starts from a new AppState with nobody signed in, so the answer
 * shows how far a call got: an unknown name, a bad argument, no session, no workspace, or success.
 * State carries over from call to call inside a test, so the order of calls matters there.
 */
#include "commands/dispatch.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace corvane {
namespace {

// Arguments are written as JSON text and parsed here; a command called without any gets an empty
// object. The state is taken by reference, so a login or lock made by one call is seen by the
// next.
Envelope call(AppState& s, std::string_view name, const char* args = "{}") {
  return call_command(s, name, JsonIn::parse(args));
}

TEST(CommandTable, HoldsEveryCommandOnceWithItsGateAndMode) {
  const auto& t = command_table();
  EXPECT_EQ(t.size(), 292u);
  std::set<std::string_view> names;
  int ungated = 0, async = 0, versioned = 0;
  for (const auto& c : t) {
    // insert() reports false in `second` when the name is already in the set, so a duplicate row
    // fails here under its own name.
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_GE(c.name.size(), 5u) << c.name;
    EXPECT_LE(c.name.size(), 28u) << c.name;
    for (char ch : c.name) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '_') << c.name;
    if (c.gate == Gate::None) ++ungated;
    if (c.mode == Mode::Async) ++async;
    for (const auto& a : c.args)
      if (a.key == "version") ++versioned;
  }
  EXPECT_EQ(ungated, 18);
  EXPECT_EQ(async, 5);
  EXPECT_EQ(versioned, 108);
  EXPECT_EQ(find_command("current_session")->gate, Gate::SessionOrNull);
  // A row that says its command writes nothing is a row past the gate;
  // every other one past the gate writes.
  for (const auto& c : t) {
    if (c.reads) {
      EXPECT_NE(c.gate, Gate::None) << c.name;
    }
    // A SessionOrNull row must therefore have writes false even when it does not set reads.
    EXPECT_EQ(c.writes, c.gate == Gate::Session && !c.reads) << c.name;
  }
  EXPECT_TRUE(find_command("append_boq_rows")->writes);
  EXPECT_FALSE(find_command("load_boq")->writes);
}

TEST(Dispatch, OnlyTheExactNameMatches) {
  AppState s;
  for (const char* name : {"Logout", "logout ", "log", ""}) {
    bool answered = false;
    // For an unknown name dispatch_command returns false and leaves the callback uncalled; the
    // not-found text comes from call_command.
    EXPECT_FALSE(dispatch_command(s, name, JsonIn::object(), [&](Envelope) { answered = true; })) << name;
    EXPECT_FALSE(answered);
    EXPECT_EQ(call(s, name).value, not_found_text(name));
  }
  EXPECT_EQ(not_found_text("Logout"), "Command Logout not found");
}

TEST(Dispatch, ArgumentsAreCheckedBeforeTheSession) {
  AppState s;
  struct Case {
    const char* name;
    const char* args;
    const char* starts_with;
  } cases[] = {
      {"project_version_of", "{}",
       "invalid args `projectId` for command `project_version_of`: command project_version_of missing required key "
       "projectId"},
      {"project_version_of", R"({"projectId":"7"})", "invalid args `projectId` for command `project_version_of`: "},
      {"project_version_of", R"({"projectId":2147483648})",
       "invalid args `projectId` for command `project_version_of`: "},
      {"project_version_of", R"({"projectId":1.5})", "invalid args `projectId` for command `project_version_of`: "},
      {"delete_boq_items", R"({"projectId":1,"version":1,"ids":[1,"2"]})",
       "invalid args `ids` for command `delete_boq_items`: "},
      // The first bad argument in declaration order wins.
      {"update_bill", R"({"version":"x"})",
       "invalid args `billId` for command `update_bill`: command update_bill missing required key billId"},
      // The answer to the question belongs to any call, and names the
      // change it confirms by its fingerprint: a bare yes is no answer.
      {"project_version_of", R"({"projectId":1,"confirmIssued":true})",
       "invalid args `confirmIssued` for command `project_version_of`: "},
  };
  // Nobody is signed in, so a gate that ran before the argument check would answer Error with
  // notLoggedIn, not Rejected. 2147483648 is one more than an int32 can hold.
  for (const auto& c : cases) {
    auto e = call(s, c.name, c.args);
    ASSERT_EQ(e.kind, Envelope::Kind::Rejected) << c.args;
    EXPECT_EQ(e.value.get<std::string>().rfind(c.starts_with, 0), 0u) << e.value;
  }
}

TEST(Dispatch, OptionalNullBehavesAsMissing) {
  AppState s;
  // Reaching notLoggedIn proves the null parentId got through the argument check.
  auto e = call(s, "add_eps_node", R"({"parentId":null,"name":"Site"})");
  EXPECT_EQ(e.kind, Envelope::Kind::Error);
  EXPECT_EQ(e.value["kind"], "notLoggedIn");
}

TEST(Dispatch, GateChecksTheSessionBeforeTheWorkspace) {
  AppState s;
  EXPECT_EQ(call(s, "get_eps_tree").to_json().dump(), R"({"error":{"kind":"notLoggedIn","message":"Please log in."}})");
  // A session without a workspace moves the refusal one step on, from notLoggedIn to noWorkspace.
  start_session(s, 1);
  EXPECT_EQ(call(s, "get_eps_tree").to_json().dump(),
            R"({"error":{"kind":"noWorkspace","message":"No workspace is open."}})");
  // current_session answers null where the gate would refuse.
  EXPECT_EQ(call(s, "current_session").to_json().dump(), R"({"ok":null})");
  EXPECT_EQ(call(s, "lock_session").to_json().dump(), R"({"ok":null})");
  EXPECT_TRUE(read_session(s).locked);
  // A locked session is refused just like a missing one.
  EXPECT_EQ(call(s, "get_eps_tree").value["kind"], "notLoggedIn");
  EXPECT_EQ(call(s, "logout").to_json().dump(), R"({"ok":null})");
  EXPECT_FALSE(read_session(s).user_id.has_value());
  EXPECT_FALSE(read_session(s).locked);
  EXPECT_EQ(call(s, "logout").to_json().dump(), R"({"ok":null})");
}

TEST(Dispatch, LockWithNobodySignedInChangesNothing) {
  AppState s;
  EXPECT_EQ(call(s, "lock_session").to_json().dump(), R"({"ok":null})");
  EXPECT_FALSE(read_session(s).locked);
}

}  // namespace
}  // namespace corvane
