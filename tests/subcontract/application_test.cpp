// A subcontractor's application workbook checked against the subcontract and
// the quantities measured on the main contract, and the subcontracts' latest
// certificates pushed into the project's draft payment application.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/pricing_fixture.h"
#include "support/spreadsheet_fixtures.h"
#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// Checks a subcontractor's workbook against the agreed lines and the measured quantities, and
// carries certified subcontract quantities into the draft payment application. The common fixture
// writes workbooks and inserts measurements, periods and roles; one derived fixture sets up a
// single worked claim, the other a set of certificates for the push. Verifying compares each
// claimed row with its subcontract line up to a cut-off date. Pushing sums certificates per item
// and raises the applied quantities, under the project version that the helpers read afresh for
// each call.
constexpr const char* kNoDraft = "There is no draft payment application. Start one in Payment applications.";

using Cells = std::vector<PriceCell>;

class ApplicationTest : public SubcontractFixture {
 protected:
  // Writes the rows into the scratch directory and returns the full path, which is what the
  // command takes.
  std::string workbook(const std::string& name, const std::vector<Cells>& rows) {
    const auto path = dir / name;
    write_price_list(path, rows);
    return path.string();
  }
  // An approved measurement sheet of the item dated `date`.
  void measure(int32_t item, const std::string& qty, const std::string& date) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO measurement_sheets (uuid, project_id, no, item_id, qty_s, status, date, created_at, updated_at) "
        "VALUES (?1, ?2, 'S', ?3, ?4, 'approved', ?5, ?6, ?6)",
        new_ulid(), project, item, scaled(qty), date, now);
  }
  // An empty optional leaves the argument out altogether, which is a different request from
  // sending an empty string; the cut-off test covers both.
  Envelope verify(int32_t sc, const std::string& path, std::optional<std::string> cutoff = "2025-03-31") {
    JsonIn args = {{"subcontractId", sc}, {"path", path}};
    if (cutoff) args["cutoff"] = *cutoff;
    return call("verify_sc_application", args);
  }
  Json verified(int32_t sc, const std::string& path, std::optional<std::string> cutoff = "2025-03-31") {
    auto r = verify(sc, path, std::move(cutoff));
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // The report without its lines: cut-off, claimed, verified, at risk, findings.
  static std::string totals(const Json& report) {
    // The amounts are fetched as strings and the count as an integer, so a change of JSON type
    // fails here as well.
    return report["cutoff"].get<std::string>() + " " + report["claimed"].get<std::string>() + " " +
           report["verified"].get<std::string>() + " " + report["totalAtRisk"].get<std::string>() + " " +
           std::to_string(report["findings"].get<int>());
  }

  int32_t add_period(const std::string& cutoff, const std::string& status, int no) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
        new_ulid(), project, no, cutoff, status, now);
  }
  // Quantities are stored as integers ×10,000: "7" becomes 70000.
  void set_applied(int32_t period, int32_t item, const std::string& qty) {
    insert("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s) VALUES (?1, ?2, ?3)", period, item,
           scaled(qty));
  }
  // The applied quantity ×10,000, "none" without a row.
  std::string applied(int32_t period, int32_t item) {
    // A missing row and a stored 0 must stay apart, since a push that has nothing to apply should
    // leave no row at all.
    return scalar(
        "SELECT IFNULL((SELECT CAST(sub_qty_s AS TEXT) FROM period_quantities WHERE period_id = ?1 AND "
        "boq_item_id = ?2), 'none')",
        period, item);
  }
  // `in` replaces the project id sent, but the default version is still that of the fixture's
  // project.
  Envelope push(std::optional<int32_t> v = std::nullopt, std::optional<int32_t> in = std::nullopt) {
    return call("push_subcontracts_to_ipc", {{"projectId", in.value_or(project)}, {"version", v.value_or(version())}});
  }
  int32_t version() { return std::stoi(scalar("SELECT version FROM projects WHERE id = ?1", project)); }

  // A role with the given access to each window, and a member holding it.
  void sign_in_with(const std::string& key, const std::vector<std::pair<std::string, std::string>>& access,
                    bool member = true) {
    exec("INSERT INTO roles (key, name, sort, is_system) VALUES ('" + key + "', '" + key + "', 9, 0)");
    // A window that is not listed gets no row, so the role has no access to it.
    for (const auto& [module, level] : access) {
      exec("INSERT INTO role_modules (role_id, module, access) SELECT id, '" + module + "', '" + level +
           "' FROM roles WHERE key = '" + key + "'");
    }
    // The new user stays signed in, so later calls in the test run with this role until another
    // sign-in.
    sign_in_as(key + "-user", {key}, "full", member);
  }

  ScratchDir dir;
  int32_t sc = 0;
};

