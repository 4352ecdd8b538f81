// Every road a write can take to what a submitted application shows, in the
// everyday state of a contract past half its value: the application's
// retention held at its limit, a share of the contract sum, so a write that
// moves the sum moves its amount due though it values no item the write
// touches. Each road is refused with kind "issued" when the call does not
// confirm it, changing nothing; confirmed for a change that another write
// has since moved on, it is refused again with the new figures; confirmed
// for the change its question named, it goes through whatever its command's
// own arguments are, and the application then shows the amount the
// question named.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pool.h"
#include "commands/command_error.h"
#include "repo/valuation/kept_valuations.h"
#include "support/valuation_fixture.h"
#include "util/write_confirmation.h"

namespace corvane::testing {
namespace {

class ConfirmedRoadsTest : public ValuationFixture {
 protected:
  // Bill 1: A 100 m at 100.00 and B 10 m at 50.00, a contract sum of
  // 10,500.00; bill 2 empty. No. 1 submitted, claiming 80 m of A: work
  // 8,000.00, retention 10 % but at most 5 % of the sum, 525.00; amount due
  // 7,475.00.
  void contract() {
    project = create_project("R-" + std::to_string(++contracts_));
    set_rates({.retention = "10", .limit = "5"});
    bill = add_bill("1");
    other = add_bill("2", 1);
    a = add_item({.bill = bill, .ref = "A", .qty = "100", .rate = "100", .sort = 1});
    b = add_item({.bill = bill, .ref = "B", .qty = "10", .rate = "50", .sort = 2});
    submitted = ok(run("start_next_period", {{"projectId", project}, {"cutoff", "2026-01-31"}})).get<int32_t>();
    ok(run("set_period_quantities",
           {{"periodId", submitted}, {"edits", {{{"itemId", a}, {"which", "sub"}, {"qty", "80"}}}}}));
    ok(run("transition_period", {{"periodId", submitted}, {"action", "submit"}, {"on", "2026-02-02"}}));
  }

  Json ok(const Envelope& e) {
    EXPECT_TRUE(is_ok(e)) << e.to_json().dump();
    return e.value;
  }
  // A call at the project's version, confirmed or not: with `answer_`, for
  // the change of that fingerprint; else for the change its question names.
  Envelope run(const std::string& name, JsonIn args, bool confirm = false, bool versioned = true) {
    if (versioned) args["version"] = version();
    if (confirm) args["confirmIssued"] = answer_ ? JsonIn(*answer_) : JsonIn(true);
    return call(name, args);
  }
  std::optional<std::string> answer_;
  // The amount due the list shows for the submitted application.
  std::string shown() {
    const Json view = periods_view();
    for (const auto& p : view["periods"])
      if (p["id"] == submitted) return p["applied"].get<std::string>();
    return "";
  }
  int32_t first_stage() {
    return std::stoi(
        scalar("SELECT id FROM eng_stages WHERE project_id = ?1 AND deleted_at IS NULL AND boq_item_id IS NOT NULL "
               "ORDER BY sort, id LIMIT 1",
               project));
  }
  int32_t baseline(const char* name) {
    ok(run("create_baseline", {{"projectId", project}, {"name", name}}, false, false));
    return std::stoi(scalar("SELECT MAX(id) FROM baselines WHERE project_id = ?1", project));
  }
  void engineering() {
    ok(run("save_eng_settings", {{"projectId", project}, {"fee", "2000"}, {"subPct", "50"}, {"apprPct", "100"}}));
    ok(run("apply_stage_template", {{"projectId", project}}));
  }
  void rate_of_b(const char* rate) {
    ok(run("edit_boq_cells", {{"projectId", project}, {"edits", {{{"itemId", b}, {"field", "rate"}, {"value", rate}}}}},
           true));
  }
  static JsonIn row(const char* bill_no, const char* ref) {
    return {{"billNo", bill_no}, {"ref", ref},    {"description", "Extra"}, {"unit", "m"},       {"qty", "10"},
            {"rate", "100"},     {"remarks", ""}, {"isSubItem", false},     {"isSummary", false}};
  }

