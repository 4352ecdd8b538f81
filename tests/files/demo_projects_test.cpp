// The demo projects command as the front end calls it: who is refused, and
// the content of the three projects read back from the workspace. Seeding
// writes several hundred records a project, so the checks of the seeded
// workspace share one run.
#include <gtest/gtest.h>

#include "repo/common/stored_texts.h"
#include "support/auth_fixture.h"
#include "util/text_rule.h"

namespace corvane::testing {
namespace {

// Calls add_demo_projects as users of several roles and editions, then asks the database in plain
// SQL what was stored. The fixture's helpers turn a project code into its id and a column's rows
// into one comma-joined text, so a whole list is compared in a single check. Order matters inside
// the tests: a user signs in before the call, and the counts that must not change are taken just
// before a refused call and compared after it. The last test reads the stored texts back against
// the rule of each declared column.
const char* const kAlreadyThere = "The demo projects are already in this workspace.";

class DemoProjectsTest : public AuthFixture {
 protected:
  Envelope add_demos() { return call("add_demo_projects"); }
  // Deleted projects are left out, so this is 0 after a failed seeding even while a deleted
  // DEMO-ST row exists, and 3 after a good one.
  int64_t live_demo_projects() {
    return count("SELECT COUNT(*) FROM projects WHERE code LIKE 'DEMO-%' AND deleted_at IS NULL");
  }
  // The values of one column over a project's rows, in order, joined by commas.
  std::string column(const std::string& select_from_where_order, int32_t project) {
    // The inner query must name its column v and take the project as its only parameter.
    // group_concat skips NULL values and gives NULL when there are none to join, which IFNULL
    // turns into an empty text, so an empty result compares as "".
    return scalar("SELECT IFNULL(group_concat(v, ','), '') FROM (" + select_from_where_order + ")", project);
  }
  // The deleted_at condition is needed because a deleted project may carry the same code, as
  // DEMO-ST does in the seeding test. Call it only when a live project is expected: std::stoi
  // throws on a text that holds no number.
  int32_t project_id(const std::string& code) {
    return std::stoi(scalar("SELECT id FROM projects WHERE code = ?1 AND deleted_at IS NULL", code));
  }
};

TEST_F(DemoProjectsTest, RefusalsWriteNothing) {
  // The cases also fix the order of the checks. The "site" user fails on both role and edition and
  // hears about the role; only the administrator gets as far as the answer about the edition.
  const struct {
    const char* name;
    std::vector<std::string> roles;
    const char* edition;
    const char* message;
  } cases[] = {
      // Every role but the administrator's hears the same answer.
      {"no access to projects", {"payment"}, "full", "Only an administrator can add the demo projects."},
      {"not an administrator", {"estimator"}, "full", "Only an administrator can add the demo projects."},
      {"neither, read-only", {"site"}, "viewer", "Only an administrator can add the demo projects."},
      {"read-only edition", {"admin"}, "viewer", "This edition is read-only."},
  };
  // Must come before the first sign_in_as, as it checks the answer given with nobody signed in.
  EXPECT_EQ(message_of(add_demos()), "Please log in.");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sign_in_as(add_user({c.name, c.roles, c.edition}));
    auto answer = add_demos();
    EXPECT_EQ(kind_of(answer), "forbidden");
    EXPECT_EQ(message_of(answer), c.message);
  }
  // One live demo code is enough to refuse, whichever it is.
  sign_in_as(add_admin());
  add_project("DEMO-GV");
  // Counted after the user and the project are added, so that whatever the setup wrote is in both
  // the earlier and the later figure.
  const int64_t projects = count("SELECT COUNT(*) FROM projects");
  const int64_t events = count("SELECT COUNT(*) FROM audit_events");
  auto answer = add_demos();
  EXPECT_EQ(kind_of(answer), "invalid");
  EXPECT_EQ(message_of(answer), kAlreadyThere);
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), projects);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), events);
}

