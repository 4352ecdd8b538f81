// Background jobs over a real workspace: the reports from "Started" to the
// final one, cancellation, failures, the cap on running jobs and shut-down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/jobs.h"
#include "support/raw_files.h"
#include "support/workspace_fixture.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Waits for a condition another thread brings about; the long ceiling only
// keeps a broken build from hanging the run.
class Signal {
 public:
  // Runs the change under the lock and only then wakes the waiters, so none can miss it between
  // testing its condition and going to sleep. The mutex is not recursive: a change that calls
  // update or wait on the same Signal would deadlock.
  void update(const std::function<void()>& change) {
    {
      std::lock_guard lock(mu_);
      change();
    }
    cv_.notify_all();
  }
  // The condition runs under the lock, so it may read whatever update changes. It is tested again
  // only on a wake-up, so a change made outside update may go unnoticed until the time runs out.
  // Returns false if the condition still does not hold after 60 seconds.
  bool wait(const std::function<bool()>& ready) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, 60s, ready);
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
};

// Collects every job://progress event.
struct EventLog {
  Signal signal;
  // Holds the events of all jobs in order of arrival; read and written only under the signal's
  // lock.
  std::vector<std::pair<std::string, Json>> events;

  void record(const std::string& name, const Json& payload) {
    signal.update([&] { events.emplace_back(name, payload); });
  }
  // The emitter keeps a bare pointer to this log, so the log has to live as long as anything that
  // may still report through it.
  std::shared_ptr<EventEmitter> emitter() {
    return std::make_shared<EventEmitter>([this](const std::string& n, const Json& p) { record(n, p); });
  }
  // A snapshot of the job's reports so far. The condition answers true at once, so wait serves
  // only to hold the lock and never blocks.
  std::vector<Json> of(const std::string& id) {
    std::vector<Json> out;
    signal.wait([&] {
      out.clear();
      for (const auto& [name, p] : events)
        if (p["jobId"] == id) out.push_back(p);
      return true;
    });
    return out;
  }
  // The job's reports once its final one has arrived.
  std::vector<Json> until_final(const std::string& id) {
    std::vector<Json> out;
    bool ended = signal.wait([&] {
      // The condition may run many times, so the list is rebuilt on each pass; otherwise earlier
      // reports would be collected twice.
      out.clear();
      for (const auto& [name, p] : events) {
        EXPECT_EQ(name, "job://progress");
        if (p["jobId"] == id) out.push_back(p);
      }
      // Any status other than "running" is final. The test for empty comes first because back() on
      // an empty vector is undefined.
      return !out.empty() && out.back()["status"] != "running";
    });
    EXPECT_TRUE(ended) << "job " << id << " never ended";
    return out;
  }
};

// Puts a report on one line as status, progress, message and error, with a dash for null: a first
// report reads "running 0 Started -" and a successful end "done 100 - -".
std::string brief(const Json& p) {
  std::string s = p["status"].get<std::string>() + " " + std::to_string(p["progress"].get<int>());
  s += p["message"].is_null() ? " -" : " " + p["message"].get<std::string>();
  s += p["error"].is_null() ? " -" : " " + p["error"].get<std::string>();
  return s;
}
std::vector<std::string> briefs(const std::vector<Json>& reports) {
  std::vector<std::string> out;
  for (const auto& p : reports) out.push_back(brief(p));
  return out;
}

