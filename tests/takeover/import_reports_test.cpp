// Stored import reports: the newest report of a project by insertion, whatever
// its kind or timestamp; the stored text of a takeover summary; who may read.
#include <gtest/gtest.h>

#include "repo/documents/reads.h"
#include "repo/takeover/reads.h"
#include "support/project_fixture.h"

namespace corvane::testing {
namespace {

// Stores reports directly through save_import_report and reads them back through the
// latest_import_report command, so the tests see what a caller of the command gets. The fixture
// holds two projects, so that a report of one can be shown not to answer for the other. Insertion
// order, clock time, kind, project and the reader's rights are varied against each other to show
// which of them decide the answer.
class ImportReportsTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("R-1");
    other = create_project("R-2");
  }
  // Saves as the signed-in administrator, as the imports do.
  void save(int32_t project_id, const char* kind, const JsonIn& report) {
    // A failed ASSERT leaves just this helper: the failure is recorded, but the calling test runs
    // on.
    auto conn = db();
    auto session = load_session(*conn, admin_id);
    ASSERT_TRUE(session);
    auto r = save_import_report(*conn, *session, project_id, kind, report);
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  // Names no kind, so a report of any kind can be the answer.
  Envelope latest(int32_t project_id) { return call("latest_import_report", {{"projectId", project_id}}); }

  int32_t other = 0;
};

TEST_F(ImportReportsTest, NewestByInsertionWhateverItsKindOrTime) {
  // A project without reports is answered with success and null, not with an error.
  auto none = latest(project);
  ASSERT_TRUE(is_ok(none)) << message_of(none);
  EXPECT_TRUE(none.value.is_null());

  // The clock goes back a day between the two saves. Ordered by creation time, the documents
  // report of 2 March would win; ordered by insertion, the takeover report of 1 March does.
  set_test_clock(make_utc_time(2026, 3, 2, 9, 0, 0));
  save(project, "documents", JsonIn{{"items", 3}});
  set_test_clock(make_utc_time(2026, 3, 1, 9, 0, 0));  // earlier, yet inserted last
  // The expected text below shows the places of these figures: 1 certificate, 2 payments and 4
  // costs.
  TakeoverSummary summary{1, 2, 0, 4, 0, {{"warn", "Cost report, row 3", "Bad date.", "Fix it."}}};
  save(project, "takeover", takeover_summary_json(summary));
  save(other, "documents", JsonIn{{"items", 9}});  // another project's newer report
  // Ends the set time before the reads, so nothing after this runs on it.
  set_test_clock(std::nullopt);

  auto r = latest(project);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // The report comes back as a string within the answer, hence the escaped quotes, and its keys
  // are in alphabetical order. The whole dump is compared, so an added or renamed key fails here.
  EXPECT_EQ(r.value.dump(),
            R"({"kind":"takeover","createdAt":"2026-03-01T09:00:00+00:00","json":"{\"certificates\":1,\"costs\":4,)"
            R"(\"findings\":[{\"area\":\"Cost report, row 3\",\"fix\":\"Fix it.\",\"severity\":\"warn\",)"
            R"(\"text\":\"Bad date.\"}],\"payments\":2,\"subcontractors\":0,\"variations\":0}"})");
  EXPECT_EQ(scalar("SELECT created_by FROM import_reports ORDER BY id DESC LIMIT 1"), std::to_string(admin_id));

  // Asked for one kind: the newest report of that kind, whatever newer
  // reports of another kind stand above it.
  const struct {
    int32_t project;
    const char* kind;
    const char* json;  // nullptr: none
  } kinds[] = {
      {project, "documents", R"({"items":3})"},
      {other, "documents", R"({"items":9})"},
      {other, "takeover", nullptr},
      {project, "other", nullptr},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(std::string(k.kind) + (k.project == project ? " of R-1" : " of R-2"));
    auto asked = call("latest_import_report", {{"projectId", k.project}, {"kind", k.kind}});
    ASSERT_TRUE(is_ok(asked)) << message_of(asked);
    // Folds the answer into one string, with "none" for null, so that one comparison covers both
    // the found and the missing reports.
    EXPECT_EQ(asked.value.is_null()
                  ? "none"
                  : asked.value["kind"].get<std::string>() + " " + asked.value["json"].get<std::string>(),
              k.json ? std::string(k.kind) + " " + k.json : "none");
  }
}

TEST_F(ImportReportsTest, SaveRefusesAProjectThatDoesNotExist) {
  auto conn = db();
  auto session = load_session(*conn, admin_id);
  ASSERT_TRUE(session);
  // No project has this id, so the refusal comes as a Database error, and the count below shows
  // that no row was left behind.
  auto r = save_import_report(*conn, *session, 9999, "takeover", JsonIn::object());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, ErrorKind::Database);
  EXPECT_EQ(count("SELECT COUNT(*) FROM import_reports"), 0);
}

TEST_F(ImportReportsTest, ReadAccessAndMembership) {
  save(project, "documents", JsonIn::object());
  const int32_t site = create_user("site1", {"site"});
  // A role of its own without permissions: its holder can be a member of the project and still be
  // refused.
  insert("INSERT INTO roles (key, name, is_system, sort) VALUES ('nothing', 'Nothing', 0, 99)");
  const int32_t guest = create_user("guest", {"nothing"});
  struct Case {
    const char* user;
    int32_t id;
    bool member;
    const char* message;
  };
  // The order matters, as the cases share one database: site1 is asked first as an outsider and
  // made a member by the last case. The guest is a member but lacks the permission, so the two
  // checks are seen apart.
  const Case cases[] = {
      {"site1", site, false, "You are not a member of this project."},
      {"guest", guest, true, "You do not have permission to do this."},
      {"site1", site, true, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + (c.member ? " member" : ""));
    if (c.member) add_member(project, c.id);
    sign_in(c.user);
    EXPECT_EQ(message_of(latest(project)), c.message);
  }
}

}  // namespace
}  // namespace corvane::testing
