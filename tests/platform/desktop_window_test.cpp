// Opens the real desktop window on a virtual X display, photographs it and
// closes it with SIGTERM, as the session manager would. The screenshot is
// kept in the build folder (artifacts/desktop.png) for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/workspace_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The waits every script shares. `poll CONDITION` polls a shell condition;
// `settle FILE` photographs the screen into FILE until it shows the painted
// front end (its shaded panels have far more colours than the "Loading
// Corvane…" line a slow machine shows for seconds) and it has stopped
// changing. Each gives up at a deadline of two minutes on the clock, not
// after a count of tries: a busy machine is slow, not stuck, so only a real
// failure waits that long. The photographs are taken uncompressed and a
// picture's colours are counted once (by its checksum): counting each of
// four photographs a second took the CPU time a slow machine's painting needs.
const std::string kWaits = R"sh(#!/bin/sh
deadline() { echo $(($(date +%s) + 120)); }
poll() {
  end=$(deadline)
  while [ "$(date +%s)" -lt "$end" ]; do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}
settle() {
  last=0; same=0; end=$(deadline); photo="$1.miff"; counted="$1.colours"
  : >"$counted"
  while [ "$(date +%s)" -lt "$end" ]; do
    sleep 0.25
    import -window root "$photo" 2>/dev/null || continue
    sum=$(md5sum <"$photo" | cut -c1-32)
    colours=$(sed -n "s/^$sum //p" "$counted")
    if [ -z "$colours" ]; then
      colours=$(identify -format %k "$photo" 2>/dev/null || echo 0)
      echo "$sum $colours" >>"$counted"
    fi
    if [ "$colours" -gt 1000 ] && [ "$colours" = "$last" ]; then same=$((same + 1)); else same=0; fi
    [ "$same" -ge 3 ] && { convert "$photo" "$1"; return; }
    last=$colours
  done
  return 1
}
)sh";

// Both window scripts start the program and wait for its window.
const std::string kStart = kWaits + R"sh("$1" >"$HOME/corvane.out" 2>&1 &
pid=$!
win=""
find_window() {
  win=$(xdotool search --onlyvisible --name '^Corvane$' 2>/dev/null | head -n 1)
  [ -n "$win" ]
}
if ! poll find_window; then echo "no window"; kill -KILL $pid; exit 3; fi
)sh";

// Runs under xvfb-run: start the program, wait for its window, wait until
// the page has painted and stopped changing, photograph the screen (unless
// no file is named for it), then ask the program to end and report how it
// ended.
const std::string kScript = kStart + R"sh(shot="$2"; geometry="$3"
xdotool getwindowgeometry "$win" >"$geometry"
xprop -id "$win" -notype 32c _NET_WM_ICON >"$geometry.icon"
[ -n "$shot" ] && settle "$shot"
kill -TERM $pid
wait $pid
echo "exit=$?"
)sh";

// The same start, ended by a hang-up, as when the terminal it was started
// from closes.
const std::string kHangUpScript = kStart + R"sh(kill -HUP $pid
wait $pid
echo "exit=$?"
)sh";

// The native file dialog driven by keyboard: on the workspace screen of a
// fresh start, Tab reaches "Browse…" of the new workspace's file; GTK's save
// dialog takes the path typed into its name box; Tab then reaches "Create
// workspace". Each step waits for what the last one leads to, never for a
// set time: keys sent before the page or the dialog is up would be lost, and
// "Create workspace" pressed before the page shows the chosen file would
// make the workspace at the default path. The page is photographed with
// "Browse…" focused before the dialog opens, so that the chosen file's name
// is what the page shows differently once the dialog has answered.
const std::string kDialogScript = kStart + R"sh(target="$2"
screen="$HOME/screen.miff"
dialog() {
  dlg=$(xdotool search --onlyvisible --name '^New workspace file$' 2>/dev/null | head -n 1)
  [ -n "$dlg" ]
}
signature() { identify -format %# "$screen" 2>/dev/null; }
moved_from() { import -window root "$screen" 2>/dev/null && [ "$(signature)" != "$before" ]; }
settle "$screen" || echo "the page never settled"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers Tab Tab Tab Tab
settle "$screen"
before=$(signature)
xdotool key --clearmodifiers Return
if poll dialog; then
  echo "dialog shown"
  # GTK has focused the name box and selected its text before it shows the dialog.
  xdotool windowfocus --sync "$dlg" 2>/dev/null
  xdotool key ctrl+a
  xdotool type --delay 20 "$target"
  xdotool key Return
  # The dialog has answered when it has remembered the folder and is gone;
  # its answer reaches the page after that, which then shows the chosen file.
  poll '[ -f "$HOME/.config/corvane/last-folder.txt" ] && ! dialog' || echo "the dialog did not answer"
  poll moved_from || echo "the page did not show the chosen file"
  settle "$screen"
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key --clearmodifiers Tab Tab Tab Tab Return
  # Created and opened: the recent workspaces name it.
  poll 'grep -qF "\"$target\"" "$CORVANE_ISOLATED_DIR/config/workspaces.json" 2>/dev/null' ||
    echo "the workspace was not opened"
fi
kill -TERM $pid
wait $pid
echo "exit=$?"
)sh";

