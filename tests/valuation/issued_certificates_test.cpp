// A certificate once issued keeps its figures: later changes to the terms
// and the BoQ leave a certified or paid application where it was, in every
// view and for the next application; reopening values it at today's rates
// and terms again, and certifying anew fixes those of that day. A lump sum
// counts at most at its BoQ quantity.
#include <functional>
#include <string>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// A certificate of 600.00 whose retention and advance recovery the contract
// sum (1,200.00) caps: retention 10 % limited to 4 % of the sum, 48.00;
// advance 10 % of the sum recovered at 25 %, 120.00; net 432.00, VAT 15 %.
struct Issued {
  // The ids issue() hands back: the application, the item that stays, the item whose deletion is
  // tried, and the bill made for that item.
  int32_t period = 0, kept = 0, gone = 0, gone_bill = 0;
};

// issue() builds a certificate in a project of its own, a test then changes something around it,
// and figures() gathers what the readers show into one value to compare before and after. The
// helpers act on whatever project the member `project` names at that moment.
class IssuedCertificatesTest : public ValuationFixture {
 protected:
  // Adds the version as it stands at the moment of the call, so that several writes can follow one
  // another without the test carrying it along.
  Envelope run(const std::string& name, JsonIn args) {
    args["version"] = version();
    return call(name, args);
  }
  // A failed ASSERT leaves only this helper: the failure is recorded with the whole answer, but
  // the calling test runs on unless it checks for a fatal failure itself.
  void ok(const Envelope& e) { ASSERT_TRUE(is_ok(e)) << e.to_json().dump(); }
  void move(int32_t period, const char* action) {
    ok(run("transition_period", {{"periodId", period}, {"action", action}, {"on", "2026-02-10"}}));
  }
  // Both callers change the rate of an item that an issued certificate already values, so the edit
  // carries confirmIssued.
  void set_rate(int32_t item, const char* rate) {
    ok(run("edit_boq_cells", {{"projectId", project},
                              {"edits", {{{"itemId", item}, {"field", "rate"}, {"value", rate}}}},
                              {"confirmIssued", true}}));
  }
  // A new project whose first application is certified, and paid when
  // `status` says so: one item kept, one in a bill of its own to delete.
  Issued issue(const std::string& status) {
    // The counter gives each project of a test its own code, C-1, C-2 and so on. Setting the
    // member also turns the other helpers to the new project.
    project = create_project("C-" + std::to_string(++projects));
    set_rates({.retention = "10", .limit = "4", .advance = "10", .recovery = "25", .vat = "15"});
    Issued i;
    // With the item below, the contract sum is 10 x 100 + 5 x 40 = 1,200.00, the base of both
    // caps. Changing a quantity or rate here moves the expected amounts throughout these tests.
    i.kept = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
    i.gone_bill = add_bill("2");
    i.gone = add_item({.bill = i.gone_bill, .ref = "B", .qty = "5", .rate = "40"});
    auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-01-31"}});
    // An EXPECT, since GoogleTest's fatal assertions can only stand in a function that returns
    // nothing.
    EXPECT_TRUE(is_ok(opened)) << opened.to_json().dump();
    i.period = opened.value.get<int32_t>();
    // 4 x 100 + 5 x 40 = 600.00. Retention would be 60.00 and recovery 150.00 without their caps
    // of 48.00 and 120.00, so a cap worked out again from another sum shows up in the figures.
    ok(run("set_period_quantities", {{"periodId", i.period},
                                     {"edits",
                                      {{{"itemId", i.kept}, {"which", "sub"}, {"qty", "4"}},
                                       {{"itemId", i.gone}, {"which", "sub"}, {"qty", "5"}}}}}));
    move(i.period, "submit");
    move(i.period, "certify");
    // The amount is the net of 432.00 plus 15 % VAT of 64.80, which settles the certificate in
    // full.
    if (status == "paid")
      ok(run("add_payment", {{"periodId", i.period}, {"date", "2026-03-01"}, {"amount", "496.80"}, {"reference", ""}}));
    return i;
  }
  // Retention 5 % limited to 3 % of the sum, advance 20 % recovered at 25 %, VAT 5 %.
  void change_terms() {
    // The terms are read whole, altered in five places and sent back whole, so the others go back
    // as they were read.
    Json terms = call("get_terms", {{"projectId", project}}).value;
    terms["retentionPct"] = "5";
    terms["retentionLimitPct"] = "3";
    terms["advancePct"] = "20";
    // The recovery rate stays at 25 %; what changes for recovery is its cap, from 120.00 to
    // 240.00, so 600.00 now recovers the full 150.00.
    terms["recoveryPct"] = "25";
    terms["vatPct"] = "5";
    ok(run("update_terms", {{"projectId", project}, {"terms", terms}}));
  }
  // Everything the views and the certificate report show of an application's figures.
  Json figures(int32_t period) {
    const Json d = detail(period);
    Json summary = d["summary"];
    const Json view = periods_view();
    // The list and the detail view must give the same summary. They are compared before `overdue`
    // is dropped, so they have to agree on that too.
    for (const auto& p : view["periods"]) {
      if (p["id"] == period) {
        EXPECT_EQ(p.dump(), summary.dump());
      }
    }
    // Left out of the result, so that a change in `overdue` alone does not count as a change of
    // the certificate's figures.
    summary.erase("overdue");
    auto report = call("build_report", {{"projectId", project}, {"key", "ipc"}, {"params", {{"periodId", period}}}});
    EXPECT_TRUE(is_ok(report)) << report.to_json().dump();
    return {{"applied", d["applied"]},
            {"certified", d["certified"]},
            {"originalSum", d["originalSum"]},
            {"summary", summary},
            {"ipc", report.value["blocks"]}};
  }
  // GoogleTest makes a new fixture object for each test, so the count starts again at 0 there and
  // runs on only through the loops within one test.
  int projects = 0;

