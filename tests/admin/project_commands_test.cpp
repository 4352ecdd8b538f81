// Creating, reading, updating and deleting projects through the commands:
// the input check and its order, the version lock, access, and that every
// write lands whole with its audit row or not at all.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "support/project_fixture.h"

namespace corvane::testing {
namespace {

using ProjectCommands = ProjectFixture;

// Sends values with stray blanks and a lower-case currency, then checks the reply, the settings
// row, the first member and the audit row that one creation leaves behind.
TEST_F(ProjectCommands, CreationStoresTrimmedValuesAndAnswersTheFullSummary) {
  JsonIn in = project_input("  P-01\t", "  Tower ");
  in["client"] = " Client ";
  // A no-break space, which a trim limited to ASCII blanks would leave in place.
  in["consultant"] = "\u00a0Consultant";
  in["contractor"] = "Contractor  ";
  in["currency"] = " usd ";
  in["status"] = "planned";
  in["contractType"] = "lumpsum";
  in["start"] = " 2025-01-31 ";
  in["completion"] = "2025-12-31";
  Json p = create(in);

  std::vector<std::string> keys;
  for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
  // The keys are compared in the order of the reply, so a field added, dropped or moved in the
  // summary fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "uuid", "epsNodeId", "code", "name", "client", "consultant",
                                            "contractor", "currency", "status", "contractType", "start", "completion",
                                            "dataDate", "version", "updatedAt"}));
  EXPECT_EQ(p["code"], "P-01");
  EXPECT_EQ(p["name"], "Tower");
  EXPECT_EQ(p["client"], "Client");
  EXPECT_EQ(p["consultant"], "Consultant");
  EXPECT_EQ(p["contractor"], "Contractor");
  // The currency is trimmed and put in capitals, so " usd " becomes "USD".
  EXPECT_EQ(p["currency"], "USD");
  EXPECT_EQ(p["status"], "planned");
  EXPECT_EQ(p["contractType"], "lumpsum");
  EXPECT_EQ(p["start"], "2025-01-31");
  EXPECT_EQ(p["completion"], "2025-12-31");
  EXPECT_TRUE(p["dataDate"].is_null());
  EXPECT_EQ(p["version"], 1);
  // The text form of a ULID has 26 characters.
  EXPECT_EQ(p["uuid"].get<std::string>().size(), 26u);

  // Without stored defaults the terms are the column defaults.
  const int id = p["id"];
  // The input carries none of these three terms, so they show what a creation fills in by itself.
  EXPECT_EQ(scalar("SELECT retention_pct_s || ' ' || pay_days || ' ' || cutoff_rule FROM project_settings "
                   "WHERE project_id = " +
                   std::to_string(id)),
            "100000 121 month-end");
  auto members = call("list_project_members", {{"id", id}});
  ASSERT_TRUE(is_ok(members));
  // The creator becomes the owner and is the only member at first.
  EXPECT_EQ(members.value.dump(),
            R"([{"userId":)" + std::to_string(admin_id) + R"(,"name":"Admin","username":"admin","role":"owner"}])");
  // The ten characters cover the opening brace, the quoted key and the colon. The audit state
  // starts with client, the first key by alphabet, while the reply starts with id.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'project' AND action = 'create'").substr(0, 10),
            R"({"client":)");
}