// Not isolated, so the single-instance guard is in force. Two launches hand
// a file each over while the window is still starting: the guard listens
// before anything else is built. Each launch ends once its file is taken,
// which the running program logs; then a server launched beside the window
// is told where Corvane runs.
const std::string kHandOverScript = kWaits + R"sh("$1" >"$HOME/corvane.out" 2>&1 &
pid=$!
poll '[ -S "$XDG_RUNTIME_DIR/corvane/instance.sock" ]' || echo "no listener"
(cd "$HOME/files" && "$1" a.cvz >"$HOME/a.out" 2>&1; echo "a=$?") &
one=$!
(cd "$HOME/files" && "$1" b.cvz >"$HOME/b.out" 2>&1; echo "b=$?") &
two=$!
wait $one
wait $two
poll 'grep -qF "handed over $HOME/files/a.cvz" "$HOME/corvane.out" && grep -qF "handed over $HOME/files/b.cvz" "$HOME/corvane.out"' ||
  echo "a file was lost"
"$1" --serve >"$HOME/serve.out" 2>&1
echo "serve=$?"
kill -TERM $pid
wait $pid
echo "exit=$?"
)sh";

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* d : {"home", "iso", "run"}) fs::create_directories(tmp_.path / d);
    fs::permissions(tmp_.path / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(tmp_.path / "window.sh") << kScript;
    std::ofstream(tmp_.path / "dialog.sh") << kDialogScript;
    std::ofstream(tmp_.path / "handover.sh") << kHandOverScript;
    std::ofstream(tmp_.path / "hangup.sh") << kHangUpScript;
  }

  struct Run {
    std::string output;
    std::string geometry;
  };
  // One start and SIGTERM of the program; the screenshot goes to `shot`.
  // `script` is given the program and `arg`.
  Run open_and_close(const fs::path& shot = {}, const char* script = "window.sh", bool isolated = true) {
    const fs::path geometry = tmp_.path / "geometry.txt";
    fs::remove(geometry);
    // Test programs run side by side: two virtual displays started at once
    // can pick the same number, so the window tests take turns.
    const int lock_fd = open("/tmp/corvane-desktop-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_fd >= 0) flock(lock_fd, LOCK_EX);
    std::string output;
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int display = 200 + (static_cast<int>(getpid()) * 7 + attempt * 131) % 700;
      std::string cmd =
          "env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u CORVANE_UPDATE_URL -u CORVANE_UPDATE_PUBKEY"
          " -u CORVANE_ISOLATED_DIR HOME='" +
          home().string() + "' " + (isolated ? "CORVANE_ISOLATED_DIR='" + (tmp_.path / "iso").string() + "' " : "") +
          "XDG_RUNTIME_DIR='" + (tmp_.path / "run").string() +
          "' NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory xvfb-run -n " + std::to_string(display) +
          " -s '-screen 0 1400x900x24' sh '" + (tmp_.path / script).string() + "' '" + CORVANE_BINARY + "' '" +
          shot.string() + "' '" + geometry.string() + "' 2>&1";
      output = run(cmd);
      // A display that was not ready (or not ours) is worth another try.
      if (output.find("Xvfb failed to start") == std::string::npos &&
          slurp(home() / "corvane.out").find("display could not be opened") == std::string::npos)
        break;
    }
    if (lock_fd >= 0) close(lock_fd);
    return {output, slurp(geometry)};
  }

  fs::path home() const { return tmp_.path / "home"; }
  fs::path window_state() const { return home() / ".config" / "corvane" / ".window-state.json"; }

  testing::TempDir tmp_;
};

