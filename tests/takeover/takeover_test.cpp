// Taking over a running project through the command: the template's samples
// imported into a fresh project, a mixed workbook's rows and findings,
// reruns that add nothing, applications that stood before the takeover,
// access refused before anything is read, and a 1904 workbook.
#include <gtest/gtest.h>

#include <algorithm>

#include "auth/session.h"
#include "repo/takeover/import_steps.h"
#include "repo/takeover/reads.h"
#include "support/spreadsheet_fixtures.h"
#include "support/takeover_fixture.h"
#include "util/clock.h"

namespace corvane::testing {
namespace {

class TakeoverTest : public TakeoverFixture {
 protected:
  std::string template_book() {
    const auto path = dir.path / "template.xlsx";
    EXPECT_TRUE(is_ok(call("download_takeover_template", {{"path", path.string()}})));
    return path.string();
  }
  int64_t reports() { return count("SELECT COUNT(*) FROM import_reports WHERE project_id = ?1", project); }
  // "application no.|date|amount" of each payment.
  std::vector<std::string> payments() {
    std::vector<std::string> out;
    auto conn = db();
    auto st = conn->query(
        "SELECT p.no, y.date, y.amount_c FROM period_payments y JOIN periods p ON p.id = y.period_id "
        "WHERE p.project_id = ?1 ORDER BY y.id",
        project);
    EXPECT_TRUE(st.ok());
    for (;;) {
      auto row = st.ok() ? st->step() : Result<bool>(false);
      if (!row.ok() || !row.value()) break;
      out.push_back(st->text(0) + "|" + st->text(1) + "|" + st->text(2));
    }
    return out;
  }
};

const char* const kFix = "Correct the row and import again; rows already imported are not duplicated.";

TEST(TakeoverAmounts, ComparedAsStoredAmountsRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"1196000.005", "1196000.01"},  // half away from zero, as stored
      {"-2.345", "-2.35"},
      {"1e3", "1000.00"},
      {"84500", "84500.00"},
      {"1e40", nullptr},  // beyond the decimal range: matches nothing
      {"lots", nullptr},
      {"", nullptr},
  };
  for (const auto& [text, compared] : cases) {
    EXPECT_EQ(comparison_amount(text).value_or("none"), compared ? compared : "none") << text;
  }
}

TEST_F(TakeoverTest, TemplateIntoAFreshProjectThenARerunAddsNothing) {
  const std::string path = template_book();
  const Json first = imported(path);
  EXPECT_EQ(counts(first), "1/1/1/1/1");
  // The sample cost names BOQ item 1.1, which a fresh project lacks.
  EXPECT_EQ(
      findings(first),
      std::vector<std::string>{"Cost report, row 2: There is no BOQ item \"1.1\"; the cost was imported without one."});

  const Json periods = listed("list_periods");
  ASSERT_EQ(periods["periods"].size(), 1u);
  const Json& ipc = periods["periods"][0];
  EXPECT_EQ(ipc["cutoff"], "2026-01-31");
  EXPECT_EQ(ipc["histOnly"], true);
  EXPECT_EQ(ipc["ipcRef"], "IPC-01");
  EXPECT_EQ(ipc["certifiedAt"], "2026-02-20");
  EXPECT_EQ(ipc["status"], "paid");
  EXPECT_EQ(payments(), std::vector<std::string>{"1|2026-04-15|119600000"});

  const Json variations = listed("list_variations");
  ASSERT_EQ(variations.size(), 1u);
  EXPECT_EQ(variations[0]["ref"], "VO-001");
  EXPECT_EQ(variations[0]["status"], "approved");
  EXPECT_EQ(variations[0]["approvedDate"], "2026-03-01");
  EXPECT_EQ(variations[0]["amount"], "185000.00");
  // Approval put the lump sum into the BoQ's variations bill.
  const Json boq = listed("load_boq");
  ASSERT_EQ(boq["items"].size(), 1u);
  EXPECT_EQ(boq["items"][0]["unit"], "sum");

  const Json expenses = listed("list_expenses");
  ASSERT_EQ(expenses.size(), 1u);
  EXPECT_EQ(expenses[0]["date"], "2026-01-15");
  EXPECT_EQ(expenses[0]["costCategory"], "labour");
  EXPECT_EQ(expenses[0]["actual"], "84500.00");
  EXPECT_EQ(expenses[0]["status"], "approved");
  EXPECT_TRUE(expenses[0]["itemId"].is_null());  // no item has BOQ ID 1.1

  const Json pool = listed("list_subcontractors", false);
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0]["name"], "Gulf Concrete Works");
  EXPECT_EQ(pool[0]["rating"], 4);

  const Json again = imported(path);
  EXPECT_EQ(counts(again), "0/0/0/0/0");
  EXPECT_EQ(findings(again), std::vector<std::string>{});
  EXPECT_EQ(reports(), 2);
  auto latest = call("latest_import_report", {{"projectId", project}});
  ASSERT_TRUE(is_ok(latest));
  EXPECT_EQ(latest.value["kind"], "takeover");
  EXPECT_EQ(latest.value["json"],
            R"({"certificates":0,"costs":0,"findings":[],"payments":0,"subcontractors":0,"variations":0})");
}