class Jobs : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this return the next
    // line could use a workspace that was never opened.
    if (HasFatalFailure()) return;
    // A hub of the fixture's own on the workspace's pool. Tests that go through start_job or a
    // command do not use it; they point state.emitter at the log instead.
    hub = std::make_shared<JobHub>(log.emitter(), state.workspace->pool);
  }
  void TearDown() override {
    // The hub stops first, so no worker is still using the pool when the base class tears down the
    // workspace. It is null if SetUp returned early.
    if (hub) hub->shutdown();
    WorkspaceFixture::TearDown();
  }

  // A refused start fails the test and gives an empty id.
  std::string start(JobKind kind, JobBody body) {
    auto id = hub->start(kind, std::move(body));
    EXPECT_TRUE(id.ok()) << id.error().message;
    return id.ok() ? id.value() : std::string();
  }

  int64_t row_count() {
    auto conn = db();
    auto st = conn->query("SELECT count(*) FROM jobs");
    EXPECT_TRUE(st.ok() && st->step().value());
    return st->int64(0);
  }

  // The job's row as "status progress message error".
  std::string row(const std::string& id) {
    auto conn = db();
    auto st = conn->query("SELECT status, progress, message, error FROM jobs WHERE uuid = ?1", id);
    EXPECT_TRUE(st.ok());
    auto has = st->step();
    if (!has.ok() || !has.value()) return "no row";
    // The row is put in the shape of a report so that brief formats both, and one expected string
    // can be compared with the event and with the stored row.
    Json p = {{"status", st->text(0)}, {"progress", st->int64(1)}, {"message", nullptr}, {"error", nullptr}};
    if (!st->is_null(2)) p["message"] = st->text(2);
    if (!st->is_null(3)) p["error"] = st->text(3);
    return brief(p);
  }

  EventLog log;  // outlives the hub
  std::shared_ptr<JobHub> hub;
};

TEST_F(Jobs, ACompletedJobReportsFromStartedToDone) {
  bool got_connection = false;
  const std::string id = start(JobKind::XerImport, [&](JobContext& ctx, Connection* db) -> Result<JobEnd> {
    got_connection = db != nullptr;
    // The return value tells the body whether to stop; false means carry on.
    EXPECT_FALSE(report_job_progress(ctx, 30, "Reading activities"));
    // Progress is capped: 150 is reported as 100 in the list expected below.
    EXPECT_FALSE(report_job_progress(ctx, 150, "Writing"));
    return JobEnd::Completed;
  });
  ASSERT_EQ(id.size(), 26u);

  // "Started" is out before start() answers with the id.
  auto at_start = log.of(id);
  ASSERT_FALSE(at_start.empty());
  EXPECT_EQ(at_start[0].dump(),
            R"({"jobId":")" + id +
                R"(","kind":"xer-import","status":"running","progress":0,"message":"Started","error":null})");

  // The final report carries no message; the last running one is not repeated.
  EXPECT_EQ(briefs(log.until_final(id)),
            (std::vector<std::string>{"running 0 Started -", "running 30 Reading activities -", "running 100 Writing -",
                                      "done 100 - -"}));
  EXPECT_TRUE(got_connection);
  // The row is read as soon as the final report has arrived, so this holds only if the end is
  // stored before it is reported.
  EXPECT_EQ(row(id), "done 100 - -");
  auto conn = db();
  auto st = conn->query("SELECT kind, created_at <= updated_at FROM jobs WHERE uuid = ?1", id);
  ASSERT_TRUE(st.ok() && st->step().value());
  EXPECT_EQ(st->text(0), "xer-import");
  EXPECT_TRUE(st->boolean(1));
}

TEST_F(Jobs, TheSelfCheckKindRunsWithoutAConnection) {
  // Needed beside the pointer, which starts as null: without it, a body that never ran would look
  // like one that was given no connection.
  bool ran = false;
  Connection* given = nullptr;
  const std::string id = start(JobKind::ExportSelfCheck, [&](JobContext&, Connection* db) -> Result<JobEnd> {
    ran = true;
    given = db;
    return JobEnd::Completed;
  });
  EXPECT_EQ(log.until_final(id).front()["kind"], "export-self-check");
  EXPECT_TRUE(ran);
  EXPECT_EQ(given, nullptr);
}