TEST_F(DesktopWindow, OpensRendersTheFrontEndAndSavesItsState) {
  const fs::path artefacts = fs::path(CORVANE_BINARY).parent_path() / "artifacts";
  fs::create_directories(artefacts);
  const fs::path shot = artefacts / "desktop.png";
  fs::remove(shot);

  Run first = open_and_close(shot);
  EXPECT_NE(first.output.find("exit=0"), std::string::npos) << first.output << slurp(home() / "corvane.out");
  EXPECT_NE(first.geometry.find("Geometry: 1280x800"), std::string::npos) << first.geometry;
  // The window wears Corvane's icon (the installed one, else the page's
  // own): its green, opaque, at 48 pixels.
  const std::string icon = slurp(tmp_.path / "geometry.txt.icon");
  EXPECT_EQ(icon.rfind("_NET_WM_ICON = 48, 48, ", 0), 0u) << icon.substr(0, 100);
  EXPECT_NE(icon.find(", 4283127858,"), std::string::npos);

  // The painted front end, not an empty window or the loading line.
  ASSERT_TRUE(fs::exists(shot));
  EXPECT_GT(fs::file_size(shot), 10'000u);
  const int colours = std::atoi(run("identify -format %k '" + shot.string() + "'").c_str());
  EXPECT_GT(colours, 1000);

  // Closing wrote the window state in the normal configuration folder, not
  // in the isolated one.
  auto saved = nlohmann::json::parse(slurp(window_state()), nullptr, false);
  ASSERT_TRUE(saved.is_object()) << slurp(window_state());
  EXPECT_EQ(saved["main"]["width"], 1280);
  EXPECT_EQ(saved["main"]["height"], 800);
  EXPECT_FALSE(fs::exists(tmp_.path / "iso" / "config" / ".window-state.json"));
}

TEST_F(DesktopWindow, AHangUpClosesTheWindowAsARequestToEndDoes) {
  Run run = open_and_close({}, "hangup.sh");
  EXPECT_NE(run.output.find("exit=0"), std::string::npos) << run.output << slurp(home() / "corvane.out");
  EXPECT_NE(slurp(home() / "corvane.out").find("Corvane closed"), std::string::npos) << slurp(home() / "corvane.out");
  EXPECT_TRUE(fs::exists(window_state()));
}

TEST_F(DesktopWindow, TheNativeSaveDialogNamesTheNewWorkspaceAndItsFolderIsRemembered) {
  fs::create_directories(home() / "Jobs");
  const fs::path target = home() / "Jobs" / "Chosen.cvzdb";
  // The dialog script takes the file to name where the window script takes its screenshot.
  Run r = open_and_close(target, "dialog.sh");
  EXPECT_NE(r.output.find("dialog shown"), std::string::npos) << r.output << slurp(home() / "corvane.out");
  EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(target)) << r.output;
  EXPECT_EQ(slurp(home() / ".config" / "corvane" / "last-folder.txt"), (home() / "Jobs").string());
}

TEST_F(DesktopWindow, RestoresTheSavedSize) {
  fs::create_directories(window_state().parent_path());
  std::ofstream(window_state()) << R"({"main":{"width":1100,"height":640,"x":20,"y":30}})";
  Run r = open_and_close();
  EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
  EXPECT_NE(r.geometry.find("Geometry: 1100x640"), std::string::npos) << r.geometry;
  EXPECT_NE(r.geometry.find("Position: 20,30"), std::string::npos) << r.geometry;
}

TEST_F(DesktopWindow, FilesHandedOverDuringStartUpAllArriveAndAServerIsToldWhereItRuns) {
  fs::create_directories(home() / "files");
  for (const char* name : {"a.cvz", "b.cvz"}) std::ofstream(home() / "files" / name) << "x";
  Run r = open_and_close({}, "handover.sh", false);
  const std::string log = slurp(home() / "corvane.out");
  EXPECT_NE(r.output.find("a=0"), std::string::npos) << r.output << slurp(home() / "a.out");
  EXPECT_NE(r.output.find("b=0"), std::string::npos) << r.output << slurp(home() / "b.out");
  EXPECT_EQ(r.output.find("a file was lost"), std::string::npos) << r.output << log;
  EXPECT_NE(r.output.find("serve=1"), std::string::npos) << r.output;
  const std::string serve = slurp(home() / "serve.out");
  EXPECT_EQ(serve.rfind("Corvane is already running in its window on display :", 0), 0u) << serve;
  EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output << log;
}

}  // namespace
}  // namespace corvane