// Each case changes an input that is otherwise valid. The check stops at the first failure, so
// cases with two faults show which rule comes first. A code of 41 characters meets the limit of
// 40, but one of 201 is stopped earlier by a general limit of 200 and gets that message instead.
TEST_F(ProjectCommands, TheInputCheckReportsTheFirstFailureInItsOrder) {
  const std::string arabic40 = [] {
    std::string s;
    // Forty letters make 80 bytes in UTF-8, so the code passes only if characters are counted.
    for (int i = 0; i < 40; ++i) s += "\u0628";
    return s;
  }();
  struct Case {
    const char* label;
    // Runs on the finished input and may overwrite the code set by the loop.
    std::function<void(JsonIn&)> change;
    std::string expected;  // "ok" for success
  } cases[] = {
      {"code of spaces", [](JsonIn& i) { i["code"] = "   "; }, "Project code is required."},
      {"code of 40", [](JsonIn& i) { i["code"] = std::string(40, 'C'); }, "ok"},
      {"code of 41", [](JsonIn& i) { i["code"] = std::string(41, 'C'); },
       "Project code is too long (40 characters at most)."},
      {"code of 201", [](JsonIn& i) { i["code"] = std::string(201, 'C'); },
       "Project code is too long (200 characters at most)."},
      {"40 Arabic letters", [&](JsonIn& i) { i["code"] = arabic40; }, "ok"},
      {"two-letter currency", [](JsonIn& i) { i["currency"] = "SA"; },
       "Currency must be a three-letter code, e.g. SAR."},
      {"currency with a digit", [](JsonIn& i) { i["currency"] = "SA1"; },
       "Currency must be a three-letter code, e.g. SAR."},
      {"status with a capital", [](JsonIn& i) { i["status"] = "Active"; }, "Unknown project status."},
      {"contract type with a space", [](JsonIn& i) { i["contractType"] = " lumpsum"; }, "Unknown contract type."},
      {"30th of February", [](JsonIn& i) { i["start"] = "2025-02-30"; }, "Start must be a date (YYYY-MM-DD)."},
      {"completion not a date", [](JsonIn& i) { i["completion"] = "soon"; }, "Completion must be a date (YYYY-MM-DD)."},
      {"completion before start",
       [](JsonIn& i) {
         i["start"] = "2025-03-02";
         i["completion"] = "2025-03-01";
       },
       "Completion must be on or after the start date."},
      {"same day",
       [](JsonIn& i) {
         // Equal dates are allowed; only a completion before the start is refused.
         i["start"] = "2025-03-02";
         i["completion"] = "2025-03-02";
       },
       "ok"},
      {"completion without start", [](JsonIn& i) { i["completion"] = "2025-03-02"; }, "ok"},
      {"blank start", [](JsonIn& i) { i["start"] = "   "; }, "ok"},
      {"missing node checked before an empty code",
       [](JsonIn& i) {
         // Both the node and the code are bad, and the node is reported.
         i["epsNodeId"] = 9999;
         i["code"] = "";
       },
       "EPS node not found."},
      {"name checked last",
       [](JsonIn& i) {
         // Both the name and the currency are bad, and the currency is reported although the name
         // stands earlier in the input.
         i["name"] = " ";
         i["currency"] = "S";
       },
       "Currency must be a three-letter code, e.g. SAR."},
      {"name of spaces", [](JsonIn& i) { i["name"] = "  "; }, "Project name is required."},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Accepted cases stay in the database, so each one gets a code of its own: C1, C2 and so on. A
    // repeated code would be refused as a duplicate.
    JsonIn in = project_input("C" + std::to_string(++n));
    c.change(in);
    auto r = call("create_project", {{"input", in}});
    EXPECT_EQ(message_of(r), c.expected) << c.label;
  }
}

// Months and days with one digit are accepted and stored with two.
TEST_F(ProjectCommands, DatesAreStoredAsCalendarDatesInOneForm) {
  JsonIn in = project_input("D1");
  in["start"] = "2025-3-1";
  in["completion"] = "2025-03-10";
  Json p = create(in);
  EXPECT_EQ(p["start"], "2025-03-01");
  // Stored in one form, the completion-before-start test compares real dates.
  in = project_input("D2");
  // As raw text "2025-3-9" sorts after "2025-03-10", because '3' is greater than '0' at the sixth
  // character. Only the padded form "2025-03-09" puts the start first.
  in["start"] = "2025-3-9";
  in["completion"] = "2025-03-10";
  EXPECT_EQ(message_of(call("create_project", {{"input", in}})), "ok");
}

