// list_modules and app_info: static answers, the same with or without a
// workspace or a user.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "commands/dispatch.h"

namespace corvane {
namespace {

// Sends the named command with an empty argument object and returns the envelope's value. The kind
// is checked with EXPECT, so after a refusal the test carries on with whatever the envelope holds,
// and the printed envelope shows why.
Json answer(AppState& state, const char* name) {
  Envelope e = call_command(state, name, JsonIn::object());
  EXPECT_EQ(e.kind, Envelope::Kind::Ok) << e.to_json().dump();
  return e.value;
}

// Keeps the object's own iteration order, so comparing the result checks the order of the keys as
// well as their presence.
std::vector<std::string> keys_of(const Json& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(ModuleCatalogue, HasEightStagesAndFortyOneWindowsInOrder) {
  AppState state;  // no workspace, nobody signed in
  Json c = answer(state, "list_modules");
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"stages", "modules"}));

  const std::vector<std::string> titles = {
      "Set up",          "Pre-contract",    "Contract & budget", "Measure progress",
      "Value & certify", "Change & claims", "Control & analyse", "Assist & admin"};
  ASSERT_EQ(c["stages"].size(), titles.size());
  // Stage numbers count from 1 and the index from 0, so titles[0], "Set up", belongs to no 1 and
  // the last title to no 8.
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(c["stages"][i].dump(), Json({{"no", i + 1}, {"title", titles[i]}}).dump());
  }

  const Json& modules = c["modules"];
  ASSERT_EQ(modules.size(), 41u);
  std::set<std::string> keys, aliases;
  // Starting at 1 makes the first window's check a lower bound too. Together with the limit of 8
  // it keeps every stage within 1 to 8.
  int previous_stage = 1;
  for (const auto& m : modules) {
    EXPECT_EQ(keys_of(m), (std::vector<std::string>{"key", "title", "stage", "alias", "available", "needsProject"}));
    // insert().second is false for a value already in the set, so a repeated key or alias fails
    // here and prints the module.
    EXPECT_TRUE(keys.insert(m["key"].get<std::string>()).second) << m.dump();
    EXPECT_TRUE(aliases.insert(m["alias"].get<std::string>()).second) << m.dump();
    int stage = m["stage"].get<int>();
    EXPECT_GE(stage, previous_stage) << "windows are grouped by stage: " << m.dump();
    EXPECT_LE(stage, 8);
    previous_stage = stage;
    EXPECT_EQ(m["available"], true);
  }
  EXPECT_EQ(
      modules.front().dump(),
      R"j({"key":"projects","title":"Projects (EPS)","stage":1,"alias":"PROJ","available":true,"needsProject":false})j");
  EXPECT_EQ(
      modules.back().dump(),
      R"j({"key":"schedule_import","title":"Schedule import (XER)","stage":8,"alias":"XER","available":true,"needsProject":true})j");
  EXPECT_EQ(modules[29]["title"], "CVR \xE2\x80\x93 cost & value");  // an en dash
}

TEST(ModuleCatalogue, ExactlyTenWindowsNeedNoProject) {
  AppState state;
  // The answer needs a name: looping over a member of the temporary would leave the loop reading a
  // destroyed object.
  const Json catalogue = answer(state, "list_modules");
  std::set<std::string> without_project;
  for (const auto& m : catalogue["modules"])
    if (!m["needsProject"].get<bool>()) without_project.insert(m["key"].get<std::string>());
  EXPECT_EQ(without_project,
            (std::set<std::string>{"projects", "project_from_documents", "takeover", "open_projects", "dashboard",
                                   "reports", "ask_ai", "users", "role_checklist", "user_guide"}));
}

TEST(AppInfo, ReportsTheBuildVersionAndTheLinkedSqlite) {
  AppState state;
  Json info = answer(state, "app_info");
  // The SQLite version is asked of the library, so linking another one needs no edit here, while
  // the application version is a literal and has to follow the build.
  EXPECT_EQ(info.dump(), Json({{"version", "0.5.0"}, {"sqliteVersion", sqlite3_libversion()}}).dump());
}

}  // namespace
}  // namespace corvane
