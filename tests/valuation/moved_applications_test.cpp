// Before a rate or quantity is written, the writer is told which applications
// already sent out value the item and how their amount due would move: a
// submitted one at once, a certified one (whose issued figures stand) as
// reopening would value it. Drafts and items no application holds are left out.
// The items the latest issued certificate counts are read for the same
// question, by the same writers. Whatever path a write takes, the back end
// refuses one that moves such an item unless the call confirms it.
#include <functional>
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

// The items the delete question names as certified are exactly those the
// back end refuses to delete: every item a certified or paid application
// holds a quantity of, not the latest certificate's alone, a summary
// included; a submitted or draft application's, or a past certificate entered
// as figures only, hold none.
TEST_F(MovedApplicationsTest, IssuedItemsAreThoseEveryCertificateHoldsAsADeletionIsRefused) {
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
      {"every certificate's items, one a later certificate holds none of among them",
       {{"certified", {{"A", "4"}, {"B", "2"}}},
        {"paid", {{"A", "6"}, {"B", "0"}, {"S", "1"}, {"D", "1"}}},
        {"submitted", {{"A", "8"}, {"B", "3"}, {"C", "1"}}},
        {"draft", {{"A", "9"}, {"B", "4"}, {"C", "2"}}}},
       {"A", "B", "S", "D"},
       true},
      {"a past certificate after it passed over", {{"certified", {{"B", "2"}}}, {"certified", {}, true}}, {"B"}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project = create_project("I-" + std::to_string(++n));
    const int32_t bill = add_bill("1");
    std::map<std::string, int32_t> ids;
    for (const char* ref : {"A", "B", "C"}) ids[ref] = add_item({.bill = bill, .ref = ref, .qty = "10", .rate = "100"});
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

    // The same items as the back end finds them: a deletion of each alone,
    // confirmed, is refused exactly for those (an item's deletion undone to
    // try the next).
    std::vector<std::string> refused;
    for (const char* ref : {"A", "B", "C", "S", "D"}) {
      const Envelope e =
          run("delete_boq_items", {{"projectId", project}, {"ids", {ids[ref]}}, {"confirmIssued", true}});
      if (is_ok(e)) {
        ok(run("undo_boq", {{"projectId", project}, {"redo", false}, {"confirmIssued", true}}));
      } else {
        EXPECT_EQ(kind_of(e), "invalid") << ref;
        if (std::string(ref) != "S" || std::find(c.items.begin(), c.items.end(), "S") != c.items.end())
          refused.push_back(ref);
      }
    }
    EXPECT_EQ(refused, c.items);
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

// One contract with an application of each state: No. 1 paid, No. 2
// certified, No. 3 submitted, No. 4 a draft; a heading 1.1 over 1.1.1 and
// 1.1.2, a variation item 1.2, an item no application sent out values 1.3,
// a provisional sum 2.1, a lump sum 3.1 (on its bill's basis) claimed past
// its quantity, and an engineering stage item E.01 claimed at a rate its
// stage no longer gives.
class IssuedPathsTest : public MovedApplicationsTest {
 protected:
  struct Contract {
    int32_t bill1 = 0, bill3 = 0, heading = 0, h1 = 0, h2 = 0, vo = 0, free = 0, ps = 0, lump = 0, stage = 0;
    int32_t paid = 0, certified = 0, submitted = 0, draft = 0;
  };
  int32_t open_with(const char* cutoff, const std::vector<std::pair<int32_t, const char*>>& quantities) {
    auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", cutoff}});
    EXPECT_TRUE(is_ok(opened)) << opened.to_json().dump();
    const int32_t period = opened.value.get<int32_t>();
    JsonIn edits = JsonIn::array();
    for (const auto& [item, qty] : quantities) edits.push_back({{"itemId", item}, {"which", "sub"}, {"qty", qty}});
    ok(run("set_period_quantities", {{"periodId", period}, {"edits", edits}}));
    return period;
  }
  Contract contract() {
    Contract c;
    project = create_project("P-" + std::to_string(++projects_));
    set_rates({});
    c.bill1 = add_bill("1");
    const int32_t bill2 = add_bill(Bill{.no = "2", .sort = 1, .pay = "ps"});
    c.bill3 = add_bill(Bill{.no = "3", .sort = 2, .pay = "lumpsum"});
    const int32_t eng = add_bill(Bill{.no = "E", .sort = 3, .pay = "eng"});
    c.heading = add_item({.bill = c.bill1, .ref = "1.1", .summary = true});
    c.h1 = add_item({.bill = c.bill1, .ref = "1.1.1", .qty = "10", .rate = "100", .parent = c.heading, .sort = 10});
    c.h2 = add_item({.bill = c.bill1, .ref = "1.1.2", .qty = "5", .rate = "40", .parent = c.heading, .sort = 20});
    c.vo = add_item({.bill = c.bill1, .ref = "1.2", .qty = "4", .rate = "50", .variation = 1, .sort = 30});
    c.free = add_item({.bill = c.bill1, .ref = "1.3", .qty = "1", .rate = "10", .sort = 40});
    c.ps = add_item({.bill = bill2, .ref = "2.1", .qty = "1", .rate = "3000"});
    c.lump = add_item({.bill = c.bill3, .ref = "3.1", .qty = "1", .rate = "5000"});
    c.stage = add_item({.bill = eng, .ref = "E.01", .qty = "1", .rate = "1000", .basis = "eng"});
    insert("INSERT INTO eng_settings (project_id, fee_c, bill_id) VALUES (?1, 1000000, ?2)", project, eng);
    insert(
        "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, boq_item_id, sort, created_at, updated_at) "
        "VALUES (?1, ?2, 'Design', 200000, ?3, 0, ?4, ?4)",
        new_ulid(), project, c.stage, now_timestamp());
    c.paid = open_with("2026-01-31", {{c.h1, "2"}});
    move(c.paid, "submit");
    move(c.paid, "certify");
    ok(run("add_payment", {{"periodId", c.paid}, {"date", "2026-02-15"}, {"amount", "200"}, {"reference", ""}}));
    c.certified = open_with("2026-02-28", {{c.h1, "4"}, {c.h2, "1"}});
    move(c.certified, "submit");
    move(c.certified, "certify");
    c.submitted =
        open_with("2026-03-31", {{c.h1, "6"}, {c.h2, "2"}, {c.vo, "2"}, {c.ps, "1"}, {c.lump, "1.2"}, {c.stage, "1"}});
    move(c.submitted, "submit");
    c.draft = open_with("2026-04-30", {{c.h1, "8"}, {c.free, "1"}});
    return c;
  }
  // What every reader of the applications shows: the list, and each one's
  // lines and items.
  std::string readers() {
    Json all = periods_view();
    const Json listed = all["periods"];
    for (const auto& p : listed) all["detail"].push_back(detail(p["id"].get<int32_t>()));
    return all.dump();
  }
  // The certificate lines of the certified and paid applications.
  std::string issued_lines(const Contract& c) {
    Json lines = Json::array();
    for (const int32_t id : {c.paid, c.certified}) {
      const Json d = detail(id);
      lines.push_back({d["applied"], d["certified"]});
    }
    return lines.dump();
  }
  static std::vector<std::string> refs(const Json& issued) {
    std::vector<std::string> out;
    for (const auto& i : issued["items"]) out.push_back(i["ref"].get<std::string>());
    return out;
  }
  static std::vector<std::string> applications(const Json& issued) {
    std::vector<std::string> out;
    for (const auto& a : issued["applications"])
      out.push_back(std::to_string(a["no"].get<int>()) + " " + a["status"].get<std::string>() + " " +
                    a["amount"].get<std::string>() + "→" + a["newAmount"].get<std::string>());
    return out;
  }
  // The items and headings whose value moves in each application, as
  // "no: ref amount→newAmount", and a submitted one's certified side.
  static std::vector<std::string> values(const Json& issued) {
    std::vector<std::string> out;
    for (const auto& a : issued["applications"]) {
      const std::string no = std::to_string(a["no"].get<int>()) + ": ";
      if (a.value("certifiedAmount", Json()).is_string())
        out.push_back(no + "certified " + a["certifiedAmount"].get<std::string>() + "→" +
                      a["newCertifiedAmount"].get<std::string>());
      for (const auto& v : a.value("values", Json::array()))
        out.push_back(no + v["ref"].get<std::string>() + " " + v["amount"].get<std::string>() + "→" +
                      v["newAmount"].get<std::string>());
    }
    return out;
  }
  // The bill totals that move in each application, as "no: bill amount→newAmount".
  static std::vector<std::string> bills(const Json& issued) {
    std::vector<std::string> out;
    for (const auto& a : issued["applications"])
      for (const auto& b : a.value("bills", Json::array()))
        out.push_back(std::to_string(a["no"].get<int>()) + ": " + b["no"].get<std::string>() + " " +
                      b["amount"].get<std::string>() + "→" + b["newAmount"].get<std::string>());
    return out;
  }
  Envelope terms_with(const std::map<std::string, std::string>& changes, bool confirm) {
    Json terms = call("get_terms", {{"projectId", project}}).value;
    for (const auto& [key, value] : changes) terms[key] = value;
    JsonIn args = {{"projectId", project}, {"terms", terms}};
    if (confirm) args["confirmIssued"] = true;
    return run("update_terms", args);
  }
  int projects_ = 0;
};

TEST_F(IssuedPathsTest, EveryPathThatMovesAnApplicationSentOutIsRefusedUntilConfirmed) {
  // What the guard kept of the state it judged serves the next write, as in
  // the program (the fixture proves each kept state the state read whole).
  struct Keeping {
    Keeping() { set_guard_keeps_valuations(true); }
    ~Keeping() { set_guard_keeps_valuations(false); }
  } keeping;
  using Write = std::function<Envelope(const Contract&, bool confirm)>;
  const auto with = [](JsonIn args, bool confirm) {
    if (confirm) args["confirmIssued"] = true;
    return args;
  };
  const auto cells = [&](int32_t item, const char* field, const char* value) -> Write {
    return [=, this](const Contract&, bool confirm) {
      return run(
          "edit_boq_cells",
          with({{"projectId", project}, {"edits", {{{"itemId", item}, {"field", field}, {"value", value}}}}}, confirm));
    };
  };
  const auto bill_input = [](const char* no, const char* pay) {
    return JsonIn{{"no", no},    {"name", "Bill"}, {"kind", "measured"}, {"pay", pay}, {"methodOfMeasurement", ""},
                  {"notes", ""}, {"rule", nullptr}};
  };
  struct Case {
    const char* name;
    std::function<Write(const Contract&)> write;
    std::vector<std::string> items = {};         // named by the refusal; none: no question
    std::vector<std::string> applications = {};  // "no status amount→newAmount"
    std::function<void(const Contract&)> before = nullptr;
    std::vector<std::string> values = {};  // what `values` reads; unchecked when empty
    std::vector<std::string> bills = {};   // "no: bill amount→newAmount" of each application, all checked
  };
  const std::vector<Case> cases = {
      {"a rate typed into the BoQ",
       [&](const Contract& c) { return cells(c.h1, "rate", "110"); },
       {"1.1.1"},
       {"1 paid 200.00→220.00", "2 certified 240.00→280.00", "3 submitted 9340.00→9400.00"}},
      {"a lump sum's quantity below what was claimed of it",
       [&](const Contract& c) { return cells(c.lump, "qty", "2"); },
       {"3.1"},
       {"3 submitted 9340.00→10340.00"}},
      {"a measured item's BoQ quantity moves nothing", [&](const Contract& c) { return cells(c.h1, "qty", "12"); }},
      {"an item no application sent out values", [&](const Contract& c) { return cells(c.free, "rate", "12"); }},
      {"a certified item's BOQ ID renumbered moves nothing",
       [&](const Contract& c) -> Write {
         return [&, bill = c.bill1](const Contract&, bool confirm) {
           return run("renumber_bill", with({{"projectId", project}, {"billId", bill}}, confirm));
         };
       }},
      {"undo of a confirmed rate",
       [&](const Contract&) -> Write {
         return [&](const Contract&, bool confirm) {
           return run("undo_boq", with({{"projectId", project}, {"redo", false}}, confirm));
         };
       },
       {"1.1.1"},
       {"1 paid 220.00→200.00", "2 certified 280.00→240.00", "3 submitted 9400.00→9340.00"},
       [&](const Contract& c) {
         ok(run("edit_boq_cells", {{"projectId", project},
                                   {"edits", {{{"itemId", c.h1}, {"field", "rate"}, {"value", "110"}}}},
                                   {"confirmIssued", true}}));
       }},
      {"redo of it",
       [&](const Contract&) -> Write {
         return [&](const Contract&, bool confirm) {
           return run("undo_boq", with({{"projectId", project}, {"redo", true}}, confirm));
         };
       },
       {"1.1.1"},
       {"1 paid 200.00→220.00", "2 certified 240.00→280.00", "3 submitted 9340.00→9400.00"},
       [&](const Contract& c) {
         ok(run("edit_boq_cells", {{"projectId", project},
                                   {"edits", {{{"itemId", c.h1}, {"field", "rate"}, {"value", "110"}}}},
                                   {"confirmIssued", true}}));
         ok(run("undo_boq", {{"projectId", project}, {"redo", false}, {"confirmIssued", true}}));
       }},
      {"a certified sub-item outdented out of its heading",
       [&](const Contract& c) -> Write {
         return [&, id = c.h1](const Contract&, bool confirm) {
           return run("indent_boq_item", with({{"projectId", project}, {"itemId", id}, {"indent", false}}, confirm));
         };
       },
       {"1.1.1"},
       {"1 paid 200.00→200.00", "2 certified 240.00→240.00", "3 submitted 9340.00→9340.00"},
       nullptr,
       {"1: 1.1 200.00→0.00", "2: 1.1 440.00→40.00", "3: certified 9340.00→9340.00", "3: 1.1 680.00→80.00"}},
      {"an item moved to another bill",
       [&](const Contract& c) -> Write {
         return [&, id = c.vo, to = c.bill3](const Contract&, bool confirm) {
           return run("move_boq_items_to_bill", with({{"projectId", project}, {"ids", {id}}, {"billId", to}}, confirm));
         };
       },
       {"1.2"},
       {"3 submitted 9340.00→9340.00"},
       nullptr,
       {},
       {"3: 1 780.00→680.00", "3: 3 5000.00→5100.00"}},
      {"a bill's basis changed under a lump sum",
       [&](const Contract& c) -> Write {
         return [&, bill = c.bill3](const Contract&, bool confirm) {
           return run("update_bill", with({{"billId", bill}, {"bill", bill_input("3", "remeasure")}}, confirm));
         };
       },
       {"3.1"},
       {"3 submitted 9340.00→10340.00"}},
      {"an item only a submitted application values deleted",
       [&](const Contract& c) -> Write {
         return [&, id = c.vo](const Contract&, bool confirm) {
           return run("delete_boq_items", with({{"projectId", project}, {"ids", {id}}}, confirm));
         };
       },
       {"1.2"},
       {"3 submitted 9340.00→9240.00"}},
      {"a sub-item added under it",
       [&](const Contract& c) -> Write {
         return [&, bill = c.bill1, id = c.vo](const Contract&, bool confirm) {
           const JsonIn item = {{"billId", bill}, {"afterId", nullptr}, {"parentId", id},
                                {"ref", ""},      {"description", ""},  {"unit", ""},
                                {"qty", "0"},     {"rate", "0"},        {"isSummary", false}};
           return run("add_boq_item", with({{"projectId", project}, {"item", item}}, confirm));
         };
       },
       {"1.2"},
       {"3 submitted 9340.00→9240.00"}},
      {"Build BOQ items over a claimed stage",
       [&](const Contract&) -> Write {
         return [&](const Contract&, bool confirm) {
           return run("build_eng_bill", with({{"projectId", project}}, confirm));
         };
       },
       {"E.01"},
       {"3 submitted 9340.00→10340.00"}},
      {"the retention of the terms",
       [&](const Contract&) -> Write {
         return [&](const Contract&, bool confirm) { return terms_with({{"retentionPct", "10"}}, confirm); };
       },
       {},
       {"3 submitted 9340.00→8362.00"},
       [&](const Contract&) {
         ok(terms_with({{"retentionLimitPct", "100"}}, true));
       }},
      {"the VAT of the terms",
       [&](const Contract&) -> Write {
         return [&](const Contract&, bool confirm) { return terms_with({{"vatPct", "5"}}, confirm); };
       },
       {},
       {"3 submitted 9340.00→9807.00"}},
      {"the advance and its recovery of the terms",
       [&](const Contract&) -> Write {
         return [&](const Contract&, bool confirm) {
           return terms_with({{"advancePct", "10"}, {"recoveryPct", "20"}}, confirm);
         };
       },
       {},
       {"3 submitted 9340.00→8319.00"}},
      {"an item no application holds repriced, moving the retention's limit of the contract sum",
       [&](const Contract& c) { return cells(c.free, "rate", "2000"); },
       {},
       {"3 submitted 9237.90→9218.00"},
       [&](const Contract&) {
         ok(terms_with({{"retentionPct", "10"}, {"retentionLimitPct", "1"}}, true));
       }},
      {"an item no application holds repriced within the limit moves nothing",
       [&](const Contract& c) { return cells(c.free, "rate", "2000"); },
       {},
       {},
       [&](const Contract&) {
         ok(terms_with({{"retentionPct", "1"}, {"retentionLimitPct", "10"}}, true));
       }},
      {"a rate accepted from the library",
       [&](const Contract& c) -> Write {
         return [&, id = c.ps](const Contract&, bool confirm) {
           return run("accept_rates", with({{"projectId", project}, {"rates", {{id, "2500"}}}}, confirm));
         };
       },
       {"2.1"},
       {"3 submitted 9340.00→8840.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Contract k = contract();
    if (c.before) c.before(k);
    const Write write = c.write(k);
    const std::string read = readers(), lines = issued_lines(k);
    const int32_t v = version();
    const Envelope first = write(k, false);
    if (c.applications.empty()) {
      EXPECT_TRUE(is_ok(first)) << first.to_json().dump();
      // The next write is judged from the state this one left.
      EXPECT_EQ(applications(cells(k.h1, "rate", "110")(k, false).value["issued"]).size(), 3u);
      continue;
    }
    ASSERT_EQ(kind_of(first), "issued") << first.to_json().dump();
    EXPECT_EQ(refs(first.value["issued"]), c.items);
    EXPECT_EQ(applications(first.value["issued"]), c.applications);
    if (!c.values.empty()) {
      EXPECT_EQ(values(first.value["issued"]), c.values);
    }
    EXPECT_EQ(bills(first.value["issued"]), c.bills);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(readers(), read);
    // Asked again, from the state kept of the first asking, the same question.
    EXPECT_EQ(write(k, false).to_json().dump(), first.to_json().dump());
    const Envelope confirmed = write(k, true);
    ASSERT_TRUE(is_ok(confirmed)) << confirmed.to_json().dump();
    EXPECT_GT(version(), v);
    // What was issued stands; only the submitted application moved.
    EXPECT_EQ(issued_lines(k), lines);
  }
}

// The question shows each application's items on the basis of its figure:
// a certificate's amount due is its certified one, so its item is valued
// there too (180 of the 200 applied for), as reopening would value them;
// a submitted application's on the applied side.
TEST_F(IssuedPathsTest, EachApplicationsItemsAreShownOnTheBasisOfItsFigure) {
  project = create_project("B-1");
  set_rates({});
  const int32_t item = add_item({.bill = add_bill("1"), .ref = "1.C.2", .qty = "300", .rate = "780"});
  const int32_t first = MovedApplicationsTest::open_with(item, "2026-01-31", "200");
  move(first, "submit");
  ok(run("set_period_quantities",
         {{"periodId", first}, {"edits", {{{"itemId", item}, {"which", "appr"}, {"qty", "180"}}}}}));
  move(first, "certify");
  move(MovedApplicationsTest::open_with(item, "2026-02-28", "250"), "submit");
  const Envelope e = run(
      "edit_boq_cells", {{"projectId", project}, {"edits", {{{"itemId", item}, {"field", "rate"}, {"value", "800"}}}}});
  ASSERT_EQ(kind_of(e), "issued") << e.to_json().dump();
  EXPECT_EQ(applications(e.value["issued"]),
            (std::vector<std::string>{"1 certified 140400.00→144000.00", "2 submitted 54600.00→59600.00"}));
  EXPECT_EQ(values(e.value["issued"]),
            (std::vector<std::string>{"1: 1.C.2 140400.00→144000.00", "2: certified 54600.00→59600.00",
                                      "2: 1.C.2 195000.00→200000.00"}));
  EXPECT_EQ(e.value["issued"]["applications"][0]["values"][0]["which"], "appr");
  EXPECT_EQ(e.value["issued"]["applications"][1]["values"][0]["which"], "sub");
}

// A certified item keeps its own figures: it does not become a heading by
// its flag, by the item after it indented under it, or by a sub-item added
// under it, confirmed or not.
TEST_F(IssuedPathsTest, ACertifiedItemNeverBecomesAHeading) {
  const Contract k = contract();
  const JsonIn sub = {{"billId", k.bill1}, {"afterId", nullptr}, {"parentId", k.h1},
                      {"ref", ""},         {"description", ""},  {"unit", ""},
                      {"qty", "0"},        {"rate", "0"},        {"isSummary", false}};
  const std::vector<std::pair<std::string, JsonIn>> writes = {
      {"edit_boq_cells",
       {{"projectId", project}, {"edits", {{{"itemId", k.h1}, {"field", "isSummary"}, {"value", "1"}}}}}},
      {"indent_boq_item", {{"projectId", project}, {"itemId", k.h2}, {"indent", true}}},
      {"add_boq_item", {{"projectId", project}, {"item", sub}}},
  };
  const std::string read = readers();
  for (auto [name, args] : writes) {
    SCOPED_TRACE(name);
    for (const bool confirm : {false, true}) {
      if (confirm) args["confirmIssued"] = true;
      const Envelope e = run(name, args);
      EXPECT_EQ(kind_of(e), "invalid");
      EXPECT_EQ(message_of(e), "Item 1.1.1 is valued in IPC 2; it cannot become a heading.");
    }
  }
  EXPECT_EQ(readers(), read);
  EXPECT_EQ(scalar("SELECT is_summary FROM boq_items WHERE id = ?1", k.h1), "0");

  // Nor by undoing or redoing an edit made before it was certified: 1.3's
  // flag set and cleared, then 1.3 certified in No. 3, and its clearing
  // undone; a new item's flag set and undone, then it is certified in
  // No. 4, and the flag redone.
  const auto cell = [&](int32_t item, const char* value) {
    ok(run("edit_boq_cells",
           {{"projectId", project}, {"edits", {{{"itemId", item}, {"field", "isSummary"}, {"value", value}}}}}));
  };
  const auto history = [&](bool redo, const char* message) {
    const std::string before = readers();
    for (const bool confirm : {false, true}) {
      JsonIn args = {{"projectId", project}, {"redo", redo}};
      if (confirm) args["confirmIssued"] = true;
      const Envelope e = run("undo_boq", args);
      EXPECT_EQ(kind_of(e), "invalid") << e.to_json().dump();
      EXPECT_EQ(message_of(e), message);
    }
    EXPECT_EQ(readers(), before);
  };
  cell(k.free, "1");
  cell(k.free, "0");
  ok(run("set_period_quantities",
         {{"periodId", k.submitted}, {"edits", {{{"itemId", k.free}, {"which", "appr"}, {"qty", "1"}}}}}));
  move(k.submitted, "certify");
  {
    SCOPED_TRACE("undo");
    history(false, "Item 1.3 is valued in IPC 3; it cannot become a heading.");
  }
  const int32_t added = add_item({.bill = k.bill1, .ref = "1.4", .qty = "1", .rate = "10", .sort = 50});
  cell(added, "1");
  ok(run("undo_boq", {{"projectId", project}, {"redo", false}, {"confirmIssued", true}}));
  ok(run("set_period_quantities",
         {{"periodId", k.draft}, {"edits", {{{"itemId", added}, {"which", "sub"}, {"qty", "1"}}}}}));
  move(k.draft, "submit");
  move(k.draft, "certify");
  {
    SCOPED_TRACE("redo");
    history(true, "Item 1.4 is valued in IPC 4; it cannot become a heading.");
  }
}

}  // namespace
}  // namespace corvane::testing
