// Schedules imported through the commands: XER texts written to the test's
// folder, the import job followed through its progress events, and readers of
// the stored rows.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/job_events.h"
#include "support/project_fixture.h"

namespace corvane::testing {

// One XER record line: the marker and its TAB-separated values.
inline std::string xer_line(const std::string& marker, const std::vector<std::string>& values) {
  std::string line = marker;
  for (const auto& v : values) line += "\t" + v;
  return line + "\n";
}

// A small file: the given TASK rows under the fields task_id, task_name.
inline std::string xer_tasks(const std::vector<std::vector<std::string>>& rows) {
  std::string text = "ERMHDR\t19.12\n" + xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id", "task_name"});
  for (const auto& r : rows) text += xer_line("%R", r);
  return text;
}

inline std::string schedule_fixture_path(const std::string& name) {
  return std::string(CORVANE_FIXTURES) + "/schedule/" + name;
}

class ScheduleFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    if (HasFatalFailure()) return;
    jobs.listen(state);
    project = create_project("P1");
  }

  std::string write_file(const std::string& name, const std::string& bytes) {
    const auto path = dir.path / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::vector<std::string> wait_job(const std::string& job_id) { return jobs.wait(job_id); }

  // Imports the file and answers the job's final report.
  std::string import(const std::string& path, int32_t project_id = 0) {
    auto r = call("start_xer_import", {{"projectId", project_id ? project_id : project}, {"path", path}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    if (!is_ok(r)) return message_of(r);
    auto reports = wait_job(r.value.get<std::string>());
    return reports.empty() ? "" : reports.back();
  }
  std::string import_text(const std::string& text, int32_t project_id = 0) {
    return import(write_file("file.xer", text), project_id);
  }

  int32_t version() { return std::stoi(scalar("SELECT version FROM projects WHERE id = ?1", project)); }
  size_t event_count() { return jobs.count(); }

  int32_t project = 0;
  JobEvents jobs;
};

inline constexpr const char* kDone = "done 100 - -";

}  // namespace corvane::testing
