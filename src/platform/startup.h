// Start-up and shut-down: the folders, the log, the AppState, the command
// line and the workspace to start with.
#pragma once

#include <spdlog/common.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"

namespace corvane {

struct StartupOptions {
  std::vector<std::string> files;  // command-line arguments that are not options
  bool log_to_stderr = false;      // the stdio driver keeps standard output for protocol lines
};

// The isolated-run directory when CORVANE_ISOLATED_DIR names an existing directory.
std::optional<std::filesystem::path> isolated_dir();

// Console plus a rotating log file (5,000,000 bytes, ten old files).
void install_logging(const std::filesystem::path& log_dir, bool to_stderr);

// Logs `text` at `level` and writes it on standard error as well, unless
// standard error is the file the log's console lines go to already: a
// start-up failure or a refusal is seen however standard output is taken.
void say_on_stderr(spdlog::level::level_enum level, const std::string& text);

// Builds the state and opens the workspace to start with. Nullopt with
// `error` set when no base or configuration folder can be found.
std::unique_ptr<AppState> setup_app(const StartupOptions& opts, std::string& error);
void open_initial_workspace(AppState& state);

// Sets the allocator up for large answers; called once, first thing in main.
void tune_allocator();

// Closes the workspace cleanly on the way out.
void shutdown_app(AppState& state);

// True for an existing non-directory whose name ends in .cvz or .cvzdb (any case).
bool is_openable_file(const std::string& text);
// The file a launch hands over: of its arguments (its program path first),
// the last openable one, a relative name resolved against `cwd`, the working
// directory of the launch that named it.
std::optional<std::string> launch_file(const std::vector<std::string>& args, const std::string& cwd);
// A later launch's files: the last openable one becomes the pending file and
// the front end is told. Relative paths are resolved against `cwd`, the
// working directory of the launch that named them. Returns whether one counted.
bool on_second_instance(AppState* state, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace corvane