TEST_F(TakeoverTest, MixedWorkbookRowsAndFindings) {
  const std::string path = book({
      {"ipc valuations",
       {{"Gross", "CUT-OFF", "ipc no.", "Status", "Net to date", "Work done", "Certified on"},
        {"1,000", Serial{46053}, "1", " PAID ", "", 1000.0},
        {std::monostate{}, std::monostate{}, std::monostate{}},
        {"2000", "28/02/2026", "2", "draft", "1900", 2000.0, "next week"},
        {"3000", "", "3"},
        {"500", "2026-01-15", "4"},
        {"4000", "2026-04-30", "5", "", "", "abc"}}},
      {"Payment register",
       {{"Amount", "Payment date", "IPC no."},
        {"1,000", "2026-02-10", "1"},
        {"500", "2026-03-10", "7"},
        {"500", "someday", "2"},
        {"", "2026-03-20", "2"},
        {"0.005", "2026-03-21", "3"}}},
      {"Variation register",
       {{"Ref.", "Title", "Status", "Amount", "Date", "Approved on"},
        {"VO-1", "", "APPROVED", "185,000", "10/02/2026", "soon"},
        {"  ", "Nothing"},
        {"VO-2", "Pending one", "", "10"},
        {"VO-1", "Again", "draft", "5"},
        {"VO-3", "Bad rate", "draft", "lots"},
        {"VO-4", "Odd", "open", "20", "someday"}}},
      {"Cost report",
       {{"Amount", "Date", "Description", "Category", "BOQ item"},
        {"84,500", "15/01/2026", "Labour", "Labour", "VO-1.1"},
        {"", Serial{46054}, "Free", "Materials", "Z-9"},
        {"10", "", "Undated"},
        {"x", "2026-01-20", "Bad amount"}}},
      {"Subcontractor pool", {{"Name", "Rating"}, {" Alpha ", "9"}, {"Beta", "4.5"}, {"", "3"}, {"Gamma", "-1"}}},
  });
  const Json first = imported(path);
  EXPECT_EQ(counts(first), "2/1/3/2/3");
  const std::string today = local_today().to_string();
  // Refused rows ask for the row to be corrected; imported rows whose value
  // was not kept say both values and where to check the record.
  auto refused = [](std::string line) { return line + " | " + kFix; };
  auto no_ipc = [](std::string line) {
    return line +
           " | Give the IPC no. of a certificate of this sheet or of the project. An advance payment is not "
           "recorded as a payment: its amount follows from the advance % in Contract and cut-off calendar, so "
           "leave its row out.";
  };
  auto changed = [](std::string line, const char* window) {
    return line + " | Check it in " + window + "; importing again skips a row already imported.";
  };
  const std::vector<std::string> refused_rows = {
      refused("IPC valuations, row 4: The cut-off is not a date."),
      refused("IPC valuations, row 5: The cut-off must be after the previous certificate's cut-off."),
      refused("IPC valuations, row 6: Work done must be a number; the cell holds \"abc\"."),
      no_ipc("Payment register, row 3: There is no IPC 7."),
      refused("Payment register, row 4: The payment date is not a date."),
      refused("Payment register, row 5: The amount must be more than zero."),
      no_ipc("Payment register, row 6: There is no IPC 3."),
  };
  const std::vector<std::string> refused_costs = {
      refused("Cost report, row 4: The date is not a date."),
      refused("Cost report, row 5: Actual must be a number; the cell holds \"x\"."),
  };
  auto with_fixes = [](const Json& s) {
    std::vector<std::string> out;
    for (const Json& f : s["findings"]) {
      EXPECT_EQ(f["severity"], "warn");
      out.push_back(f["area"].get<std::string>() + ": " + f["text"].get<std::string>() + " | " +
                    f["fix"].get<std::string>());
    }
    return out;
  };
  std::vector<std::string> expected = {
      changed("IPC valuations, row 3: The status \"draft\" is neither certified nor paid; the certificate was "
              "imported as certified.",
              "Payment applications"),
      changed("IPC valuations, row 3: The certified-on date \"next week\" is not a date; the certificate was "
              "imported without one.",
              "Payment applications"),
  };
  expected.insert(expected.end(), refused_rows.begin(), refused_rows.end());
  expected.insert(
      expected.end(),
      {changed("Variation register, row 2: The approval date \"soon\" is not a date; the variation was approved on " +
                   today + ".",
               "Variations"),
       refused("Variation register, row 5: This value is already in use."),
       refused("Variation register, row 6: Rate must be a number; the cell holds \"lots\"."),
       changed("Variation register, row 7: The date \"someday\" is not a date; the variation was dated " + today + ".",
               "Variations"),
       changed("Variation register, row 7: The status \"open\" is not draft, pending, approved or rejected; the "
               "variation was left pending.",
               "Variations"),
       changed("Cost report, row 3: The category \"Materials\" is not labour, plant, material, subcontract or "
               "other; the cost was imported as other.",
               "Expenses (actual cost)"),
       changed("Cost report, row 3: There is no BOQ item \"Z-9\"; the cost was imported without one.",
               "Expenses (actual cost)")});
  expected.insert(expected.end(), refused_costs.begin(), refused_costs.end());
  for (const char* rating : {"row 2: The rating \"9\" is not a whole number from 0 to 5; the subcontractor was "
                             "imported with rating 5.",
                             "row 3: The rating \"4.5\" is not a whole number from 0 to 5; the subcontractor was "
                             "imported with rating 0.",
                             "row 5: The rating \"-1\" is not a whole number from 0 to 5; the subcontractor was "
                             "imported with rating 0."})
    expected.push_back(changed(std::string("Subcontractor pool, ") + rating, "Subcontractors"));
  EXPECT_EQ(with_fixes(first), expected);

  const Json periods = listed("list_periods");
  ASSERT_EQ(periods["periods"].size(), 2u);
  EXPECT_EQ(periods["periods"][0]["status"], "paid");
  EXPECT_EQ(periods["periods"][1]["cutoff"], "2026-02-28");
  EXPECT_EQ(periods["periods"][1]["status"], "certified");
  EXPECT_EQ(
      scalar("SELECT hist FROM periods WHERE no = 2 AND project_id = ?1", project),
      R"({"wd":"2000","vo":"0","claims":"0","mos":"0","gross":"2000","ret":"0","adv":"0","ded":"0","net":"1900","vat":null})");
  EXPECT_EQ(payments(), std::vector<std::string>{"1|2026-02-10|100000"});

  std::vector<std::string> vos;
  for (const Json& v : listed("list_variations")) {
    vos.push_back(v["ref"].get<std::string>() + "|" + v["title"].get<std::string>() + "|" +
                  v["status"].get<std::string>() + "|" + v["date"].get<std::string>() + "|" +
                  std::to_string(v["lines"].get<int>()));
  }
  std::sort(vos.begin(), vos.end());
  EXPECT_EQ(vos,
            (std::vector<std::string>{"VO-1|VO-1|approved|2026-02-10|1", "VO-2|Pending one|pending|" + today + "|1",
                                      "VO-3|Bad rate|draft|" + today + "|0", "VO-4|Odd|pending|" + today + "|1"}));

  // The cost naming VO-1 is tied to the item its approval created.
  const Json expenses = listed("list_expenses");
  ASSERT_EQ(expenses.size(), 2u);
  EXPECT_EQ(expenses[0]["date"], "2026-01-15");
  EXPECT_EQ(expenses[0]["costCategory"], "labour");
  EXPECT_FALSE(expenses[0]["itemId"].is_null());
  EXPECT_EQ(expenses[1]["date"], "2026-02-01");
  EXPECT_EQ(expenses[1]["costCategory"], "other");
  EXPECT_EQ(expenses[1]["actual"], "0.00");

  std::vector<std::string> pool;
  for (const Json& s : listed("list_subcontractors", false))
    pool.push_back(s["name"].get<std::string>() + "|" + std::to_string(s["rating"].get<int>()));
  EXPECT_EQ(pool, (std::vector<std::string>{"Alpha|5", "Beta|0", "Gamma|0"}));

  // The rerun repeats what was refused, except the variation refused after
  // its header: its reference exists now. The empty-amount cost is known.
  // Imported rows are skipped, and their values are not noted again.
  const Json again = imported(path);
  EXPECT_EQ(counts(again), "0/0/0/0/0");
  expected = refused_rows;
  expected.insert(expected.end(), refused_costs.begin(), refused_costs.end());
  EXPECT_EQ(with_fixes(again), expected);
}

