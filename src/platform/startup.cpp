#include "platform/startup.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/auto_backup.h"
#include "app/backup_restore.h"
#include "app/recent_workspaces.h"
#include "app/workspace.h"
#include "platform/folders.h"
#include "platform/secret_store.h"
#include "util/error.h"

namespace corvane {

std::optional<std::filesystem::path> isolated_dir() {
  const char* v = std::getenv("CORVANE_ISOLATED_DIR");
  if (!v || !*v) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_directory(v, ec)) return std::nullopt;
  return std::filesystem::path(v);
}

void install_logging(const std::filesystem::path& log_dir, bool to_stderr) {
  std::vector<spdlog::sink_ptr> sinks;
  if (to_stderr)
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  else
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
  std::error_code ec;
  std::filesystem::create_directories(log_dir, ec);
  try {
    sinks.push_back(
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>((log_dir / "Corvane.log").string(), 5'000'000, 10));
  } catch (const spdlog::spdlog_ex& e) {
    std::fprintf(stderr, "log file unavailable: %s\n", e.what());
  }
  auto logger = std::make_shared<spdlog::logger>("corvane", sinks.begin(), sinks.end());
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(logger);
}

void say_on_stderr(spdlog::level::level_enum level, const std::string& text) {
  spdlog::log(level, "{}", text);
  struct stat out {
  }, err{};
  if (fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev &&
      out.st_ino == err.st_ino)
    return;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

bool is_openable_file(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto ends_with = [&](std::string_view suffix) {
    return lower.size() > suffix.size() - 1 && lower.size() >= suffix.size() &&
           lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  bool named = (lower.size() > 3 && ends_with(".cvz")) || (lower.size() > 5 && ends_with(".cvzdb"));
  if (!named) return false;
  std::error_code ec;
  auto st = std::filesystem::status(text, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

// A large BoQ's answer is a few blocks of tens of megabytes (its rows, its
// text). By default each such block is a fresh mapping, given back when freed,
// and the heap's freed top goes back to the system too, so every load paid
// again for faulting in and zeroing every page. Here large blocks come from
// the heap and up to kKeptFreeBytes of freed heap stay with the process for
// the next load. The process holds no more than its peak use, one user's
// largest answers; allocation itself still falls back to a mapping when the
// heap cannot grow, so nothing fails that did not before.
void tune_allocator() {
#ifdef __GLIBC__
  constexpr int kKeptFreeBytes = 256 << 20;
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
#endif
}

namespace {
bool ends_with_cvzdb(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.size() >= 6 && lower.compare(lower.size() - 6, 6, ".cvzdb") == 0;
}

void set_startup_error(AppState& state, const std::string& path, const CommandError& e) {
  std::lock_guard lock(state.startup_error_mutex);
  state.startup_error = "Could not open " + path + ": " + command_error_message(e);
}
}  // namespace

std::unique_ptr<AppState> setup_app(const StartupOptions& opts, std::string& error) {
  auto base = base_folder();
  if (!base) {
    error = "neither a Documents folder nor a home folder could be found";
    return nullptr;
  }
  auto config = config_folder();
  if (!config) {
    error = "the configuration folder could not be resolved";
    return nullptr;
  }
  auto state = std::make_unique<AppState>();
  state->credentials = secret_service_store();
  state->default_workspace = *base / "Corvane" / "Default.cvzdb";
  state->config_dir = *config;
  state->log_dir = log_folder();
  auto isolated = isolated_dir();
  if (isolated) {
    state->default_workspace = *isolated / "Smoke.cvzdb";
    state->config_dir = *isolated / "config";
  }

  // A restore killed in any workspace this user has open left its copy
  // beside that workspace, not only in the one opened now.
  for (const auto& known : load_recent_workspaces(state->config_dir).recent) recover_interrupted_restore(known);

  bool opened = false;
  if (!isolated) {
    std::optional<std::string> last;
    for (const auto& a : opts.files)
      if (is_openable_file(a)) last = a;
    if (last && ends_with_cvzdb(*last)) {
      recover_interrupted_restore(*last);
      auto st = open_workspace_db(*state, *last, std::nullopt);
      if (st.ok())
        opened = true;
      else
        set_startup_error(*state, *last, st.error());
    } else if (last) {
      std::lock_guard lock(state->opened_file_mutex);
      state->pending_opened_file = *last;
    }
  }
  if (!opened) open_initial_workspace(*state);
  state->auto_backup_loop = std::make_shared<AutoBackupLoop>(*state);
  return state;
}

void open_initial_workspace(AppState& state) {
  auto recent = load_recent_workspaces(state.config_dir);
  // Before the files are looked at: a restore killed half way by an earlier
  // build may have left the workspace under another name.
  if (recent.last) recover_interrupted_restore(*recent.last);
  recover_interrupted_restore(state.default_workspace);
  std::optional<std::filesystem::path> candidate;
  if (recent.last && path_exists(*recent.last))
    candidate = std::filesystem::path(*recent.last);
  else if (path_exists(state.default_workspace))
    candidate = state.default_workspace;
  if (!candidate) return;
  auto st = open_workspace_db(state, *candidate, std::nullopt);
  if (!st.ok()) {
    set_startup_error(state, candidate->string(), st.error());
    spdlog::warn("could not open the workspace at start-up");
  }
}

void shutdown_app(AppState& state) {
  if (state.auto_backup_loop) state.auto_backup_loop->stop();
  close_workspace_db(state);
}

std::optional<std::string> launch_file(const std::vector<std::string>& args, const std::string& cwd) {
  std::optional<std::string> last;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    // A relative name means a file beside the launch that named it.
    if (!a.empty() && a.front() != '/' && !cwd.empty()) a = (std::filesystem::path(cwd) / a).string();
    if (is_openable_file(a)) last = a;
  }
  return last;
}

bool on_second_instance(AppState* state, const std::vector<std::string>& args, const std::string& cwd) {
  const std::optional<std::string> last = launch_file(args, cwd);
  if (!last) return false;
  if (state) {
    {
      std::lock_guard lock(state->opened_file_mutex);
      state->pending_opened_file = *last;
    }
    spdlog::info("a later launch handed over {}", *last);
    state->emit("file://opened", nullptr);
  }
  return true;
}

}  // namespace corvane
