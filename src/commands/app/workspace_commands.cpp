// The workspace screen's commands: which workspace is open, and opening,
// creating and closing one. None needs a signed-in user; the user's input is
// checked here before anything open is closed.
#include <algorithm>
#include <filesystem>
#include <shared_mutex>

#include "app/recent_workspaces.h"
#include "app/workspace.h"
#include "app/workspace_records.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/admin/reads.h"
#include "util/text.h"

namespace corvane {

// Checks a typed path, opens or creates the workspace there and describes the result for the
// screen. Opening and creating share check_workspace_path and then open_workspace_db, which gets
// details only when a new file is wanted; both end in info_after_open. The description comes from
// workspace_info, which the status command also uses. The open workspace lives in AppState behind
// workspace_mutex, and the start-up error has a mutex of its own.
#define OPEN_WORKSPACE_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(OpenWorkspaceArgs, OPEN_WORKSPACE_ARGS)

#define CREATE_WORKSPACE_ARGS(F)         \
  F(std::string, path, "path", Path)     \
  F(std::string, name, "name", Name)     \
  F(std::string, country, "country", Id) \
  F(std::string, currency, "currency", Id)
CVZ_ARGS(CreateWorkspaceArgs, CREATE_WORKSPACE_ARGS)

namespace {

namespace fs = std::filesystem;

// Folds only A to Z, independent of the locale, so "CvzDb" equals "cvzdb" while bytes outside
// ASCII must match exactly. The length test comes first because the loop indexes b by a's length.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The extension of a path's last component, trailing separators ignored; a
// name that is only a dot and an extension has none.
std::optional<std::string_view> extension_of(std::string_view path) {
  // Repeats because removing one ending can uncover another: "a/b.cvzdb/./" loses its slash, then
  // the dot of "/.", then the slash before it, and leaves "a/b.cvzdb".
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(1);
      continue;
    }
    break;
  }
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // The last dot counts, so "plan.v2.CVZDB" gives "CVZDB" and "plan." gives an empty extension.
  // ".cvzdb" has its only dot at 0 and gives none. The result is a view into the caller's text,
  // which must outlive it.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// The answer to a path left empty.
constexpr char kNoFileChosen[] = "Choose a file.";

// Returns the trimmed path, so blanks pasted around a name do not become part of it. The NUL test
// is needed besides the extension test, since text can end in .cvzdb after a NUL. Whether the file
// exists is not looked at here.
Result<fs::path> check_workspace_path(const std::string& text) {
  const std::string trimmed = trim_ws_copy(text);
  if (trimmed.empty()) return CommandError::invalid(kNoFileChosen);
  // The system would read the path only up to the NUL: another file.
  if (trimmed.find('\0') != std::string::npos) return CommandError::invalid("The path contains a NUL character.");
  auto ext = extension_of(trimmed);
  if (!ext || !ascii_iequals(*ext, "cvzdb")) return CommandError::invalid("Workspace files end in .cvzdb.");
  return fs::path(trimmed);
}

// A path ending in a slash has an empty filename(), so "/x/plan.cvzdb/" takes its name from the
// parent path and still gives "plan.cvzdb". The has_relative_path test keeps a bare root out of
// that step.
std::string last_component(const fs::path& p) {
  fs::path name = p.filename();
  if (name.empty() && p.has_relative_path()) name = p.parent_path().filename();
  if (name == "..") return "";
  return display_path(name);
}

// Holds the read lock for its whole run, so the workspace cannot be closed
// while it is being described.
Result<std::optional<WorkspaceInfo>> workspace_info(AppState& state) {
  std::shared_lock lock(state.workspace_mutex);
  // No open workspace is a valid answer here, an empty optional and not an error, because the
  // status screen must be able to show it.
  if (!state.workspace) return std::optional<WorkspaceInfo>();
  const OpenWorkspace& ws = *state.workspace;
  CVZ_TRY_ASSIGN(PooledConnection conn, ws.pool->get());

  WorkspaceInfo info;
  {
    // The columns are read by position below, so the order in the SELECT must match text(0) to
    // text(2). The enclosing block ends the statement before the connection is used for the next
    // reads.
    auto st = conn->query("SELECT name, country, default_currency FROM workspace WHERE id = 1");
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    info.name = st->text(0);
    info.country = st->text(1);
    info.default_currency = st->text(2);
  }
  info.path = display_path(ws.path);
  info.file_name = last_component(ws.path);
  int64_t version = 0;
  if (auto e = read_schema_version(conn.get(), version)) return command_error_from_sql(*e);
  info.schema_version = static_cast<int32_t>(version);
  CVZ_TRY_ASSIGN(const int32_t users, count_users(conn.get()));
  // False means that setup_first_admin can still create the first Administrator; with a user
  // present, the way in is a login.
  info.has_users = users > 0;
  info.recovered_from_unclean_shutdown = ws.recovered_from_unclean_shutdown;
  if (ws.pre_migration_backup) info.pre_migration_backup = display_path(*ws.pre_migration_backup);
  return std::optional<WorkspaceInfo>(std::move(info));
}

// The lock is taken anew after the opening, so another command may have closed the workspace in
// between. That empty answer becomes the no-workspace error, as these callers promise a
// WorkspaceInfo.
Result<WorkspaceInfo> info_after_open(AppState& state) {
  CVZ_TRY_ASSIGN(auto info, workspace_info(state));
  if (!info) return CommandError::no_workspace();
  return std::move(*info);
}

Result<WorkspaceStatus> cmd_workspace_status(CommandContext& ctx, const NoArgs&) {
  AppState& state = ctx.state;
  WorkspaceStatus status;
  // A failure to describe the open workspace ends the command here, so no partial status with only
  // the recent list is sent.
  CVZ_TRY_ASSIGN(status.open, workspace_info(state));
  // Stale entries are left out of the answer but stay in the file.
  for (auto& entry : load_recent_workspaces(state.config_dir).recent) {
    if (path_exists(fs::path(entry))) status.recent.push_back(std::move(entry));
  }
  status.default_path = display_path(state.default_workspace);
  {
    std::lock_guard lock(state.startup_error_mutex);
    status.error = state.startup_error;
  }
  return status;
}

Result<WorkspaceInfo> cmd_open_workspace(CommandContext& ctx, const OpenWorkspaceArgs& a) {
  CVZ_TRY_ASSIGN(const fs::path path, check_workspace_path(a.path));
  CVZ_TRY_STATUS(open_workspace_db(ctx.state, path, std::nullopt));
  return info_after_open(ctx.state);
}

// Checks path, name and currency in that order and reports the first that fails. The country is
// only trimmed, so it may be empty.
Result<WorkspaceInfo> cmd_create_workspace(CommandContext& ctx, const CreateWorkspaceArgs& a) {
  CVZ_TRY_ASSIGN(const fs::path path, check_workspace_path(a.path));
  NewWorkspace details;
  details.name = trim_ws_copy(a.name);
  if (details.name.empty()) return CommandError::invalid("Workspace name is required.");
  details.currency = to_upper_full(trim_ws(a.currency));
  // Size counts bytes, so one three-byte character such as the euro sign passes it and is stopped
  // by the A to Z test. " sar " becomes "SAR" and passes; "SA" and "S1R" do not. No list of
  // currencies is consulted.
  const bool three_letters =
      details.currency.size() == 3 &&
      std::all_of(details.currency.begin(), details.currency.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (!three_letters) return CommandError::invalid("Currency must be a three-letter code, e.g. SAR.");
  details.country = trim_ws_copy(a.country);
  CVZ_TRY_STATUS(open_workspace_db(ctx.state, path, details));
  return info_after_open(ctx.state);
}

Status cmd_close_workspace(CommandContext& ctx, const NoArgs&) {
  close_workspace_db(ctx.state);
  return {};
}

}  // namespace

// No command here has a session gate, because users are stored in the workspace: one must be open
// before anybody can sign in.
void add_app_workspace_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_workspace_status>(
      "workspace_status", Gate::None,
      "The open workspace, the default path, recent workspaces and any start-up error."));
  t.push_back(command<&cmd_open_workspace>("open_workspace", Gate::None, "Opens a workspace file."));
  t.push_back(
      command<&cmd_create_workspace>("create_workspace", Gate::None, "Creates a new workspace file and opens it."));
  t.push_back(command<&cmd_close_workspace>("close_workspace", Gate::None, "Closes the open workspace."));
}

}  // namespace corvane