  // status|certified J|outstanding of an application in the list.
  std::string standing(int32_t period) {
    const Json view = periods_view();
    for (const auto& p : view["periods"]) {
      // No certified figure before a certificate makes one.
      if (p["id"] == period)
        return p["status"].get<std::string>() + "|" +
               (p["certified"].is_null() ? std::string("none") : p["certified"].get<std::string>()) + "|" +
               p["outstanding"].get<std::string>();
    }
    // No expected standing reads like this, so an application absent from the list fails the
    // comparison with a readable text.
    return "missing";
  }
};

TEST_F(IssuedCertificatesTest, CertifiedAndPaidApplicationsKeepTheirFigures) {
  struct Case {
    const char* name;
    std::function<void(const Issued&)> change;
  };
  // Some cases move the sum the caps rest on. The added item of 10 x 100 would lift it to 2,200.00
  // and the retention cap to 88.00, so retention worked out again would be the full 60.00 instead
  // of 48.00. The first case changes nothing and shows that reading twice gives the same answer.
  const std::vector<Case> cases = {
      {"nothing changed", [](const Issued&) {}},
      {"terms changed", [&](const Issued&) { change_terms(); }},
      {"a certified item's deletion refused",
       [&](const Issued& i) {
         // The refusal itself is the expected outcome here; the loop below then checks that the
         // attempt left the figures alone.
         EXPECT_EQ(message_of(run("delete_boq_items", {{"projectId", project}, {"ids", {i.gone}}})),
                   "Item B is valued in IPC 1; omit it by a variation instead.");
       }},
      {"a BoQ quantity cut",
       [&](const Issued& i) {
         // The new quantity of 2 lies below the 4 already certified, and would bring the contract
         // sum down to 400.00 and the caps to 16.00 and 40.00.
         ok(run("edit_boq_cells",
                {{"projectId", project}, {"edits", {{{"itemId", i.kept}, {"field", "qty"}, {"value", "2"}}}}}));
       }},
      {"an item added",
       [&](const Issued&) { add_item({.bill = add_bill("3"), .ref = "C", .qty = "10", .rate = "100"}); }},
      {"a rate edited", [&](const Issued& i) { set_rate(i.kept, "112.5"); }},
      {"a variation approved into the BoQ",
       [&](const Issued& i) {
         // The header is saved first because its answer carries the id that the line and both
         // transitions need.
         auto vo = run("save_variation", {{"projectId", project},
                                          {"header",
                                           {{"id", nullptr},
                                            {"ref", "VO-01"},
                                            {"title", "Extra"},
                                            {"reason", ""},
                                            {"date", "2026-02-01"},
                                            {"integration", "separate"},
                                            {"billId", nullptr}}}});
         ok(vo);
         const int32_t id = vo.value.get<int32_t>();
         // Omits 3 of the 10 units of an item the certificate values. The quantity is given as a
         // positive number; the mode makes it an omission.
         ok(run("save_vo_line", {{"variationId", id},
                                 {"line",
                                  {{"id", nullptr},
                                   {"boqItemId", i.kept},
                                   {"description", "Omitted"},
                                   {"unit", "m"},
                                   {"qty", "3"},
                                   {"rate", "100"},
                                   {"mode", "omit"},
                                   {"amount", "0"}}}}));
         ok(run("transition_vo", {{"id", id}, {"action", "submit"}}));
         ok(run("transition_vo", {{"id", id}, {"action", "approve"}}));
       }},
  };
  for (const std::string status : {"certified", "paid"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(status + ": " + c.name);
      // A new project for each case and status, so that no case starts from what an earlier one
      // changed.
      const Issued i = issue(status);
      const Json before = figures(i.period);
      // Pins the starting point. Without it, a certificate that was wrong from the outset but
      // stayed the same would pass the comparison below.
      ASSERT_EQ(before["certified"]["j"], "496.80");
      c.change(i);
      EXPECT_EQ(figures(i.period).dump(), before.dump());
      // The next application counts the certificate as issued.
      auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-02-28"}});
      ok(opened);
      // Line g holds what was certified before, net of retention and recovery and without VAT:
      // 432.00, not the 496.80 due.
      EXPECT_EQ(detail(opened.value.get<int32_t>())["applied"]["g"], "432.00");
    }
  }
}

