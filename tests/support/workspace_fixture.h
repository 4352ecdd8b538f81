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
#include "util/ulid.h"

namespace corvane::testing {

// A temporary folder that removes itself.
struct TempDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("corvane-test-" + new_ulid());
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
    auto opened = open_workspace_db(state, workspace_path, NewWorkspace{"Test", "SA", "SAR"});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
  }

  void TearDown() override { close_workspace_db(state); }

  Envelope call(std::string name, JsonIn args = JsonIn::object()) { return call_command(state, name, args); }

  // A connection of the open workspace, for arranging rows and reading them back.
  PooledConnection db() {
    auto conn = workspace_connection(state);
    EXPECT_TRUE(conn.ok()) << conn.error().message;
    return std::move(conn).value();
  }

  TempDir dir;  // declared first, so it goes last
  AppState state;
  std::filesystem::path workspace_path;
};

}  // namespace corvane::testing