TEST_F(ProjectCommands, CodesAreUniqueAmongLiveProjectsOnly) {
  const int32_t first = create_project("ALPHA");
  // The code is trimmed before the comparison, so the blanks do not make it a different one.
  EXPECT_EQ(message_of(call("create_project", {{"input", project_input(" ALPHA ")}})),
            "Another project already uses this code.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), 1);
  // The comparison minds case, so alpha and ALPHA can both be live.
  EXPECT_EQ(message_of(call("create_project", {{"input", project_input("alpha")}})), "ok");
  ASSERT_TRUE(is_ok(call("delete_project", {{"id", first}})));
  // The deleted project no longer holds ALPHA, although its row is still in the table.
  EXPECT_EQ(message_of(call("create_project", {{"input", project_input("ALPHA")}})), "ok");
}

// Input of the wrong shape comes back as Rejected, a different kind of reply from the errors with
// a message that the commands give for bad values.
TEST_F(ProjectCommands, TheInputReaderRefusesBeforeTheBodyRuns) {
  JsonIn no_type = project_input("R1");
  no_type.erase("contractType");
  EXPECT_NE(message_of(call("create_project", {{"input", no_type}})).find("contractType"), std::string::npos);
  JsonIn fraction = project_input("R1");
  // A number written with a fraction is refused for an integer field even when its value is whole.
  fraction["epsNodeId"] = 3.0;
  EXPECT_EQ(call("create_project", {{"input", fraction}}).kind, Envelope::Kind::Rejected);

  // The input may also come as an array, read by position: the eleven values stand in the order
  // epsNodeId, code, name, client, consultant, contractor, currency, status, contractType, start,
  // completion.
  JsonIn array = JsonIn::array({root_node, "R2", "Name", "", "", "", "SAR", "active", "sor", nullptr, nullptr});
  EXPECT_EQ(message_of(call("create_project", {{"input", array}})), "ok");
  JsonIn short_array = array;
  // Ten values are too few, even though the one dropped was only null.
  short_array.erase(short_array.size() - 1);
  EXPECT_EQ(call("create_project", {{"input", short_array}}).kind, Envelope::Kind::Rejected);
  JsonIn long_array = array;
  // Twelve are too many, even though the extra one is null.
  long_array.push_back(nullptr);
  EXPECT_EQ(call("create_project", {{"input", long_array}}).kind, Envelope::Kind::Rejected);
  // The one project is R2; the rejected inputs stored nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), 1);
}

// The version is compared before the input is checked, so a user with an old copy hears about the
// newer one first and not about a field.
TEST_F(ProjectCommands, AStaleVersionIsAConflictEvenForInputThatWouldFail) {
  const int32_t id = create_project("U1");
  JsonIn in = project_input("U1", "Renamed");
  auto first = call("update_project", {{"id", id}, {"version", 1}, {"input", in}});
  ASSERT_TRUE(is_ok(first)) << message_of(first);
  EXPECT_EQ(first.value["version"], 2);
  EXPECT_EQ(first.value["name"], "Renamed");

  // The empty code would fail the input check, so the reply shows which check ran first.
  JsonIn bad = project_input("", "Renamed");
  auto stale = call("update_project", {{"id", id}, {"version", 1}, {"input", bad}});
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(message_of(stale), "Someone saved a newer copy of this project.");
  // The conflict carries the version now stored, so a caller can tell which copy is the newest.
  EXPECT_EQ(stale.value["currentVersion"], 2);

  // With the current version the same input gets as far as the check and fails there.
  auto invalid = call("update_project", {{"id", id}, {"version", 2}, {"input", bad}});
  EXPECT_EQ(message_of(invalid), "Project code is required.");
  // Neither the conflict nor the failed check raised the version; the one audit event is from the
  // first update.
  EXPECT_EQ(call("project_version_of", {{"projectId", id}}).value, 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'project' AND action = 'update'"), 1);
}

TEST_F(ProjectCommands, AnUpdateIsAuditedWithBothStatesAndClearsDates) {
  JsonIn in = project_input("U2");
  in["start"] = "2025-01-01";
  in["completion"] = "2025-06-30";
  const int32_t id = create(in)["id"];
  // This input gives no dates. An update replaces the whole record rather than merging into it, so
  // the stored dates become null.
  auto r = call("update_project", {{"id", id}, {"version", 1}, {"input", project_input("U2")}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value["start"].is_null());
  EXPECT_TRUE(r.value["completion"].is_null());
  // There is a single update event in the database, so the action alone finds it.
  const std::string before = scalar("SELECT before FROM audit_events WHERE action = 'update'");
  const std::string after = scalar("SELECT after FROM audit_events WHERE action = 'update'");
  EXPECT_EQ(before.substr(0, 10), R"({"client":)");
  // The closing brace is part of the match: version is the last key of the audit state. The state
  // before has 1 and the state after has 2.
  EXPECT_NE(before.find(R"("version":1})"), std::string::npos);
  EXPECT_NE(after.find(R"("version":2})"), std::string::npos);
  EXPECT_NE(before.find(R"("start":"2025-01-01")"), std::string::npos);
  EXPECT_NE(after.find(R"("start":null)"), std::string::npos);
}

TEST_F(ProjectCommands, AnUpdateToAnotherLiveCodeChangesNothing) {
  create_project("TAKEN");
  const int32_t id = create_project("MINE");
  auto r = call("update_project", {{"id", id}, {"version", 1}, {"input", project_input("TAKEN")}});
  EXPECT_EQ(message_of(r), "Another project already uses this code.");
  // The version is still 1, so the refused code did not leave a half-done update behind.
  EXPECT_EQ(call("get_project", {{"id", id}}).value["version"], 1);
}

TEST_F(ProjectCommands, AnUpdateMakesAMissingContractRow) {
  const int32_t id = create_project("NC");
  // Removes the row directly to reach a state in which the project has no contract.
  exec("DELETE FROM contracts WHERE project_id = " + std::to_string(id));
  auto read = call("get_project", {{"id", id}});
  // Without a contract row the read falls back to remeasured instead of failing.
  EXPECT_EQ(read.value["contractType"], "remeasured");
  EXPECT_TRUE(read.value["start"].is_null());

  JsonIn in = project_input("NC");
  in["contractType"] = "milestone";
  in["start"] = "2025-05-01";
  auto r = call("update_project", {{"id", id}, {"version", 1}, {"input", in}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value["contractType"], "milestone");
  EXPECT_EQ(r.value["start"], "2025-05-01");
  // The update inserts the missing row. dlp_days is not part of the input, so its 365 is filled in
  // when the row is made.
  EXPECT_EQ(scalar("SELECT type || ' ' || dlp_days FROM contracts WHERE project_id = " + std::to_string(id)),
            "milestone 365");
}

TEST_F(ProjectCommands, DeletionIsSoftFinalAndAudited) {
  const int32_t id = create_project("DEL");
  auto r = call("delete_project", {{"id", id}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  // A second deletion is refused like a read, so deleting twice does not count as a success.
  for (const char* cmd : {"get_project", "delete_project"})
    EXPECT_EQ(message_of(call(cmd, {{"id", id}})), "Project not found.") << cmd;
  EXPECT_EQ(message_of(call("project_version_of", {{"projectId", id}})), "Project not found.");
  // The deletion raises the version from 1 to 2 like any other change.
  EXPECT_EQ(scalar("SELECT version FROM projects WHERE id = " + std::to_string(id)), "2");
  // The join has no condition between the tables; the two filters leave one row of each. The three
  // ones mean that both timestamps are equal, no state after was recorded and the state before
  // was.
  EXPECT_EQ(scalar("SELECT (deleted_at = updated_at) || ' ' || (after IS NULL) || ' ' || (before IS NOT NULL) "
                   "FROM projects, audit_events WHERE projects.id = " +
                   std::to_string(id) + " AND audit_events.action = 'delete'"),
            "1 1 1");
  // The contract row outlives the deletion, since only the project is marked.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contracts WHERE project_id = " + std::to_string(id)), 1);
}

// A project that holds anything is not deleted on one click: the question's
// read names what goes, and the deletion takes the project's code, typed,
// in words that say why; an empty project goes on the plain question.
TEST_F(ProjectCommands, AProjectHoldingAnythingAsksForTheCodeBeforeTheDeletion) {
  const std::string now = now_timestamp();
  // Writes the period row directly, so a case can have any status without going through the steps
  // that lead to it.
  auto period = [&](int32_t id, int no, const char* status) {
    return insert(
        "INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, '2026-01-31', ?4, ?5, ?5)",
        new_ulid(), id, no, status, now);
  };
  // {code} is a placeholder that the loop fills with the code of the case.
  const char* not_empty = "This project is not empty. Type its code, {code}, to delete it.";
  const char* sent_out = "Applications of this project have been sent out. Type its code, {code}, to delete it.";
  // One case is a code, a function that fills the new project, the holdings expected and the
  // refusal expected.
  struct Case {
    std::string code;
    std::function<void(int32_t)> fill;
    const char* holdings;  // the question's read
    const char* ask;       // the refusal without the code; nullptr: deleted on the plain question
  };
  const std::vector<Case> cases = {
      {"EMPTY", [](int32_t) {},
       R"({"boqItems":0,"draftApplications":0,"submittedApplications":0,"certifiedApplications":0,)"
       R"("paidApplications":0,"scCertificates":0,"payments":0,"subcontracts":0,"needsCode":false})",
       nullptr},
      {"BOQ",
       [&](int32_t id) {
         const int32_t bill = add_bill(Bill{.no = "1", .project = id});
         add_item({.bill = bill, .ref = "1.1"});
         const int32_t gone = add_item({.bill = bill, .ref = "1.2"});
         // Of the two items one is marked deleted, so boqItems counts 1.
         exec("UPDATE boq_items SET deleted_at = '" + now + "' WHERE id = " + std::to_string(gone));
       },
       R"({"boqItems":1,"draftApplications":0,"submittedApplications":0,"certifiedApplications":0,)"
       R"("paidApplications":0,"scCertificates":0,"payments":0,"subcontracts":0,"needsCode":true})",
       not_empty},
      {"DELETED",
       [&](int32_t id) {
         // A deleted item comes back by undo: the project is not empty.
         const int32_t bill = add_bill(Bill{.no = "1", .project = id});
         // The counts are all zero here and needsCode is still true, so that flag cannot be worked
         // out from the counts.
         exec("UPDATE bills SET deleted_at = '" + now + "' WHERE id = " + std::to_string(bill));
       },
       R"({"boqItems":0,"draftApplications":0,"submittedApplications":0,"certifiedApplications":0,)"
       R"("paidApplications":0,"scCertificates":0,"payments":0,"subcontracts":0,"needsCode":true})",
       not_empty},
      {"RISK",
       [&](int32_t id) {
         // A register row has no count of its own in the holdings, but it also makes the code
         // necessary.
         insert(
             "INSERT INTO register_rows (uuid, project_id, register, ref, created_at, updated_at) "
             "VALUES (?1, ?2, 'risk', 'R-1', ?3, ?3)",
             new_ulid(), id, now);
       },
       R"({"boqItems":0,"draftApplications":0,"submittedApplications":0,"certifiedApplications":0,)"
       R"("paidApplications":0,"scCertificates":0,"payments":0,"subcontracts":0,"needsCode":true})",
       not_empty},
      {"DRAFT", [&](int32_t id) { period(id, 1, "draft"); },
       R"({"boqItems":0,"draftApplications":1,"submittedApplications":0,"certifiedApplications":0,)"
       R"("paidApplications":0,"scCertificates":0,"payments":0,"subcontracts":0,"needsCode":true})",
       not_empty},
      {"RUN-1",
       [&](int32_t id) {
         // One paid and one submitted period give 1 in each of those counts, and they bring the
         // message about applications sent out instead of the plainer one.
         const int32_t first = period(id, 1, "paid");
         period(id, 2, "submitted");
         insert(
             "INSERT INTO period_payments (uuid, period_id, date, amount_c, created_at) VALUES (?1, ?2, '2026-02-10', "
             "100, ?3)",
             new_ulid(), first, now);
         const int32_t sub =
             insert("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'S', ?2, ?2)",
                    new_ulid(), now);
         const int32_t sc = insert(
             "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, 'SC-1', ?4, ?4)",
             new_ulid(), id, sub, now);
         insert(
             "INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, status, created_at, updated_at) "
             "VALUES (?1, ?2, 1, '2026-01-31', 'paid', ?3, ?3)",
             new_ulid(), sc, now);
         // payments counts both tables: this one and the period payment above make 2.
         insert(
             "INSERT INTO sc_payments (uuid, subcontract_id, type, date, amount_c, created_at) "
             "VALUES (?1, ?2, 'interim', '2026-02-12', 50, ?3)",
             new_ulid(), sc, now);
       },
       R"({"boqItems":0,"draftApplications":0,"submittedApplications":1,"certifiedApplications":0,)"
       R"("paidApplications":1,"scCertificates":1,"payments":2,"subcontracts":1,"needsCode":true})",
       sent_out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const int32_t id = create_project(c.code);
    c.fill(id);
    auto holdings = call("project_holdings", {{"id", id}});
    ASSERT_TRUE(is_ok(holdings)) << message_of(holdings);
    EXPECT_EQ(holdings.value.dump(), c.holdings);
    // With no refusal expected, the project is deleted without a confirmation.
    if (c.ask) {
      std::string ask = c.ask;
      // The placeholder is six characters long, which is the length replaced.
      ask.replace(ask.find("{code}"), 6, c.code);
      std::string wrong = c.code, lower = c.code;
      // Changes only the last character, BOQ to BOX for example. A code that ends in X gets a Y
      // instead, so the wrong code always differs.
      wrong.back() = wrong.back() == 'X' ? 'Y' : 'X';
      // tolower is undefined for negative values, which a plain char may hold, hence the cast to
      // unsigned char.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // The four are no confirmation, an empty one, a wrong code and the right code in lower case.
      // Null stands for leaving the argument out.
      for (const JsonIn& confirm : {JsonIn(), JsonIn(""), JsonIn(wrong), JsonIn(lower)}) {
        JsonIn args = {{"id", id}};
        if (!confirm.is_null()) args["confirm"] = confirm;
        auto r = call("delete_project", args);
        EXPECT_EQ(kind_of(r), "invalid") << confirm.dump();
        EXPECT_EQ(message_of(r), ask) << confirm.dump();
      }
      EXPECT_EQ(scalar("SELECT deleted_at IS NULL FROM projects WHERE id = " + std::to_string(id)), "1");
      // A refused deletion leaves no audit row either.
      EXPECT_EQ(
          count("SELECT COUNT(*) FROM audit_events WHERE action = 'delete' AND project_id = " + std::to_string(id)), 0);
      // Blanks around the typed code are trimmed, while its case has to match.
      auto r = call("delete_project", {{"id", id}, {"confirm", " " + c.code + " "}});
      ASSERT_TRUE(is_ok(r)) << message_of(r);
    } else {
      auto r = call("delete_project", {{"id", id}});
      ASSERT_TRUE(is_ok(r)) << message_of(r);
    }
    EXPECT_EQ(message_of(call("project_holdings", {{"id", id}})), "Project not found.");
  }
}

TEST_F(ProjectCommands, NoChangeOutlivesAFailedAuditRow) {
  const int32_t id = create_project("KEEP");
  // Called after KEEP is created, because that creation needs its own audit row.
  refuse_audit_rows();
  EXPECT_EQ(message_of(call("delete_project", {{"id", id}})), "audit refused");
  EXPECT_EQ(scalar("SELECT deleted_at IS NULL FROM projects WHERE id = " + std::to_string(id)), "1");
  EXPECT_EQ(message_of(call("create_project", {{"input", project_input("GONE")}})), "audit refused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), 1);
  // A creation writes to several tables. One settings row, that of KEEP, shows that the refused
  // creation was undone beyond the projects table.
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_settings"), 1);
}

TEST_F(ProjectCommands, VersionOfIsABareInteger) {
  const int32_t id = create_project("V");
  auto r = call("project_version_of", {{"projectId", id}});
  ASSERT_TRUE(is_ok(r));
  // The reply is the number itself and not an object around it.
  EXPECT_EQ(r.value.dump(), "1");
}

TEST_F(ProjectCommands, AccessComesBeforeExistence) {
  const int32_t id = create_project("ACC");
  // The administrator gets past the access check without being a member, so here a missing project
  // is reported as missing.
  EXPECT_EQ(message_of(call("get_project", {{"id", 4242}})), "Project not found.");
  create_user("est", {"estimator"});
  create_user("pay", {"payment"});
  create_user("view", {"estimator"}, "viewer");

  sign_in("est");
  const char* not_member = "You are not a member of this project.";
  EXPECT_EQ(message_of(call("get_project", {{"id", id}})), not_member);
  // For a user who is not a member, a missing project and an existing one get the same answer, so
  // the reply does not tell which ids exist.
  EXPECT_EQ(message_of(call("get_project", {{"id", 4242}})), not_member);
  EXPECT_EQ(message_of(call("project_version_of", {{"projectId", id}})), not_member);
  // The estimator may create, and is the owner of what they create.
  const int32_t own = create_project("EST");
  EXPECT_EQ(message_of(call("get_project", {{"id", own}})), "ok");

  sign_in("pay");
  EXPECT_EQ(message_of(call("create_project", {{"input", project_input("PAY")}})),
            "You do not have permission to do this.");

  // view has the estimator role, which let est create a project, so the viewer setting is what
  // refuses here. view is no member of EST either, and read-only is reported first.
  sign_in("view");
  EXPECT_EQ(message_of(call("create_project", {{"input", project_input("VIEW")}})), "This edition is read-only.");
  EXPECT_EQ(message_of(call("update_project", {{"id", own}, {"version", 1}, {"input", project_input("EST")}})),
            "This edition is read-only.");
  EXPECT_EQ(message_of(call("delete_project", {{"id", own}})), "This edition is read-only.");
}

TEST_F(ProjectCommands, ADeletedProjectIsNotFoundForItsMembers) {
  const int32_t id = create_project("MEM");
  const int32_t est = create_user("est", {"estimator"});
  // Has to come before the deletion, after which the project is no longer found. The added member
  // does not make the project count as holding something: it is deleted without the code.
  ASSERT_TRUE(is_ok(call("set_project_members", {{"id", id}, {"userIds", JsonIn::array({est})}})));
  ASSERT_TRUE(is_ok(call("delete_project", {{"id", id}})));
  sign_in("est");
  // est is still treated as a member after the deletion, so the answer is that the project is
  // missing and not that access is denied.
  EXPECT_EQ(message_of(call("get_project", {{"id", id}})), "Project not found.");
  // 2 is the version the deletion left in the row, so a version conflict cannot be the reason for
  // the refusal.
  EXPECT_EQ(message_of(call("update_project", {{"id", id}, {"version", 2}, {"input", project_input("MEM")}})),
            "Project not found.");
  EXPECT_EQ(message_of(call("delete_project", {{"id", id}})), "Project not found.");
}

}  // namespace
}  // namespace corvane::testing
