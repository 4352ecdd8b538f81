// Diagnostics export: the archive is assembled in memory, then written to a
// temporary file in the destination folder and renamed over `path`, so the
// user either gets a whole archive or none at all.
#include "app/diagnostics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <system_error>

#include "app/app_info.h"
#include "app/migrations.h"
#include "app/workspace.h"
#include "util/json_text.h"
#include "util/replace_file.h"
#include "util/sqlite.h"
#include "util/zip_writer.h"

namespace corvane {
namespace {

#if defined(__x86_64__)
constexpr const char* kBuildArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kBuildArch = "aarch64";
#else
constexpr const char* kBuildArch = "unknown";
#endif

#if defined(__linux__)
constexpr const char* kBuildOs = "linux";
#else
constexpr const char* kBuildOs = "unknown";
#endif

CommandError os_error(int err) { return CommandError::database(std::generic_category().message(err)); }

// The open workspace's user_version; any failure is simply "unknown".
std::optional<int64_t> workspace_schema_number(AppState& state) {
  std::shared_lock lock(state.workspace_mutex);
  if (!state.workspace || !state.workspace->pool) return std::nullopt;
  PoolError err;
  auto conn = state.workspace->pool->try_get(err);
  if (!conn) return std::nullopt;
  auto st = conn->get().prepare("PRAGMA user_version");
  if (!st.ok()) return std::nullopt;
  auto row = st->step();
  if (!row.ok() || !row.value()) return std::nullopt;
  return st->int64(0);
}

Result<std::string> read_whole_file(const std::filesystem::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return os_error(e);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Only "name.log" counts: not "name.LOG", not a rotated "name.log.1".
bool is_log_file(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec) || ec) return false;  // follows links
  return entry.path().extension().native() == ".log";
}

}  // namespace

Json diagnostics_versions(SystemTime created, std::optional<int64_t> schema_workspace) {
  Json v = Json::object();
  v["app"] = app_version();
  v["arch"] = kBuildArch;
  v["created"] = format_timestamp(created);
  v["os"] = kBuildOs;
  v["schema_supported"] = kSchemaVersion;
  v["schema_workspace"] = schema_workspace ? Json(*schema_workspace) : Json(nullptr);
  v["sqlite"] = sqlite_runtime_version();
  return v;
}

Status export_diagnostics(AppState& state, const std::filesystem::path& path) {
  const std::optional<int64_t> schema = workspace_schema_number(state);  // no lock held after this
  const SystemTime started = clock_now();
  const DosTime mtime = dos_time(started);

  // The archive is built whole once the target has passed its checks, so a
  // refused path reads no log file.
  auto build = [&](int fd, const std::filesystem::path&) -> Status {
    MemoryZip zip;
    CVZ_TRY_STATUS(zip.begin());
    std::deque<std::string> contents;  // stable addresses until the archive is finished
    contents.push_back(dump_json(diagnostics_versions(started, schema), 2));
    CVZ_TRY_STATUS(zip.add("versions.json", contents.back(), mtime));

    std::error_code ec;
    if (!state.log_dir.empty()) {
      std::filesystem::directory_iterator it(state.log_dir, ec);
      const std::filesystem::directory_iterator end;
      for (; !ec && it != end; it.increment(ec)) {
        if (!is_log_file(*it)) continue;
        CVZ_TRY_ASSIGN(std::string bytes, read_whole_file(it->path()));
        contents.push_back(std::move(bytes));
        CVZ_TRY_STATUS(zip.add("logs/" + it->path().filename().string(), contents.back(), mtime));
      }
    }

    CVZ_TRY_ASSIGN(std::string archive, zip.finish());
    return write_all(fd, archive);
  };
  // Failures answer in the system's own words, without a prefix.
  return replace_file(path, {.fill = build}, RefusalWords::System);
}

}  // namespace corvane