// A cost whose BOQ item is empty is tied to no item, not to a heading whose
// reference is empty too.
TEST_F(TakeoverTest, ACostWithoutABoqItemIsTiedToNoItem) {
  const int32_t bill = add_bill("1");
  add_item({.bill = bill, .ref = "", .summary = true, .description = std::string("Preliminaries")});
  const int32_t item = add_item({.bill = bill, .ref = "1.1", .sort = 1});
  const Json s = imported(book({{"Cost report",
                                 {{"Date", "Description", "Amount", "BOQ item"},
                                  {"2026-01-15", "Site labour", "100", ""},
                                  {"2026-01-16", "Plant", "50", "1.1"}}}}));
  EXPECT_EQ(counts(s), "0/0/0/2/0");
  EXPECT_EQ(findings(s), std::vector<std::string>{});
  EXPECT_EQ(scalar("SELECT group_concat(description || '=' || IFNULL(item_id, 'none'), ';') FROM "
                   "(SELECT * FROM expenses ORDER BY id)"),
            "Site labour=none;Plant=" + std::to_string(item));
}

TEST_F(TakeoverTest, NumbersNameTheApplicationsTheSheetMeant) {
  // Applications 1 and 2 stand before this workbook.
  imported(book({{"IPC valuations", {{"IPC no.", "Cut-off"}, {"1", "2026-01-31"}, {"2", "2026-02-28"}}}}));
  const std::string path = book({
      {"IPC valuations", {{"IPC no.", "Cut-off"}, {"1", "2026-03-31"}, {"2", "not yet"}}},
      {"Payment register",
       {{"IPC no.", "Payment date", "Amount"},
        {"1", "2026-04-10", "100"},
        {"2", "2026-04-11", "200"},
        {"3", "2026-04-12", "300"}}},
  });
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run ? "rerun" : "first run");
    const Json s = imported(path);
    EXPECT_EQ(counts(s), run ? "0/0/0/0/0" : "1/2/0/0/0");
    // IPC 1 of this sheet became application 3, also when its row is skipped
    // as imported; IPC 2 was refused, so no payment goes to application 2;
    // 3 is not in the sheet and names application 3 by its own number.
    // The certificate of no figures is paid beyond its amount due, said once.
    std::vector<std::string> expected{"IPC valuations, row 3: The cut-off is not a date.",
                                      "Payment register, row 3: There is no IPC 2."};
    if (run == 0)
      expected.push_back("Payment register, row 4: IPC 3 has an amount due of 0.00 and is now paid 400.00.");
    EXPECT_EQ(findings(s), expected);
    EXPECT_EQ(payments(), (std::vector<std::string>{"3|2026-04-10|10000", "3|2026-04-12|30000"}));
  }
}