// An item an issued certificate values leaves the BoQ only by a variation:
// deleting it, its heading or its bill, or undoing its insertion, is refused
// and writes nothing. An item only a draft values may still go.
TEST_F(IssuedCertificatesTest, AnIssuedItemIsNotDeleted) {
  const std::string b_refused = "Item B is valued in IPC 1; omit it by a variation instead.";
  // `prepare` sets the scene and answers the refused call's name and arguments.
  struct Case {
    const char* name;
    // Preparing may write to the project, but the refused call itself is only described here, so
    // that the loop can take a snapshot between the two.
    std::function<std::pair<std::string, JsonIn>(const Issued&)> prepare;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"the item among others",
       [&](const Issued& i) {
         // The spare item is in no certificate and could go on its own. One issued item in the
         // list refuses the whole call, and naming that item twice still gives the one message.
         const int32_t spare = add_item({.bill = i.gone_bill, .ref = "S", .qty = "1", .rate = "1"});
         return std::make_pair(std::string("delete_boq_items"),
                               JsonIn{{"projectId", project}, {"ids", {spare, i.gone, i.gone}}});
       },
       b_refused},
      {"its heading",
       [&](const Issued& i) {
         // Only the heading's id is passed to the deletion. The refusal must therefore come from
         // looking at the items below it, and it names item B, not the heading.
         const int32_t heading = add_item({.bill = i.gone_bill, .ref = "H", .summary = true});
         insert("UPDATE boq_items SET parent_id = ?2 WHERE id = ?1", i.gone, heading);
         return std::make_pair(std::string("delete_boq_items"), JsonIn{{"projectId", project}, {"ids", {heading}}});
       },
       b_refused},
      {"its bill",
       [&](const Issued& i) {
         return std::make_pair(std::string("delete_bill"), JsonIn{{"billId", i.gone_bill}});
       },
       b_refused},
      {"undo of its insertion, valued by a later certificate",
       [&](const Issued& i) {
         // Inserted through the command so that undo has an insertion to take back. The steps
         // after it open, value and certify an application, and the undo still reaches this
         // insertion.
         ok(run("add_boq_item", {{"projectId", project},
                                 {"item",
                                  {{"billId", i.gone_bill},
                                   {"afterId", nullptr},
                                   {"parentId", nullptr},
                                   {"ref", "D"},
                                   {"description", "Item D"},
                                   {"unit", "m"},
                                   {"qty", "2"},
                                   {"rate", "10"},
                                   {"isSummary", false}}}}));
         // The project must be part of the search: the round for the other status leaves an item D
         // in its own project.
         const auto d =
             static_cast<int32_t>(count("SELECT id FROM boq_items WHERE ref = 'D' AND project_id = ?1", project));
         auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-02-28"}});
         EXPECT_TRUE(is_ok(opened)) << opened.to_json().dump();
         const int32_t next = opened.value.get<int32_t>();
         ok(run("set_period_quantities",
                {{"periodId", next}, {"edits", {{{"itemId", d}, {"which", "sub"}, {"qty", "1"}}}}}));
         // This is the project's second certificate, which is why the refusal speaks of IPC 2.
         move(next, "submit");
         move(next, "certify");
         return std::make_pair(std::string("undo_boq"), JsonIn{{"projectId", project}, {"redo", false}});
       },
       "Item D is valued in IPC 2; omit it by a variation instead."},
  };
  // What a refused call must leave untouched: the version, the number of audit events, and each
  // item's id with 1 when it is live or 0 when it is deleted, as in "5:1,6:0".
  const auto state = [&] {
    return std::to_string(version()) + "|" + std::to_string(count("SELECT COUNT(*) FROM audit_events")) + "|" +
           scalar("SELECT group_concat(id || ':' || (deleted_at IS NULL), ',') FROM boq_items WHERE project_id = ?1",
                  project);
  };
  for (const std::string status : {"certified", "paid"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(status + ": " + c.name);
      const Issued i = issue(status);
      const Json before = figures(i.period);
      const auto [name, args] = c.prepare(i);
      // Taken after prepare(), whose own writes would otherwise be counted against the refused
      // call.
      const std::string written = state();
      const Envelope answer = run(name, args);
      EXPECT_EQ(kind_of(answer), "invalid");
      EXPECT_EQ(message_of(answer), c.message);
      EXPECT_EQ(state(), written);
      // `before` was read ahead of prepare(), so this also covers the scene's changes, a second
      // certificate among them.
      EXPECT_EQ(figures(i.period).dump(), before.dump());
    }
  }
  // A draft's valuation does not hold an item back.
  const Issued i = issue("certified");
  // Valued only in the second application, which is never submitted, while item B of the same bill
  // stays in the first certificate.
  const int32_t drafted = add_item({.bill = i.gone_bill, .ref = "E", .qty = "3", .rate = "10"});
  auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-02-28"}});
  ok(opened);
  ok(run("set_period_quantities", {{"periodId", opened.value.get<int32_t>()},
                                   {"edits", {{{"itemId", drafted}, {"which", "sub"}, {"qty", "2"}}}}}));
  ok(run("delete_boq_items", {{"projectId", project}, {"ids", {drafted}}}));
}

