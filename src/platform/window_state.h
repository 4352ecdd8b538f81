// The desktop window's geometry between runs: size, position, maximized,
// full screen and decorations, kept per window label in .window-state.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;
inline constexpr int kWindowMinWidth = 960;
inline constexpr int kWindowMinHeight = 600;
inline constexpr const char* kWindowStateFile = ".window-state.json";

struct WindowState {
  int width = kWindowWidth;
  int height = kWindowHeight;
  std::optional<int> x, y;  // unset until the window has been placed once
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
};

// The saved state of window `label`; the defaults when the file or the entry
// is missing or unreadable. Sizes below the minimum are raised to it.
WindowState load_window_state(const std::filesystem::path& file, const std::string& label);
// Replaces window `label`'s entry, keeping the others.
void save_window_state(const std::filesystem::path& file, const std::string& label, const WindowState& state);

}  // namespace corvane