  int32_t bill = 0, other = 0, a = 0, b = 0, submitted = 0;
  int contracts_ = 0;
};

TEST_F(ConfirmedRoadsTest, EveryRoadIsAskedAndGoesThroughConfirmedToTheAmountNamed) {
  // What the guard kept of a write's state serves the next write here, as in the program.
  struct Keeping {
    Keeping() { set_guard_keeps_valuations(true); }
    ~Keeping() { set_guard_keeps_valuations(false); }
  } keeping;
  using Write = std::function<Envelope(bool confirm)>;
  struct Road {
    const char* name;
    std::function<Write()> arrange;  // the state's own steps first, then the write
  };
  const auto cells = [&](int32_t item, const char* field, const char* value) -> Write {
    return [=, this](bool confirm) {
      return run("edit_boq_cells",
                 {{"projectId", project}, {"edits", {{{"itemId", item}, {"field", field}, {"value", value}}}}},
                 confirm);
    };
  };
  const std::vector<Road> roads = {
      {"rows pasted past the last item",
       [&]() -> Write {
         return [&](bool confirm) {
           return run("append_boq_rows", {{"projectId", project}, {"billId", bill}, {"rows", {row("1", "C")}}},
                      confirm);
         };
       }},
      {"a BoQ import saved",
       [&]() -> Write {
         return [&](bool confirm) {
           const JsonIn preview = {
               {"rows", {row("3", "3.1")}},
               {"bills", {{{"no", "3"}, {"name", "Imported"}, {"items", 1}, {"computed", "1000.00"}, {"stated", ""}}}},
               {"findings", JsonIn::array()}};
           return run("import_boq_preview", {{"projectId", project}, {"preview", preview}}, confirm);
         };
       }},
      {"Baselines: Make contract",
       [&]() -> Write {
         // The first baseline is the contract one; a later one, of a BoQ moved on, is made it.
         baseline("Contract");
         rate_of_b("150");
         const int32_t taken = baseline("Tender");
         return [=, this](bool confirm) {
           return run("set_contract_baseline", {{"projectId", project}, {"baselineId", taken}}, confirm, false);
         };
       }},
      {"the contract baseline deleted",
       [&]() -> Write {
         const int32_t taken = baseline("Contract");
         rate_of_b("150");
         return [=, this](bool confirm) {
           return run("delete_baseline", {{"projectId", project}, {"baselineId", taken}}, confirm, false);
         };
       }},
      {"an engineering stage deleted with its item",
       [&]() -> Write {
         engineering();
         ok(run("build_eng_bill", {{"projectId", project}}, true));
         const int32_t stage = first_stage();
         return [=, this](bool confirm) { return run("delete_stage", {{"id", stage}}, confirm); };
       }},
      {"Build BOQ items",
       [&]() -> Write {
         engineering();
         return [&](bool confirm) { return run("build_eng_bill", {{"projectId", project}}, confirm); };
       }},
      {"a rate of an item no application values", [&]() { return cells(b, "rate", "150"); }},
      {"a rate of the item the application values", [&]() { return cells(a, "rate", "110"); }},
      {"a quantity of an item no application values", [&]() { return cells(b, "qty", "30"); }},
      {"undo of a confirmed rate",
       [&]() -> Write {
         rate_of_b("150");
         return [&](bool confirm) { return run("undo_boq", {{"projectId", project}, {"redo", false}}, confirm); };
       }},
      {"redo of it",
       [&]() -> Write {
         rate_of_b("150");
         ok(run("undo_boq", {{"projectId", project}, {"redo", false}}, true));
         return [&](bool confirm) { return run("undo_boq", {{"projectId", project}, {"redo", true}}, confirm); };
       }},
      {"an item added",
       [&]() -> Write {
         return [&](bool confirm) {
           const JsonIn item = {{"billId", bill}, {"afterId", nullptr}, {"parentId", nullptr},
                                {"ref", "C"},     {"description", "C"}, {"unit", "m"},
                                {"qty", "10"},    {"rate", "100"},      {"isSummary", false}};
           return run("add_boq_item", {{"projectId", project}, {"item", item}}, confirm);
         };
       }},
      {"an item deleted",
       [&]() -> Write {
         return [&](bool confirm) { return run("delete_boq_items", {{"projectId", project}, {"ids", {b}}}, confirm); };
       }},
      {"the valued item moved to another bill",
       [&]() -> Write {
         return [&](bool confirm) {
           return run("move_boq_items_to_bill", {{"projectId", project}, {"ids", {a}}, {"billId", other}}, confirm);
         };
       }},
      {"an item indented under the valued one",
       [&]() -> Write {
         return [&](bool confirm) {
           return run("indent_boq_item", {{"projectId", project}, {"itemId", b}, {"indent", true}}, confirm);
         };
       }},
      {"a rate accepted from the library",
       [&]() -> Write {
         return [&](bool confirm) {
           return run("accept_rates", {{"projectId", project}, {"rates", {{b, "150"}}}}, confirm);
         };
       }},
      {"an analysed rate adopted",
       [&]() -> Write {
         const int32_t analysis =
             ok(run("new_rate_analysis", {{"projectId", project}, {"itemId", b}, {"copyFrom", nullptr}}))
                 .get<int32_t>();
         const JsonIn line = {
             {"id", nullptr}, {"kind", "subcontract"},   {"description", "Gang"}, {"unit", "m"},   {"qty", "1"},
             {"rate", "80"},  {"productivity", nullptr}, {"wastePct", nullptr},   {"perUnit", ""}, {"cost", ""}};
         ok(run("save_rate_analysis_line", {{"analysisId", analysis}, {"line", line}}));
         return [=, this](bool confirm) { return run("adopt_rate_analysis", {{"id", analysis}}, confirm); };
       }},
      {"the retention limit of the terms",
       [&]() -> Write {
         return [&](bool confirm) {
           Json terms = call("get_terms", {{"projectId", project}}).value;
           terms["retentionLimitPct"] = "6";
           return run("update_terms", {{"projectId", project}, {"terms", terms}}, confirm);
         };
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    contract();
    EXPECT_EQ(shown(), "7475.00");
    const Write write = road.arrange();
    const int32_t v = version();
    const std::string was = shown();
    const Json list = periods_view();

    const Envelope plain = write(false);
    ASSERT_EQ(kind_of(plain), "issued") << plain.to_json().dump();
    EXPECT_TRUE(message_of(plain).ends_with("; the change needs to be confirmed.")) << message_of(plain);
    std::string named;
    for (const auto& app : plain.value["issued"]["applications"])
      if (app["periodId"] == submitted) {
        EXPECT_EQ(app["amount"], was);
        named = app["newAmount"].get<std::string>();
      }
    ASSERT_FALSE(named.empty()) << plain.to_json().dump();
    EXPECT_EQ(version(), v);
    EXPECT_EQ(periods_view().dump(), list.dump());

    const std::string asked = plain.value["issued"]["fingerprint"].get<std::string>();

    // Another write lands between the question and the answer: the answer
    // confirms the change it was shown, not the one the write now makes.
    Json terms = call("get_terms", {{"projectId", project}}).value;
    terms["retentionLimitPct"] = "5.5";
    ok(run("update_terms", {{"projectId", project}, {"terms", terms}}, true));
    const int32_t between = version();
    const std::string moved_on = shown();
    ASSERT_NE(moved_on, was);
    answer_ = asked;
    const Envelope stale = write(true);
    ASSERT_EQ(kind_of(stale), "issued") << stale.to_json().dump();
    const std::string asked_again = stale.value["issued"]["fingerprint"].get<std::string>();
    EXPECT_NE(asked_again, asked);
    named.clear();
    for (const auto& app : stale.value["issued"]["applications"])
      if (app["periodId"] == submitted) {
        EXPECT_EQ(app["amount"], moved_on);
        named = app["newAmount"].get<std::string>();
      }
    ASSERT_FALSE(named.empty()) << stale.to_json().dump();
    EXPECT_EQ(version(), between);
    EXPECT_EQ(shown(), moved_on);

    // The same answer to the new question, nothing between: it goes through.
    answer_ = asked_again;
    const Envelope confirmed = write(true);
    answer_.reset();
    ASSERT_TRUE(is_ok(confirmed)) << confirmed.to_json().dump();
    EXPECT_GT(version(), between);
    EXPECT_EQ(shown(), named);
  }
}

// Deleting the contract baseline is asked once, with its figures, before
// anything is sent: the question values the deletion as the guard would and
// writes nothing, the audit included. Its fingerprint is what the confirmed
// delete carries; a write landing in between is met by the question again.
TEST_F(ConfirmedRoadsTest, TheDeleteBaselineQuestionShowsWhatMovesAndWritesNothing) {
  contract();
  const int32_t taken = baseline("Contract");
  rate_of_b("150");  // the BoQ now sums 11,500.00 against the baseline's 10,500.00
  const int32_t tender = baseline("Tender");
  const auto question = [&](int32_t id) {
    return call("delete_baseline_question", {{"projectId", project}, {"baselineId", id}});
  };
  // What the question shows of each application it names.
  const auto named = [](const Json& change) {
    std::string out;
    for (const auto& app : change["applications"]) {
      out += "No. " + std::to_string(app["no"].get<int>()) + " " + app["status"].get<std::string>() + " " +
             app["amount"].get<std::string>() + " -> " + app["newAmount"].get<std::string>() + " (" +
             app["change"].get<std::string>() + ")";
      for (const auto& line : app["lines"])
        out += "; " + line["line"].get<std::string>() + " " + line["amount"].get<std::string>() + " -> " +
               line["newAmount"].get<std::string>();
    }
    return out;
  };
  const auto state = [&] {
    return scalar(
        "SELECT (SELECT version FROM projects WHERE id = ?1) || '|' || IFNULL((SELECT baseline_id FROM projects "
        "WHERE id = ?1), 'none') || '|' || (SELECT group_concat(name || ':' || is_contract || ':' || "
        "IFNULL(deleted_at, 'live'), ',') FROM baselines WHERE project_id = ?1) || '|' || (SELECT COUNT(*) FROM "
        "audit_events)",
        project);
  };
  const std::string before = state();

  struct Case {
    const char* name;
    int32_t baseline;
    const char* shows;  // the applications named, or the refusal's words
    bool fingerprinted;
  } cases[] = {
      // The limit, 5 % of the contract sum, is taken from the BoQ as it is:
      // 525.00 of 10,500.00 becomes 575.00 of 11,500.00.
      {"the contract baseline", taken, "No. 1 submitted 7475.00 -> 7425.00 (-50.00); e 525.00 -> 575.00", true},
      {"another baseline", tender, "", false},
      {"no baseline of the project", tender + 100, "Baseline not found.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Envelope asked = question(c.baseline);
    if (!is_ok(asked)) {
      EXPECT_EQ(message_of(asked), c.shows);
    } else {
      EXPECT_EQ(named(asked.value), c.shows) << asked.value.dump();
      EXPECT_EQ(asked.value["fingerprint"].get<std::string>().empty(), !c.fingerprinted);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(shown(), "7475.00");
  }

  // The question is the one the guard asks of the plain delete.
  const std::string fingerprint = question(taken).value["fingerprint"].get<std::string>();
  const auto remove = [&](std::optional<std::string> answer) {
    JsonIn args = {{"projectId", project}, {"baselineId", taken}};
    if (answer) args["confirmIssued"] = *answer;
    return call("delete_baseline", args);
  };
  const Envelope plain = remove(std::nullopt);
  ASSERT_EQ(kind_of(plain), "issued");
  EXPECT_EQ(plain.value["issued"]["fingerprint"], fingerprint);
  EXPECT_EQ(state(), before);

  // A write between the question and the resend: the resend is asked again.
  Json terms = call("get_terms", {{"projectId", project}}).value;
  terms["retentionLimitPct"] = "5.5";
  ok(run("update_terms", {{"projectId", project}, {"terms", terms}}, true));
  EXPECT_EQ(shown(), "7422.50");
  const Envelope stale = remove(fingerprint);
  ASSERT_EQ(kind_of(stale), "issued") << stale.to_json().dump();
  EXPECT_EQ(named(stale.value["issued"]), "No. 1 submitted 7422.50 -> 7367.50 (-55.00); e 577.50 -> 632.50");
  EXPECT_EQ(count("SELECT COUNT(*) FROM baselines WHERE id = ?1 AND deleted_at IS NULL AND is_contract = 1", taken), 1);

  // Asked again, the question gives the new figures; its answer goes through.
  const Envelope again = question(taken);
  EXPECT_EQ(named(again.value), named(stale.value["issued"]));
  EXPECT_EQ(again.value["fingerprint"], stale.value["issued"]["fingerprint"]);
  const int32_t v = version();
  const Envelope confirmed = remove(again.value["fingerprint"].get<std::string>());
  ASSERT_TRUE(is_ok(confirmed)) << confirmed.to_json().dump();
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(shown(), "7367.50");
  EXPECT_EQ(scalar("SELECT IFNULL(baseline_id, 'none') FROM projects WHERE id = ?1", project), "none");
}

// The same guard meets a write that passes by no command's write path: a
// bare transaction, a statement's own write outside one, and, refused by the
// database itself, a transaction begun and committed as SQL text or a
// write committed by the engine alone.
TEST_F(ConfirmedRoadsTest, AWriteOutsideTheWritePathMeetsTheGuardAndACommitAroundItIsRefused) {
  contract();
  const std::string rate = scalar("SELECT rate_s FROM boq_items WHERE id = ?1", b);
  const std::string update = "UPDATE boq_items SET rate_s = rate_s + 10000 WHERE id = " + std::to_string(b);
  struct Road {
    const char* name;
    std::function<Status(Connection&)> write;
    const char* kind;  // of the refusal
  };
  const std::vector<Road> roads = {
      {"a bare transaction",
       [&](Connection& c) -> Status {
         CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(c));
         CVZ_TRY_STATUS(c.execute(update));
         return tx.commit();
       },
       "issued"},
      {"a statement's own write", [&](Connection& c) { return c.execute(update); }, "issued"},
      {"BEGIN and COMMIT as text", [&](Connection& c) { return c.exec("BEGIN IMMEDIATE; " + update + "; COMMIT"); },
       "database"},
      {"the engine's own commit of a statement", [&](Connection& c) { return c.exec(update); }, "database"},
  };
  // Each road is the first write of a connection just opened, as the pool
  // opens one: the guard is armed with the connection, not by a first
  // guarded write.
  const auto fresh = [&] {
    Connection c;
    EXPECT_FALSE(Connection::open(workspace_path.string(), false, c));
    EXPECT_FALSE(init_connection(c));
    return c;
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    Connection conn = fresh();
    const Status written = road.write(conn);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(std::string(error_kind_name(written.error().kind)), road.kind) << written.error().message;
    if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
    EXPECT_EQ(scalar("SELECT rate_s FROM boq_items WHERE id = ?1", b), rate);
  }
  // Confirmed for the change its refusal named, the write path's own roads go through.
  Connection conn = fresh();
  const Status refused = conn.execute(update);
  ASSERT_FALSE(refused.ok());
  const Json named = Json::parse(refused.error().details);
  const IssuedChangeConfirmation confirmed(named["fingerprint"].get<std::string>());
  EXPECT_TRUE(conn.execute(update).ok());
  EXPECT_NE(scalar("SELECT rate_s FROM boq_items WHERE id = ?1", b), rate);
}

}  // namespace
}  // namespace corvane::testing
