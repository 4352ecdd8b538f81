// The dashboard through the dispatcher: a small project with a BoQ, a
// certified and part-paid application, a submitted one, a pending variation
// and every kind of manual input, seen at two cut-offs; what users without
// some windows see; several projects; the layout rules; the export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/valuation_fixture.h"
#include "support/workspace_fixture.h"
#include "support/xlsx_package.h"

namespace corvane::testing {
namespace {

// Every test starts from the project that SetUp builds, and the expected amounts below follow from
// its few numbers. The static helpers flatten parts of the answer into strings, so that a failed
// comparison prints readable lines.
class DashboardTest : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    // The date is fixed because a dashboard without a cut-off uses today; RefusalsInOrder expects
    // this very day.
    set_today(2026, 3, 15);
    // On the contract of 10 x 100 = 1000.00 these percentages give a retention limit of 50.00 and
    // an advance of 100.00.
    set_rates({.retention = "10", .limit = "5", .advance = "10"});
    exec("UPDATE contracts SET start = '2026-01-01', completion = '2026-12-31' WHERE project_id = " +
         std::to_string(project));
    const int32_t bill = add_bill("1");
    const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100"});
    const int32_t first = add_period({.no = 1,
                                      .cutoff = "2026-01-31",
                                      .status = "certified",
                                      .submitted_at = "2026-02-01",
                                      .certified_at = "2026-02-05"});
    // Applied 6 and certified 5 at a rate of 100 make 600.00 claimed and 500.00 certified.
    // Retention of 10 % on 500.00 is 50.00, which is just the limit.
    set_qty(first, item, "6", "5");
    add_payment(first, "200.00");
    const int32_t second =
        add_period({.no = 2, .cutoff = "2026-02-28", .status = "submitted", .submitted_at = "2026-03-01"});
    // 800.00 is claimed and nothing certified yet, so the certified figures at the later cut-off
    // still come from application 1.
    set_qty(second, item, "8", "0");
    const int32_t vo = insert(
        "INSERT INTO variations (uuid, project_id, ref, title, date, status, created_at, updated_at) "
        "VALUES ('vo-1', ?1, 'VO-1', 'Extra door', '2026-01-10', 'pending', '2026-01-10', '2026-01-10')",
        project);
    insert(
        "INSERT INTO variation_items (uuid, variation_id, description, qty_s, rate_s) VALUES ('l', ?1, 'Door', ?2, ?3)",
        vo, scaled("1"), scaled("150"));
    // Raised after the first cut-off and due before the second, so it is absent from the early
    // view and past due in the late one.
    save_input("early_warnings", {{"title", "Late steel"},
                                  {"raised_date", "2026-02-10"},
                                  {"likelihood", "High"},
                                  {"status", "Open"},
                                  {"action_due", "2026-02-20"}});
    // 1000.00 at a likelihood of 50 % counts as 500.00 weighted.
    save_input("anticipated_variations", {{"title", "Facade change"},
                                          {"identified_date", "2026-02-15"},
                                          {"estimated", "1000.00"},
                                          {"likelihood", "50"},
                                          {"status", "Anticipated"}});
    // Raised before both cut-offs, so its alert appears in both views.
    save_input("concerns", {{"area", "Site"},
                            {"description", "Access"},
                            {"severity", "High"},
                            {"raised_date", "2026-01-05"},
                            {"status", "Open"}});
    save_input("remarks", {{"date", "2026-02-20"}, {"category", "Executive"}, {"text", "Progress steady"}});
    save_input("other_info", {{"date", "2026-02-25"}, {"subject", "Visit"}, {"information", "Client visit"}});
  }