TEST_F(Jobs, EndingsOfABody) {
  struct Case {
    const char* what;
    JobBody body;
    const char* final_report;
  };
  std::string row_mid_run;
  const std::vector<Case> cases = {
      {"returns an error",
       [&](JobContext& ctx, Connection* db) -> Result<JobEnd> {
         report_job_progress(ctx, 50, "Halfway");
         // The row holds the running report until the final one replaces it.
         auto st = db->query("SELECT message FROM jobs WHERE uuid = ?1", ctx.job_id());
         // The body sees its own progress through its own connection while it is still running. If
         // no row is found the string stays empty and the check after the loop fails.
         if (st.ok() && st->step().value()) row_mid_run = st->text(0);
         return CommandError::invalid("The file is not an XER file.");
       },
       "failed 0 - The file is not an XER file."},
      {"throws", [](JobContext&, Connection*) -> Result<JobEnd> { throw std::runtime_error("boom"); },
       "failed 0 - The job stopped unexpectedly."},
      {"says it stopped", [](JobContext&, Connection*) -> Result<JobEnd> { return JobEnd::Stopped; },
       "cancelled 0 - -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = start(JobKind::XerImport, c.body);
    // A failed job goes back to progress 0, even after reporting 50. An error's message is passed
    // on as it is, but the text of an exception, "boom" here, is replaced by a general sentence.
    EXPECT_EQ(brief(log.until_final(id).back()), c.final_report);
    EXPECT_EQ(row(id), c.final_report);
    EXPECT_FALSE(hub->cancel(id)) << "an ended job is no longer registered";
  }
  EXPECT_EQ(row_mid_run, "Halfway");
}

// Cancel and the body's answer to it: a stop it saw ends as cancelled; work it
// finished (and committed) before it learned of the request ends as done.
TEST_F(Jobs, CancelEndsAsTheBodyLeftIt) {
  enum class Reply { StopAtReport, ErrorAfterStop, FinishAnyway };
  struct Case {
    const char* what;
    Reply reply;
    const char* final_report;
  };
  const std::vector<Case> cases = {
      {"stops at its next report", Reply::StopAtReport, "cancelled 0 - -"},
      {"breaks off with an error after the stop", Reply::ErrorAfterStop, "cancelled 0 - -"},
      {"had already committed its work", Reply::FinishAnyway, "done 100 - -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Signal s;
    bool entered = false;
    const std::string id = start(JobKind::XerImport, [&](JobContext& ctx, Connection*) -> Result<JobEnd> {
      // Tells the test that the body is running. A cancel sent earlier could reach the job while
      // it still waits its turn, and then the body would not run at all.
      s.update([&] { entered = true; });
      s.wait([&] { return ctx.cancel_requested(); });
      if (c.reply == Reply::FinishAnyway) return JobEnd::Completed;
      // If this report did not learn of the stop, the job would end as done and the case would
      // fail.
      if (!report_job_progress(ctx, 60, "Still working")) return JobEnd::Completed;
      // Once the stop has been seen, an error counts as its consequence and the job ends as
      // cancelled, not failed.
      if (c.reply == Reply::ErrorAfterStop) return CommandError::database("interrupted");
      return JobEnd::Stopped;
    });
    ASSERT_TRUE(s.wait([&] { return entered; }));
    // Cancelling does not wake this Signal by itself; making the request inside update does. The
    // body needs the same lock to go on, so the job is still registered at the second request.
    s.update([&] {  // the body cannot go on while this runs
      EXPECT_TRUE(hub->cancel(id));
      EXPECT_TRUE(hub->cancel(id)) << "a second request also finds the job";
    });
    // "Still working" is missing from the list: the report that learns of the stop is not sent
    // out.
    EXPECT_EQ(briefs(log.until_final(id)), (std::vector<std::string>{"running 0 Started -", c.final_report}));
    EXPECT_EQ(row(id), c.final_report);
    EXPECT_FALSE(hub->cancel(id));
  }
}

TEST_F(Jobs, CancelJobLooksInTheOpenWorkspace) {
  *state.emitter = [this](const std::string& name, const Json& p) { log.record(name, p); };
  Signal s;
  bool entered = false;
  auto id = start_job(state, JobKind::ProjectBackup, [&](JobContext& ctx, Connection*) -> Result<JobEnd> {
    s.update([&] { entered = true; });
    s.wait([&] { return ctx.cancel_requested(); });
    return report_job_progress(ctx, 90, "Packing") ? JobEnd::Stopped : JobEnd::Completed;
  });
  ASSERT_TRUE(id.ok());
  ASSERT_TRUE(s.wait([&] { return entered; }));
  // An id that belongs to no job is answered with false, not with an error.
  EXPECT_EQ(call("cancel_job", JsonIn{{"jobId", "01ARZ3NDEKTSV4RRFFQ69G5FAV"}}).value, false);
  Envelope e;
  s.update([&] { e = call("cancel_job", JsonIn{{"jobId", id.value()}}); });
  EXPECT_EQ(e.to_json().dump(), R"({"ok":true})");
  EXPECT_EQ(brief(log.until_final(id.value()).back()), "cancelled 0 - -");
  EXPECT_EQ(call("cancel_job", JsonIn{{"jobId", id.value()}}).value, false);

  close_workspace_db(state);
  // With no workspace open, cancelling still answers false, while starting a job is refused with
  // an error.
  EXPECT_EQ(call("cancel_job", JsonIn{{"jobId", id.value()}}).value, false);
  auto refused = start_job(state, JobKind::ProjectBackup,
                           [](JobContext&, Connection*) -> Result<JobEnd> { return JobEnd::Completed; });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), CommandError::no_workspace());
}

