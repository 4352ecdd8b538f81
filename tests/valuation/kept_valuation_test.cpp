// The valuations the workspace keeps between commands never answer for a
// state they were not made from: after each kind of write that changes what
// the valuation reads, the list and the applications read through the
// commands equal a fresh load of the project.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/valuation_cache.h"
#include "repo/valuation/reads.h"
#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

class KeptValuationTest : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    set_rates({.retention = "5", .vat = "15"});
    bill = add_bill("1");
    const int32_t heading = add_item({.bill = bill, .ref = "H", .summary = true});
    measured = add_item({.bill = bill, .ref = "A", .qty = "120", .rate = "13.335", .parent = heading});
    other = add_item({.bill = bill, .ref = "B", .qty = "4", .rate = "250", .parent = heading});
    lump = add_item({.bill = add_bill("2"), .ref = "L", .qty = "1", .rate = "95000", .basis = "lumpsum"});
    certificate = add_period({.status = "certified", .certified_at = "2026-02-05"});
    set_qty(certificate, measured, "10", "8");
    set_qty(certificate, lump, "0.5", "0.5");
    draft = add_period({.no = 2, .cutoff = "2026-02-28"});
    set_qty(draft, measured, "12", "0");
    set_qty(draft, other, "1", "0");
    set_today(2026, 3, 10);
    // The rows above were written behind the commands' back; from here on
    // every change goes through them, as in the application.
    cache = std::make_shared<ValuationCache>();
    std::unique_lock lock(state.workspace_mutex);
    state.workspace->valuation_cache = cache;
  }

  // The list and every live application as a load that keeps nothing reads them.
  Json fresh() {
    auto conn = db();
    std::string error;
    auto session = load_session(conn.get(), admin_id, &error);
    EXPECT_TRUE(session) << error;
    std::vector<int32_t> ids;
    for (int32_t id : {certificate, draft})
      if (count("SELECT COUNT(*) FROM periods WHERE id = ?1 AND deleted_at IS NULL", id) == 1) ids.push_back(id);
    auto answers = load_valuation_answers(conn.get(), *session, project, ids, nullptr);
    EXPECT_TRUE(answers.ok()) << answers.error().message;
    Json out = {{"list", to_json_value(answers.value().view)}, {"details", Json::array()}};
    for (const auto& d : answers.value().details) out["details"].push_back(to_json_value(d));
    return out;
  }
  // The same through the commands, which answer from the kept valuation.
  Json through_commands() {
    Json out = {{"list", periods_view()}, {"details", Json::array()}};
    for (int32_t id : {certificate, draft})
      if (count("SELECT COUNT(*) FROM periods WHERE id = ?1 AND deleted_at IS NULL", id) == 1)
        out["details"].push_back(detail(id));
    return out;
  }
  // The answers without the version, which every write raises.
  static std::string figures(Json answers) {
    answers["list"].erase("version");
    for (auto& d : answers["details"]) d.erase("version");
    return answers.dump();
  }
  bool kept_now() {
    return cache->find({project, scalar("SELECT uuid FROM projects WHERE id = ?1", project), version()}) != nullptr;
  }
  JsonIn edit(int32_t item, const char* which, const char* key, const char* value) {
    return {{"itemId", item}, {"which", which}, {key, value}};
  }

  std::shared_ptr<ValuationCache> cache;
  int32_t bill = 0, measured = 0, other = 0, lump = 0, certificate = 0, draft = 0;
};

