// The project backup pack job: collect the workbooks, take the project
// snapshot, write every workbook in parallel into a temporary folder, the
// project file beside them, and zip the lot over the user's file in one step.
#include "repo/files/pack.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <variant>

#include "domain/files/pack_names.h"
#include "export/boq_workbook.h"
#include "export/calendar_workbook.h"
#include "export/ipc_workbook.h"
#include "export/register_workbook.h"
#include "export/report_workbook.h"
#include "export/sc_cert_workbook.h"
#include "export/vo_register_workbook.h"
#include "repo/files/cvz_tables.h"
#include "repo/files/pack_contents.h"
#include "repo/files/reads.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/replace_file.h"
#include "util/ulid.h"
#include "util/worker_pool.h"
#include "util/zip_writer.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

constexpr int kPackDeflateLevel = 6;

// A uniquely named folder in the system's temporary folder, removed with
// everything in it when the job body ends, whichever way.
class TempFolder {
 public:
  Status create() {
    std::error_code ec;
    path_ = fs::temp_directory_path(ec);
    if (ec) return CommandError::database(ec.message());
    path_ /= "corvane-pack-" + new_ulid();
    if (!fs::create_directory(path_, ec) || ec) {
      path_.clear();
      return CommandError::database(ec ? ec.message() : "the temporary folder already exists");
    }
    return {};
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct PackWriter {
  const fs::path& folder;
  const std::string& label;
  const std::string& currency;

  Status write(const PackEntry& e) const {
    const fs::path out = folder / e.name;
    return std::visit(
        [&](const auto& d) -> Status {
          using T = std::decay_t<decltype(d)>;
          if constexpr (std::is_same_v<T, PackBoq>)
            return write_boq_workbook(d.view, label, out, &d.keys);
          else if constexpr (std::is_same_v<T, PackCertificate>)
            return write_ipc_workbook(d.detail, label, d.currency, out);
          else if constexpr (std::is_same_v<T, PeriodsView>)
            return write_calendar_workbook(d, label, out);
          else if constexpr (std::is_same_v<T, PackVariations>)
            return write_vo_register_workbook(d, label, out);
          else if constexpr (std::is_same_v<T, PackScCertificate>)
            return write_sc_cert_workbook(d.detail, d.terms, d.value, d.label, out);
          else if constexpr (std::is_same_v<T, RegisterView>)
            return write_register_workbook(d, label, out);
          else
            return write_report_workbook(d, out);
        },
        e.data);
  }
};

Result<std::string> read_whole_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return CommandError::database(std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return CommandError::database(std::strerror(errno));
  return bytes;
}

// Every workbook in list order, then the project file when there is one,
// under the top folder, all with the one modification time taken as the
// zipping starts.
Result<std::string> zip_pack(const std::vector<PackEntry>& entries, const fs::path& folder, const std::string& top,
                             bool with_project_file) {
  const DosTime when = dos_time(clock_now());
  std::vector<std::pair<std::string, fs::path>> members;
  members.reserve(entries.size() + 1);
  for (const PackEntry& e : entries) members.emplace_back(top + "/" + e.name, folder / e.name);
  if (with_project_file) members.emplace_back(top + "/" + top + ".cvz", folder / (top + ".cvz"));
  // The archive reads the contents when it is finished: they stay until then.
  std::vector<std::string> contents;
  contents.reserve(members.size());
  MemoryZip zip;
  CVZ_TRY_STATUS(zip.begin());
  for (const auto& [name, file] : members) {
    auto bytes = read_whole_file(file);
    if (!bytes.ok()) return CommandError::database("Could not write the zip: " + bytes.error().message);
    contents.push_back(std::move(bytes).value());
    if (auto st = zip.add(name, contents.back(), when, kPackDeflateLevel); !st.ok())
      return CommandError::database(st.error().message);
  }
  auto archive = zip.finish();
  if (!archive.ok()) return CommandError::database(archive.error().message);
  return std::move(archive).value();
}

}  // namespace

std::optional<std::string> write_pack_entry(const PackEntry& entry, const fs::path& folder, const std::string& label,
                                            const std::string& currency) {
  auto st = PackWriter{folder, label, currency}.write(entry);
  if (st.ok()) return std::nullopt;
  return entry.name + ": " + st.error().message;
}

Result<JobEnd> run_project_backup(Connection& conn, const Session& s, int32_t project_id, const std::string& path,
                                  JobContext& ctx) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
  std::string code, label, currency;
  {
    auto project = conn.query("SELECT code, name, currency FROM projects WHERE id = ?1", project_id);
    if (!project.ok()) return std::move(project).error();
    auto found = project->step();
    if (!found.ok()) return std::move(found).error();
    if (!found.value()) return CommandError::not_found("Not found.");
    code = project->text(0);
    label = code + " — " + project->text(1);
    currency = project->text(2);
  }

  auto entries = collect_pack_entries(conn, s, project_id, label, currency, ctx);
  if (!entries.ok()) return std::move(entries).error();
  auto snapshot = collect_cvz_snapshot(conn, s, project_id);
  if (!snapshot.ok()) return std::move(snapshot).error();
  (void)report_job_progress(ctx, 35, "Writing " + std::to_string(entries.value().size()) + " workbooks");

  TempFolder temp;
  CVZ_TRY_STATUS(temp.create());
  for (const PackEntry& e : entries.value()) {
    std::error_code ec;
    fs::create_directories((temp.path() / e.name).parent_path(), ec);
    if (ec) return CommandError::database(ec.message());
  }
  const auto failures = parallel_map(
      entries.value(), [&](const PackEntry& e) { return write_pack_entry(e, temp.path(), label, currency); });
  for (const auto& f : failures)
    if (f) return CommandError::database("Could not write " + *f);
  const std::string top = safe_file_name(code);
  // The project file holds the whole project: like the workbooks, it is left
  // out for a user who may not read all of it.
  const bool with_project_file = require_cvz_readable(s, snapshot.value()).ok();
  if (with_project_file) CVZ_TRY_STATUS(write_cvz(snapshot.value(), temp.path() / (top + ".cvz")));

  // Up to here the user's file is untouched; a cancel now leaves it so.
  if (report_job_progress(ctx, 85, "Zipping") || ctx.cancel_requested()) return JobEnd::Stopped;
  CVZ_TRY_ASSIGN(std::string archive, zip_pack(entries.value(), temp.path(), top, with_project_file));
  // The archive goes beside the destination and is renamed over it whole:
  // a failure never leaves part of a pack in the user's file.
  if (auto st = write_file_replacing(path, archive, RefusalWords::System); !st.ok())
    return replace_failure("Could not write the zip: ", std::move(st).error());
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, 'backup', ?2, ?3)", s.user_id,
                     path, now_timestamp());
  (void)report_job_progress(ctx, 99, "Done");
  return JobEnd::Completed;
}

}  // namespace corvane
