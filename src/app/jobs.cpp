// Background jobs: the hub's registry of cancel flags, the queue and its few
// worker threads, progress reports and their rows and events.
//
// A job holds at most one pooled connection (for its body) and writes its
// progress rows on a connection of its own, outside the pool; with at most
// kMaxRunningJobs bodies running, jobs can never take every pooled
// connection and starve the commands.
#include "app/jobs.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "app/workspace.h"
#include "util/clock.h"
#include "util/decimal.h"
#include "util/pause_point.h"
#include "util/ulid.h"

namespace corvane {

bool job_kind_takes_connection(JobKind k) { return k != JobKind::ExportSelfCheck; }

namespace {

struct QueuedJob {
  std::unique_ptr<JobContext> ctx;
  JobBody body;
  WriteCheck check;
};

struct Outcome {
  JobStatus status;
  std::optional<std::string> error;
};

// Only while the workspace holds the stamp the job began under (?8), when it has one.
constexpr const char* kUpsertJobRow =
    "INSERT INTO jobs (uuid, kind, status, progress, message, error, created_at, updated_at)\n"
    "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7\n"
    "WHERE ?8 IS NULL OR ?8 = (SELECT application_id FROM pragma_application_id())\n"
    "ON CONFLICT(uuid) DO UPDATE SET status = ?3, progress = ?4, message = ?5, error = ?6, updated_at = ?7";

}  // namespace

struct JobHubCore {
  std::shared_ptr<EventEmitter> emitter;
  std::shared_ptr<ConnectionPool> pool;

  std::mutex registry_mu;
  std::map<std::string, std::shared_ptr<std::atomic<bool>>, std::less<>> registry;

  std::mutex claims_mu;
  std::set<std::string, std::less<>> claims;

  std::mutex queue_mu;
  std::condition_variable queue_cv;
  std::deque<QueuedJob> queue;
  std::vector<std::thread> workers;
  int waiting_workers = 0;
  bool stopping = false;