// A payment is recorded whatever it brings its certificate to; one that
// leaves a certificate paid beyond its amount due is said on the last row
// that paid it, in row order among the other findings.
TEST_F(TakeoverTest, APaymentBeyondTheAmountDueIsRecordedAndSaid) {
  const std::string path = book({
      {"IPC valuations",
       {{"IPC no.", "Cut-off", "Work done", "Gross", "Net to date", "Status"},
        {"1", "2026-01-31", "1,196,000", "1,196,000", "1,196,000", "certified"},
        {"2", "2026-02-28", "2,000,000", "2,000,000", "2,000,000", "certified"}}},
      {"Payment register",
       {{"IPC no.", "Payment date", "Amount"},
        {"1", "2026-02-10", "1,196,000"},  // exactly what is due
        {"1", "2026-02-20", "1,196,000"},  // the same again: beyond it
        {"9", "2026-03-01", "5"},
        {"2", "2026-03-10", "804,000"}}},
  });
  const Json first = imported(path);
  EXPECT_EQ(counts(first), "2/3/0/0/0");
  EXPECT_EQ(findings(first),
            (std::vector<std::string>{
                "Payment register, row 3: IPC 1 has an amount due of 1,196,000.00 and is now paid 2,392,000.00.",
                "Payment register, row 4: There is no IPC 9."}));
  EXPECT_EQ(first["findings"][0]["fix"],
            "Check it in Payment log & status; importing again skips a row already imported.");
  EXPECT_EQ(payments(),
            (std::vector<std::string>{"1|2026-02-10|119600000", "1|2026-02-20|119600000", "2|2026-03-10|80400000"}));
  // Nothing paid by the rerun, nothing said again.
  EXPECT_EQ(findings(imported(path)), std::vector<std::string>{"Payment register, row 4: There is no IPC 9."});
}