TEST_F(DemoProjectsTest, SeedsThreeCompleteProjects) {
  // The id is kept because the demo tasks further down must be assigned to the user who made the
  // call.
  const int32_t admin = add_admin();
  sign_in_as(admin);
  // A deleted project with a demo code does not count.
  exec("UPDATE projects SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " +
       std::to_string(add_project("DEMO-ST")));

  // A refused write half way leaves nothing of the project it was building,
  // and the next call is not refused because of it.
  exec("CREATE TEMP TABLE kept AS SELECT * FROM cost_categories; DELETE FROM cost_categories;");
  // With the cost categories gone, seeding gets as far as the expenses and is refused there, after
  // other records of the project have been written.
  auto failed = add_demos();
  EXPECT_EQ(message_of(failed), "Unknown cost category.");  // the expense service's own answer
  EXPECT_EQ(live_demo_projects(), 0);
  // This count and the next take in the whole table, not one project. They can expect 0 because
  // nothing earlier in this test leaves rows there.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_members"), 0);
  // A temporary table is seen only by the connection that made it, so this statement has to run on
  // the same one as the copy above. Without the categories the next call would be refused again.
  exec("INSERT INTO cost_categories SELECT * FROM temp.kept;");

  auto made = add_demos();
  ASSERT_TRUE(is_ok(made)) << message_of(made);
  // Stops the test on a wrong size, since the loop below indexes the three ids. They are expected
  // in the order of the codes.
  ASSERT_EQ(made.value.size(), 3u);
  const char* codes[] = {"DEMO-ST", "DEMO-GV", "DEMO-LH"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(made.value[i].get<int32_t>(), project_id(codes[i])) << codes[i];

  // The example rows: the first three measured rows, the sums and their instructions (×10,000 and ×100).
  const struct {
    const char* code;
    const char* name;
    // Quantities, rates and sums are stored times 10,000 and instructions times 100. For DEMO-ST,
    // 17675100 is a quantity of 1767.51, 360800 a rate of 36.08, 1000000000 a sum of 100,000 and
    // 5000000 an instruction of 50,000.
    int64_t qty[3], rate[3], sums[3], instructions[3];
    const char* periods;
    // A comma parts both the certificates of one subcontract and the subcontracts themselves; the
    // colon after a reference shows where the next begins. "SC-002:certified,certified,SC-003:..."
    // therefore gives SC-002 two certificates.
    const char* certificates;
  } projects[] = {
      {"DEMO-ST",
       "Sample Tower \u2013 Riyadh",
       {17675100, 15908300, 14576300},
       {360800, 412200, 8830700},
       {1000000000, 600000000, 800000000},
       {5000000, 6500000, 7500000},
       "paid,certified,submitted,draft",
       "SC-001:submitted,SC-002:certified,certified,SC-003:certified,certified,SC-004:certified"},
      {"DEMO-GV",
       "Garden Villas \u2013 Jeddah",
       {10053000, 19732800, 16818700},
       {422800, 551800, 6593200},
       {1000000000, 1300000000, 500000000},
       {4500000, 7000000, 5500000},
       "paid,submitted,draft",
       "SC-001:submitted,SC-002:certified,certified,SC-003:certified,certified,SC-004:certified"},
      {"DEMO-LH",
       "Logistics Hub \u2013 Dammam",
       {2435700, 18732000, 19066400},
       {289900, 426600, 7860500},
       {1000000000, 1200000000, 1100000000},
       {4500000, 9000000, 3000000},
       "submitted,draft",
       "SC-001:submitted,SC-002:certified,SC-003:certified,SC-004:certified"},
  };
  for (const auto& p : projects) {
    SCOPED_TRACE(p.code);
    const int32_t id = project_id(p.code);
    EXPECT_EQ(scalar("SELECT name FROM projects WHERE id = ?1", id), p.name);
    for (int i = 0; i < 3; ++i) {
      const std::string ref = "1.00" + std::to_string(i + 1);
      const std::string sum = "4.PS0" + std::to_string(i + 1);
      EXPECT_EQ(count("SELECT qty_s FROM boq_items WHERE project_id = ?1 AND ref = ?2", id, ref), p.qty[i]) << ref;
      EXPECT_EQ(count("SELECT rate_s FROM boq_items WHERE project_id = ?1 AND ref = ?2", id, ref), p.rate[i]) << ref;
      // A provisional sum keeps its amount in the rate column, so the same scale of 10,000
      // applies.
      EXPECT_EQ(count("SELECT rate_s FROM boq_items WHERE project_id = ?1 AND ref = ?2", id, sum), p.sums[i]) << sum;
    }
    // Comparing the joined text also fixes the number of instructions: a fourth would lengthen it
    // and a missing one would shorten it.
    EXPECT_EQ(column("SELECT amount_c AS v FROM ps_instructions WHERE project_id = ?1 ORDER BY ref", id),
              std::to_string(p.instructions[0]) + "," + std::to_string(p.instructions[1]) + "," +
                  std::to_string(p.instructions[2]));
    // Rows tied to a variation are left out, so the 40 are the project's own items.
    EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE project_id = ?1 AND variation_id IS NULL", id), 40);
    EXPECT_EQ(column("SELECT name AS v FROM bills WHERE project_id = ?1 AND kind = 'measured' ORDER BY no", id),
              "Preliminaries,Substructure,Frame and upper floors,Masonry");
    EXPECT_EQ(column("SELECT status AS v FROM periods WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY no", id),
              p.periods);
    // The innermost query sorts by number before the statuses are joined. A subcontract without
    // certificates would drop out of the text altogether, because joining NULL with || gives NULL
    // and group_concat skips it.
    EXPECT_EQ(column("SELECT s.ref || ':' || (SELECT group_concat(status, ',') FROM (SELECT status FROM "
                     "sc_certificates WHERE subcontract_id = s.id ORDER BY no)) AS v FROM subcontracts s "
                     "WHERE s.project_id = ?1 ORDER BY s.ref",
                     id),
              p.certificates);
    // The same life cycle in every project.
    const struct {
      // Each query is run through column(), so it names its result v and takes the project as ?1.
      // Some figures depend on each other: 3 suppliers times 8 lines make the 24 prices, where
      // COUNT(rate_s) leaves out unpriced ones. DISTINCT on the sheets gives "approved" alone only
      // if no sheet has another status.
      const char* what;
      const char* query;
      const char* expected;
    } states[] = {
        {"variations", "SELECT status AS v FROM variations WHERE project_id = ?1 ORDER BY ref",
         "approved,approved,approved,draft,pending,pending"},
        {"inspection requests submitted",
         "SELECT no AS v FROM inspection_requests WHERE project_id = ?1 AND status = 'submitted' ORDER BY no",
         "IR-0001,IR-0006,IR-0011"},
        {"sheets", "SELECT DISTINCT status AS v FROM measurement_sheets WHERE project_id = ?1", "approved"},
        {"expenses approved",
         "SELECT doc_ref AS v FROM expenses WHERE project_id = ?1 AND status = 'approved' ORDER BY doc_ref",
         "INV-01000,INV-01006,INV-01012,INV-01018"},
        {"notices", "SELECT status AS v FROM notices WHERE project_id = ?1 ORDER BY no", "draft,sent,sent,sent"},
        {"registers",
         "SELECT register || '=' || COUNT(*) AS v FROM register_rows WHERE project_id = ?1 "
         "GROUP BY register ORDER BY MIN(id)",
         "risk=4,claims=4,bonds=4,tenders=4,clarifications=4,dayworks=4,contra=4,commitments=4,priceadj=4"},
        {"quotation package",
         "SELECT q.status || ' ' || (SELECT COUNT(*) FROM quote_suppliers WHERE package_id = q.id) || ' suppliers ' "
         "|| (SELECT COUNT(*) FROM quote_lines WHERE package_id = q.id) || ' lines ' || (SELECT COUNT(rate_s) FROM "
         "quote_prices p JOIN quote_lines l ON l.id = p.line_id WHERE l.package_id = q.id) || ' prices' AS v "
         "FROM quote_packages q WHERE q.project_id = ?1",
         "open 3 suppliers 8 lines 24 prices"},
        {"rate analyses", "SELECT COUNT(*) AS v FROM rate_analyses WHERE project_id = ?1", "4"},
        {"staff", "SELECT COUNT(*) AS v FROM staff WHERE project_id = ?1", "8"},
        {"attendance days",
         "SELECT COUNT(*) AS v FROM attendance a JOIN staff s ON s.id = a.staff_id WHERE s.project_id = ?1", "160"},
    };
    for (const auto& s : states) EXPECT_EQ(column(s.query, id), s.expected) << s.what;
  }

  const int32_t st = project_id("DEMO-ST");
  EXPECT_EQ(scalar("SELECT reason FROM variations WHERE project_id = ?1 AND ref = 'VO-001'", st),
            "Authority requirement");
  // One line of 210 at 52.00, both stored times 10,000. A second line in VO-001 would add a comma
  // and fail the check.
  EXPECT_EQ(column("SELECT qty_s || '@' || rate_s AS v FROM variation_items i JOIN variations v ON v.id = "
                   "i.variation_id WHERE v.project_id = ?1 AND v.ref = 'VO-001' ORDER BY i.id",
                   st),
            "2100000@520000");
  // The outer SELECT only renames the joined text to v. One payment is expected, matching the
  // single paid period of DEMO-ST.
  EXPECT_EQ(column("SELECT payment AS v FROM (SELECT date || ' ' || reference AS payment FROM period_payments "
                   "WHERE period_id IN (SELECT id FROM periods WHERE project_id = ?1))",
                   st),
            "2026-03-22 TRF-0001");

  // A title says what its variation's lines do: the added work, substituted
  // where an item is omitted too.
  EXPECT_EQ(column("SELECT v.ref || ' ' || v.title AS v FROM variations v WHERE v.project_id = ?1 ORDER BY v.ref", st),
            "VO-001 Additional — excavation in any material to reduced levels,"
            "VO-002 Revised — reinforced concrete grade 40 in columns,"
            "VO-003 Extra — formwork to soffits of slabs,"
            "VO-004 Additional — bituminous waterproofing membrane to foundations,"
            "VO-005 Substituted — upvc drainage pipe 150 mm diameter,"
            "VO-006 Extra — thermal insulation boards 50 mm to roof");
  // Counts the variations of all three projects that break either of two rules: the title starts
  // with "Substituted" exactly when an item is omitted, and it ends with the lower-case
  // description of an item the variation adds. VO-005 thus needs both an omitted and an added
  // item, while VO-001 may have no omitted one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM variations v WHERE (v.title LIKE 'Substituted%') != EXISTS(SELECT 1 FROM "
                  "variation_items i WHERE i.variation_id = v.id AND i.mode = 'omit') OR NOT EXISTS(SELECT 1 FROM "
                  "variation_items i WHERE i.variation_id = v.id AND i.mode = 'add' AND v.title LIKE '% — ' || "
                  "lower(i.description))"),
            0);

  // Tasks: the five kinds, then the first again under its own number.
  const struct {
    // The dates run nine days apart from 2026-01-01, across the month end: 2026-01-28 is followed
    // by 2026-02-06. The sixth task reuses the first title with its number added and does not
    // repeat.
    const char* title;
    const char* repeat;
    const char* date;
  } tasks[] = {{"Prepare IPA", "monthly", "2026-01-01"},
               {"Site progress meeting", "weekly", "2026-01-10"},
               {"Review subcontractor applications", "monthly", "2026-01-19"},
               {"Quarterly cost report", "quarterly", "2026-01-28"},
               {"Chase VO approvals", "weekly", "2026-02-06"},
               {"Prepare IPA (6)", "none", "2026-02-15"}};
  std::string expected;
  // Builds the text the query below should return, for example "Prepare
  // IPA|monthly|2026-01-01|0|3|" and then the administrator's id. The 0 is non_working and the 3
  // is reminder_days, the same for each task.
  for (const auto& t : tasks)
    expected += std::string(expected.empty() ? "" : ",") + t.title + "|" + t.repeat + "|" + t.date + "|0|3|" +
                std::to_string(admin);
  EXPECT_EQ(column("SELECT title || '|' || repeat || '|' || date || '|' || non_working || '|' || reminder_days || "
                   "'|' || assignee_id AS v FROM qs_tasks WHERE project_id = ?1 ORDER BY id",
                   st),
            expected);

  // The early warnings are on the first project only.
  EXPECT_EQ(column("SELECT ref || ' ' || likelihood || ' ' || potential_cost_c AS v FROM dash_early_warnings "
                   "WHERE project_id = ?1 ORDER BY ref",
                   st),
            "EW-001 High 12000000,EW-002 Medium 8500000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM dash_early_warnings WHERE project_id <> ?1", st), 0);

  // A second call is refused and writes nothing.
  const int64_t events = count("SELECT COUNT(*) FROM audit_events");
  auto again = add_demos();
  EXPECT_EQ(message_of(again), kAlreadyThere);
  EXPECT_EQ(live_demo_projects(), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), events);
}

