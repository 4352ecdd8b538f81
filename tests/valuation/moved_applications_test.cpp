// Before a rate or quantity is written, the writer is told which applications
// already sent out value the item and how their amount due would move: a
// submitted one at once, a certified one (whose issued figures stand) as
// reopening would value it. Drafts and items no application holds are left out.
// The items the latest issued certificate counts are read for the same
// question, by the same writers.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

class MovedApplicationsTest : public ValuationFixture {
 protected:
  void ok(const Envelope& e) { ASSERT_TRUE(is_ok(e)) << e.to_json().dump(); }
  Envelope run(const std::string& name, JsonIn args) {
    args["version"] = version();
    return call(name, args);
  }
  int32_t open_with(int32_t item, const char* cutoff, const char* qty) {
    auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", cutoff}});
    EXPECT_TRUE(is_ok(opened)) << opened.to_json().dump();
    const int32_t period = opened.value.get<int32_t>();
    ok(run("set_period_quantities",
           {{"periodId", period}, {"edits", {{{"itemId", item}, {"which", "sub"}, {"qty", qty}}}}}));
    return period;
  }
  void move(int32_t period, const char* action) {
    ok(run("transition_period", {{"periodId", period}, {"action", action}, {"on", "2026-02-10"}}));
  }
  // What the question would name, as "no status amount→newAmount (change)".
  std::vector<std::string> moved(JsonIn items) {
    auto e = call("applications_moved_by", {{"projectId", project}, {"items", items}});
    EXPECT_TRUE(is_ok(e)) << e.to_json().dump();
    std::vector<std::string> out;
    for (const auto& a : e.value)
      out.push_back(std::to_string(a["no"].get<int>()) + " " + a["status"].get<std::string>() + " " +
                    a["amount"].get<std::string>() + "→" + a["newAmount"].get<std::string>() + " (" +
                    a["change"].get<std::string>() + ")");
    return out;
  }
};