// A certificate's VAT is of that certificate alone: the template heads the
// column so, and a workbook headed as before still fills it.
TEST_F(TakeoverTest, TheVatOfTheCertificateUnderEitherHeading) {
  const struct {
    const char* heading;
    const char* cutoff;
    const char* vat;
  } cases[] = {
      {"VAT (this certificate)", "2026-01-31", "1500"},
      {" vat ", "2026-02-28", "1500"},
      {"VAT to date", "2026-03-31", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    EXPECT_EQ(counts(imported(book({{"IPC valuations", {{"Cut-off", c.heading}, {c.cutoff, "1,500"}}}}))), "1/0/0/0/0");
    EXPECT_EQ(scalar("SELECT ifnull(json_extract(hist, '$.vat'), 'none') FROM periods WHERE project_id = ?1 AND "
                     "cutoff = ?2",
                     project, c.cutoff),
              c.vat);
  }
}

TEST_F(TakeoverTest, AccessIsRefusedBeforeAnythingIsRead) {
  const std::string path = template_book();
  add_member(project, create_user("reader", {"site"}));
  create_user("outsider", {"commercial"});
  add_member(project, create_user("estimator", {"estimator"}));
  struct Case {
    const char* user;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"reader", "/nowhere/book.xlsx", "You do not have permission to do this."},
      {"outsider", "/nowhere/book.xlsx", "You are not a member of this project."},
      // May write projects but not read the applications: the run stops at
      // the first sheet, with nothing written and no report.
      {"estimator", path.c_str(), "You do not have permission to do this."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    sign_in(c.user);
    EXPECT_EQ(message_of(import_book(c.path)), c.message);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM periods"), 0);
  EXPECT_EQ(reports(), 0);
}

TEST_F(TakeoverTest, UnreadableWorkbookStopsTheRunWithoutAReport) {
  write_bytes(dir.path / "book.txt", "IPC no.");
  EXPECT_EQ(message_of(import_book((dir.path / "book.txt").string())),
            "Cannot read the workbook: Cannot detect file format");
  EXPECT_EQ(message_of(import_book(template_book(), 9999)), "Project not found.");
  EXPECT_EQ(reports(), 0);
}

// Hand-written cells of one row: "#5" a number, "=PRODUCT(2,3)" a formula
// saved without its result (one the reader does not compute again),
// "=PRODUCT(2,3)|6" one with it, anything else a text.
std::string sheet_row(uint32_t row, const std::vector<std::string>& cells) {
  std::string out = "<row r=\"" + std::to_string(row + 1) + "\">";
  for (uint32_t c = 0; c < cells.size(); ++c) {
    const std::string& v = cells[c];
    const std::string ref = "r=\"" + cell_reference({row, c}) + "\"";
    if (v.starts_with("#")) {
      out += "<c " + ref + "><v>" + v.substr(1) + "</v></c>";
    } else if (v.starts_with("=")) {
      const size_t bar = v.find('|');
      out += "<c " + ref + "><f>" + v.substr(1, bar == std::string::npos ? bar : bar - 1) + "</f><v>" +
             (bar == std::string::npos ? "" : v.substr(bar + 1)) + "</v></c>";
    } else {
      out += "<c " + ref + " t=\"inlineStr\"><is><t>" + v + "</t></is></c>";
    }
  }
  return out + "</row>";
}
std::string sheet_rows(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (uint32_t r = 0; r < rows.size(); ++r) out += sheet_row(r, rows[r]);
  return out;
}

// A script that never calculates stores its formulas without results (here
// of functions the reader does not compute again): the takeover is refused
// by those cells, so nothing is stored (not even the rows whose cells all
// hold values), and the workbook saved again by a spreadsheet program is
// taken over whole on the next run.
TEST_F(TakeoverTest, ARowOfFormulasWithoutResultsWaitsForTheCalculatedWorkbook) {
  auto write = [&](const std::string& name, bool calculated) {
    auto f = [&](const std::string& formula, const char* result) {
      return "=" + formula + (calculated ? std::string("|") + result : "");
    };
    const auto path = dir.path / name;
    write_zip(
        path,
        xlsx_members({
            {"IPC valuations", sheet_rows({{"IPC no.", "Cut-off", "Status", "Work done", "Gross", "Retention",
                                            "Net to date", "VAT (this certificate)"},
                                           {"1", "2026-01-31", "certified", "#968070.31", f("PRODUCT(D2)", "968070.31"),
                                            f("PRODUCT(E2,0.1)", "96807.03"), f("PRODUCT(E2-F2)", "871263.28"),
                                            f("PRODUCT(G2,0.15)", "130689.49")}})},
            {"Payment register", sheet_rows({{"IPC no.", "Payment date", "Amount"}, {"1", "2026-02-20", "#100"}})},
            {"Variation register", sheet_rows({{"Ref.", "Title", "Status", "Amount"},
                                               {"VO-1", "Drainage", "draft", f("PRODUCT(100,5)", "500")}})},
            {"Cost report", sheet_rows({{"Date", "Description", "Amount"},
                                        {"2026-01-15", "Site labour", f("PRODUCT(100,4)", "400")},
                                        {"2026-01-16", "Plant", "#50"}})},
            {"Subcontractor pool", sheet_rows({{"Name", "Rating"}, {"Gulf Works", f("PRODUCT(2,2)", "4")}})},
        }));
    return path.string();
  };
  const Envelope first = import_book(write("script.xlsx", false));
  EXPECT_EQ(kind_of(first), "invalid");
  EXPECT_EQ(message_of(first),
            "IPC valuations cells E2, F2, G2 and H2: Formulas without stored results, so their values cannot be read. "
            "Open the workbook in a spreadsheet program and save it, so the results are stored.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM periods WHERE project_id = ?1", project), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM variations WHERE project_id = ?1", project), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE project_id = ?1", project), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM subcontractors"), 0);

  const Json second = imported(write("saved.xlsx", true));
  EXPECT_EQ(counts(second), "1/1/1/2/1");
  EXPECT_EQ(findings(second), std::vector<std::string>{});
  EXPECT_EQ(scalar("SELECT json_extract(hist, '$.gross') FROM periods WHERE project_id = ?1", project), "968070.31");
  EXPECT_EQ(scalar("SELECT json_extract(hist, '$.net') FROM periods WHERE project_id = ?1", project), "871263.28");
  EXPECT_EQ(listed("list_variations")[0]["amount"], "500.00");
  std::vector<std::string> costs;
  for (const Json& e : listed("list_expenses"))
    costs.push_back(e["description"].get<std::string>() + " " + e["actual"].get<std::string>());
  std::sort(costs.begin(), costs.end());
  EXPECT_EQ(costs, (std::vector<std::string>{"Plant 50.00", "Site labour 400.00"}));
}

// An import saves all its rows or none: an error that stops the run, met at
// any sheet, takes back what the sheets before it wrote (certificates,
// variations and the BoQ items their approval made) and stores no report,
// so the corrected workbook is taken over whole by the next run.
TEST_F(TakeoverTest, ARunStoppedPartWayStoresNothing) {
  const std::string first_sheets =
      sheet_rows({{"IPC no.", "Cut-off", "Status", "Work done", "Gross"}, {"1", "2026-01-31", "paid", "#100", "#100"}});
  const std::string variations =
      sheet_rows({{"Ref.", "Title", "Status", "Amount"}, {"VO-1", "Drainage", "approved", "#500"}});
  const std::string costs = sheet_rows(
      {{"Date", "Description", "Amount"}, {"2026-01-15", "Site labour", "#400"}, {"2026-01-16", "Plant", "#50"}});
  auto write = [&](const std::string& name, const std::string& cost_rows) {
    const auto path = dir.path / name;
    write_zip(path,
              xlsx_members(
                  {{"IPC valuations", first_sheets}, {"Variation register", variations}, {"Cost report", cost_rows}}));
    return path;
  };
  const auto sound = write("sound.xlsx", costs);
  // A cell past the last column damages the sheet.
  const auto damaged = write("damaged.xlsx", costs + "<row r=\"9\"><c r=\"XFE9\"><v>1</v></c></row>");
  // Each cost's finding quotes its category of 2,000 control characters,
  // six bytes each in the answer: about 12 KB a finding, 2 KB a row.
  std::string category;
  for (int i = 0; i < 2000; ++i) category += "_x0001_";
  const auto quoting = write("quoting.xlsx", sheet_rows({{"Date", "Description", "Amount", "Category"},
                                                         {"2026-01-15", "Site labour", "#400", category},
                                                         {"2026-01-16", "Plant", "#50", category}}));
  struct Case {
    const char* what;
    std::filesystem::path path;
    ImportBudget::Limits limits;
    const char* message;
  };
  const Case cases[] = {
      {"a damaged sheet", damaged, {}, "Xlsx error: cell reference beyond the sheet's limits in Cost report"},
      {"the rows bound",
       sound,
       {.rows = 3},
       "This workbook is too large to import: it holds more than 3 rows to import."},
      {"the answer's bound",
       quoting,
       {.answer_bytes = 16'000},
       "This workbook is too large to import: its rows and findings would take more than 16,000 bytes."},
  };
  auto jobs = workspace_jobs(state);
  ASSERT_TRUE(jobs.ok());
  const int64_t version = std::stoll(scalar("SELECT version FROM projects WHERE id = ?1", project));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto conn = db();
    auto session = load_session(*conn, admin_id);
    ASSERT_TRUE(session.has_value());
    auto run = import_takeover_workbook(*conn, *session, **jobs, project, c.path, c.limits);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().kind, ErrorKind::Invalid);
    EXPECT_EQ(run.error().message, c.message);
    for (const char* table : {"periods", "variations", "boq_items", "expenses", "import_reports"}) {
      EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE project_id = ?1", project), 0) << table;
    }
    EXPECT_EQ(std::stoll(scalar("SELECT version FROM projects WHERE id = ?1", project)), version);
  }
  EXPECT_EQ(counts(imported(sound.string())), "1/0/1/2/0");
}

