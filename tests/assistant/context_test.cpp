// What a question and a rate suggestion send: the project facts laid out from
// the dashboard and the bills, the document after them, the 60,000-character
// cut, and the rate prompt without the item's own rate or any code.
#include <gtest/gtest.h>

#include "auth/session.h"
#include "repo/assistant/documents.h"
#include "repo/assistant/prompts.h"
#include "support/pricing_fixture.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {
namespace context_cases {

// Amounts are the row number followed by "00.50", so row 1 reads 100.50 and row 40 reads 4000.50.
// The total is filled in so that a test would notice if it were printed.
ReportTable table_of(size_t rows) {
  ReportTable t;
  t.columns = {{"No", ReportColKind::Text}, {"Amount", ReportColKind::Money}};
  for (size_t i = 1; i <= rows; ++i) t.rows.push_back({std::to_string(i), std::to_string(i) + "00.50"});
  t.total = std::vector<std::string>{"Total", "999"};
  return t;
}

// The view is built by hand, without a database, and filled with things that must not come out: a
// cost section, headings, free text, field lists, table totals and the level of a tile.
TEST(AssistantContext, ProjectFactsFollowTheDashboard) {
  DashboardView view;
  view.title = "P-1 — Tower";
  view.currency = "SAR";
  view.cutoff = "2026-03-31";
  // A tile's note follows its value in brackets; the first tile has none and gets no empty
  // brackets.
  view.tiles = {{"contract", "Contract", "1000.00", TileKind::Money, std::nullopt, std::nullopt, std::nullopt},
                {"paid", "Paid", "10.00", TileKind::Money, "2 payment(s)", std::nullopt, AlertLevel::Warn}};
  DashSection ipc{SectionKey::Ipc, "Payment applications", std::nullopt, std::nullopt, {}};
  // Only the table of this section is expected, and only its first 40 rows of 100.
  ipc.blocks = {ReportHeading{"hidden heading"}, ReportText{"hidden text"}, table_of(100)};
  DashSection variations{SectionKey::Variations, "Variations", std::nullopt, std::nullopt, {}};
  // The section title is repeated for each table, so two tables give "Variations:" twice. The
  // table without rows still prints its title and column line.
  variations.blocks = {table_of(1), ReportFields{{{"hidden", "field"}}}, table_of(0)};
  DashSection cost{SectionKey::Cost, "Cost", std::nullopt, std::nullopt, {table_of(3)}};
  view.sections = {cost, ipc, variations};

  // "Summary:" and "Attention points:" stay even with nothing under them, whereas a null BOQ
  // leaves out the "Bills:" heading altogether.
  std::string expected =
      "Project: P-1 — Tower (currency SAR, figures at 2026-03-31)\n"
      "Contract: 1000.00\n"
      "Paid: 10.00 (2 payment(s))\n"
      "Summary:\n"
      "Attention points:\n"
      "Payment applications:\nNo | Amount\n";
  for (int i = 1; i <= 40; ++i) expected += std::to_string(i) + " | " + std::to_string(i) + "00.50\n";
  expected += "Variations:\nNo | Amount\n1 | 100.50\nVariations:\nNo | Amount\n";
  EXPECT_EQ(ask_project_facts(view, nullptr), expected);

  view.narrative = {"Billing is ahead."};
  view.alerts = {AlertView{AlertLevel::Bad, "Overdue payment", WindowKey::PaymentLog, 1}};
  // With the sections gone, the second expected text shows just the narrative, the alerts and the
  // bills. A bill of 0.00 is listed like any other.
  view.sections.clear();
  BoqView boq;
  boq.bills.push_back(BillRow{.no = "1", .name = "Earthworks", .amount = "1250.00"});
  boq.bills.push_back(BillRow{.no = "2", .name = "Concrete", .amount = "0.00"});
  EXPECT_EQ(ask_project_facts(view, &boq),
            "Project: P-1 — Tower (currency SAR, figures at 2026-03-31)\n"
            "Contract: 1000.00\n"
            "Paid: 10.00 (2 payment(s))\n"
            "Summary:\n- Billing is ahead.\n"
            "Attention points:\n- [bad] Overdue payment\n"
            "Bills:\n- 1 Earthworks: 1250.00\n- 2 Concrete: 0.00\n");
}

// The helpers open a connection and load the session anew on each call, so roles and users added
// in the middle of a test count from the next call on.
class AssistantContextTest : public PricingFixture {
 protected:
  // ASSERT cannot be used in a function that returns a value, so a missing session is recorded as
  // a failure and a blank Session is returned to let the test finish.
  Session session_of(int32_t user_id) {
    auto conn = db();
    auto s = load_session(*conn, user_id);
    EXPECT_TRUE(s.has_value());
    return s.value_or(Session{});
  }
  Result<std::string> context(int32_t user_id, std::optional<int32_t> project_id,
                              const std::optional<std::string>& document) {
    const Session s = session_of(user_id);
    auto conn = db();
    return build_ask_context(*conn, s, project_id, document);
  }
  Result<std::string> rate_prompt(int32_t user_id, int32_t item_id) {
    const Session s = session_of(user_id);
    auto conn = db();
    return build_rate_prompt(*conn, s, project, item_id);
  }
  // The key serves as the name too, since ?1 is bound to both columns. Each module listed gets
  // read access and nothing more.
  void add_role(const std::string& key, const std::vector<std::string>& modules) {
    const int32_t id = insert("INSERT INTO roles (key, name, is_system, sort) VALUES (?1, ?1, 0, 99)", key);
    for (const auto& m : modules)
      insert("INSERT INTO role_modules (role_id, module, access) VALUES (?1, ?2, 'read')", id, m);
  }
  ScratchDir files;
};

TEST_F(AssistantContextTest, TheProjectFactsAreTheDashboardsAndItsBills) {
  // Quantity 2 at rate 5 gives the 10.00 expected on the bill's line below.
  add_item({.bill = add_bill("1"), .ref = "1.1", .qty = "2", .rate = "5", .description = "Dig", .unit = "m3"});
  const auto full = context(admin_id, project, std::nullopt);
  ASSERT_TRUE(full.ok()) << full.error().message;
  EXPECT_TRUE(full->starts_with("Project: ")) << full.value();
  EXPECT_NE(full->find("\nSummary:\n"), std::string::npos);
  EXPECT_NE(full->find("\nAttention points:\n"), std::string::npos);
  EXPECT_NE(full->find("\nBills:\n- 1 Bill 1: 10.00\n"), std::string::npos) << full.value();

  // The role may read both modules the facts are drawn from, and the user is still refused: module
  // rights alone do not open the project.
  add_role("dash_boq", {"dashboard", "boq"});
  // The dashboard's refusal is the question's.
  const int32_t outsider = create_user("outsider", {"dash_boq"});
  const auto refused = context(outsider, project, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::Forbidden);
}

TEST_F(AssistantContextTest, TheDocumentFollowsAndTheWholeIsCut) {
  write_bytes(files / "short.txt", "Clause 1");
  write_bytes(files / "long.txt", std::string(70000, 'd'));

  // Neither a project nor a document is a valid request and gives an empty text, not an error.
  const auto none = context(admin_id, std::nullopt, std::nullopt);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), "");
  // The marker keeps its leading line break even when no facts stand before it.
  const auto only_document = context(admin_id, std::nullopt, (files / "short.txt").string());
  ASSERT_TRUE(only_document.ok());
  EXPECT_EQ(only_document.value(), "\nDocument:\nClause 1");

  const auto facts = context(admin_id, project, std::nullopt);
  ASSERT_TRUE(facts.ok());
  const auto both = context(admin_id, project, (files / "long.txt").string());
  ASSERT_TRUE(both.ok());
  // The limit applies to facts, marker and document together. The facts come first, so it is the
  // end of the document that is lost: 1,000 characters of facts and marker would leave room for
  // 59,000 of the document.
  EXPECT_EQ(both.value(), cut_to_characters(facts.value() + "\nDocument:\n" + std::string(70000, 'd'), 60000));

  // An empty path is not the same as no document: it counts as a file that cannot be read. Such a
  // file fails the whole context, even though the project facts could be had without it.
  for (const std::string& bad : {std::string(), (files / "missing.txt").string()}) {
    const auto r = context(admin_id, project, bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_TRUE(r.error().message.starts_with("Cannot read the file: ")) << r.error().message;
  }
}