TEST_F(KeptValuationTest, EachWriteIsSeenByTheNextRead) {
  // The guard of figures sent out keeps the states it valued as well: each
  // write below starts from the one the write before it left, and (the
  // fixture checks the guard's reads) each is proved the state read whole.
  struct Keeping {
    Keeping() { set_guard_keeps_valuations(true); }
    ~Keeping() { set_guard_keeps_valuations(false); }
  } keeping;
  enum Outcome { Changes, ShowsNothing, Refused };
  struct Case {
    const char* name;
    std::function<Envelope()> write;
    Outcome outcome = Changes;
  };
  const std::vector<Case> cases = {
      {"a quantity of the draft",
       [&] {
         return call("set_period_quantities",
                     {{"periodId", draft}, {"version", version()}, {"edits", {edit(measured, "sub", "qty", "30")}}});
       }},
      {"two edits of one item and a percentage of the lump sum",
       [&] {
         return call("set_period_quantities", {{"periodId", draft},
                                               {"version", version()},
                                               {"edits",
                                                {edit(other, "sub", "thisPeriod", "2"),
                                                 edit(other, "sub", "qty", "3.5"), edit(lump, "sub", "pct", "75")}}});
       }},
      {"a refused quantity leaves the kept state as it was",
       [&] {
         return call("set_period_quantities",
                     {{"periodId", draft}, {"version", version()}, {"edits", {edit(measured, "sub", "qty", "-1")}}});
       },
       Refused},
      {"a quantity quoting a stale version",
       [&] {
         return call("set_period_quantities",
                     {{"periodId", draft}, {"version", version() - 1}, {"edits", {edit(measured, "sub", "qty", "1")}}});
       },
       Refused},
      {"the draft's materials on site and deductions",
       [&] {
         return call("set_period_values",
                     {{"periodId", draft}, {"version", version()}, {"values", {{"mos", "1500.5"}, {"ded", "20"}}}});
       }},
      {"the retention and VAT of the terms",
       [&] {
         Json terms = call("get_terms", {{"projectId", project}}).value;
         terms["retentionPct"] = "10";
         terms["vatPct"] = "5";
         return call("update_terms", {{"projectId", project}, {"version", version()}, {"terms", terms}});
       }},
      {"a claimed item's rate in the BoQ",
       [&] {
         return call("edit_boq_cells", {{"projectId", project},
                                        {"version", version()},
                                        {"edits", {{{"itemId", measured}, {"field", "rate"}, {"value", "14"}}}},
                                        {"confirmIssued", true}});
       }},
      {"the project's currency and contract type",
       [&] {
         JsonIn input = project_input("V-1");
         input["currency"] = "USD";
         input["contractType"] = "lumpsum";
         return call("update_project",
                     {{"id", project}, {"version", version()}, {"input", input}, {"confirmIssued", true}});
       }},
      {"a payment against the certificate",
       [&] {
         return call("add_payment", {{"periodId", certificate},
                                     {"version", version()},
                                     {"date", "2026-03-01"},
                                     {"amount", "100"},
                                     {"reference", ""}});
       }},
      {"a contract baseline taken",
       [&] {
         auto made = call("create_baseline", {{"projectId", project}, {"name", "Contract"}});
         if (!is_ok(made)) return made;
         return call("set_contract_baseline", {{"projectId", project}, {"baselineId", made.value}});
       },
       // The sum it fixes is the one the items give until they change.
       ShowsNothing},
      {"a claimed item deleted",
       [&] {
         return call("delete_boq_items",
                     {{"projectId", project}, {"version", version()}, {"ids", {other}}, {"confirmIssued", true}});
       }},
      {"a bill's name and way of payment",
       [&] {
         const JsonIn input = {{"no", "1"},        {"name", "Substructure"},    {"kind", "measured"},
                               {"pay", "lumpsum"}, {"methodOfMeasurement", ""}, {"notes", ""},
                               {"rule", nullptr}};
         return call("update_bill",
                     {{"billId", bill}, {"version", version()}, {"bill", input}, {"confirmIssued", true}});
       }},
      {"the draft submitted",
       [&] {
         return call("transition_period", {{"periodId", draft}, {"version", version()}, {"action", "submit"}});
       }},
      {"a certified quantity while submitted",
       [&] {
         return call("set_period_quantities",
                     {{"periodId", draft}, {"version", version()}, {"edits", {edit(measured, "appr", "qty", "11")}}});
       }},
      {"the draft certified",
       [&] {
         return call("transition_period", {{"periodId", draft}, {"version", version()}, {"action", "certify"}});
       }},
      {"the next application opened",
       [&] {
         return call("start_next_period", {{"projectId", project}, {"version", version()}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read once through the commands, so the next read may answer from what was kept.
    const Json before = through_commands();
    ASSERT_TRUE(kept_now());
    const Envelope written = c.write();
    ASSERT_EQ(is_ok(written), c.outcome != Refused) << message_of(written);
    const Json after = fresh();
    // An edit's answer, valued from the kept state, reads as the fresh application.
    if (c.outcome == Changes && written.value.contains("summary")) {
      const Json& application = after["details"][1];
      for (const char* key : {"version", "summary", "applied", "certified"})
        EXPECT_EQ(written.value[key], application[key]) << key;
      for (const auto& item : written.value["items"]) EXPECT_EQ(item, item_of(application, item["itemId"]));
    }
    EXPECT_EQ(through_commands().dump(1), after.dump(1));
    EXPECT_EQ(figures(before) != figures(after), c.outcome == Changes);
  }
}

}  // namespace
}  // namespace corvane::testing