// A job started before another program restored the workspace writes
// nothing into the restored state: its writes are held to the checks of the
// command that started it, and its rows to the state it was started in.
TEST_F(Jobs, AJobOvertakenByAnotherProgramsRestoreWritesNothing) {
  *state.emitter = [this](const std::string& name, const Json& p) { log.record(name, p); };
  exec(
      "INSERT INTO users (uuid, name, username, password_hash, created_at, updated_at) "
      "VALUES ('01J00000000000000000000ANN', 'Ann', 'ann', 'x', 't', 't')");
  const int32_t ann = std::stoi(scalar("SELECT id FROM users WHERE username = 'ann'"));
  exec("INSERT INTO user_roles (user_id, role_id) SELECT " + std::to_string(ann) +
       ", id FROM roles WHERE key = 'admin'");
  start_session(state, ann);
  // The gate's connection is handed to start_job below, which ties the job's writes to the session
  // checked here.
  auto gate = require_session(state);
  ASSERT_TRUE(gate.ok()) << gate.error().message;
  Signal s;
  bool restored = false;
  auto id = start_job(
      state, JobKind::ProjectBackup,
      [&](JobContext&, Connection* db) -> Result<JobEnd> {
        s.wait([&] { return restored; });
        // The write is expected to be refused, and the macro then returns its error as the body's
        // result, so Completed is not reached.
        CVZ_TRY_STATUS(db->execute("INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'late', '1')", ann));
        return JobEnd::Completed;
      },
      &gate.value().conn.get());
  ASSERT_TRUE(id.ok());
  // Another program's restore, as this program finds it in the file: a new stamp.
  testing::exec_raw(workspace_path, "PRAGMA application_id = 4242");
  // Released only after the stamp has changed, so the body cannot write before the restore.
  s.update([&] { restored = true; });
  // A job's error of the session kind is told as a sign-in.
  EXPECT_EQ(brief(log.until_final(id.value()).back()), "failed 0 - Please log in.");
  EXPECT_EQ(count("SELECT count(*) FROM user_settings WHERE key = 'late'"), 0);
  // Report and row differ here: the failure is announced, but the row keeps its first state
  // because the job's end is not written into the restored file.
  EXPECT_EQ(row(id.value()), "running 0 Started -");
}