// The worked example: one line agreed at 100 × 50, linked to an item of 200
// of which 180 is measured by the cut-off, claimed at 120 × 55.
class WorkedExampleTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    // The line holds 100 of the item's 200, so half of what is measured counts as the
    // subcontractor's: 180 × 100 ÷ 200 = 90.
    item = add_item({.bill = bill, .ref = "4.1", .qty = "200", .rate = "60"});
    sc = add_subcontract({});
    add_line(sc, {.qty = "100", .rate = "50", .item = item, .description = "Blockwork", .code = "A1"});
    measure(item, "180", "2025-03-15");
    // Dated after the default cut-off of 2025-03-31, so it counts only when a test moves the
    // cut-off past 2025-04-10.
    measure(item, "100", "2025-04-10");
    // The header stands on the fourth row, below titles and a blank row, and offers two quantity
    // columns of which the to-date one must be used. "a1" has to match the code "A1" whatever its
    // case. B7 drops out because its quantity is not a number, and the last row because its
    // reference begins with "total".
    path = workbook("application.xlsx", {{"Acme Contracting - Application No. 3"},
                                         {"Project S-1"},
                                         {},
                                         {"Item", "Description", "Unit rate", "Qty this period", "Qty to date"},
                                         {"a1", "", 55.0, 20.0, 120.0},
                                         {"B7", "Scaffold", 10.0, 1.0, "approx. 12"},
                                         {"TOTAL carried forward", "", "", "", 999.0}});
  }
  int32_t item = 0;
  std::string path;
};

TEST_F(WorkedExampleTest, ReportsEveryFindingAndTheLargestAtRisk) {
  const Json report = verified(sc, path);
  // Claimed is 120 × 55 = 6600. Verified takes the smallest of claimed 120, agreed 100 and
  // measured 90, at the agreed rate: 90 × 50 = 4500. The difference, 2100, is at risk. The
  // reference stays as the workbook has it, while the empty description is filled from the
  // subcontract line.
  EXPECT_EQ(report.dump(),
            R"({"cutoff":"2025-03-31","lines":[{"reference":"a1","description":"Blockwork","claimedQty":"120",)"
            R"("claimedRate":"55","lineQty":"100","agreedRate":"50","measured":"90","findings":[)"
            R"("Over-claim: more than the measured 90 on the main contract","Over the subcontract quantity 100",)"
            R"("Rate differs from the agreed 50"],"atRisk":"2100.00"}],"claimed":"6600.00","verified":"4500.00",)"
            R"("totalAtRisk":"2100.00","findings":3})");
}

// What is at risk is what verifying takes off the claim: claimed less at
// risk is always verified, and a line not in the subcontract risks its claim.
TEST_F(WorkedExampleTest, AtRiskIsClaimedLessVerified) {
  const auto with_extra = workbook("extra.xlsx", {{"Item", "Description", "Unit rate", "Qty to date"},
                                                  {"a1", "", 55.0, 120.0},
                                                  {"Z9", "Extra scaffold", 10.0, 5.0}});
  // The extra row adds 5 × 10 = 50 to the claimed and at-risk sums, nothing to the verified, and a
  // fourth finding.
  const Json report = verified(sc, with_extra);
  EXPECT_EQ(totals(report), "2025-03-31 6650.00 4500.00 2150.00 4");
  EXPECT_EQ(report["lines"][1]["atRisk"], "50.00");
}

