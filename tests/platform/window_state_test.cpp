// The window-state file: what a run saves is what the next run restores,
// and a damaged or hand-edited file never gives an unusable window.
#include "platform/window_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/workspace_fixture.h"

namespace corvane {
namespace {

using testing::TempDir;

// Saving one window must merge into the file, not replace it: the file starts with an entry for
// "other", "main" is saved beside it, and both are read back.
TEST(WindowStateFile, RoundTripKeepsOtherWindows) {
  TempDir dir;
  const auto file = dir.path / "config" / kWindowStateFile;
  // An ofstream does not create missing folders, so without this step the text below would
  // silently not be written.
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // save_window_state runs.
  std::ofstream(file) << R"({"other":{"width":1000,"height":700}})";

  WindowState s;
  s.width = 1500;
  s.height = 900;
  s.x = -20;
  s.y = 35;
  s.maximized = true;
  s.fullscreen = false;
  s.decorated = false;
  save_window_state(file, "main", s);

  WindowState back = load_window_state(file, "main");
  EXPECT_EQ(back.width, 1500);
  EXPECT_EQ(back.height, 900);
  EXPECT_EQ(back.x, -20);
  EXPECT_EQ(back.y, 35);
  EXPECT_TRUE(back.maximized);
  EXPECT_FALSE(back.fullscreen);
  EXPECT_FALSE(back.decorated);
  EXPECT_EQ(load_window_state(file, "other").width, 1000);
}

// Each field is judged alone. In "absurd size" the width returns to the default 1280 while the
// height of 700 is kept. "below minimum" is raised to 960 by 600 instead of going back to 1280 by
// 800.
TEST(WindowStateFile, UnusableContentFallsBackFieldByField) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    int width, height;
    // A position needs both coordinates: a lone x of 10 is dropped, while 0 and 0 count as a real
    // position.
    bool has_position;
    bool maximized;
  } cases[] = {
      {"no file", nullptr, 1280, 800, false, false},
      {"not json", "{{{", 1280, 800, false, false},
      {"no entry", R"({"other":{"width":1000}})", 1280, 800, false, false},
      {"below minimum", R"({"main":{"width":300,"height":200}})", 960, 600, false, false},
      {"wrong types", R"({"main":{"width":"wide","height":1.5,"maximized":"yes","x":5}})", 1280, 800, false, false},
      {"absurd size", R"({"main":{"width":99999999,"height":700}})", 1280, 700, false, false},
      {"half a position", R"({"main":{"x":10,"maximized":true}})", 1280, 800, false, true},
      {"full", R"({"main":{"width":1000,"height":650,"x":0,"y":0,"maximized":false}})", 1000, 650, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir.path / kWindowStateFile;
    if (c.content) std::ofstream(file) << c.content;
    WindowState s = load_window_state(file, "main");
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.x.has_value(), c.has_position);
    EXPECT_EQ(s.maximized, c.maximized);
  }
}

}  // namespace
}  // namespace corvane
