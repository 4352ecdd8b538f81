// The catalogue as each user sees it, and the frame every report shares:
// the key lookup, access, the project header and the parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/change/sum_records.h"
#include "domain/change/variation_records.h"
#include "domain/control/audit.h"
#include "domain/control/records.h"
#include "domain/dashboard/records.h"
#include "domain/measure/records.h"
#include "domain/pricing/quote_records.h"
#include "domain/registers/records.h"
#include "domain/subcontract/records.h"
#include "domain/valuation/records.h"
#include "repo/files/demo.h"
#include "repo/reports/catalogue.h"
#include "support/reports_fixture.h"

namespace corvane::testing {
namespace {

// Checks what list_reports offers against what build_report lets the same user build. The early
// tests pin keys, flags, refusals and parameters with hand-written cases. The later ones seed a
// demo project in its own transaction, then sign in as one user after another and compare the
// offered keys with the builds that succeed. The last test scans the built documents and the
// dashboard for stored codes. The signed-in user is shared state, so the order of sign-in and call
// matters throughout.
class ReportCatalogue : public ReportsFixture {};

// The fold over the comma operator inserts the texts of one enum after another into the same set,
// so a call can name any number of enums. A text shared by two enums is kept once.
template <class... E>
void add_codes(std::set<std::string>& codes) {
  (codes.insert(EnumTexts<E>::kTexts.begin(), EnumTexts<E>::kTexts.end()), ...);
}

// The cells of a document's blocks that equal one of the codes, each as
// "where: cell".
void find_codes(const std::string& where, const Json& blocks, const std::set<std::string>& codes,
                std::vector<std::string>& found) {
  // Compares the whole cell, case included: "approved" is reported, while "Approved" or a sentence
  // containing the word is not. Numbers and nulls are passed over.
  auto check = [&](const Json& cell) {
    if (cell.is_string() && codes.contains(cell.get<std::string>())) found.push_back(where + ": " + cell.dump());
  };
  for (const auto& b : blocks) {
    if (b["type"] == "fields") {
      // Looks at the value of the pair and not at its label in pair[0].
      for (const auto& pair : b["pairs"]) check(pair[1]);
    } else if (b["type"] == "table") {
      for (const auto& row : b["rows"])
        for (const auto& cell : row) check(cell);
      // A table without a total line carries null here, which must not be walked as a row.
      if (b["total"].is_array())
        for (const auto& cell : b["total"]) check(cell);
    }
  }
}

// Keeps the order of the rows, so comparing two results also compares their order.
std::vector<std::string> keys_of(const Json& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r["key"].get<std::string>());
  return out;
}

TEST_F(ReportCatalogue, ListsTheReportsOfTheWindowsARoleMayOpen) {
  struct Case {
    const char* name;
    std::vector<std::string> modules;
    std::vector<std::string> keys;
  };
  // The payments_alone case shows that a report can need more than its own window: ipc and
  // ipc_items appear once projects is added to payment_applications.
  const std::vector<Case> cases = {
      {"nothing", {"users"}, {}},
      {"payments_alone", {"payment_applications"}, {}},
      {"payments", {"payment_applications", "projects"}, {"ipc", "ipc_items"}},
      {"costs", {"cost_report", "boq"}, {"boq", "boq_summary", "cost_report", "cost_category"}},
      {"registers",
       {"registers"},
       {"reg_risk", "reg_claims", "reg_bonds", "reg_tenders", "reg_clarifications", "reg_dayworks", "reg_contra",
        "reg_commitments", "reg_priceadj"}},
  };
  for (const auto& c : cases) {
    // The pass before left its own limited user signed in, so each pass goes back to the
    // Administrator before it adds a role and a user.
    sign_in_admin();
    add_role(std::string("r_") + c.name, c.modules);
    create_user(c.name, {std::string("r_") + c.name});
    sign_in(c.name);
    auto r = call("list_reports");
    ASSERT_TRUE(is_ok(r)) << c.name << ": " << message_of(r);
    EXPECT_EQ(keys_of(r.value), c.keys) << c.name;
  }
}

TEST_F(ReportCatalogue, ARowCarriesItsFlagsAndWindow) {
  auto r = call("list_reports");
  ASSERT_TRUE(is_ok(r));
  ASSERT_EQ(r.value.size(), 37u);
  // Dumping the whole row pins the field names and their order along with the values. The indexes
  // used here also pin the catalogue order, so a report inserted earlier in the list breaks these
  // lines.
  EXPECT_EQ(r.value[2].dump(), R"({"key":"ipc","title":"Interim payment certificate","group":"Payment",)"
                               R"("module":"payment_applications","period":true,"arabic":true,"landscape":false})");
  EXPECT_EQ(r.value[3]["arabic"], false);
  EXPECT_EQ(r.value[3]["landscape"], true);
  EXPECT_EQ(r.value[36]["key"], "rate_analyses");
}

TEST_F(ReportCatalogue, RefusesWhatTheFrameMayNotBuild) {
  add_bill("1");
  const int32_t other = create_project("V-2");
  add_role("r_boq", {"boq"});
  create_user("outsider", {"r_boq"});
  add_role("r_users", {"users"});
  create_user("noaccess", {"r_users"});
  struct Case {
    const char* user;  // nullptr: the Administrator
    const char* key;
    int32_t project_id;
    const char* message;
  };
  // The cases fix the order of the checks. A user without access still gets "Unknown report." for
  // a wrong key, so the key is looked up before access. Keys match exactly: a capital letter or a
  // trailing space is enough to miss.
  const std::vector<Case> cases = {
      {nullptr, "Boq", project, "Unknown report."},
      {nullptr, "boq ", project, "Unknown report."},
      {"noaccess", "nothing", project, "Unknown report."},
      {"noaccess", "boq", project, "You do not have permission to do this."},
      {"outsider", "boq", other, "You are not a member of this project."},
      {nullptr, "boq", 99999, "Not found."},
  };
  for (const auto& c : cases) {
    if (c.user)
      sign_in(c.user);
    else
      sign_in_admin();
    auto r = build(c.key, JsonIn::object(), c.project_id);
    EXPECT_EQ(message_of(r), c.message) << (c.user ? c.user : "admin") << " " << c.key;
  }
}

TEST_F(ReportCatalogue, StartsTheDocumentFromTheProjectAndToday) {
  // The document takes its date from the clock, so the day is fixed before the report is built.
  set_today(2026, 4, 2);
  exec("UPDATE projects SET name = 'Tower', currency = 'AED' WHERE code = 'V-1'");
  const Json doc = report("boq_summary");
  EXPECT_EQ(doc["key"], "boq_summary");
  EXPECT_EQ(doc["title"], "BOQ summary by bill");
  EXPECT_EQ(doc["subtitle"], "");
  EXPECT_EQ(doc["project"], "V-1 — Tower");
  EXPECT_EQ(doc["currency"], "AED");
  EXPECT_EQ(doc["date"], "2026-04-02");
  EXPECT_EQ(doc["landscape"], false);
  EXPECT_EQ(report("boq")["landscape"], true);
}

TEST_F(ReportCatalogue, ReadsOnlyTheParametersItKnows) {
  add_period({.no = 1});
  struct Case {
    const char* key;
    JsonIn params;
    const char* lang;
  };
  // A null parameter counts as absent, and one the frame does not know, such as format, is
  // ignored. The language must be exactly "ar": "AR" and "ar-SA" fall back to "en" without an
  // error, as does a report that has no Arabic edition.
  const std::vector<Case> cases = {
      {"boq_summary", JsonIn::object(), "en"},
      {"boq_summary", {{"periodId", nullptr}, {"cutoff", nullptr}, {"lang", nullptr}}, "en"},
      {"boq_summary", {{"lang", "ar"}, {"format", "pdf"}}, "en"},  // no Arabic edition
      {"ipc", {{"lang", "ar"}}, "ar"},
      {"ipc", {{"lang", "AR"}}, "en"},
      {"ipc", {{"lang", "ar-SA"}}, "en"},
      {"ipc_items", {{"lang", "ar"}}, "en"},
  };
  for (const auto& c : cases) {
    const Json doc = report(c.key, c.params);
    EXPECT_EQ(doc["lang"], c.lang) << c.key << " " << c.params.dump();
  }
  EXPECT_FALSE(is_ok(build("ipc", {{"periodId", "1"}})));  // a text is not an id
}

// A small demo project with a little of everything, made by the
// Administrator; answers its id.
int32_t seed_small_project(Connection& conn, int32_t admin_id, const std::string& code) {
  std::string error;
  const auto session = load_session(conn, admin_id, &error);
  EXPECT_TRUE(session) << error;
  // EXPECT_TRUE records a failure but carries on, and ASSERT_TRUE cannot be used in a function
  // that returns a value. The explicit return keeps the null session from being dereferenced
  // below, and 0 tells the caller that seeding failed.
  if (!session) return 0;
  const DemoSpec spec{.bills = 2,
                      .items = 8,
                      .sums = 1,
                      .periods = 3,
                      .variations = 3,
                      .approved_variations = 1,
                      .measurement_sheets = 3,
                      .inspection_requests = 3,
                      .subcontracts = 1,
                      .notices = 2,
                      .register_rows = 2,
                      .expenses = 4,
                      .quote_items = 2,
                      .rate_analyses = 1,
                      .staff = 1,
                      .attendance_days = 2,
                      .tasks = 1};
  auto tx = Transaction::immediate(conn);
  EXPECT_TRUE(tx.ok());
  if (!tx.ok()) return 0;
  auto seeded = seed_demo_project(conn, *session, DemoProject{code, "Codes", "Client", Date{2025, 1, 1}}, spec, 7);
  EXPECT_TRUE(seeded.ok()) << seeded.error().message;
  // The id is handed out only after the commit succeeds, so a caller never gets the id of a
  // project that was not stored.
  if (!seeded.ok() || !tx->commit().ok()) return 0;
  return seeded.value();
}

// Each report needs read on exactly the windows the catalogue names for it:
// a role with all of them is offered it and builds it; a role missing any one
// is neither offered it nor can build it.
TEST_F(ReportCatalogue, AReportNeedsExactlyTheWindowsTheCatalogueNames) {
  int32_t id = 0;
  {
    // The inner block ends the life of this connection handle before the first command is called.
    auto conn = db();
    id = seed_small_project(conn.get(), admin_id, "DEMO-W");
  }
  ASSERT_NE(id, 0);
  int n = 0;
  auto user_with = [&](const std::vector<std::string>& modules) {
    // The counter gives each user and role a fresh name, since this lambda runs several times for
    // one report.
    const std::string name = "w" + std::to_string(++n);
    sign_in_admin();
    add_role("r_" + name, modules);
    add_member(id, create_user(name, {"r_" + name}));
    sign_in(name);
  };
  for (const CatalogueRow& row : report_catalogue()) {
    const std::string key(enum_text(row.key));
    SCOPED_TRACE(key);
    // The windows needed are the row's own module plus the ones in also. They are read from the
    // catalogue, so a new report is covered without touching this test.
    std::vector<std::string> needs = {std::string(enum_text(row.module))};
    for (const WindowKey also : row.also) needs.emplace_back(enum_text(also));
    user_with(needs);
    auto offered = keys_of(call("list_reports").value);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), key), 1);
    auto built = build(key, JsonIn::object(), id);
    EXPECT_TRUE(is_ok(built)) << message_of(built);
    // Leaves out one window at a time. A report that needs two windows is tried with three users:
    // one holding both, then one lacking the first and one lacking the second.
    for (std::size_t missing = 0; missing < needs.size(); ++missing) {
      std::vector<std::string> fewer = needs;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(missing));
      // A report with a single window would leave the role empty. The users window fills the gap,
      // as it opens no report by itself.
      if (fewer.empty()) fewer.push_back("users");
      user_with(fewer);
      offered = keys_of(call("list_reports").value);
      EXPECT_EQ(std::count(offered.begin(), offered.end(), key), 0) << "without " << needs[missing];
      EXPECT_EQ(kind_of(build(key, JsonIn::object(), id)), "forbidden") << "without " << needs[missing];
    }
  }
}