  std::unique_ptr<JobContext> make_context(std::string id, JobKind kind, std::shared_ptr<std::atomic<bool>> flag,
                                           std::shared_ptr<JobHubCore> self) {
    return std::unique_ptr<JobContext>(new JobContext(std::move(id), kind, std::move(flag), std::move(self)));
  }
  static void write_row(JobContext& ctx, const JobProgress& report, bool final_report);
  static bool& stop_seen(JobContext& ctx) { return ctx.stop_seen_; }
};

namespace {

// Stores and emits one report. A row that cannot be written is dropped; the
// event still goes out.
void publish(JobHubCore& core, JobContext& ctx, const JobProgress& report, bool final_report) {
  JobHubCore::write_row(ctx, report, final_report);
  if (core.emitter) emit_job_progress(*core.emitter, report);
}

void finish(JobHubCore& core, JobContext& ctx, const Outcome& outcome) {
  {
    std::lock_guard lock(core.registry_mu);
    core.registry.erase(ctx.job_id());
  }
  JobProgress report{ctx.job_id(), ctx.kind(),   outcome.status, outcome.status == JobStatus::Done ? 100 : 0,
                     std::nullopt, outcome.error};
  publish(core, ctx, report, /*final_report=*/true);
  spdlog::info("job {} ({}) ended {}", ctx.job_id(), enum_text(ctx.kind()), enum_text(outcome.status));
}

Outcome failed(std::string text) { return {JobStatus::Failed, std::move(text)}; }

Outcome run_body(JobHubCore& core, QueuedJob& job) {
  JobContext& ctx = *job.ctx;
  if (ctx.cancel_requested()) return {JobStatus::Cancelled, std::nullopt};  // asked to stop while queued
  std::optional<PooledConnection> conn;
  if (job_kind_takes_connection(ctx.kind())) {
    PoolError err;
    conn = core.pool->try_get(err);
    if (!conn) return failed(command_error_message(command_error_from_pool(err.last_error)));
    conn->get().set_write_check(job.check);
  }
  auto from_error = [&](const CommandError& e) -> Outcome {
    // A body that saw the stop request and then broke off with an error was
    // stopped, not failed.
    if (JobHubCore::stop_seen(ctx)) return {JobStatus::Cancelled, std::nullopt};
    return failed(command_error_message(e));
  };
  try {
    auto r = job.body(ctx, conn ? &conn->get() : nullptr);
    if (!r.ok()) return from_error(r.error());
    // A body that completed has done (and committed) all its work, so the job
    // is done even when a cancel request came too late to stop it.
    if (r.value() == JobEnd::Completed) return {JobStatus::Done, std::nullopt};
    return {JobStatus::Cancelled, std::nullopt};
  } catch (const DecimalError& e) {
    return from_error(CommandError::invalid(e.message()));
  } catch (...) {
    return failed("The job stopped unexpectedly.");
  }
}

void worker_loop(const std::shared_ptr<JobHubCore>& core) {
  std::unique_lock lock(core->queue_mu);
  for (;;) {
    ++core->waiting_workers;
    core->queue_cv.wait(lock, [&] { return core->stopping || !core->queue.empty(); });
    --core->waiting_workers;
    if (core->queue.empty()) return;
    QueuedJob job = std::move(core->queue.front());
    core->queue.pop_front();
    lock.unlock();
    Outcome outcome = run_body(*core, job);
    finish(*core, *job.ctx, outcome);
    job = QueuedJob{};  // drop the context (and its progress connection) before waiting again
    lock.lock();
  }
}

// Queues a registered job and makes sure a worker will take it.
void enqueue(const std::shared_ptr<JobHubCore>& core, QueuedJob job) {
  std::unique_lock lock(core->queue_mu);
  if (core->stopping) {
    lock.unlock();
    finish(*core, *job.ctx, {JobStatus::Cancelled, std::nullopt});
    return;
  }
  core->queue.push_back(std::move(job));
  const bool needs_worker = core->queue.size() > static_cast<std::size_t>(core->waiting_workers) &&
                            core->workers.size() < static_cast<std::size_t>(kMaxRunningJobs);
  if (needs_worker) {
    try {
      core->workers.emplace_back([core] { worker_loop(core); });
    } catch (const std::system_error& e) {
      spdlog::error("could not start a job worker: {}", e.what());
      // With another worker alive the job simply waits its turn; with none it
      // would never run, so it ends here instead of staying "running".
      if (core->workers.empty()) {
        QueuedJob orphan = std::move(core->queue.back());
        core->queue.pop_back();
        lock.unlock();
        finish(*core, *orphan.ctx, failed("The job could not be started."));
        return;
      }
    }
  }
  lock.unlock();
  core->queue_cv.notify_one();
}

}  // namespace

void JobHubCore::write_row(JobContext& ctx, const JobProgress& report, bool final_report) {
  std::lock_guard lock(ctx.progress_mu_);
  if (!ctx.progress_db_) {
    auto c = std::make_unique<Connection>();
    if (Connection::open(ctx.hub_->pool->path(), false, *c) || init_connection(*c)) return;
    ctx.progress_db_ = std::move(c);
  }
  Connection& db = *ctx.progress_db_;
  // A body may report while its own transaction holds the write lock; a
  // running report then soon gives up its row (the next report or the final
  // one rewrites it) rather than stall the body for the full wait. The first
  // and the final report wait like any other writer.
  const bool must_wait = final_report || !ctx.row_written_;
  const auto wait = must_wait ? busy_wait() : std::min(busy_wait(), std::chrono::milliseconds(250));
  (void)db.exec_raw("PRAGMA busy_timeout = " + std::to_string(wait.count()));
  auto st = db.query(kUpsertJobRow, report.job_id, enum_text(report.kind), enum_text(report.status),
                     static_cast<int64_t>(report.progress), report.message, report.error, now_timestamp(),
                     ctx.restore_stamp_);
  if (st.ok() && st->run().ok()) ctx.row_written_ = true;
}

bool report_job_progress(JobContext& ctx, int percent, std::string_view message) {
  if (ctx.cancel_->load() && !ctx.held_to_end_) {
    ctx.stop_seen_ = true;
    return true;
  }
  JobProgress report{ctx.job_id_,          ctx.kind_,   JobStatus::Running, std::clamp(percent, 0, 100),
                     std::string(message), std::nullopt};
  publish(*ctx.hub_, ctx, report, /*final_report=*/false);
  return false;
}

void emit_job_progress(const EventEmitter& emitter, const JobProgress& report) {
  if (!emitter) return;
  try {
    emitter(std::string(kJobProgressEvent), to_json_value(report));
  } catch (...) {
    // A driver that cannot deliver an event must not end the job.
  }
}

// ---- JobHub ----

JobHub::JobHub(std::shared_ptr<EventEmitter> emitter, std::shared_ptr<ConnectionPool> pool)
    : core_(std::make_shared<JobHubCore>()) {
  core_->emitter = std::move(emitter);
  core_->pool = std::move(pool);
}

JobHub::~JobHub() { shutdown(); }

Result<std::string> JobHub::start(JobKind kind, JobBody body, WriteCheck check, std::optional<int32_t> restore_stamp) {
  {
    std::lock_guard lock(core_->queue_mu);
    if (core_->stopping) return CommandError::no_workspace();
  }
  std::string id = new_ulid();
  auto flag = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(core_->registry_mu);
    core_->registry.emplace(id, flag);
  }
  auto ctx = core_->make_context(id, kind, flag, core_);
  ctx->restore_stamp_ = restore_stamp;
  (void)report_job_progress(*ctx, 0, "Started");
  enqueue(core_, QueuedJob{std::move(ctx), std::move(body), std::move(check)});
  return id;
}

