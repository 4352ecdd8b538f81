// Diagnostics export: the archive is assembled in memory, then written to a
// temporary file in the destination folder and renamed over `path`, so the
// user either gets a whole archive or none at all.
#include "app/diagnostics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <system_error>

#include "app/app_info.h"
#include "app/migrations.h"
#include "app/workspace.h"
#include "util/sqlite.h"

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

// Zip date and time fields (2-second resolution) of a UTC instant.
struct DosTime {
  zip_uint16_t time;
  zip_uint16_t date;
};
DosTime dos_time(SystemTime t) {
  using namespace std::chrono;
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss hms{floor<seconds>(t - day)};
  int year = std::max(static_cast<int>(ymd.year()), 1980);
  return {static_cast<zip_uint16_t>(hms.hours().count() << 11 | hms.minutes().count() << 5 | hms.seconds().count() / 2),
          static_cast<zip_uint16_t>((year - 1980) << 9 | static_cast<unsigned>(ymd.month()) << 5 |
                                    static_cast<unsigned>(ymd.day()))};
}

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// An archive built in memory; member contents must outlive finish().
class MemoryZip {
 public:
  Status begin() {
    zip_error_t err;
    zip_error_init(&err);
    source_.reset(zip_source_buffer_create(nullptr, 0, 0, &err));
    if (source_) {
      zip_source_keep(source_.get());  // the archive's close must not free it
      zip_.reset(zip_open_from_source(source_.get(), ZIP_TRUNCATE, &err));
      if (!zip_) zip_source_free(source_.get());  // undo the keep
    }
    if (!zip_) {
      std::string text = zip_error_strerror(&err);
      zip_error_fini(&err);
      return CommandError::database(text);
    }
    zip_error_fini(&err);
    return {};
  }

  Status add(const std::string& name, const std::string& content, DosTime mtime) {
    zip_source_t* s = zip_source_buffer(zip_.get(), content.data(), content.size(), 0);
    if (!s) return error();
    zip_int64_t idx = zip_file_add(zip_.get(), name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(s);
      return error();
    }
    auto i = static_cast<zip_uint64_t>(idx);
    if (zip_set_file_compression(zip_.get(), i, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_dostime(zip_.get(), i, mtime.time, mtime.date, 0) != 0)
      return error();
    return {};
  }

  // Writes the central directory and hands back the archive's bytes.
  Result<std::string> finish() {
    if (zip_close(zip_.get()) != 0) return error();
    zip_.release();  // closed and freed by zip_close
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(source_.get(), &st) != 0 || zip_source_open(source_.get()) != 0)
      return CommandError::database(zip_error_strerror(zip_source_error(source_.get())));
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t n = zip_source_read(source_.get(), bytes.data(), bytes.size());
    zip_source_close(source_.get());
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size)
      return CommandError::database(zip_error_strerror(zip_source_error(source_.get())));
    return bytes;
  }

 private:
  CommandError error() { return CommandError::database(zip_strerror(zip_.get())); }
  std::unique_ptr<zip_source_t, SourceFree> source_;
  std::unique_ptr<zip_t, ZipDiscard> zip_;
};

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

// A temporary file beside the destination, removed unless committed.
class TempFile {
 public:
  Status create(const std::filesystem::path& dest) {
    std::filesystem::path dir = dest.parent_path();
    std::string tmpl = (dir / ("." + dest.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return os_error(errno);
    fd_ = fd;
    path_ = tmpl;
    return {};
  }

  Status write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return os_error(errno);
      }
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd_) != 0) return os_error(errno);
    return {};
  }

  Status commit(const std::filesystem::path& dest) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return os_error(errno);
    if (::rename(path_.c_str(), dest.c_str()) != 0) return os_error(errno);
    path_.clear();
    return {};
  }

  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

 private:
  int fd_ = -1;
  std::string path_;
};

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

  TempFile out;
  CVZ_TRY_STATUS(out.create(path));

  MemoryZip zip;
  CVZ_TRY_STATUS(zip.begin());
  std::deque<std::string> contents;  // stable addresses until the archive is finished
  contents.push_back(diagnostics_versions(started, schema).dump(2));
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
  CVZ_TRY_STATUS(out.write_all(archive));
  return out.commit(path);
}

}  // namespace corvane