TEST_F(IssuedCertificatesTest, ReopenedAndCertifiedAgainItIsValuedAtTodaysTerms) {
  // 600.00 less retention 5 % (30.00 within 3 % of the sum) and recovery
  // 25 % (150.00 within 20 % of the sum), VAT 5 %: 441.00, against a payment
  // of 496.80 kept through the reopen.
  for (const std::string status : {"certified", "paid"}) {
    SCOPED_TRACE(status);
    const Issued i = issue(status);
    change_terms();
    move(i.period, "reopen");
    // Back in submitted, the list gives no certified figure and nothing outstanding, even after a
    // payment, while the detail view already values the application at the new terms.
    EXPECT_EQ(standing(i.period), "submitted|none|0.00");
    // 600.00 - 30.00 - 150.00 = 420.00, and 5 % VAT of 21.00 makes 441.00.
    EXPECT_EQ(detail(i.period)["certified"]["j"], "441.00");
    move(i.period, "certify");
    // The kept payment makes the application paid again as soon as it is certified: 441.00 -
    // 496.80 = -55.80, an overpayment shown as a negative amount.
    EXPECT_EQ(standing(i.period), status == "paid" ? "paid|441.00|-55.80" : "certified|441.00|441.00");
    const Json d = detail(i.period);
    EXPECT_EQ(d["certified"]["e"], "30.00");
    EXPECT_EQ(d["certified"]["f"], "150.00");
    EXPECT_EQ(d["terms"]["vatPct"], "5");
  }
}