TEST_F(WorkedExampleTest, TheCutOffDecidesWhatIsMeasured) {
  // Fixes today's date after both measurement sheets, so that the cases without a cut-off have a
  // known answer.
  set_today(2025, 4, 20);
  struct Case {
    std::optional<std::string> cutoff;
    std::string measured, totals;
  };
  // Where the measurement does not bind, the agreed quantity does: 100 × 50 = 5000 is verified and
  // 1600 is at risk. The over-claim finding goes, leaving the quantity and the rate. A blank
  // cut-off reads as today, like an absent one.
  const std::vector<Case> cases = {
      {"2025-03-31", "90", "2025-03-31 6600.00 4500.00 2100.00 3"},
      // Before the measurement: nothing measured, no over-claim.
      {"2025-03-01", "null", "2025-03-01 6600.00 5000.00 1600.00 2"},
      // Today, with both sheets: 280 × 100 ÷ 200 = 140, above the claim.
      {std::nullopt, "140", "2025-04-20 6600.00 5000.00 1600.00 2"},
      {"", "140", "2025-04-20 6600.00 5000.00 1600.00 2"},
      {"  ", "140", "2025-04-20 6600.00 5000.00 1600.00 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cutoff.value_or("absent"));
    const Json report = verified(sc, path, c.cutoff);
    // An unmeasured line has a JSON null, which dumps without quotes; a quantity is a string and
    // dumps with them.
    EXPECT_EQ(report["lines"][0]["measured"].dump(), c.measured == "null" ? "null" : "\"" + c.measured + "\"");
    EXPECT_EQ(totals(report), c.totals);
  }
  // Only blank text falls back to today; a date in another format is refused.
  auto r = verify(sc, path, "31/03/2025");
  EXPECT_EQ(kind_of(r), "invalid");
  EXPECT_EQ(message_of(r), "Cut-off must be a date (YYYY-MM-DD).");
}

TEST_F(ApplicationTest, EachClaimedLineAgainstItsMatch) {
  // With a BoQ quantity of 0 there is nothing to divide by when the line's share is worked out,
  // hence its own case.
  const int32_t measured_item = add_item({.bill = bill, .ref = "2.1", .qty = "0", .rate = "1"});
  // This item gets no measurement sheet, so its line reports null instead of 0 and raises no
  // over-claim.
  const int32_t unmeasured = add_item({.bill = bill, .ref = "2.2", .qty = "10", .rate = "1"});
  const int32_t small = add_item({.bill = bill, .ref = "2.3", .qty = "10", .rate = "1"});
  measure(measured_item, "30", "2025-03-01");
  measure(small, "8", "2025-03-01");
  sc = add_subcontract({});
  // A line without an item can only be checked against its own quantity and rate.
  add_line(sc, {.qty = "10", .rate = "20", .description = "Doors", .code = "B2"});
  // The code "x-1" on the later line wins over the earlier line's item reference "X-1".
  const int32_t x = add_item({.bill = bill, .ref = "X-1", .qty = "5", .rate = "1"});
  add_line(sc, {.qty = "1", .rate = "1", .item = x, .description = "By reference"});
  add_line(sc, {.qty = "50", .rate = "4", .description = "By code", .code = "x-1"});
  // Without a code the line is found by its item's reference, "2.1".
  add_line(sc, {.qty = "40", .rate = "2", .item = measured_item, .description = "Zero BoQ"});
  add_line(sc, {.qty = "100", .rate = "3", .item = unmeasured, .description = "Nothing measured", .code = "N1"});
  add_line(sc, {.qty = "25", .rate = "2", .item = small, .description = "Capped", .code = "C1"});
  // " X-1 " must be trimmed, "1,250.5" read with its thousands comma, and "n/a" taken as no rate.
  // An empty quantity counts as 0 and keeps its row. "totals" is dropped, but "Sub-total" does not
  // begin with "total" and is treated as a claimed line.
  const auto path = workbook("lines.xlsx", {{"Ref", "Desc", "Rate", "Cumulative qty"},
                                            {"B2", "Own text", 18.0, 10.0},
                                            {"ZZ-9", "", 10.0, 5.0},
                                            {"ZZ-8", "", "n/a", 5.0},
                                            {" X-1 ", "", "", 2.0},
                                            {"2.1", "", "", 35.0},
                                            {"N1", "", 3.0, "1,250.5"},
                                            {"C1", "", 2.0, ""},
                                            {"C1", "", 2.0, 9.0},
                                            {"Sub-total", "", "", 1.0},
                                            {"totals", "", "", 1.0}});
  const Json report = verified(sc, path);
  // The order is that of the workbook, and C1 appears twice because each row is checked alone
  // against the full 8. A missing rate is valued at the agreed one: 35 × 2 = 70 claimed and 30 × 2
  // = 60 verified leave 10 at risk.
  const std::vector<std::string> expected = {
      // A lower rate: nothing at risk, claimed at the lower rate, verified at the agreed one.
      R"({"reference":"B2","description":"Own text","claimedQty":"10","claimedRate":"18","lineQty":"10",)"
      R"("agreedRate":"20","measured":null,"findings":["Rate differs from the agreed 20"],"atRisk":"0.00"})",
      // Not in the subcontract: the whole claim is at risk.
      R"({"reference":"ZZ-9","description":"","claimedQty":"5","claimedRate":"10","lineQty":null,"agreedRate":null,)"
      R"("measured":null,"findings":["Not in the subcontract"],"atRisk":"50.00"})",
      R"({"reference":"ZZ-8","description":"","claimedQty":"5","claimedRate":null,"lineQty":null,"agreedRate":null,)"
      R"("measured":null,"findings":["Not in the subcontract"],"atRisk":"0.00"})",
      R"({"reference":"X-1","description":"By code","claimedQty":"2","claimedRate":null,"lineQty":"50",)"
      R"("agreedRate":"4","measured":null,"findings":[],"atRisk":"0.00"})",
      // A BoQ quantity of 0: the whole measured 30 is the line's.
      R"({"reference":"2.1","description":"Zero BoQ","claimedQty":"35","claimedRate":null,"lineQty":"40",)"
      R"("agreedRate":"2","measured":"30","findings":["Over-claim: more than the measured 30 on the main )"
      R"(contract"],"atRisk":"10.00"})",
      R"({"reference":"N1","description":"Nothing measured","claimedQty":"1250.5","claimedRate":"3","lineQty":"100",)"
      R"("agreedRate":"3","measured":null,"findings":["Over the subcontract quantity 100"],"atRisk":"3451.50"})",
      // 8 × 25 ÷ 10 = 20 is capped at the 8 measured.
      R"({"reference":"C1","description":"Capped","claimedQty":"0","claimedRate":"2","lineQty":"25",)"
      R"("agreedRate":"2","measured":"8","findings":[],"atRisk":"0.00"})",
      R"({"reference":"C1","description":"Capped","claimedQty":"9","claimedRate":"2","lineQty":"25",)"
      R"("agreedRate":"2","measured":"8","findings":["Over-claim: more than the measured 8 on the main contract"],)"
      R"("atRisk":"2.00"})",
      R"({"reference":"Sub-total","description":"","claimedQty":"1","claimedRate":null,"lineQty":null,)"
      R"("agreedRate":null,"measured":null,"findings":["Not in the subcontract"],"atRisk":"0.00"})",
  };
  // Fatal, because the loop below indexes the lines by the expected count.
  ASSERT_EQ(report["lines"].size(), expected.size());
  // The risk of a line stops at 0: B2 claims 180 against 200 verified and shows 0.00, not -20. The
  // total at risk is therefore the sum of the lines, 50 + 10 + 3451.50 + 2 = 3513.50, which is 20
  // more than claimed less verified.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(report["lines"][i].dump(), expected[i]) << i;
  // claimed 180 + 50 + 0 + 8 + 70 + 3751.50 + 0 + 18 + 0; verified 200 + 0 + 0 + 8 + 60 + 300 + 0 + 16 + 0.
  EXPECT_EQ(totals(report), "2025-03-31 4077.50 584.00 3513.50 7");
}

