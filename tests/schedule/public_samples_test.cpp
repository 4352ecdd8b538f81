// Schedule files that other projects publish (tests/fixtures/schedule/public,
// sources and licences in LICENSES.md), imported through the commands: every
// TASK row becomes an activity, every link and WBS node is kept, and the
// version's project fields read as the file has them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/schedule_fixture.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::kDone;
using testing::message_of;

// The "%R" lines under each "%T" of the given table, counted on the file
// itself rather than through the reader under test.
int64_t rows_of(const std::string& path, const std::string& table) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool inside = false;
  int64_t rows = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("%T\t", 0) == 0) {
      inside = line.substr(3) == table;
    } else if (inside && line.rfind("%R\t", 0) == 0) {
      ++rows;
    }
  }
  return rows;
}

class PublicSamples : public testing::ScheduleFixture {};

TEST_F(PublicSamples, EveryTaskRowBecomesAnActivity) {
  const struct {
    const char* file;
    int64_t tasks;  // counted when the file was added
    const char* first_activity;
    const char* name;
    const char* start;
    const char* finish;
    const char* cost;
  } cases[] = {
      {"aspose-tasks-cloud-testXer.xer", 83, "102:A1000:Mau & Ago business", "EventsExample2002", "2000-02-24",
       "2000-08-23", "28632.00"},
      {"groupdocs-conversion-sample.xer", 70, "3:A1000:SubSubTask0", "Project", "2019-05-31", "2019-05-31", "0.00"},
  };
  int32_t version = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = testing::schedule_fixture_path(std::string("public/") + c.file);
    ASSERT_EQ(rows_of(path, "TASK"), c.tasks);
    ASSERT_EQ(import(path), kDone);
    ++version;

    auto list = call("list_schedules", {{"projectId", project}});
    ASSERT_TRUE(is_ok(list)) << message_of(list);
    ASSERT_EQ(list.value.size(), static_cast<size_t>(version));
    Json row = list.value[0];  // newest first
    const int32_t id = row["id"].get<int32_t>();
    EXPECT_EQ(row["sourceFile"], c.file);
    EXPECT_EQ(row["version"], version);
    EXPECT_EQ(row["activities"], c.tasks);
    EXPECT_EQ(row["name"], c.name);
    EXPECT_TRUE(row["dataDate"].is_null());  // neither file has a last_recalc_date
    EXPECT_EQ(row["start"], c.start);
    EXPECT_EQ(row["finish"], c.finish);
    EXPECT_EQ(row["cost"], c.cost);

    EXPECT_EQ(count("SELECT count(DISTINCT ext_id) FROM schedule_activities WHERE schedule_id = ?1", id), c.tasks);
    EXPECT_EQ(scalar("SELECT ext_id || ':' || code || ':' || name FROM schedule_activities WHERE schedule_id = ?1 "
                     "ORDER BY id LIMIT 1",
                     id),
              c.first_activity);
    EXPECT_EQ(count("SELECT count(*) FROM schedule_relationships WHERE schedule_id = ?1", id),
              rows_of(path, "TASKPRED"));
    EXPECT_EQ(count("SELECT count(*) FROM schedule_wbs WHERE schedule_id = ?1", id), rows_of(path, "PROJWBS"));
  }
}

}  // namespace
}  // namespace corvane