TEST_F(IssuedCertificatesTest, ALaterDraftValuesAtTodaysRatesAgainstTheCertificate) {
  // With these rates nothing is deducted and no VAT is added, so the amounts below are plain
  // quantity times rate.
  set_rates({});
  const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
  auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-01-31"}});
  ok(opened);
  const int32_t first = opened.value.get<int32_t>();
  ok(run("set_period_quantities",
         {{"periodId", first}, {"edits", {{{"itemId", item}, {"which", "sub"}, {"qty", "4"}}}}}));
  move(first, "submit");
  move(first, "certify");
  // Edited after the first certificate and before the next application opens, so the two have
  // different rates for the same 4 units.
  set_rate(item, "110");
  opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-02-28"}});
  ok(opened);
  const Json next = detail(opened.value.get<int32_t>());
  // 4 at today's 110 less the 400.00 certified at 100.
  EXPECT_EQ(next["applied"]["a"], "440.00");
  EXPECT_EQ(next["applied"]["g"], "400.00");
  EXPECT_EQ(next["applied"]["j"], "40.00");
  EXPECT_EQ(detail(first)["certified"]["a"], "400.00");
  EXPECT_EQ(item_of(detail(first), item)["apprValue"], "400.00");
}

// A past certificate keeps the rows it was entered with: an item added later
// is no row of it, and a bill renamed later keeps its name there.
TEST_F(IssuedCertificatesTest, APastCertificateKeepsTheRowsItWasEnteredWith) {
  set_rates({});
  const int32_t bill = add_bill("1");
  add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100"});
  // Entered as totals, with no quantities for the items; the 250 of work done comes back as line a
  // of the certificate.
  auto added = run("add_history_period", {{"projectId", project},
                                          {"cutoff", "2026-01-31"},
                                          {"status", "paid"},
                                          {"certifiedAt", nullptr},
                                          {"ipcRef", "IPC-1"},
                                          {"hist",
                                           {{"wd", "250"},
                                            {"vo", "0"},
                                            {"claims", "0"},
                                            {"mos", "0"},
                                            {"gross", "250"},
                                            {"ret", "0"},
                                            {"adv", "0"},
                                            {"ded", "0"},
                                            {"net", nullptr},
                                            {"vat", nullptr}}}});
  ok(added);
  const int32_t past = added.value.get<int32_t>();
  const Json before = detail(past);
  add_item({.bill = add_bill("2"), .ref = "B", .qty = "1", .rate = "1"});
  // Written straight to the table, so the new name reaches the bill without passing through any
  // command.
  exec("UPDATE bills SET name = 'Renamed' WHERE id = " + std::to_string(bill));
  const Json after = detail(past);
  EXPECT_EQ(after["items"], before["items"]);
  EXPECT_EQ(after["bills"], before["bills"]);
  // Stops the test before the index below if the list is empty, and shows that the bill added
  // later is not in it.
  ASSERT_EQ(after["bills"].size(), 1u);
  EXPECT_EQ(after["bills"][0]["name"], "Bill 1");
  EXPECT_EQ(after["certified"]["a"], "250.00");
}

TEST_F(IssuedCertificatesTest, ALumpSumCountsAtMostAtItsBoqQuantity) {
  struct Case {
    const char* pct;
    std::string value, a, percent;
    Json flag;
  };
  const std::vector<Case> cases = {
      {"120", "95000.00", "95000.00", "120", "Over 100 % \xE2\x80\x94 not payable"},
      {"100", "95000.00", "95000.00", "100", nullptr},
      {"40", "38000.00", "38000.00", "40", nullptr},
  };
  set_rates({});
  const int32_t bill = add_bill("1");
  const int32_t lump = add_item({.bill = bill, .ref = "L", .qty = "1", .rate = "95000", .basis = "lumpsum"});
  // One application serves all the cases: each percentage replaces the one before, so 40 gives
  // 38000.00 whatever was entered earlier.
  const int32_t period = add_period({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pct);
    ok(run("set_period_quantities",
           {{"periodId", period}, {"edits", {{{"itemId", lump}, {"which", "sub"}, {"pct", c.pct}}}}}));
    const Json d = detail(period);
    const Json row = item_of(d, lump);
    EXPECT_EQ(row["subValue"], c.value);
    // The percentage stays as entered, 120, although the value stops at 1 x 95000; only the flag
    // tells the reader why the two differ.
    EXPECT_EQ(row["subPct"], c.percent);
    EXPECT_EQ(row["flag"], c.flag);
    EXPECT_EQ(d["applied"]["a"], c.a);
    EXPECT_EQ(d["bills"][0]["applied"], c.value);
  }
}

}  // namespace
}  // namespace corvane::testing