TEST_F(ApplicationTest, TheHeaderRowChoosesItsColumns) {
  // The subcontract has no lines: a row that matches nothing is still reported, which is enough to
  // see which columns were read.
  sc = add_subcontract({});
  struct Case {
    std::vector<Cells> rows;
    std::string reference, qty;
  };
  const std::vector<Case> cases = {
      // Of two plain quantity headings the leftmost; a to-date heading wins over both.
      {{{"Qty", "Item", "Quantity"}, {5.0, "A", 7.0}}, "A", "5"},
      {{{"Qty", "Item", "Qty to date"}, {5.0, "A", 7.0}}, "A", "7"},
      // "BoQ qty" begins with "boq": it is the reference column, left of "Item".
      {{{"BoQ qty", "Item", "Cumulative"}, {"3", "A", 9.0}}, "3", "9"},
      // A row without a quantity heading is passed over.
      {{{"Item", "Description"}, {"Code", "Qty"}, {"B", 2.0}}, "B", "2"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    // Each case gets its own file; the trace shows the number before the increment, so trace 0
    // belongs to header1.xlsx.
    const Json report = verified(sc, workbook("header" + std::to_string(++n) + ".xlsx", c.rows));
    ASSERT_EQ(report["lines"].size(), 1u);
    EXPECT_EQ(report["lines"][0]["reference"], c.reference);
    EXPECT_EQ(report["lines"][0]["claimedQty"], c.qty);
  }
}

TEST_F(ApplicationTest, WorkbookRefusals) {
  sc = add_subcontract({});
  const std::vector<Cells> good = {{"Item", "Qty"}, {"A", 1.0}};
  // The extension check ignores case and lets this name through; the refusal comes later, from the
  // reader, although the content is a good workbook.
  workbook("March.XLSX", good);
  // A title in the first row, so that the used range starts there.
  std::vector<Cells> low(30, Cells{});
  low[0] = {"Application"};
  // Thirty rows precede this one, which puts the header one row past the last that is searched.
  low.push_back({"Item", "Qty"});  // row 31
  std::vector<Cells> lowest_found(29, Cells{});
  lowest_found[0] = {"Application"};
  lowest_found.push_back({"Item", "Qty"});  // row 30
  // The extension is accepted, so the refusal has to come from reading the bytes.
  write_bytes(dir / "book.xlsb", "not a workbook");
  struct Case {
    std::string path, message;
  };
  const std::string none = "No header row with an item / reference and a quantity column was found.";
  // March.PDF is never written: its message shows that the extension is judged before the file is
  // opened. The messages ending in a colon are prefixes, as the rest comes from the reader.
  const std::vector<Case> cases = {
      {(dir / "March.PDF").string(), "Save the application as an Excel workbook to verify it."},
      {(dir / "March.XLSX").string(), "Cannot read the workbook: Cannot detect file format"},
      {(dir / "missing.xlsx").string(), "Cannot read the workbook: "},
      {(dir / "book.xlsb").string(), "Cannot read the workbook: "},
      {workbook("low.xlsx", low), none},
      {workbook("empty.xlsx", {}), none},
      {workbook("no-qty.xlsx", {{"Item", "Description", "Rate"}, {"A", "x", 1.0}}), none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = verify(sc, c.path);
    EXPECT_EQ(kind_of(r), "invalid");
    // Compares only as much of the answer as the case spells out.
    EXPECT_EQ(message_of(r).substr(0, c.message.size()), c.message);
  }
  // A header on row 30 is found; a header without rows gives an empty report.
  EXPECT_EQ(
      verified(sc, workbook("row30.xlsx", lowest_found)).dump(),
      R"({"cutoff":"2025-03-31","lines":[],"claimed":"0.00","verified":"0.00","totalAtRisk":"0.00","findings":0})");
}

TEST_F(ApplicationTest, TheSubcontractAndAccessComeBeforeTheFile) {
  sc = add_subcontract({});
  // Neither this path nor the next exists, so an answer about the subcontract or access proves
  // that the file had not been looked at yet.
  const std::string pdf = (dir / "March.pdf").string();
  const std::string missing = (dir / "missing.xlsx").string();
  auto gone = verify(999999, pdf);
  EXPECT_EQ(kind_of(gone), "notFound");
  EXPECT_EQ(message_of(gone), "Subcontract not found.");

  // Write access to another window does not help: verifying takes the subcontractors window.
  sign_in_with("nosc", {{"payment_applications", "write"}});
  for (const auto& path : {pdf, missing}) {
    auto r = verify(sc, path);
    EXPECT_EQ(kind_of(r), "forbidden") << path;
    EXPECT_EQ(message_of(r), "You do not have permission to do this.");
  }
  // The same user without the window gets "not found" for an unknown id, so the look-up comes
  // before the permission.
  EXPECT_EQ(message_of(verify(999999, pdf)), "Subcontract not found.");

  // This role has the window but no membership, which separates the two refusals.
  sign_in_with("outsider", {{"subcontractors", "read"}}, false);
  EXPECT_EQ(message_of(verify(sc, pdf)), "You are not a member of this project.");
  // Read access is enough; the call now gets as far as the missing file.
  sign_in_with("screads", {{"subcontractors", "read"}});
  EXPECT_EQ(message_of(verify(sc, missing)).rfind("Cannot read the workbook: ", 0), 0u);
}

class PushTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    item1 = add_item({.bill = bill, .ref = "1", .qty = "100", .rate = "10"});
    item2 = add_item({.bill = bill, .ref = "2", .qty = "100", .rate = "10"});
    kept = add_item({.bill = bill, .ref = "3", .qty = "100", .rate = "10"});
    // Two drafts are open. A push without a period must pick the one with the later cut-off and
    // leave this one alone.
    older = add_period("2025-02-28", "draft", 1);
    target = add_period("2025-03-31", "draft", 2);
    add_period("2025-01-31", "certified", 0);
    // Only a deleted line and a deleted subcontract point to this item, so its 7 must survive
    // every push.
    set_applied(target, kept, "7");
    set_applied(target, item1, "1");

    const int32_t a = add_subcontract({.ref = "SC-A"});
    const int32_t a1 = add_line(a, {.qty = "50", .rate = "1", .item = item1});
    const int32_t a2 = add_line(a, {.qty = "50", .rate = "1", .item = item2});
    const int32_t gone_line = add_line(a, {.qty = "50", .rate = "1", .item = kept, .deleted = true});
    // Certificates are cumulative: once the second one counts, its 15 replaces this 10 and is not
    // added to it.
    const int32_t c1 = add_cert(a, {.no = 1, .cutoff = "2025-02-28", .status = "certified"});
    set_cert_qty(c1, a1, "10");
    // The latest certificate by the cut-off counts, though still a draft and dated on the cut-off.
    const int32_t c2 = add_cert(a, {.no = 2, .cutoff = "2025-03-31", .status = "draft"});
    set_cert_qty(c2, a1, "15");
    set_cert_qty(c2, a2, "0");
    set_cert_qty(c2, gone_line, "5");
    // Past the target's cut-off; if it counted, item 1 would jump to 99.
    const int32_t late = add_cert(a, {.no = 3, .cutoff = "2025-04-30"});
    set_cert_qty(late, a1, "99");

    // A closed subcontract with two lines on the same item and one without an item.
    const int32_t b = add_subcontract({.ref = "SC-B", .status = "closed"});
    const int32_t b1 = add_line(b, {.qty = "5", .rate = "1", .item = item1});
    const int32_t b2 = add_line(b, {.qty = "5", .rate = "1", .item = item1});
    // The 4 certified on this line has no item to go to and is left out.
    const int32_t b3 = add_line(b, {.qty = "5", .rate = "1"});
    const int32_t bc1 = add_cert(b, {.no = 1, .cutoff = "2025-03-10", .status = "paid"});
    set_cert_qty(bc1, b1, "2.5");
    set_cert_qty(bc1, b2, "1.25");
    set_cert_qty(bc1, b3, "4");
    // Later than the paid certificate but deleted; if it counted, its 40 would take the place of
    // the 2.5 and 1.25.
    const int32_t bc2 = add_cert(b, {.no = 2, .cutoff = "2025-03-20", .deleted = true});
    set_cert_qty(bc2, b1, "40");

    // The certificate and line are live here, so only the deletion of the subcontract keeps the 3
    // off the item.
    const int32_t d = add_subcontract({.ref = "SC-D", .deleted = true});
    const int32_t d1 = add_line(d, {.qty = "5", .rate = "1", .item = kept});
    set_cert_qty(add_cert(d, {.no = 1, .cutoff = "2025-03-01"}), d1, "3");
  }
  int32_t item1 = 0, item2 = 0, kept = 0, older = 0, target = 0;
};