// Each built-in role is offered exactly the reports it can build: a report
// whose builder reads a window the role may not read is left out of its
// list, never offered to fail.
TEST_F(ReportCatalogue, OffersEachBuiltInRoleTheReportsItCanBuild) {
  int32_t id = 0;
  {
    auto conn = db();
    id = seed_small_project(conn.get(), admin_id, "DEMO-R");
  }
  ASSERT_NE(id, 0);
  // Taken before the loop signs in other users, so it serves as the full list of keys to try for
  // each role.
  const auto all = call("list_reports");
  ASSERT_TRUE(is_ok(all));
  struct Case {
    std::string role;
    std::vector<std::string> left_out;  // reports of windows it opens that it may not be offered
  };
  // An empty left_out asserts nothing by itself; such a role is still held to the comparison of
  // offered and built reports.
  const std::vector<Case> cases = {
      {"admin", {}},   {"estimator", {"final_account"}}, {"commercial", {}},
      {"payment", {}}, {"subcon", {"irs", "sheets"}},    {"cost", {}},
      {"site", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    const int32_t user = create_user("u_" + c.role, {c.role});
    add_member(id, user);
    sign_in("u_" + c.role);
    const auto offered = call("list_reports");
    ASSERT_TRUE(is_ok(offered)) << message_of(offered);
    std::vector<std::string> builds;
    for (const auto& def : all.value) {
      const std::string key = def["key"];
      auto r = build(key, JsonIn::object(), id);
      if (is_ok(r))
        builds.push_back(key);
      else
        EXPECT_EQ(kind_of(r), "forbidden") << key << ": " << message_of(r);
    }
    EXPECT_EQ(keys_of(offered.value), builds);
    // The comparison above would still hold if a role gained a report in both lists. Naming the
    // keys pins that the role really is refused them.
    for (const auto& key : c.left_out) {
      EXPECT_EQ(std::count(builds.begin(), builds.end(), key), 0) << key;
      const auto r = build(key, JsonIn::object(), id);
      EXPECT_EQ(message_of(r), "You do not have permission to do this.") << key;
    }
  }
}

// Every report of the catalogue, and the dashboard's sections, of a small
// project with a little of everything: no cell shows a stored code where a
// person reads a word.
TEST_F(ReportCatalogue, NoCellShowsACode) {
  // These three words are added by hand, beside the enum texts and the category keys that follow.
  std::set<std::string> codes = {"yes", "pass", "fail"};
  add_codes<ApplicationStatus, Overdue, VariationStatus, VoLineMode, VoIntegration, SumKind, IrStatus, SheetStatus,
            ExpenseStatus, SubcontractStatus, ScCertStatus, IssueLevel, IssueStatus, NoticeStatus, PackageStatus,
            AlertLevel, AuditSeverity>(codes);
  int32_t id = 0;
  {
    auto conn = db();
    // Cost categories are stored by key and shown by name.
    auto keys = conn->query("SELECT key FROM cost_categories");
    ASSERT_TRUE(keys.ok());
    // Stops at the end of the rows or at the first failed step, whichever comes first.
    for (auto row = keys->step(); row.ok() && row.value(); row = keys->step()) codes.insert(keys->text(0));
    id = seed_small_project(conn.get(), admin_id, "DEMO-C");
  }
  ASSERT_NE(id, 0);
  std::vector<std::string> found;
  for (const auto& def : call("list_reports").value) {
    const std::string key = def["key"];
    auto r = build(key, JsonIn::object(), id);
    ASSERT_TRUE(is_ok(r)) << key << ": " << message_of(r);
    find_codes(key, r.value["blocks"], codes, found);
  }
  auto dashboard = call("get_dashboard", {{"projectIds", {id}}, {"cutoff", "2025-12-31"}});
  ASSERT_TRUE(is_ok(dashboard)) << message_of(dashboard);
  // Each dashboard section holds blocks of the same shape as a report, so the same scan serves
  // both. The prefix tells the two apart in the failure message.
  for (const auto& section : dashboard.value["sections"])
    find_codes("dashboard " + section["key"].get<std::string>(), section["blocks"], codes, found);
  // Cells are gathered across all documents and checked once, so a failure prints the complete
  // list instead of stopping at the first code.
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

}  // namespace
}  // namespace corvane::testing
