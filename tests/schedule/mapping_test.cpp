// The mapping of bills to the schedule: saving, reading a stored map, and the
// view with its WBS tree, code values and mapped cost.
#include <gtest/gtest.h>

#include "support/schedule_fixture.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::kDone;
using testing::kind_of;
using testing::message_of;
using testing::xer_line;

// Saves maps from bills to schedule keys with save_schedule_mapping and reads them back with
// get_schedule_mapping, checking the stored rows by SQL in between. The fixture seeds the bills,
// save() fills in the arguments, view() returns the whole answer and options() flattens a key list
// into one comparable string. A test that expects WBS nodes or costs has to import a schedule
// first; without one the view answers with empty lists.
class ScheduleMappingTest : public testing::ScheduleFixture {
 protected:
  // The base set-up has to run first, because the bills are inserted under its project. A fatal
  // assertion only leaves the function it is in, so a failure there is tested for before going on.
  void SetUp() override {
    testing::ScheduleFixture::SetUp();
    if (HasFatalFailure()) return;
    // The bills the maps name: a map entry must name a bill of the project.
    for (const int id : {1, 2, 5, 7, 9, 12})
      insert(
          "INSERT INTO bills (id, uuid, project_id, no, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?1, 'B', "
          "'2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00')",
          id, new_ulid(), project);
  }
  // Without `v` the project version is read at the moment of the call, so saves can follow one
  // another though each raises it. A test of stale versions passes its own.
  Envelope save(const std::string& by, const JsonIn& map, const std::string& code_type = "",
                std::optional<int32_t> v = std::nullopt) {
    return call("save_schedule_mapping", {{"projectId", project},
                                          {"version", v.value_or(version())},
                                          {"mapBy", by},
                                          {"codeType", code_type},
                                          {"map", map}});
  }
  Json view() {
    auto r = call("get_schedule_mapping", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // One entry reads key:label:depth:cost, as in "10:T Tower:1:3820.00". The cost is fetched as a
  // string, so a JSON number there would throw.
  std::string options(const Json& list) {
    std::string out;
    for (const auto& o : list) {
      out += (out.empty() ? "" : " | ") + o["key"].get<std::string>() + ":" + o["label"].get<std::string>() + ":" +
             std::to_string(o["depth"].get<int>()) + ":" + o["cost"].get<std::string>();
    }
    return out;
  }
};

TEST_F(ScheduleMappingTest, AProjectWithoutScheduleOrMapping) {
  // Comparing the dump pins the field order and the defaults too: mapBy is "wbs" though nothing
  // was saved.
  EXPECT_EQ(view().dump(),
            R"({"scheduleId":null,"mapBy":"wbs","codeType":"","map":[],"wbs":[],"codeTypes":[],"mappedCost":[]})");
}

TEST_F(ScheduleMappingTest, MapsBillsByWbsAndByCodeFromTheMonthlyLoading) {
  ASSERT_EQ(import(testing::schedule_fixture_path("tower.xer")), kDone);
  // Bill 5 twice (the later wins, array form accepted), bill 9 without keys.
  const int32_t v = version();
  // Four entries shrink to two: ["10"] replaces ["11"] for bill 5, and bill 9 is dropped for its
  // empty key list.
  ASSERT_TRUE(is_ok(save("wbs", JsonIn::parse(R"([{"billId":5,"keys":["11"]},{"billId":7,"keys":["20"]},
                                                   [5,["10"]],{"billId":9,"keys":[]}])"),
                         "Trade")));
  EXPECT_EQ(version(), v + 1);
  // The code type is stored even when the map goes by WBS, and the bill ids become the keys of a
  // JSON object.
  EXPECT_EQ(scalar("SELECT map_by || ' ' || code_type || ' ' || map FROM schedule_mapping"),
            R"(wbs Trade {"5":["10"],"7":["20"]})");
  // The audit counts the bills left after the merge, 2, not the 4 entries sent.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'schedule_mapping'"), R"({"bills":2,"by":"wbs"})");

  Json v1 = view();
  EXPECT_EQ(v1["scheduleId"], std::stoi(scalar("SELECT id FROM schedules")));
  EXPECT_EQ(v1["map"].dump(), R"([{"billId":5,"keys":["10"]},{"billId":7,"keys":["20"]}])");
  // The loop 30/31 is left out; 20's parent is unknown, so it is a root.
  EXPECT_EQ(options(v1["wbs"]),
            "1:TA Tower A:0:3820.00 | 10:T Tower:1:3820.00 | 11:S Substructure:2:3600.00 | "
            "12:F Fa\xC3\xA7"
            "ade:2:220.00 | 20:X Loose:0:40.00");
  ASSERT_EQ(v1["codeTypes"].size(), 1u);
  EXPECT_EQ(v1["codeTypes"][0]["name"], "Trade");
  // The two values add up to 3860.00, the same as the WBS roots: 3820.00 + 40.00.
  EXPECT_EQ(options(v1["codeTypes"][0]["values"]), "CIV:CIV Civil:0:220.00 | STR:STR Structure:0:3640.00");
  // The monthly loading of the glazing rounds to 99.99.
  EXPECT_EQ(v1["mappedCost"].dump(), R"([[5,"3819.99"],[7,"40.00"]])");

  // Bill 2 is sent before bill 1 but the costs come back by bill id. The key "none" matches no
  // value and adds nothing, leaving bill 1 with CIV alone.
  ASSERT_TRUE(is_ok(
      save("code", JsonIn::parse(R"([{"billId":2,"keys":["STR"]},{"billId":1,"keys":["CIV","none"]}])"), "Trade")));
  EXPECT_EQ(view()["mappedCost"].dump(), R"([[1,"219.99"],[2,"3640.00"]])");
  // The schedule has no code type "Other", so STR finds no cost; the bill stays listed at 0.00.
  // Bill 1 is gone, since a save replaces the whole map.
  ASSERT_TRUE(is_ok(save("code", JsonIn::parse(R"([{"billId":2,"keys":["STR"]}])"), "Other")));
  EXPECT_EQ(view()["mappedCost"].dump(), R"([[2,"0.00"]])");
}

TEST_F(ScheduleMappingTest, RefusedAndUnwritableSavesStoreNothing) {
  ASSERT_TRUE(is_ok(save("wbs", JsonIn::parse(R"([{"billId":1,"keys":["A"]}])"))));
  const int32_t v = version();
  // The version sent is stale as well, so this message shows that mapBy is checked before the
  // version. The match is exact: upper case and a leading space are refused.
  for (const char* by : {"WBS", " wbs", ""}) {
    EXPECT_EQ(message_of(save(by, JsonIn::array(), "", v - 1)), "Map by WBS or by activity code.") << by;
  }
  // Keys that cannot be written out fail the save instead of dropping every bill.
  auto bad = save("wbs", JsonIn::array({JsonIn::array({2, JsonIn::array({std::string("\xFF")})})}));
  // The byte 0xFF never occurs in valid UTF-8, so this key has no JSON form.
  EXPECT_EQ(kind_of(bad), "invalid");
  EXPECT_EQ(scalar("SELECT map FROM schedule_mapping"), R"({"1":["A"]})");
  EXPECT_EQ(version(), v);

  EXPECT_EQ(message_of(save("wbs", JsonIn::array(), "", v - 1)), "Someone saved a newer copy of this project.");
  EXPECT_EQ(
      message_of(call("save_schedule_mapping", {{"projectId", project},
                                                {"version", v},
                                                {"mapBy", "wbs"},
                                                {"codeType", ""},
                                                {"map", JsonIn::parse(R"([{"billId":"1","keys":[]}])")}})),
      "rejected: invalid args `map` for command `save_schedule_mapping`: invalid type: string \"1\", expected i32");
  // An empty list is a valid save: it replaces the stored map with {}.
  ASSERT_TRUE(is_ok(save("code", JsonIn::array())));
  EXPECT_EQ(scalar("SELECT map_by || ' ' || map FROM schedule_mapping"), "code {}");
}

TEST_F(ScheduleMappingTest, AStoredMapIsReadLeniently) {
  // Creates the row that the UPDATE below changes; without it the UPDATE would touch nothing.
  ASSERT_TRUE(is_ok(save("wbs", JsonIn::array())));
  // In the first case a bill id must be a whole 32-bit number without spaces: 2147483648 is one
  // too large, while "+7" reads as 7. Repeated and empty keys stay. An array in place of the
  // object, or one key that is not a string, empties the whole map; of a repeated bill the last
  // entry counts.
  const struct {
    const char* stored;
    const char* read;
  } cases[] = {
      {R"({"abc":["x"],"7.0":["x"],"2147483648":["x"]," 7":["x"],"+7":["a"],"-3":["c"],"12":["x","x",""]})",
       R"([{"billId":-3,"keys":["c"]},{"billId":7,"keys":["a"]},{"billId":12,"keys":["x","x",""]}])"},
      {R"(["1"])", "[]"},
      {R"({"1":["a", 2]})", "[]"},
      {R"({"1":["a"],"1":["b"]})", R"([{"billId":1,"keys":["b"]}])"},
  };
  for (const auto& c : cases) {
    auto conn = db();
    ASSERT_TRUE(conn->execute("UPDATE schedule_mapping SET map = ?1", std::string(c.stored)).ok());
    EXPECT_EQ(view()["map"].dump(), c.read) << c.stored;
  }
}

TEST_F(ScheduleMappingTest, DeepAndRepeatedWbsLinksNeitherLoopNorOverflow) {
  // A chain 100,000 deep, then a node whose id repeats under its own child.
  std::string text = xer_line("%T", {"PROJWBS"}) + xer_line("%F", {"wbs_id", "parent_wbs_id", "wbs_name"});
  constexpr int kDepth = 100'000;
  // Row 0 has an empty parent and is the root; each later row hangs under the one before it.
  for (int i = 0; i < kDepth; ++i) text += xer_line("%R", {std::to_string(i), i ? std::to_string(i - 1) : "", "n"});
  text += xer_line("%R", {"r", "", "top"}) + xer_line("%R", {"c", "r", "child"}) + xer_line("%R", {"r", "c", "again"});
  // The only cost, 10, sits on the deepest node, so it must be carried up 100,000 levels to show
  // on node 0.
  text += xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id", "wbs_id"}) +
          xer_line("%R", {"1", std::to_string(kDepth - 1)}) + xer_line("%T", {"TASKRSRC"}) +
          xer_line("%F", {"task_id", "target_cost"}) + xer_line("%R", {"1", "10"});
  ASSERT_EQ(import_text(text), kDone);
  Json wbs = view()["wbs"];
  ASSERT_EQ(wbs.size(), static_cast<size_t>(kDepth) + 3);
  EXPECT_EQ(wbs[0]["cost"], "10.00");
  EXPECT_EQ(wbs[kDepth - 1]["depth"], kDepth - 1);
  // The second "r" is listed once, at depth 2 under "c", and the walk does not go down from it
  // again.
  EXPECT_EQ(options({wbs[kDepth], wbs[kDepth + 1], wbs[kDepth + 2]}), "r:top:0:0.00 | c:child:1:0.00 | r:again:2:0.00");
}

}  // namespace
}  // namespace corvane