TEST_F(PushTest, LatestCertificatesByTheCutOffSummedPerItem) {
  const int32_t v = version();
  auto r = push();
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // The answer is the number of items written, here item 1 alone.
  EXPECT_EQ(r.value.dump(), "1");
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(applied(target, item1), "187500");  // 15 + 2.5 + 1.25
  // A total of 0 is not above the nothing applied so far: no row is written.
  EXPECT_EQ(applied(target, item2), "none");
  EXPECT_EQ(applied(target, kept), "70000");
  EXPECT_EQ(applied(older, item1), "none");
}

// The earlier application, once submitted with more certified than the
// subcontracts reach, holds the item at that.
TEST_F(PushTest, TheDraftUpdateKeepsWhatAnEarlierApplicationCertified) {
  // Once submitted, the older period is no longer a draft but an earlier application whose
  // approved quantities bind the target.
  insert("UPDATE periods SET status = 'submitted' WHERE id = ?1", older);
  // 300000 is 30, above the 18.75 that the subcontracts reach.
  insert("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, 0, 300000)",
         older, item1);
  auto r = call("update_draft", {{"periodId", target}, {"version", version()}, {"source", "subcontracts"}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Held items are listed in "kept", so the caller can tell them from those that took the
  // subcontract total.
  EXPECT_EQ(r.value["kept"], Json::array({item1}));
  EXPECT_EQ(applied(target, item1), "300000");
}

// The subcontract total only ever raises the contractor's claim.
TEST_F(PushTest, APushNeverLowersAClaim) {
  struct Case {
    const char* name;
    const char* applied;  // before the push
    const char* after;    // ×10,000
  };
  const std::vector<Case> cases = {
      {"applied below the subcontract total", "4", "100000"},
      {"applied equal to it", "10", "100000"},
      {"applied above it", "129", "1290000"},
  };
  const int32_t e = add_subcontract({.ref = "SC-E"});
  const int32_t cert = add_cert(e, {.no = 1, .cutoff = "2025-03-01", .status = "certified"});
  std::vector<int32_t> items;
  // Each case has its own item whose certified total is 10; only the applied quantity before the
  // push differs. The ids are collected in case order for the check below.
  for (const auto& c : cases) {
    items.push_back(add_item({.bill = bill, .ref = c.name, .qty = "200", .rate = "10"}));
    set_applied(target, items.back(), c.applied);
    set_cert_qty(cert, add_line(e, {.qty = "50", .rate = "1", .item = items.back()}), "10");
  }
  auto r = push();
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value.dump(), "2");  // item 1 of the fixture and the item applied below
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(applied(target, items[i]), cases[i].after) << cases[i].name;

  // Nothing above what is applied: nothing written, no version compared.
  const int32_t v = version();
  // The version sent is stale, yet the call succeeds, because a push with nothing to write ends
  // before the comparison.
  auto again = push(v - 3);
  ASSERT_TRUE(is_ok(again)) << message_of(again);
  EXPECT_EQ(again.value.dump(), "0");
  EXPECT_EQ(version(), v);
}

TEST_F(PushTest, TheDraftUpdateRunsTheSameSource) {
  const int32_t v = version();
  // Names the older period, whose earlier cut-off leaves out the second certificate of SC-A and
  // all of SC-B.
  auto r = call("update_draft", {{"periodId", older}, {"version", v}, {"source", "subcontracts"}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // By 2025-02-28 only the first certificate of SC-A counts.
  EXPECT_EQ(r.value.dump(), R"({"version":)" + std::to_string(v + 1) + R"(,"items":1,"kept":[]})");
  EXPECT_EQ(applied(older, item1), "100000");
  // Still the 1 from the set-up: only the named period is written.
  EXPECT_EQ(applied(target, item1), "10000");
}

TEST_F(PushTest, RefusalsLeaveTheApplicationAsItWas) {
  // A certified quantity on a summary item makes the whole push fail, though item 1 alone would be
  // valid.
  const int32_t summary = add_item({.bill = bill, .ref = "9", .summary = true});
  const int32_t e = add_subcontract({.ref = "SC-E"});
  const int32_t e1 = add_line(e, {.qty = "5", .rate = "1", .item = summary});
  set_cert_qty(add_cert(e, {.no = 1, .cutoff = "2025-03-01"}), e1, "1");
  const int32_t v = version();
  auto r = push();
  EXPECT_EQ(kind_of(r), "invalid");
  EXPECT_EQ(message_of(r), "Summary items are valued through their sub-items.");
  // The summary item is still in the way, so getting a conflict here shows that the version is
  // compared before the items are checked.
  auto stale = push(v - 1);
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(version(), v);
  // Item 1 stays at 1 and does not reach 18.75: a refused push writes none of its items.
  EXPECT_EQ(applied(target, item1), "10000");
  EXPECT_EQ(applied(target, item2), "none");
}

TEST_F(PushTest, WhoMayPush) {
  struct Case {
    std::string role;
    std::vector<std::pair<std::string, std::string>> access;
    std::string answer;
  };
  // Writing to the subcontractors window is not enough, since the push changes the payment
  // application; there, read access is refused.
  const std::vector<Case> cases = {
      {"scwrite", {{"subcontractors", "write"}, {"payment_applications", "read"}, {"projects", "read"}}, "forbidden"},
      // The application writer reads the contract terms, which take the projects window.
      {"pawrite", {{"payment_applications", "write"}, {"projects", "read"}}, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    sign_in_with(c.role, c.access);
    auto r = push();
    // One string holds either outcome: the count of items on success, the kind of error otherwise.
    EXPECT_EQ(is_ok(r) ? r.value.dump() : kind_of(r), c.answer) << message_of(r);
  }
}

TEST_F(ApplicationTest, NoDraftAndNothingToWrite) {
  const int32_t item = add_item({.bill = bill, .ref = "1", .qty = "10", .rate = "1"});
  // A submitted period does not count as a draft, so the project has none yet.
  add_period("2025-03-31", "submitted", 1);
  // An unknown project gets the same answer as one without a draft.
  for (const int32_t in : {project, 999999}) {
    auto r = push(std::nullopt, in);
    EXPECT_EQ(kind_of(r), "invalid");
    EXPECT_EQ(message_of(r), kNoDraft);
  }
  // A draft, but no certificate by its cut-off: 0, no version compared or bumped.
  const int32_t period = add_period("2025-01-31", "draft", 2);
  sc = add_subcontract({});
  const int32_t line = add_line(sc, {.qty = "5", .rate = "1", .item = item});
  // The certificate is dated after the draft's cut-off of 2025-01-31, so there is nothing to sum.
  set_cert_qty(add_cert(sc, {.no = 1, .cutoff = "2025-02-28"}), line, "5");
  const int32_t v = version();
  auto r = push(v - 5);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value.dump(), "0");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(applied(period, item), "none");
}

}  // namespace
}  // namespace corvane::testing