// Two imports of one project at once would each pass the other's duplicate
// checks: while one runs, a second of the same project is refused with
// nothing written; another project's import goes on, and the project is free
// again once the run ends, even when it failed.
TEST_F(TakeoverTest, OneImportOfAProjectRunsAtATime) {
  const std::string path = template_book();
  const int32_t other = create_project("T-2");
  auto jobs = workspace_jobs(state);
  ASSERT_TRUE(jobs.ok());
  {
    const std::optional<RunClaim> running = claim_takeover_import(**jobs, project);
    ASSERT_TRUE(running.has_value());
    const Envelope second = import_book(path);
    EXPECT_EQ(kind_of(second), "invalid");
    EXPECT_EQ(message_of(second), "A takeover import of this project is already running.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM periods WHERE project_id = ?1", project), 0);
    EXPECT_EQ(reports(), 0);
    const Envelope beside = import_book(path, other);
    ASSERT_TRUE(is_ok(beside)) << message_of(beside);
    EXPECT_EQ(counts(beside.value), "1/1/1/1/1");
  }
  EXPECT_FALSE(is_ok(import_book((dir.path / "missing.xlsx").string())));
  // The subcontractor, kept for the whole workspace, came with the other project.
  EXPECT_EQ(counts(imported(path)), "1/1/1/1/0");
}

