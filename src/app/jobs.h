// Background jobs: operations too long for a command's answer. A starting
// command registers the job in the open workspace's hub, which sends the first
// progress report and queues the job for one of a few worker threads; from then
// on the front end follows it through "job://progress" events, and the same
// reports are kept as one row per job in table `jobs`. Stopping is
// cooperative: a body learns of a cancel request when it next reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/pool.h"
#include "util/enum_codec.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

inline constexpr std::string_view kJobProgressEvent = "job://progress";

// At most this many job bodies run at once; later jobs wait in a queue. Kept
// below the pool's four connections so jobs never leave commands without one.
inline constexpr int kMaxRunningJobs = 2;

#define JOB_STATUS_VALUES(V) \
  V(Running, "running")      \
  V(Done, "done")            \
  V(Failed, "failed")        \
  V(Cancelled, "cancelled")
CVZ_ENUM(JobStatus, JOB_STATUS_VALUES)

// The job kinds; each starting command has its own.
#define JOB_KIND_VALUES(V)                          \
  V(ExportSelfCheck, "export-self-check")           \
  V(XerImport, "xer-import")                        \
  V(ReportExport, "report-export")                  \
  V(ProjectFromDocuments, "project-from-documents") \
  V(ProjectBackup, "project-backup")
CVZ_ENUM(JobKind, JOB_KIND_VALUES)

#define JOB_PROGRESS_FIELDS(F)                      \
  F(std::string, job_id, "jobId")                   \
  F(JobKind, kind, "kind")                          \
  F(JobStatus, status, "status")                    \
  F(int32_t, progress, "progress")                  \
  F(std::optional<std::string>, message, "message") \
  F(std::optional<std::string>, error, "error")
CVZ_RECORD(JobProgress, JOB_PROGRESS_FIELDS)

// Whether the worker hands the body a pooled connection for its whole run.
bool job_kind_takes_connection(JobKind k);

struct JobHubCore;  // the part of a hub that its jobs share

// The right to be the one run of its kind for a key (one takeover import of a
// project at a time). Released when dropped, however the run ends.
class RunClaim {
 public:
  RunClaim(RunClaim&& o) noexcept : hub_(std::move(o.hub_)), key_(std::move(o.key_)) {}
  RunClaim& operator=(RunClaim&&) = delete;
  RunClaim(const RunClaim&) = delete;
  RunClaim& operator=(const RunClaim&) = delete;
  ~RunClaim();

 private:
  friend class JobHub;
  RunClaim(std::shared_ptr<JobHubCore> hub, std::string key) : hub_(std::move(hub)), key_(std::move(key)) {}
  std::shared_ptr<JobHubCore> hub_;
  std::string key_;
};

// What a job body receives; it lives as long as the job.
class JobContext {
 public:
  const std::string& job_id() const { return job_id_; }
  JobKind kind() const { return kind_; }
  bool cancel_requested() const { return cancel_->load(); }
  // From here on the body runs to its end whatever is asked: reports no longer
  // answer "stop", so a later failure is reported as the failure it is, not
  // as a cancel that would hide what the body had already written.
  void hold_to_end() { held_to_end_ = true; }

 private:
  friend struct JobHubCore;
  friend class JobHub;
  friend bool report_job_progress(JobContext& ctx, int percent, std::string_view message);
  JobContext(std::string id, JobKind kind, std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<JobHubCore> hub)
      : job_id_(std::move(id)), kind_(kind), cancel_(std::move(cancel)), hub_(std::move(hub)) {}

  std::string job_id_;
  JobKind kind_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<JobHubCore> hub_;
  // Set once a report has answered "stop"; an error after that is the stop.
  bool stop_seen_ = false;
  bool held_to_end_ = false;
  // Until the row exists a report waits out other writers like any command;
  // later running reports give up quickly (see publish in jobs.cpp).
  bool row_written_ = false;
  // Set from the start: see JobHub::start.
  std::optional<int32_t> restore_stamp_;
  // The job's own connection for its progress rows, opened on first use, so a
  // report never takes a pooled connection while the body holds one.
  std::mutex progress_mu_;
  std::unique_ptr<Connection> progress_db_;
};

// Reports progress (percent clamped to 0..100). Answers true, and reports
// nothing, once the job has been asked to stop.
bool report_job_progress(JobContext& ctx, int percent, std::string_view message);

// How a body that did not fail ended.
enum class JobEnd {
  Completed,  // all of its work is done (and committed)
  Stopped,    // it stopped because it was asked to, leaving nothing half done
};
// `db` is the job's pooled connection for kinds that take one, else nullptr.
using JobBody = std::function<Result<JobEnd>(JobContext& ctx, Connection* db)>;

class JobHub {
 public:
  JobHub(std::shared_ptr<EventEmitter> emitter, std::shared_ptr<ConnectionPool> pool);
  ~JobHub();
  JobHub(const JobHub&) = delete;
  JobHub& operator=(const JobHub&) = delete;

  // Registers the job, reports "Started" and queues it; answers its id.
  // A hub that is shutting down refuses with "No workspace is open.". The
  // body's connection carries `check` (the starting command's write check),
  // and with `restore_stamp` the job's rows are written only while the
  // workspace holds that stamp: a job queued before another program's
  // restore writes nothing into the restored state.
  Result<std::string> start(JobKind kind, JobBody body, WriteCheck check = {},
                            std::optional<int32_t> restore_stamp = std::nullopt);
  // Sets the cancel flag of a registered job; false for an unknown or ended one.
  bool cancel(std::string_view job_id);
  // Asks every job to stop, ends queued jobs as cancelled and waits for the
  // workers to finish; called before the workspace is closed or replaced.
  void shutdown();
  // Claims `key` for a run; nothing while another run holds it.
  std::optional<RunClaim> claim(std::string key);

 private:
  std::shared_ptr<JobHubCore> core_;
};

// The start procedure of every job-starting command, run after its own checks:
// finds the open workspace's hub under the workspace read lock and starts the
// job there, its writes held to the command's write check (`starter`, the
// command's connection) and its rows to the restore stamp this program knows.
// No workspace open: noWorkspace "No workspace is open.".
Result<std::string> start_job(AppState& state, JobKind kind, JobBody body, const Connection* starter = nullptr);
// Cancels a job of the workspace open now; false when none is open.
bool cancel_job(AppState& state, std::string_view job_id);
// The hub of the workspace open now, for a command that claims a run. No
// workspace open: noWorkspace "No workspace is open.".
Result<std::shared_ptr<JobHub>> workspace_jobs(AppState& state);

// Sends one report as "job://progress"; a failing emitter is ignored.
void emit_job_progress(const EventEmitter& emitter, const JobProgress& report);

}  // namespace corvane
