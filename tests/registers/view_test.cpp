// The register view through list_register: definitions, empty views, the
// order of checks, the notice period and weights as stored, row order and
// live counts.
#include <gtest/gtest.h>

#include "support/registers_fixture.h"

namespace corvane::testing {
namespace {

// Reads the register view after writing rows and settings straight into the database. The tests
// cover the view's shape, who may ask for it, and how settings are read: one that is absent or of
// the wrong type falls back to its default instead of making the view fail. Indexes into the
// registers list rely on its fixed order, with risk at 0, claims at 1 and bonds at 2.
class RegisterViewTest : public RegistersFixture {};

TEST_F(RegisterViewTest, NineDefinitionsAndEmptyViews) {
  const char* keys[] = {"risk",     "claims", "bonds",       "tenders", "clarifications",
                        "dayworks", "contra", "commitments", "priceadj"};
  // Runs parallel to keys: the entry at the same position names that register's money columns in
  // display order.
  const char* money[] = {
      "impact emv",      "claimed assessed agreed",      "amount", "estimated price",
      "price_impact",    "labour plant materials total", "amount", "committed invoiced paid uninvoiced",
      "value adjustment"};
  for (size_t k = 0; k < 9; ++k) {
    SCOPED_TRACE(keys[k]);
    const Json v = view_ok(keys[k]);
    EXPECT_EQ(v["def"]["key"], keys[k]);
    EXPECT_TRUE(v["rows"].empty());
    std::string totals;
    for (const auto& c : v["def"]["cols"]) {
      if (c["kind"] != "money") continue;
      // The empty default makes a money column without a total fail, since even an empty register
      // must show 0.00.
      EXPECT_EQ(v["totals"].value(c["key"].get<std::string>(), ""), "0.00");
      totals += (totals.empty() ? "" : " ") + c["key"].get<std::string>();
    }
    EXPECT_EQ(totals, money[k]);
    EXPECT_EQ(v["noticeDays"], 28);
    ASSERT_EQ(v["registers"].size(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(v["registers"][i][0], keys[i]);
    // Both sides are booleans: weights are null except for priceadj.
    EXPECT_EQ(v["weights"].is_null(), std::string(keys[k]) != "priceadj");
  }
  const Json v = view_ok("risk");
  // An entry holds the key, the title and the number of live rows.
  EXPECT_EQ(v["registers"][0].dump(), R"(["risk","Risk & opportunity",0])");
  std::vector<std::string> members;
  for (auto it = v.begin(); it != v.end(); ++it) members.push_back(it.key());
  // Pins the order of the members as well as their names, so Json has to keep insertion order;
  // sorted by name, noticeDays would come second.
  EXPECT_EQ(members, (std::vector<std::string>{"def", "rows", "totals", "noticeDays", "weights", "registers"}));
  EXPECT_EQ(v["def"]["cols"][4].dump(),
            R"j({"key":"p","label":"P (1-5)","kind":"select","computed":false,"options":["1","2","3","4","5"]})j");
  EXPECT_EQ(v["def"]["cols"][7].dump(),
            R"({"key":"impact","label":"Impact value","kind":"money","computed":false,"options":[]})");
  EXPECT_EQ(v["def"]["refPrefix"], "R-");
  EXPECT_EQ(v["def"]["statuses"].dump(), R"(["Open","Mitigating","Closed","Occurred"])");
  EXPECT_EQ(view_ok("priceadj")["weights"].dump(), R"(["0.15","0.35","0.15","0.35"])");
}

TEST_F(RegisterViewTest, AccessComesBeforeTheKey) {
  // Keys match exactly: a capital letter, a trailing space or an empty text is not forgiven.
  for (const char* key : {"Risk", "risk ", ""}) EXPECT_EQ(message_of(view(key)), "Unknown register.");
  const int32_t other = create_project("R-2");
  create_user("outsider", {"commercial"});
  sign_in("outsider");
  EXPECT_EQ(message_of(view("risk", other)), "You are not a member of this project.");
  create_user("nobody", {"payment"});
  sign_in("nobody");
  // The key is wrong too, but a user without permission is not told so.
  auto r = view("Risk");
  EXPECT_EQ(kind_of(r), "forbidden");
  EXPECT_EQ(message_of(r), "You do not have permission to do this.");
  // A project id sent as text is rejected while the arguments are read, before the permission that
  // this user also lacks.
  EXPECT_EQ(message_of(call("list_register", {{"projectId", "1"}, {"register", "risk"}})).rfind("rejected:", 0), 0u);
  // An administrator is a member of every project; a missing one is not found.
  sign_in_admin();
  const auto missing = view("priceadj", 999);
  EXPECT_EQ(kind_of(missing), "notFound");
  EXPECT_EQ(message_of(missing), "Project not found.");
}

TEST_F(RegisterViewTest, NoticePeriodFromTheThresholds) {
  add_row({.reg = "claims", .data = R"({"event_date":"2024-01-01"})"});
  struct Threshold {
    const char* json;
    int notice_days;
    const char* time_bar;
  };
  // Only a whole JSON number replaces the default of 28. A negative one is reported as stored, -3,
  // while the bar is held at the event date; 9000000000 is cut to 2147483647, the largest signed
  // 32-bit integer.
  for (const Threshold& t :
       {Threshold{R"({"noticeDays":14})", 14, "2024-01-15"}, Threshold{R"({"noticeDays":-3})", -3, "2024-01-01"},
        Threshold{R"({"noticeDays":"14"})", 28, "2024-01-29"}, Threshold{R"({"noticeDays":14.5})", 28, "2024-01-29"},
        Threshold{R"({"noticeDays":null})", 28, "2024-01-29"}, Threshold{R"({"other":1})", 28, "2024-01-29"},
        Threshold{"[]", 28, "2024-01-29"},
        // Far past the calendar: no time-bar, and the view still answers.
        Threshold{R"({"noticeDays":9000000000})", 2147483647, ""}}) {
    SCOPED_TRACE(t.json);
    insert("UPDATE project_settings SET thresholds = ?2 WHERE project_id = ?1", project, std::string(t.json));
    const Json v = view_ok("claims");
    EXPECT_EQ(v["noticeDays"], t.notice_days);
    EXPECT_EQ(v["rows"][0]["values"]["time_bar"], t.time_bar);
  }
  exec("DELETE FROM project_settings");
  EXPECT_EQ(view_ok("claims")["noticeDays"], 28);
}

TEST_F(RegisterViewTest, WeightsAsStored) {
  add_row({.reg = "priceadj", .data = R"({"lo":"100","ln":"110","eo":"100","en":"100","mo":"100","mn":"100"})"});
  struct Stored {
    const char* settings;
    const char* weights;
    const char* pn;
  };
  // A weight that is absent, unreadable or not a text takes its own default. With only the labour
  // index up by a tenth, pn is 0.15 + 0.35 × 1.1 + 0.15 + 0.35 = 1.035, and a first weight of 0.2
  // makes it 1.085. The weights need not add up to 1.
  for (const Stored& s : {Stored{R"({"a":"0.2"})", R"(["0.2","0.35","0.15","0.35"])", "1.085"},
                          Stored{R"({"a":"0.200"})", R"(["0.2","0.35","0.15","0.35"])", "1.085"},
                          Stored{R"({"a":0.2})", R"(["0.15","0.35","0.15","0.35"])", "1.035"},
                          Stored{R"({"a":"abc","b":" 0.5"})", R"(["0.15","0.35","0.15","0.35"])", "1.035"},
                          Stored{R"({"a":"1e-1"})", R"(["0.1","0.35","0.15","0.35"])", "0.985"},
                          Stored{"not json", R"(["0.15","0.35","0.15","0.35"])", "1.035"}}) {
    SCOPED_TRACE(s.settings);
    // The "not json" case really stores a JSON string, which is valid JSON but not an object.
    insert("INSERT OR REPLACE INTO register_settings (project_id, register, settings) VALUES (?1, 'priceadj', ?2)",
           project, std::string(s.settings) == "not json" ? std::string("\"text\"") : std::string(s.settings));
    const Json v = view_ok("priceadj");
    EXPECT_EQ(v["weights"].dump(), s.weights);
    EXPECT_EQ(v["rows"][0]["values"]["pn"], s.pn);
  }
  EXPECT_TRUE(view_ok("risk")["weights"].is_null());
}

TEST_F(RegisterViewTest, RowOrderAndLiveCounts) {
  add_row({.reg = "claims", .ref = "CL-010", .sort = 2});
  add_row({.reg = "claims", .ref = "CL-002", .sort = 2});
  add_row({.reg = "claims", .ref = "CL-999", .sort = 1});
  add_row({.reg = "claims", .ref = "CL-002", .sort = 2});
  add_row({.reg = "claims", .ref = "CL-000", .deleted = true});
  add_row({.reg = "bonds"});
  add_row({.reg = "bonds", .deleted = true});
  const Json v = view_ok("claims");
  std::vector<std::string> order;
  for (const auto& r : v["rows"])
    order.push_back(r["ref"].get<std::string>() + "#" + std::to_string(r["id"].get<int>()));
  // Rows go by sort, then reference, then id, as the two CL-002 rows show. The expected ids count
  // on these being the first rows written to the table.
  EXPECT_EQ(order, (std::vector<std::string>{"CL-999#3", "CL-002#2", "CL-002#4", "CL-010#1"}));
  // Four live claims and one live bond remain; the deleted row of each register is left out.
  EXPECT_EQ(v["registers"][1][2], 4);
  EXPECT_EQ(v["registers"][2][2], 1);
  EXPECT_EQ(v["registers"][0][2], 0);
}

}  // namespace
}  // namespace corvane::testing