bool JobHub::cancel(std::string_view job_id) {
  std::lock_guard lock(core_->registry_mu);
  auto it = core_->registry.find(job_id);
  if (it == core_->registry.end()) return false;
  it->second->store(true);
  return true;
}

void JobHub::shutdown() {
  std::deque<QueuedJob> queued;
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(core_->queue_mu);
    core_->stopping = true;
    queued.swap(core_->queue);
    workers.swap(core_->workers);
  }
  {
    std::lock_guard lock(core_->registry_mu);
    for (auto& [id, flag] : core_->registry) flag->store(true);
  }
  core_->queue_cv.notify_all();
  for (auto& job : queued) finish(*core_, *job.ctx, {JobStatus::Cancelled, std::nullopt});
  for (auto& t : workers) {
    // A job body that closes its own workspace must not wait for itself.
    if (t.get_id() == std::this_thread::get_id())
      t.detach();
    else
      t.join();
  }
}

std::optional<RunClaim> JobHub::claim(std::string key) {
  std::lock_guard lock(core_->claims_mu);
  if (!core_->claims.insert(key).second) return std::nullopt;
  return RunClaim(core_, std::move(key));
}

RunClaim::~RunClaim() {
  if (!hub_) return;
  std::lock_guard lock(hub_->claims_mu);
  hub_->claims.erase(key_);
}

// ---- over the application state ----

Result<std::string> start_job(AppState& state, JobKind kind, JobBody body, const Connection* starter) {
  std::shared_lock lock(state.workspace_mutex);
  if (!state.workspace || !state.workspace->jobs) return CommandError::no_workspace();
  return state.workspace->jobs->start(kind, std::move(body), starter ? starter->write_check() : WriteCheck{},
                                      state.workspace->restore_stamp.load());
}

Result<std::shared_ptr<JobHub>> workspace_jobs(AppState& state) {
  std::shared_lock lock(state.workspace_mutex);
  if (!state.workspace || !state.workspace->jobs) return CommandError::no_workspace();
  return state.workspace->jobs;
}

bool cancel_job(AppState& state, std::string_view job_id) {
  std::shared_lock lock(state.workspace_mutex);
  if (!state.workspace || !state.workspace->jobs) return false;
  return state.workspace->jobs->cancel(job_id);
}

}  // namespace corvane