// Two jobs run at once; the rest wait their turn. Jobs then hold at most two
// pooled connections and write their progress on connections of their own,
// so commands still get connections and reports are still stored.
TEST_F(Jobs, RunningJobsAreCappedAndCannotStarveThePool) {
  // The counts below are worked out for a cap of two, so another value stops the test here.
  ASSERT_EQ(kMaxRunningJobs, 2);
  Signal s;
  int running = 0, most_running = 0, reported = 0;
  bool report_now = false, finish = false;
  // Elements of vector<bool> share bytes, so even writes to different elements need the lock that
  // update takes.
  std::vector<bool> ran(4, false);
  auto body = [&](int n) {
    // n is captured by value because the outer lambda's parameter is gone by the time the job
    // runs.
    return [&, n](JobContext& ctx, Connection*) -> Result<JobEnd> {
      s.update([&] {
        ran[n] = true;
        most_running = std::max(most_running, ++running);
      });
      s.wait([&] { return report_now; });
      report_job_progress(ctx, 50, "Halfway");
      // Counted after the report has returned, so once both are counted the test knows that
      // neither report had to wait for a pooled connection.
      s.update([&] { ++reported; });
      s.wait([&] { return finish; });
      s.update([&] { --running; });
      return JobEnd::Completed;
    };
  };
  std::vector<std::string> ids;
  for (int n = 0; n < 4; ++n) ids.push_back(start(JobKind::ReportExport, body(n)));
  ASSERT_TRUE(s.wait([&] { return running == 2; }));

  {
    // The two connections the jobs leave are there for commands.
    auto first = workspace_connection(state);
    auto second = workspace_connection(state);
    ASSERT_TRUE(first.ok() && second.ok());
    // With every pooled connection taken, the running jobs' reports are stored.
    s.update([&] { report_now = true; });
    ASSERT_TRUE(s.wait([&] { return reported == 2; }));
  }
  // Runs after the block above has given its two connections back, because row needs one from the
  // pool.
  for (int n = 0; n < 4; ++n)
    if (ran[n]) {
      EXPECT_EQ(row(ids[n]), "running 50 Halfway -");
    }

  // A job cancelled while it waits never runs its body.
  int queued = ran[2] ? 3 : 2;
  EXPECT_FALSE(ran[queued]);
  // Cancelled before the running jobs may finish, so no free place can let it start first.
  EXPECT_TRUE(hub->cancel(ids[queued]));
  s.update([&] { finish = true; });
  for (int n = 0; n < 4; ++n) {
    std::string final_report = brief(log.until_final(ids[n]).back());
    EXPECT_EQ(final_report, n == queued ? "cancelled 0 - -" : "done 100 - -") << n;
  }
  EXPECT_FALSE(ran[queued]);
  EXPECT_EQ(most_running, 2);
}

TEST_F(Jobs, ShutdownStopsEveryJobAndWaitsForIt) {
  Signal s;
  int entered = 0, exited = 0;
  auto body = [&](JobContext& ctx, Connection*) -> Result<JobEnd> {
    s.update([&] { ++entered; });
    // shutdown() only sets the flag, so the body looks at it as a long loop would.
    while (!ctx.cancel_requested()) std::this_thread::sleep_for(1ms);
    // The report sees the stop and returns true, so the body ends as Stopped.
    JobEnd end = report_job_progress(ctx, 10, "Working") ? JobEnd::Stopped : JobEnd::Completed;
    s.update([&] { ++exited; });
    return end;
  };
  std::vector<std::string> ids;
  for (int n = 0; n < 3; ++n) ids.push_back(start(JobKind::XerImport, body));
  // Three jobs are started but only two can enter; the third is still waiting when the hub shuts
  // down.
  ASSERT_TRUE(s.wait([&] { return entered == 2; }));

  hub->shutdown();
  s.update([&] { EXPECT_EQ(exited, 2) << "shutdown returned before its workers ended"; });
  // Reads the log without waiting: every final report, the waiting job's included, has to be out
  // by the time shutdown returns.
  for (const auto& id : ids)
    EXPECT_EQ(briefs(log.of(id)), (std::vector<std::string>{"running 0 Started -", "cancelled 0 - -"}));
  EXPECT_EQ(entered, 2);

  auto refused = hub->start(JobKind::XerImport, body);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), CommandError::no_workspace());
}

TEST_F(Jobs, TheSelfCheckRunsThroughTheCommand) {
  *state.emitter = [this](const std::string& name, const Json& p) { log.record(name, p); };
  Envelope e = call("start_export_self_check");
  EXPECT_EQ(e.to_json().dump(), R"({"error":{"kind":"notLoggedIn","message":"Please log in."}})");
  EXPECT_EQ(row_count(), 0) << "a refused start registers and stores nothing";

  // Setting up the first admin also signs that user in, as the same command is accepted right
  // afterwards.
  ASSERT_EQ(
      call("setup_first_admin", {{"name", "Ada"}, {"username", "admin"}, {"password", "correct horse battery"}}).kind,
      Envelope::Kind::Ok);
  e = call("start_export_self_check");
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << e.to_json().dump();
  const std::string id = e.value.get<std::string>();
  auto reports = log.until_final(id);
  EXPECT_EQ(brief(reports.front()), "running 0 Started -");
  EXPECT_EQ(brief(reports.back()), "done 100 - -");
  EXPECT_EQ(reports.back()["kind"], "export-self-check");
  EXPECT_EQ(row(id), "done 100 - -");
  // One row in all, the accepted start's.
  EXPECT_EQ(row_count(), 1);
}

}  // namespace
}  // namespace corvane