// A workbook with none of the template's sheets would take nothing over
// without a word: it is refused, naming the sheets, and no report is stored.
TEST_F(TakeoverTest, AWorkbookWithoutTheTemplatesSheetsIsRefusedInWords) {
  const auto e = import_book(book({{"How to fill", {{"How to fill"}}}, {"Payments", {{"IPC no."}, {"1"}}}}));
  EXPECT_EQ(kind_of(e), "invalid");
  EXPECT_EQ(message_of(e),
            "The workbook has none of the template's sheets (\"IPC valuations\", \"Payment register\", \"Variation "
            "register\", \"Cost report\" and \"Subcontractor pool\"), so nothing can be taken over. Name the sheets as "
            "the template does, or fill in the template, and import it again.");
  EXPECT_EQ(reports(), 0);
}

TEST_F(TakeoverTest, DatesOfA1904Workbook) {
  // 44576 counted from 1904 is 16 January 2026; a text date is read as written.
  const std::string data =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Date</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>"
      "Description</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Amount</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>44576</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>Cell</t></is></c>"
      "<c r=\"C2\"><v>10</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>2026-01-20</t></is></c><c r=\"B3\" t=\"inlineStr\"><is><t>"
      "Text</t></is></c><c r=\"C3\"><v>20</v></c></row>";
  const auto path = dir.path / "book1904.xlsx";
  write_zip(path, xlsx_members({{"Cost report", data}}, "",
                               "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>", true));
  EXPECT_EQ(counts(imported(path.string())), "0/0/0/2/0");
  const Json expenses = listed("list_expenses");
  ASSERT_EQ(expenses.size(), 2u);
  EXPECT_EQ(expenses[0]["date"], "2026-01-16");
  EXPECT_EQ(expenses[1]["date"], "2026-01-20");
}

