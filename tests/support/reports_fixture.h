// Reports composed through the commands from a small priced project: the
// payment rows come from the valuation fixture, the report export jobs are
// followed through their progress events, and workbooks are read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/job_events.h"
#include "support/valuation_fixture.h"

namespace corvane::testing {

class ReportsFixture : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    if (HasFatalFailure()) return;
    jobs.listen(state);
  }

  Envelope build(const std::string& key, JsonIn params = JsonIn::object(), int32_t project_id = 0) {
    return call("build_report", {{"projectId", project_id ? project_id : project}, {"key", key}, {"params", params}});
  }
  // The document of a report that must build.
  Json report(const std::string& key, JsonIn params = JsonIn::object()) {
    auto e = build(key, std::move(params));
    EXPECT_TRUE(is_ok(e)) << key << ": " << message_of(e);
    return e.value;
  }
  static Json block(const Json& doc, std::size_t i) { return doc["blocks"].at(i); }

  std::vector<std::string> wait_job(const std::string& job_id) { return jobs.wait(job_id); }
  // Starts an export and answers the job's reports, or the command's refusal.
  std::vector<std::string> export_report(const std::string& key, const std::string& format, const std::string& path,
                                         JsonIn params = JsonIn::object()) {
    auto r = call("start_report_export",
                  {{"projectId", project}, {"key", key}, {"params", params}, {"format", format}, {"path", path}});
    if (!is_ok(r)) return {"refused " + message_of(r)};
    return wait_job(r.value.get<std::string>());
  }

  JobEvents jobs;
};

inline constexpr const char* kExportDone = "done 100 - -";

}  // namespace corvane::testing