TEST_F(AssistantContextTest, TheRatePromptSendsNeitherTheOwnRateNorCodes) {
  const int32_t bill = add_bill("1");
  const int32_t lonely =
      add_item({.bill = bill, .ref = "1.1", .rate = "0", .description = "Timber fascia", .unit = "m"});
  const int32_t wall =
      add_item({.bill = bill, .ref = "1.2", .rate = "77.77", .description = "Concrete wall", .unit = "m3"});
  // A summary line with the library's description: it would find a reference rate if it were
  // accepted as an item.
  const int32_t heading = add_item({.bill = bill, .ref = "1", .summary = true, .description = "Concrete wall"});
  // Saved before either prompt is built. The description equals the wall's, so the wall gets a
  // reference, while the fascia has none and shows "(none)".
  save_library(library_rate("Concrete wall", "125.5000", "m3", "Supplier X", "CODE-SECRET"));

  const auto none = rate_prompt(admin_id, lonely);
  ASSERT_TRUE(none.ok()) << none.error().message;
  EXPECT_EQ(none.value(),
            "Suggest a unit rate in SAR for this BOQ item, based on the reference rates (description, source, rate "
            "per unit, match %). Answer only with JSON {\"rate\": number, \"reasoning\": text}.\n"
            "Item: 1.1 \u2014 Timber fascia (unit m)\n"
            "Reference rates:\n"
            "(none)");

  const auto priced = rate_prompt(admin_id, wall);
  ASSERT_TRUE(priced.ok()) << priced.error().message;
  // The text is matched in parts because the source and the match figure are left open here. The
  // stored "125.5000" is expected without its trailing zeros.
  const auto lines_at = priced->find("Item: 1.2 \u2014 Concrete wall (unit m3)\nReference rates:\n- Concrete wall (");
  EXPECT_NE(lines_at, std::string::npos) << priced.value();
  EXPECT_NE(priced->find(") 125.5 per m3 ["), std::string::npos) << priced.value();
  // The item's own rate would steer the suggestion, so it must appear nowhere in the prompt, and
  // neither may the library code.
  EXPECT_EQ(priced->find("77.77"), std::string::npos);
  EXPECT_EQ(priced->find("CODE-SECRET"), std::string::npos);
  // The prompt ends with the last reference line, with no line break after it.
  EXPECT_EQ(priced->back(), ']');

  // A heading that exists and an id that does not give the same message.
  for (const int32_t missing : {heading, 999999}) {
    const auto r = rate_prompt(admin_id, missing);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "BOQ item not found.");
  }
}

}  // namespace context_cases
}  // namespace corvane::testing
