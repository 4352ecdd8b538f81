// The "job://progress" events of a test's workspace, kept as they arrive, and
// a wait for one job's end, for suites that start background jobs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "util/record.h"

namespace corvane::testing {

class JobEvents {
 public:
  // Replaces the state's emitter; the events outlive nothing but this object.
  void listen(AppState& state) {
    *state.emitter = [this](const std::string& name, const Json& payload) {
      if (name != "job://progress") return;
      {
        std::lock_guard lock(mu_);
        events_.push_back(payload);
      }
      cv_.notify_all();
    };
  }

  // The job's reports as "status progress message error", once it has ended.
  std::vector<std::string> wait(const std::string& job_id) {
    std::vector<std::string> out;
    std::unique_lock lock(mu_);
    const bool ended = cv_.wait_for(lock, std::chrono::seconds(60), [&] {
      out.clear();
      for (const auto& p : events_) {
        if (p["jobId"] != job_id) continue;
        std::string s = p["status"].get<std::string>() + " " + std::to_string(p["progress"].get<int>());
        s += p["message"].is_null() ? " -" : " " + p["message"].get<std::string>();
        s += p["error"].is_null() ? " -" : " " + p["error"].get<std::string>();
        out.push_back(s);
      }
      return !out.empty() && out.back().rfind("running", 0) != 0;
    });
    EXPECT_TRUE(ended) << "job " << job_id << " never ended";
    return out;
  }

  // Waits until the job has sent a report with `message`, or has ended.
  void wait_report(const std::string& job_id, const std::string& message) {
    std::unique_lock lock(mu_);
    const bool seen = cv_.wait_for(lock, std::chrono::seconds(60), [&] {
      for (const auto& p : events_) {
        if (p["jobId"] != job_id) continue;
        if (p["status"] != "running" || p["message"] == message) return true;
      }
      return false;
    });
    EXPECT_TRUE(seen) << "job " << job_id << " never reported " << message;
  }

  std::size_t count() {
    std::lock_guard lock(mu_);
    return events_.size();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Json> events_;
};

}  // namespace corvane::testing