  // The version is read again on every call, so the saves that SetUp makes in a row each carry the
  // current one. The ASSERT leaves this helper only; SetUp itself goes on after a failure.
  void save_input(const std::string& kind, const JsonIn& values) {
    auto r = call("save_dashboard_input",
                  {{"projectId", project}, {"version", version()}, {"kind", kind}, {"values", values}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
  }

  Envelope dashboard(const std::vector<int32_t>& ids, std::optional<std::string> cutoff) {
    JsonIn args = {{"projectIds", ids}};
    // No cut-off leaves the argument out altogether, while a blank string is sent as it is.
    // RefusalsInOrder tests both.
    if (cutoff) args["cutoff"] = *cutoff;
    return call("get_dashboard", args);
  }
  Json dashboard_ok(const std::vector<int32_t>& ids, std::optional<std::string> cutoff) {
    auto r = dashboard(ids, cutoff);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // "key=value|note|level" of every tile.
  static std::vector<std::string> tiles(const Json& v) {
    std::vector<std::string> out;
    for (const auto& t : v["tiles"]) {
      // A null note or level becomes an empty part, so a tile with neither ends in "||". Tests
      // also pick tiles by position, such as 5 for latest_ipa and 14 for ew, so a change in tile
      // order touches them as well.
      out.push_back(t["key"].get<std::string>() + "=" + t["value"].get<std::string>() + "|" +
                    (t["note"].is_null() ? "" : t["note"].get<std::string>()) + "|" +
                    (t["level"].is_null() ? "" : t["level"].get<std::string>()));
    }
    return out;
  }
  static std::vector<std::string> alerts(const Json& v) {
    std::vector<std::string> out;
    for (const auto& a : v["alerts"])
      out.push_back(a["level"].get<std::string>() + ": " + a["text"].get<std::string>());
    return out;
  }
  // The result is a reference into v, so v has to outlive it. A key that is not there gives a
  // static null, since a local one would be gone on return.
  static const Json& section(const Json& v, const std::string& key) {
    for (const auto& s : v["sections"]) {
      if (s["key"] == key) return s;
    }
    static const Json none;
    return none;
  }
};

// "key:title|window|edit|blocks" of every section.
std::vector<std::string> section_heads(const Json& v) {
  // The parts are the key, the window, the edit kind and the number of blocks, with "-" for a
  // null: "exec|-|remarks|0" has no window, edits remarks and holds no blocks.
  std::vector<std::string> out;
  for (const auto& s : v["sections"]) {
    out.push_back(s["key"].get<std::string>() + "|" + (s["window"].is_null() ? "-" : s["window"].get<std::string>()) +
                  "|" + (s["edit"].is_null() ? "-" : s["edit"].get<std::string>()) + "|" +
                  std::to_string(s["blocks"].size()));
  }
  return out;
}

TEST_F(DashboardTest, OneProjectAtTwoCutoffs) {
  const Json late = dashboard_ok({project}, "2026-02-28");
  SCOPED_TRACE(late.dump(1));
  EXPECT_EQ(late["title"], "V-1 \u2014 Project");
  EXPECT_EQ(late["cutoff"], "2026-02-28");
  EXPECT_EQ(late["mixedCurrency"], false);
  EXPECT_EQ(late["cutoffs"], Json::parse(R"([[1,"2026-01-31"],[2,"2026-02-28"]])"));
  EXPECT_EQ(late["versions"], Json::array({Json::array({project, version()})}));
  // The pending variation is left out of revised but counts in afc: 1000 + 150 + 500 weighted =
  // 1650.00. Outstanding is 500 certified - 50 retention - 200 paid = 250.00. Time is 58 days from
  // 1 January to 28 February out of 364 to the completion date, or 15.9 %.
  EXPECT_EQ(tiles(late),
            (std::vector<std::string>{"original=1000.00||", "approved=0.00||", "revised=1000.00||",
                                      "submitted=150.00||", "pending=150.00|1 VO(s)|", "latest_ipa=800.00|No. 2|",
                                      "certified=500.00|50 % of revised|", "paid=200.00||", "outstanding=250.00||",
                                      "retention=50.00|limit 50.00|", "advance=0.00|of 100.00|", "cpi=\u2013||",
                                      "time=15.9 / 50 %||", "afc=1650.00||", "ew=1|1 high|bad"}));
  // The order matters: bad first, then warn, then info. The warning about a low certificate is not
  // here, as the latest application still awaits certification.
  EXPECT_EQ(
      alerts(late),
      (std::vector<std::string>{
          "bad: 1 open high-likelihood early warning(s)", "bad: 1 high-severity area(s) of concern",
          "warn: 1 early warning action(s) past due", "info: 1 application(s) awaiting certification",
          "info: Retention has reached its limit of 50.00", "info: 1 anticipated variation(s) worth 500.00 weighted"}));
  // Amounts in the sentences carry the currency and thousands commas, unlike the tiles. The
  // verdict on progress compares 50 % certified with 15.9 % of time elapsed.
  EXPECT_EQ(late["narrative"],
            Json({"The original contract of SAR 1,000.00 stands at SAR 1,000.00 after SAR 0.00 of approved variations.",
                  "50% of the contract value has been certified against 15.9% of the time elapsed, so progress is on "
                  "or ahead of time.",
                  "The latest application (No. 2) claims SAR 800.00 and awaits certification.",
                  "SAR 200.00 has been paid; SAR 250.00 is outstanding.",
                  "1 variation(s) worth SAR 150.00 are pending approval.",
                  "Retention held is SAR 50.00 (limit SAR 50.00) and SAR 0.00 of the SAR 100.00 advance has been "
                  "recovered.",
                  "1 early warning(s) are open, 1 of high likelihood.",
                  "With 1 anticipated variation(s) weighted at SAR 500.00, the anticipated final contract is SAR "
                  "1,650.00.",
                  "1 high-severity area(s) of concern need attention.",
                  "Attention: 1 open high-likelihood early warning(s); 1 high-severity area(s) of concern."}));
  EXPECT_EQ(late["remarks"], Json({"2026-02-20 \u2014 Progress steady"}));
  // The exec and key sections hold no blocks, because their content is the narrative, the remarks
  // and the tiles of the same answer.
  EXPECT_EQ(
      section_heads(late),
      (std::vector<std::string>{
          "exec|-|remarks|0", "key|-|-|0", "attention|thresholds|-|1", "ew|-|early_warnings|1",
          "av|-|anticipated_variations|1", "concerns|-|concerns|1", "remarks|-|remarks|1", "contract|projects|-|1",
          "retention|payment_applications|-|1", "ipc|payment_applications|-|1", "by_bill|payment_applications|-|1",
          "variations|variations|-|2", "ps|ps_sums|-|1", "pc|ps_sums|-|1", "cost|cvr|-|1", "cashflow|curves|-|1",
          "subcontractors|subcontractors|-|1", "claims|registers|-|2", "other|-|other_info|1"}));
  EXPECT_EQ(
      section(late, "contract")["blocks"][0]["pairs"],
      Json::parse(R"j([["Start","2026-01-01"],["Completion","2026-12-31"],["EOT granted (days)","0"],)j"
                  R"j(["Revised completion","2026-12-31"],["Time elapsed","15.9 %"],["Value certified","50 %"]])j"));
  EXPECT_EQ(section(late, "by_bill")["blocks"][0]["rows"], Json::parse(R"([["1 Bill 1","1000.00","500.00","50"]])"));
  EXPECT_EQ(section(late, "variations")["blocks"][0]["pairs"],
            Json::parse(R"([["Approved","0.00"],["Pending","150.00"],["Submitted","150.00"]])"));
  EXPECT_EQ(section(late, "av")["blocks"][0]["total"], Json::parse(R"(["Total","","1000.00","","500.00","",""])"));

  // A month earlier: the submitted application, the inputs raised since and
  // the remark are not there yet; the certificate is below 95 % of its claim.
  const Json early = dashboard_ok({project}, "2026-01-31");
  SCOPED_TRACE(early.dump(1));
  // The list of cut-offs to choose from is not itself limited by the chosen cut-off, so
  // application 2 stays in it.
  EXPECT_EQ(early["cutoffs"], late["cutoffs"]);
  EXPECT_EQ(tiles(early)[5], "latest_ipa=600.00|No. 1|");
  EXPECT_EQ(tiles(early)[14], "ew=0||");
  // 95 % of 600.00 is 570.00, and 500.00 is below that.
  EXPECT_EQ(alerts(early),
            (std::vector<std::string>{"bad: 1 high-severity area(s) of concern",
                                      "warn: Certified 500.00 is below 95 % of the 600.00 applied in IPA 1",
                                      "info: Retention has reached its limit of 50.00"}));
  EXPECT_EQ(early["remarks"], Json::array());
  // A section with nothing to show keeps its block, with no rows.
  EXPECT_EQ(section(early, "ew")["blocks"][0]["rows"], Json::array());
  EXPECT_EQ(section(early, "ipc")["blocks"][0]["rows"].size(), 1u);
}

// Each bill, and each bill's reconciliation row, is rounded to the cent on
// its own; the totals are the certificate's own work and variations.
TEST_F(DashboardTest, TotalsOfACertificateAreItsOwnFigures) {
  // Replacing the fixture's project points the helpers at the new one, so nothing from SetUp
  // enters these figures.
  project = create_project("V-2");
  set_rates({});
  const int32_t first = add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"});
  // Two bills of 0.005 each, fully applied and certified. Each one rounds up to 0.01 alone, but
  // together they are exactly 0.01.
  for (const char* no : {"1", "2"})
    set_qty(first, add_item({.bill = add_bill(no), .ref = no, .qty = "1", .rate = "0.005"}), "1", "1");
  const Json v = dashboard_ok({project}, "2026-02-28");
  EXPECT_EQ(tiles(v)[6].rfind("certified=0.01|", 0), 0u) << tiles(v)[6];
  const Json by_bill = section(v, "by_bill")["blocks"][0];
  EXPECT_EQ(by_bill["rows"][0][2], "0.01");
  // The first total adds the rounded bills, 0.01 + 0.01 = 0.02. The certified total is 0.01, and
  // adding its column would give 0.02 instead.
  EXPECT_EQ(by_bill["total"], Json::parse(R"(["Total","0.02","0.01",""])"));
  EXPECT_EQ(section(v, "cost")["blocks"][0]["pairs"][0], Json::parse(R"j(["Value (certified)","0.01"])j"));
}

TEST_F(DashboardTest, UsersWithoutSomeWindows) {
  // A role is a list of windows. The first user can open the BoQ but neither the variations nor
  // the payment applications.
  add_role("dash_boq", {"dashboard", "boq"});
  add_role("dash_only", {"dashboard"});
  const int32_t narrow = create_user("narrow", {"dash_boq"});
  add_member(project, narrow);
  sign_in("narrow");
  const Json v = dashboard_ok({project}, "2026-02-28");
  SCOPED_TRACE(v.dump(1));
  // The project does have a pending variation of 150.00. For a user without that window the figure
  // reads as zero and the dashboard is not refused.
  EXPECT_EQ(tiles(v)[4], "pending=0.00|0 VO(s)|");
  EXPECT_EQ(tiles(v)[5], "latest_ipa=0.00||");
  EXPECT_EQ(tiles(v)[7], "paid=0.00||");
  EXPECT_EQ(v["cutoffs"], Json::array());
  for (const char* key : {"ipc", "by_bill", "subcontractors", "cashflow"})
    EXPECT_EQ(section(v, key)["blocks"][0]["rows"], Json::array()) << key;
  EXPECT_EQ(section(v, "claims")["blocks"][0]["pairs"][2],
            Json::parse(R"j(["EOT claimed / granted (days)","0 / 0"])j"));
  // The certified value is blank here, not 0.00 as in the tiles.
  EXPECT_EQ(section(v, "cost")["blocks"][0]["pairs"][0], Json::parse(R"j(["Value (certified)",""])j"));
  // The inputs still count: they are the dashboard's own.
  EXPECT_EQ(tiles(v)[14], "ew=1|1 high|bad");

  const int32_t blind = create_user("blind", {"dash_only"});
  add_member(project, blind);
  sign_in("blind");
  // The dashboard window alone is not enough; the user above, who also has the BoQ, was let in.
  EXPECT_EQ(message_of(dashboard({project}, "2026-02-28")), "You do not have permission to do this.");
}

TEST_F(DashboardTest, SeveralProjects) {
  sign_in_admin();
  const int32_t other = create_project("W-2");
  const Json two = dashboard_ok({project, other}, "2026-02-28");
  SCOPED_TRACE(two.dump(1));
  EXPECT_EQ(two["title"], "2 projects");
  EXPECT_EQ(two["currency"], "SAR");
  EXPECT_EQ(two["cutoffs"], Json::array());
  // One pair of id and version for each project, in the order asked for.
  EXPECT_EQ(two["versions"],
            Json::array({Json::array({project, version(project)}), Json::array({other, version(other)})}));
  // The combined view has four sections, and none of them names a window or an input to edit.
  EXPECT_EQ(section_heads(two),
            (std::vector<std::string>{"exec|-|-|0", "key|-|-|0", "attention|-|-|1", "compared|-|-|1"}));
  EXPECT_EQ(two["narrative"][0], "2 projects combined.");
  // Alerts and remarks start with the project's reference, which tells them apart once they are
  // merged.
  EXPECT_EQ(two["alerts"][0]["text"], "V-1: 1 open high-likelihood early warning(s)");
  EXPECT_EQ(two["remarks"], Json({"V-1: 2026-02-20 \u2014 Progress steady"}));
  const Json compared = section(two, "compared")["blocks"][0];
  EXPECT_EQ(compared["rows"][1],
            Json::parse(R"(["W-2 \u2014 Project","SAR","0.00","0.00","0","","0.00","0.00","","0.00","0"])"));
  // Only the amounts are added up. The percentage and ratio columns stay blank in the total.
  EXPECT_EQ(compared["total"],
            Json::parse(R"(["Total","","1000.00","500.00","","","250.00","150.00","","1650.00",""])"));
  EXPECT_EQ(tiles(two)[13], "afc=1650.00||");
  EXPECT_EQ(two["tiles"][13]["window"], "variations");

  // An id given again counts once, in the order first given; more ids than
  // the workspace has projects are refused before any is read.
  EXPECT_EQ(dashboard_ok({project, project}, "2026-02-28").dump(), dashboard_ok({project}, "2026-02-28").dump());
  EXPECT_EQ(dashboard_ok({other, project, other, project}, "2026-02-28")["projectIds"], Json::array({other, project}));
  // The limit applies to distinct ids, so a list of 100000 copies of one id passes.
  EXPECT_EQ(dashboard_ok(std::vector<int32_t>(100000, project), "2026-02-28")["projectIds"], Json::array({project}));
  std::vector<int32_t> too_many{project, other};
  // The loop adds one id fewer than there are projects to the two real ones, so the list is one
  // too long: with 2 projects, 2 + 1 = 3 ids. The added ids do not exist, and getting this message
  // and not "Not found." shows that the count is checked first.
  for (int64_t k = count("SELECT COUNT(*) FROM projects"); k > 1; --k)
    too_many.push_back(90000 + static_cast<int32_t>(k));
  const auto refused = call("get_dashboard", {{"projectIds", too_many}, {"cutoff", nullptr}});
  EXPECT_EQ(kind_of(refused), "invalid");
  EXPECT_EQ(message_of(refused), "The list names more projects than this workspace has.");

  // Currencies that differ add as they are, and the comparison has no total.
  exec("UPDATE projects SET currency = 'USD' WHERE id = " + std::to_string(other));
  const Json mixed = dashboard_ok({project, other}, "2026-02-28");
  EXPECT_EQ(mixed["currency"], "mixed");
  EXPECT_EQ(mixed["mixedCurrency"], true);
  EXPECT_EQ(mixed["narrative"][1],
            "Note: the projects are in different currencies (SAR, USD); combined amounts add them as they are, without "
            "conversion.");
  // The total is null, not a row of blanks, although the tiles still add the amounts.
  EXPECT_TRUE(section(mixed, "compared")["blocks"][0]["total"].is_null());
}

TEST_F(DashboardTest, RefusalsInOrder) {
  sign_in_admin();
  create_project("W-9");  // so that two ids are not more than the workspace has
  struct Case {
    std::vector<int32_t> ids;
    std::optional<std::string> cutoff;
    const char* message;
  };
  // The first case has a bad date as well, so the missing project is reported first. 2024-06-31
  // has the right form but is no real day, and a date followed by a time is refused.
  const Case cases[] = {
      {{}, "31/12/2024", "Choose a project."},
      {{project}, "2024-06-31", "The cut-off must be a date (YYYY-MM-DD)."},
      {{project}, "30/06/2024", "The cut-off must be a date (YYYY-MM-DD)."},
      {{project}, "2024-06-30T00:00", "The cut-off must be a date (YYYY-MM-DD)."},
      {{project, 9999}, "2026-02-28", "Not found."},
  };
  // The trace reads the cut-off of each case, so every case here must have one.
  for (const auto& c : cases) EXPECT_EQ(message_of(dashboard(c.ids, c.cutoff)), c.message) << *c.cutoff;
  // Blanks around a date are trimmed. A cut-off left out or made of blanks means today, which
  // SetUp set to 2026-03-15.
  EXPECT_EQ(dashboard_ok({project}, " 2026-02-28 ")["cutoff"], "2026-02-28");
  EXPECT_EQ(dashboard_ok({project}, std::nullopt)["cutoff"], "2026-03-15");
  EXPECT_EQ(dashboard_ok({project}, "  ")["cutoff"], "2026-03-15");
}

TEST_F(DashboardTest, LayoutRules) {
  auto layout = [&] {
    auto r = call("get_dashboard_layout");
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value["visible"];
  };
  auto save = [&](const JsonIn& visible) {
    // Each save also sends a key that is not part of a layout; the stored text below shows that it
    // is dropped.
    return call("save_dashboard_layout", {{"layout", {{"visible", visible}, {"extra", 1}}}});
  };
  // With nothing saved, the layout lists all twenty keys: the nineteen sections of one project and
  // "compared".
  EXPECT_EQ(layout().size(), 20u);
  EXPECT_EQ(layout()[0], "exec");
  // Order and repeats are kept as given. The workbook turns a repeated key into a second sheet.
  ASSERT_TRUE(is_ok(save({"key", "exec", "exec"})));
  EXPECT_EQ(layout(), Json({"key", "exec", "exec"}));
  EXPECT_EQ(scalar("SELECT value FROM user_settings WHERE key = 'dashboard.sections'"),
            R"({"visible":["key","exec","exec"]})");
  // Names are case-sensitive, and one unknown name refuses the whole list, so the earlier layout
  // stays.
  EXPECT_EQ(message_of(save({"exec", "Key"})), "Unknown section.");
  EXPECT_EQ(layout(), Json({"key", "exec", "exec"}));
  // An empty list is a valid choice and does not bring the default back.
  ASSERT_TRUE(is_ok(save(JsonIn::array())));
  EXPECT_EQ(layout(), Json::array());
  struct Stored {
    const char* text;
    size_t keys;
  };
  // Reading is looser than saving: an unknown name in a stored list is kept. The default returns
  // only when "visible" is not a list or the text is not an object.
  const Stored stored[] = {{R"({"visible":["exec","elsewhere"]})", 2}, {R"({"visible":"exec"})", 20}, {"[]", 20}};
  for (const auto& st : stored) {
    exec(std::string("UPDATE user_settings SET value = '") + st.text + "' WHERE key = 'dashboard.sections'");
    EXPECT_EQ(layout().size(), st.keys) << st.text;
  }
}

TEST_F(DashboardTest, ExportWritesTheLayoutsSheetsAndRecordsIt) {
  TempDir dir;
  const auto path = dir.path / "dash.xlsx";
  ASSERT_TRUE(is_ok(call("save_dashboard_layout", {{"layout", {{"visible", {"key", "compared", "by_bill"}}}}})));
  auto r = call("export_dashboard",
                {{"projectIds", std::vector<int32_t>{project}}, {"cutoff", "2026-02-28"}, {"path", path.string()}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const XlsxPackage book(path);
  // "compared" belongs to the view of several projects, so it gives no sheet here. The last name
  // is cut to the 31 characters that Excel allows.
  EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"Key figures", "Approved payment by main catego"}));
  EXPECT_EQ(book.text("Key figures", "A1"), "Key figures \u2014 V-1 \u2014 Project (cut-off 2026-02-28)");
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports WHERE type = 'dashboard'"), 1);
  auto bad = call("export_dashboard",
                  {{"projectIds", std::vector<int32_t>{project}}, {"path", (dir.path / "no" / "x.xlsx").string()}});
  EXPECT_TRUE(message_of(bad).starts_with("Could not write the workbook: ")) << message_of(bad);
  // The failed export adds no row, so the count still shows just the first one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports WHERE type = 'dashboard'"), 1);
}

}  // namespace
}  // namespace corvane::testing