// The demo projects are written as any project is: every text they store in
// a column a record declares keeps that column's rule.
TEST_F(DemoProjectsTest, EveryStoredTextKeepsItsColumnsRule) {
  sign_in_as(add_admin());
  auto made = add_demos();
  ASSERT_TRUE(is_ok(made)) << message_of(made);
  // Counts the texts really read, so that the check at the end fails if the loop skipped every
  // column or found only empty tables.
  size_t looked_at = 0;
  for (const StoredText& s : stored_texts()) {
    SCOPED_TRACE(s.table + "." + s.column);
    // A key that names no column of its table (a figure stored scaled) holds no text.
    if (count("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2", s.table, s.column) == 0) continue;
    auto conn = db();
    // Table and column names cannot be bound as parameters, so they are put into the statement in
    // double quotes. NULL is left out because it is no text to judge.
    auto st =
        conn->query("SELECT \"" + s.column + "\" FROM \"" + s.table + "\" WHERE \"" + s.column + "\" IS NOT NULL");
    ASSERT_TRUE(st.ok()) << st.error().message;
    while (st->step().value()) {
      ++looked_at;
      const std::string text = st->text(0);
      const auto refused = text_refusal(text, s.rule, s.key);
      // The message is evaluated only when the check fails, so refused is dereferenced only when
      // it holds a refusal. The text is cut to 80 bytes to keep the output short.
      EXPECT_FALSE(refused) << refused->message << ": " << text.substr(0, 80);
    }
  }
  EXPECT_GT(looked_at, 100u);
}

}  // namespace
}  // namespace corvane::testing