// No. 1 certified at 4 × 100, No. 2 submitted at 6 to date, No. 3 a draft at 8.
TEST_F(MovedApplicationsTest, NamesTheApplicationsPastDraftThatHoldTheItem) {
  set_rates({});  // no retention, advance or VAT: the amount due is the work
  const int32_t bill = add_bill("1");
  const int32_t held = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100"});
  const int32_t free = add_item({.bill = bill, .ref = "B", .qty = "5", .rate = "40"});
  const int32_t first = open_with(held, "2026-01-31", "4");
  move(first, "submit");
  move(first, "certify");
  move(open_with(held, "2026-02-28", "6"), "submit");
  open_with(held, "2026-03-31", "8");

  struct Case {
    const char* name;
    JsonIn items;
    std::vector<std::string> named;
  };
  const std::vector<Case> cases = {
      {"a lower rate lowers the certificate as reopened, and the submitted claim over it",
       {{{"itemId", held}, {"rate", "50"}}},
       {"1 certified 400.00→200.00 (-200.00)", "2 submitted 200.00→-100.00 (-300.00)"}},
      {"a quantity alone moves nothing an application values, yet they are named",
       {{{"itemId", held}, {"qty", "12"}}},
       {"1 certified 400.00→400.00 (0.00)", "2 submitted 200.00→200.00 (0.00)"}},
      {"an item no application holds", {{{"itemId", free}, {"rate", "1"}}}, {}},
      {"an item of no live row", {{{"itemId", 999999}, {"rate", "1"}}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(moved(c.items), c.named) << c.name;

  auto bad = call("applications_moved_by", {{"projectId", project}, {"items", {{{"itemId", held}, {"rate", "x"}}}}});
  EXPECT_EQ(message_of(bad), "Rate must be a number.");
}

// The items the question names as certified are those the application's own
// detail shows certified: the latest certified or paid one that is more than
// past figures, its non-zero certified quantities, no summary item.
TEST_F(MovedApplicationsTest, IssuedItemsAreTheLatestCertificatesAsItsDetailShowsThem) {
  struct Row {
    const char* status;
    std::vector<std::pair<const char*, const char*>> appr;  // ref, certified to date
    bool past = false;                                      // entered as figures only
  };
  struct Case {
    const char* name;
    std::vector<Row> periods;
    std::vector<std::string> items;
    bool sent_out;
  };
  const std::vector<Case> cases = {
      {"no application", {}, {}, false},
      {"a draft only", {{"draft", {{"A", "4"}}}}, {}, false},
      {"a submitted application goes out but certifies nothing", {{"submitted", {{"A", "4"}}}}, {}, true},
      {"a past certificate only", {{"certified", {}, true}}, {}, false},
      {"the latest certificate, without its summaries or the items it certifies none of",
       {{"certified", {{"A", "4"}, {"B", "2"}}},
        {"paid", {{"A", "6"}, {"B", "0"}, {"S", "1"}, {"D", "1"}}},
        {"submitted", {{"A", "8"}, {"B", "3"}}},
        {"draft", {{"A", "9"}, {"B", "4"}}}},
       {"A", "D"},
       true},
      {"a past certificate after it passed over", {{"certified", {{"B", "2"}}}, {"certified", {}, true}}, {"B"}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project = create_project("I-" + std::to_string(++n));
    const int32_t bill = add_bill("1");
    std::map<std::string, int32_t> ids;
    for (const char* ref : {"A", "B"}) ids[ref] = add_item({.bill = bill, .ref = ref, .qty = "10", .rate = "100"});
    ids["S"] = add_item({.bill = bill, .ref = "S", .summary = true});
    ids["D"] = add_item({.bill = bill, .ref = "D", .qty = "1", .rate = "50", .parent = ids["S"]});
    int32_t no = 0;
    for (const Row& r : c.periods) {
      const std::optional<std::string> hist =
          r.past ? std::optional<std::string>(
                       R"({"wd":"300","vo":"0","claims":"0","mos":"0","gross":"300","ret":"0","adv":"0","ded":"0"})")
                 : std::nullopt;
      ++no;
      const int32_t period =
          add_period({.no = no, .cutoff = "2026-0" + std::to_string(no) + "-28", .status = r.status, .hist = hist});
      for (const auto& [ref, appr] : r.appr) set_qty(period, ids[ref], appr, appr);
    }
    auto answer = call("issued_items_of_project", {{"projectId", project}});
    ASSERT_TRUE(is_ok(answer)) << answer.to_json().dump();
    std::map<int32_t, std::string> refs;
    for (const auto& [ref, id] : ids) refs[id] = ref;
    std::vector<std::string> named;
    for (const auto& id : answer.value["itemIds"]) named.push_back(refs[id.get<int32_t>()]);
    EXPECT_EQ(named, c.items);
    EXPECT_EQ(answer.value["sentOut"], c.sent_out);

    // The same items read the long way, as a reader of the applications would.
    std::vector<int32_t> from_detail;
    bool sent_out = false;
    std::optional<int32_t> issued;
    const Json list = periods_view();
    for (const auto& p : list["periods"]) {
      if (p["histOnly"].get<bool>()) continue;
      sent_out = sent_out || p["status"] != "draft";
      if (p["status"] == "certified" || p["status"] == "paid") issued = p["id"].get<int32_t>();
    }
    if (issued) {
      const Json d = detail(*issued);
      for (const auto& i : d["items"])
        if (!i["isSummary"].get<bool>() && std::stod(i["appr"].get<std::string>()) != 0)
          from_detail.push_back(i["itemId"].get<int32_t>());
    }
    EXPECT_EQ(answer.value["itemIds"].get<std::vector<int32_t>>(), from_detail);
    EXPECT_EQ(answer.value["sentOut"], sent_out);
  }
}

// Every writer of item rates is asked, so it may read the question's answers
// though the applications themselves stay closed to it; a role that writes
// no rate and reads no application, or a user outside the project, may not.
TEST_F(MovedApplicationsTest, TheQuestionIsOpenToEveryWriterOfRatesAndReaderOfApplications) {
  const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
  const int32_t period = add_period({.no = 1, .status = "certified"});
  set_qty(period, item, "4", "4");
  add_role("project-reader", {"projects"});
  add_role("rate-analyst", {"rate_analysis"}, "write");
  add_role("pricer", {"boq_pricing"}, "write");
  add_role("buyer", {"quotations"}, "write");
  add_role("boq-reader", {"boq"});

  struct Case {
    const char* username;
    std::vector<std::string> roles;
    const char* edition;
    bool member;
    const char* asked;   // the answer to the question's reads
    bool reads_periods;  // the applications themselves
  };
  const char* kForbidden = "You do not have permission to do this.";
  const std::vector<Case> cases = {
      {"estimator", {"estimator"}, "full", true, "ok", false},
      {"cost", {"cost"}, "full", true, "ok", true},
      {"payment", {"payment"}, "full", true, "ok", true},
      {"commercial", {"commercial"}, "full", true, "ok", true},
      {"subcon", {"subcon"}, "full", true, "ok", true},
      {"analyst", {"project-reader", "rate-analyst"}, "full", true, "ok", false},
      {"pricer", {"project-reader", "pricer"}, "full", true, "ok", false},
      {"buyer", {"project-reader", "buyer"}, "full", true, "ok", false},
      {"site", {"site"}, "full", true, kForbidden, false},
      {"boqreader", {"project-reader", "boq-reader"}, "full", true, kForbidden, false},
      {"viewer", {"estimator"}, "viewer", true, kForbidden, false},
      {"outsider", {"estimator"}, "full", false, "You are not a member of this project.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.username);
    const int32_t id = create_user(c.username, c.roles, c.edition);
    if (c.member) add_member(project, id);
    sign_in(c.username);
    auto issued = call("issued_items_of_project", {{"projectId", project}});
    auto moved =
        call("applications_moved_by", {{"projectId", project}, {"items", {{{"itemId", item}, {"rate", "50"}}}}});
    EXPECT_EQ(message_of(issued), c.asked);
    EXPECT_EQ(message_of(moved), c.asked);
    if (is_ok(issued)) {
      EXPECT_EQ(issued.value.dump(), Json({{"itemIds", {item}}, {"sentOut", true}}).dump());
    }
    if (is_ok(moved)) {
      EXPECT_EQ(moved.value.size(), 1u);
    }
    EXPECT_EQ(is_ok(call("list_periods", {{"projectId", project}})), c.reads_periods);
    EXPECT_EQ(is_ok(call("get_period", {{"periodId", period}})), c.reads_periods);
  }
}

}  // namespace
}  // namespace corvane::testing