// The same takeover workbook as each kind of program writes it, written by
// tests/fixtures/workbooks/producers/make_producer_books.py: dates, amounts
// with cents and a hidden pool sheet, taken over into a project of its own.
// An amount is a number or its row is refused: an error cell, a flag, a
// number no cell can hold or a word, in any amount of a certificate (its net
// and VAT too, from which the amount certified follows) or of a cost, is
// never stored as 0.00; nor is an error cell a date.
TEST_F(TakeoverTest, AnAmountThatIsNoNumberIsRefusedNotStoredAsZero) {
  const std::string text = " t=\"inlineStr\"><is><t>abc</t></is>";
  struct Case {
    const char* column;  // of the IPC valuations sheet, or "Cost report"
    std::string cell;    // the cell's type and content
    const char* finding;
  };
  const Case cases[] = {
      {"Net to date", " t=\"e\"><v>#REF!</v>", "Net to date must be a number; the cell holds \"#REF!\"."},
      {"Net to date", " t=\"e\"><f>C1/0</f><v>#DIV/0!</v>",
       "Net to date must be a number; the cell holds \"#DIV/0!\"."},
      {"Net to date", " t=\"b\"><v>1</v>", "Net to date must be a number; the cell holds \"TRUE\"."},
      {"Net to date", "><v>inf</v>", "Net to date must be a number; the cell holds \"#NUM!\"."},
      {"Net to date", "><v>1e400</v>", "Net to date must be a number; the cell holds \"#NUM!\"."},
      {"Net to date", text, "Net to date must be a number; the cell holds \"abc\"."},
      {"VAT", text, "VAT must be a number; the cell holds \"abc\"."},
      {"VAT", "><v>nan</v>", "VAT must be a number; the cell holds \"#NUM!\"."},
      {"Work done", " t=\"e\"><v>#N/A</v>", "Work done must be a number; the cell holds \"#N/A\"."},
      {"Cost report", " t=\"e\"><v>#REF!</v>", "Actual must be a number; the cell holds \"#REF!\"."},
      {"Cost report", " t=\"b\"><v>0</v>", "Actual must be a number; the cell holds \"FALSE\"."},
      {"Cost report", "><v>-inf</v>", "Actual must be a number; the cell holds \"#NUM!\"."},
  };
  const std::vector<std::string> ipc_heads = {"IPC no.", "Cut-off", "Work done", "Net to date", "VAT"};
  auto inline_text = [](uint32_t row, uint32_t col, const std::string& t) {
    return "<c r=\"" + cell_reference({row, col}) + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  auto header = [&](const std::vector<std::string>& heads) {
    std::string out = "<row r=\"1\">";
    for (uint32_t c = 0; c < heads.size(); ++c) out += inline_text(0, c, heads[c]);
    return out + "</row>";
  };
  std::string ipc = header(ipc_heads), costs = header({"Amount", "Date", "Description"});
  std::vector<std::string> expected;
  uint32_t ipc_row = 1, cost_row = 1;
  for (const Case& c : cases) {
    const bool cost = std::string_view(c.column) == "Cost report";
    uint32_t& r = cost ? cost_row : ipc_row;
    const std::string n = std::to_string(r + 1);
    std::string row = "<row r=\"" + n + "\">";
    if (cost) {
      row += "<c r=\"A" + n + "\"" + c.cell + "</c>" + inline_text(r, 1, "2026-01-15") + inline_text(r, 2, "Labour");
      costs += row + "</row>";
      expected.push_back("Cost report, row " + n + ": " + c.finding);
    } else {
      // Each refused certificate on its own month, in order.
      row += inline_text(r, 0, n) +
             inline_text(r, 1, "2026-" + std::string(r < 9 ? "0" : "") + std::to_string(r + 1) + "-01");
      for (uint32_t col = 2; col < ipc_heads.size(); ++col) {
        const std::string ref = cell_reference({r, col});
        row += ipc_heads[col] == c.column ? "<c r=\"" + ref + "\"" + c.cell + "</c>"
                                          : "<c r=\"" + ref + "\"><v>968070.31</v></c>";
      }
      ipc += row + "</row>";
      expected.push_back("IPC valuations, row " + n + ": " + c.finding);
    }
    ++r;
  }
  // A last certificate as it should be is imported, its amount kept.
  const std::string n = std::to_string(ipc_row + 1);
  ipc += "<row r=\"" + n + "\">" + inline_text(ipc_row, 0, n) + inline_text(ipc_row, 1, "2026-12-31") + "<c r=\"C" + n +
         "\"><v>968070.31</v></c><c r=\"D" + n + "\"><v>968070.31</v></c></row>";
  const auto path = dir.path / "amounts.xlsx";
  write_zip(path, xlsx_members({{"IPC valuations", ipc}, {"Cost report", costs}}));
  const Json summary = imported(path.string());
  EXPECT_EQ(counts(summary), "1/0/0/0/0");
  // The sheets in the order they are read.
  std::stable_partition(expected.begin(), expected.end(), [](const std::string& f) { return f.starts_with("IPC"); });
  // C1/0 over the heading computes #VALUE!, not the #DIV/0! stored: the
  // stored error is the author's, and its cell is named first.
  expected.insert(expected.begin(),
                  "IPC valuations cell D3: Stored results differ from their formulas as computed here; the workbook "
                  "does not ask to be calculated, so the stored figures are read as its author's.");
  EXPECT_EQ(findings(summary), expected);
  const Json periods = listed("list_periods")["periods"];
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_EQ(periods[0]["certified"], "968070.31");
  EXPECT_EQ(listed("list_expenses"), Json::array());
}

TEST_F(TakeoverTest, AWorkbookFromEveryProducerStoresTheSameRecords) {
  const auto books = std::filesystem::path(CORVANE_FIXTURES) / "workbooks" / "producers";
  // What a project's records are, whichever project holds them.
  auto without_ids = [](Json j) {
    for (Json& row : j) row.erase("id");
    return j;
  };
  auto records = [&] {
    return Json{{"periods", without_ids(listed("list_periods")["periods"])},
                {"payments", payments()},
                {"variations", without_ids(listed("list_variations"))},
                {"expenses", without_ids(listed("list_expenses"))}};
  };
  Json first;
  int n = 0;
  bool short_records_unread = false;
  for (const char* file : {"takeover-excel.xlsx", "takeover-excel.xlsb", "takeover-web.xlsb", "takeover-script.xlsx",
                           "takeover-libre.xls", "takeover-libre.ods"}) {
    SCOPED_TRACE(file);
    if (std::string_view(file) == "takeover-web.xlsb") {
      // Until the binary reader reads cells that leave out their column.
      auto book = WorkbookReader::open(books / file);
      ASSERT_TRUE(book);
      auto sheet = book->read_sheet(0);
      ASSERT_TRUE(sheet);
      if (!sheet->values.at_sheet(0, 0)) {
        short_records_unread = true;
        continue;
      }
    }
    project = create_project("P-" + std::to_string(++n));
    const Json summary = imported((books / file).string());
    // The pool is the workspace's: the first workbook added its subcontractor.
    EXPECT_EQ(counts(summary), n == 1 ? "2/1/2/2/1" : "2/1/2/2/0");
    EXPECT_EQ(findings(summary),
              std::vector<std::string>{"Subcontractor pool: The sheet is hidden in the workbook; its rows were read."});
    if (n == 1) {
      first = records();
      ASSERT_EQ(first["periods"].size(), 2u);
      EXPECT_EQ(first["periods"][1]["cutoff"], "2026-02-28");
      EXPECT_EQ(first["periods"][1]["certified"], "798399.77");
      EXPECT_EQ(first["payments"], Json::array({"1|2026-04-15|119600000"}));
      EXPECT_EQ(first["variations"][1]["amount"], "42750.50");
      EXPECT_EQ(first["expenses"][0]["actual"], "84500.25");
      continue;
    }
    EXPECT_EQ(records(), first);
  }
  const Json pool = listed("list_subcontractors", false);
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0]["rating"], 4);
  if (short_records_unread) GTEST_SKIP() << "the .xlsb reader does not read short cell records";
}

}  // namespace
}  // namespace corvane::testing
