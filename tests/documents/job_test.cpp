// A project started from its documents through the commands: the job's
// reports, the project, terms, contract data, BoQ and schedule it leaves, the
// stored reading report, and its failures and cancels.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "documents/documents_fixture.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::message_of;
using testing::SheetRows;

// Each line after the heading yields one particular. Months are counted as 30 days, so 18 months
// are stored as 540 and 12 months as 360, and the date is read day first: 01/03/2024 is
// 2024-03-01.
const std::vector<std::string> kContract = {
    "CONTRACT PARTICULARS",
    "Commencement Date: 01/03/2024",
    "Time for Completion: 18 months",
    "Retention: 5% of each interim payment",
    "Limit of retention: 10%",
    "Defects Liability Period: 12 months",
    "Payment within 28 days of the certificate",
    "Contract Price: SAR 1,500,000.00",
    "Delay damages: SAR 5,000 per day",
};

// The columns follow the fixture's default header. Bill 1 is consistent at 1250 + 2000 = 3250,
// while the glazing amount of 1002 differs from 10 × 100 = 1000; the tests below expect findings
// from that difference.
const std::vector<SheetRows> kBills = {
    {"Bill 1 Substructure",
     {{"1.1", "Excavation", "m3", 100.0, 12.5, 1250.0}, {"1.2", "Concrete", "m3", 10.0, 200.0, 2000.0}}},
    {"Bill 2 Facade", {{"2.1", "Glazing", "m2", 10.0, 100.0, 1002.0}}},
};

// The later block in this file reopens the same unnamed namespace, so its test joins this suite as
// well.
class DocumentsJob : public testing::DocumentsFixture {};

TEST_F(DocumentsJob, BuildsTheProjectFromAContractAWorkbookAndASchedule) {
  JsonIn in = input();
  // The input carries paths, not contents: the job opens the files itself.
  in["contract"] = contract_pdf(kContract);
  in["boq"] = boq_workbook(kBills);
  in["xer"] = testing::xer_fixture();
  const auto reports = run(in);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), testing::kDone);
  // Repeats of the same report in a row are folded into one, so the test does not depend on how
  // often a step publishes the same progress.
  std::vector<std::string> steps;
  for (const auto& r : reports)
    if (steps.empty() || steps.back() != r) steps.push_back(r);
  // The schedule import's own reports sit between 50 and 90.
  ASSERT_GE(steps.size(), 9u);
  // At least nine distinct steps are known to exist here, so the first six and the last three can
  // be cut out without overlapping.
  EXPECT_EQ(
      std::vector<std::string>(steps.begin(), steps.begin() + 6),
      (std::vector<std::string>{"running 0 Started -", "running 5 Reading the contract -",
                                "running 15 Reading the BOQ -", "running 20 Creating the project -",
                                "running 35 Importing the BOQ -", "running 50 Importing the schedule (XER file) -"}));
  EXPECT_EQ(std::vector<std::string>(steps.end() - 3, steps.end()),
            (std::vector<std::string>{"running 90 Reconciling -", "running 99 Done -", testing::kDone}));

  // project_of answers 0 when no project has the code, so this check separates a missing project
  // from wrong contents.
  const int32_t project = project_of("DOC-1");
  ASSERT_GT(project, 0);
  // The completion is the commencement plus the 540 days: 365 days lead to 2025-03-01 and the
  // other 175 to 2025-08-23.
  EXPECT_EQ(scalar("SELECT start || ' ' || completion FROM contracts WHERE project_id = ?1", project),
            "2024-03-01 2025-08-23");
  auto terms = call("get_terms", {{"projectId", project}});
  ASSERT_TRUE(is_ok(terms)) << message_of(terms);
  // Percentages are answered as texts and periods as numbers, so the expected values differ in
  // type.
  EXPECT_EQ(terms.value["retentionPct"], "5");
  EXPECT_EQ(terms.value["retentionLimitPct"], "10");
  EXPECT_EQ(terms.value["dlpDays"], 360);
  EXPECT_EQ(terms.value["payDays"], 28);
  // The rows of contract_data are kept under the path the input gave, which the query below uses
  // to pick them.
  const std::string contract = in["contract"];
  // The figure after @ is the page the particular was read from. Delay damages and the contract
  // sum are kept here too, although the report marks them as not applied.
  EXPECT_EQ(scalar("SELECT group_concat(key || '=' || value || '@' || source_page, ' ') FROM contract_data WHERE "
                   "project_id = ?1 AND source_file = ?2",
                   project, contract),
            "retention_limit_pct=10@1 retention_pct=5@1 dlp=360@1 time_for_completion=540@1 "
            "commencement=2024-03-01@1 delay_damages=5000@1 contract_sum=1500000.00@1 payment_days=28@1");
  EXPECT_EQ(count("SELECT count(*) FROM boq_items WHERE project_id = ?1", project), 3);
  EXPECT_EQ(count("SELECT count(*) FROM schedules WHERE project_id = ?1", project), 1);

  // The report is compared as one text, so the order of members, findings and particulars all
  // count. The BoQ total is 3250.00 + 1000.00 = 4250.00, which is 1495750.00 below the contract
  // price. In the reconciliation, boq is quantity times rate and summary is the document's own
  // figure, hence 1000.00 against 1002.00 for bill 2; its schedule is null because no WBS branch
  // matches it.
  const Json stored = latest(project);
  EXPECT_EQ(stored["kind"], "documents");
  // Findings in the order the steps make them: the workbook's, the contract
  // price, the schedule's dates, the bill totals (bill 1 maps to the WBS
  // branch of its name, whose cost loading makes its curve).
  EXPECT_EQ(
      stored["json"].get<std::string>(),
      R"~({"activities":5,"contractGiven":true,"findings":[{"area":"Bill 2 Facade","fix":"Check rounding or lump-sum lines in the source )~"
      R"~(BOQ.","severity":"warning","text":"Qty × rate gives 1000.00 but the amount column totals 1002.00."},)~"
      R"~({"area":"Contract & BOQ","fix":"The contract prevails (rule 5): check the BOQ for missing or mispriced )~"
      R"~(items.","severity":"bad","text":"The contract price 1500000.00 (page 1) differs from the BOQ total 4250.00 )~"
      R"~(by 1495750.00."},{"area":"Schedule","fix":"The contract date prevails (rule 5); update the )~"
      R"~(schedule.","severity":"warn","text":"The schedule starts on 2022-12-20 before the commencement date )~"
      R"~(2024-03-01."},{"area":"2 Bill 2 Facade","fix":"Check items whose amount is not quantity × )~"
      R"~(rate.","severity":"warn","text":"The bill total 1000.00 differs from the amounts in the document )~"
      R"~((1002.00)."}],"items":3,"particulars":[{"applied":true,"label":"Limit of retention","page":1,"snippet":)~"
      R"~("Limit of retention: 10%","value":"10"},{"applied":true,"label":"Retention","page":1,"snippet":"Retention: )~"
      R"~(5%","value":"5"},{"applied":true,"label":"Defects period","page":1,"snippet":"Defects Liability Period: 12 )~"
      R"~(months","value":"360"},{"applied":true,"label":"Time for completion","page":1,"snippet":"Time for )~"
      R"~(Completion: 18 months","value":"540"},{"applied":true,"label":"Commencement date","page":1,"snippet":)~"
      R"~("Commencement Date: 01/03/2024","value":"2024-03-01"},{"applied":false,"label":"Delay damages per )~"
      R"~(day","page":1,"snippet":"Delay damages: SAR 5,000 per day","value":"5000"},{"applied":false,"label":)~"
      R"~("Contract price","page":1,"snippet":"Contract Price: SAR 1,500,000.00","value":"1500000.00"},)~"
      R"~({"applied":true,"label":"Period for payment (days)","page":1,"snippet":"Payment within 28 )~"
      R"~(days","value":"28"}],"projectId":)~" +
          std::to_string(project) +
          R"~(,"reconciliation":[{"bill":"1 Bill 1 Substructure","boq":"3250.00","schedule":"3600.00","summary":)~"
          R"~("3250.00"},{"bill":"2 Bill 2 Facade","boq":"1000.00","schedule":null,"summary":"1002.00"}]})~");
}

TEST_F(DocumentsJob, BillsTheScheduleCannotServeAreInfoFindings) {
  // Without the time distribution the mapped bill gets no curve; a bill no
  // WBS name matches stays unmapped.
  add_user_with("planner", {"projects", "boq", "bills", "schedule_import"}, "write");
  // The planner's bill matches a WBS branch but this user has no time distribution, and the admin
  // has the access but a bill name that matches nothing. Each case thus reaches its own finding.
  struct Case {
    const char* user;
    std::string bill;
    std::string finding;
    // The word null stands for a JSON null; other texts are the figure expected.
    std::string schedule;
  } cases[] = {
      {"planner", "Bill 1 Substructure", "The mapped activities carry no cost loading, so no bill curves were made.",
       "3600.00"},
      {"admin", "Bill 1 Landscaping", "No WBS branch matched a bill by name.", "null"},
  };
  int run_no = 0;
  for (const auto& c : cases) {
    if (std::string(c.user) == "admin") {
      sign_in_admin();
    } else {
      sign_in(c.user);
    }
    // Each case has its own code, and a workbook named after it, so neither the projects nor the
    // files collide.
    const std::string code = "DOC-" + std::to_string(++run_no);
    JsonIn in = input(code);
    in["boq"] = boq_workbook({{c.bill, {{"1.1", "Excavation", "m3", 100.0, 12.5, 1250.0}}}}, code + ".xlsx");
    in["xer"] = testing::xer_fixture();
    EXPECT_EQ(last(in), testing::kDone) << c.user;
    const Json report = Json::parse(latest(project_of(code))["json"].get<std::string>());
    std::vector<std::string> findings;
    for (const auto& f : report["findings"])
      findings.push_back(f["severity"].get<std::string>() + " " + f["area"].get<std::string>() + " " +
                         f["text"].get<std::string>());
    // The whole list is compared, so the case also shows that nothing else is reported: 100 × 12.5
    // equals the stated amount of 1250, and without a contract there is no price or date to
    // compare.
    EXPECT_EQ(findings, std::vector<std::string>{"info Schedule " + c.finding}) << c.user;
    // A dumped text keeps its quotation marks and a null has none, so one comparison serves both
    // cases. The planner's bill still gets the schedule's 3600.00; only its curve is missing.
    EXPECT_EQ(report["reconciliation"][0]["schedule"].dump(), c.schedule == "null" ? "null" : "\"" + c.schedule + "\"")
        << c.user;
  }
}

// A grand summary states the bills' totals: it is not imported, and its
// figures are the document's in the reconciliation, before the amounts of
// the bills' own sheets. Without a contract the report says none was given.
TEST_F(DocumentsJob, AGrandSummaryIsTheDocumentsFigureForEachBill) {
  // A copy, because the bills are shared with the first test and the summary belongs to this one
  // alone.
  std::vector<SheetRows> sheets = kBills;
  // The sheet has its own header without quantity or rate, which makes it read as a summary. It
  // agrees with bill 1 but gives bill 2 as 1500, against 1000 from its items and 1002 from its
  // amounts. The VAT and grand total rows belong to no bill.
  sheets.push_back(
      {"Summary",
       {{"1", "Substructure", 3250.0}, {"2", "Facade", 1500.0}, {"", "VAT 15%", 712.5}, {"", "Grand total", 5462.5}},
       {"Bill No.", "Description", "Amount"}});
  JsonIn in = input();
  in["boq"] = boq_workbook(sheets);
  EXPECT_EQ(last(in), testing::kDone);
  const int32_t project = project_of("DOC-1");
  // Lists each bill's number with its count of items. A third entry would mean the summary had
  // been imported as a bill.
  EXPECT_EQ(scalar("SELECT group_concat(no || ':' || (SELECT count(*) FROM boq_items i WHERE i.bill_id = b.id), ' ') "
                   "FROM bills b WHERE project_id = ?1",
                   project),
            "1:2 2:1");
  const Json report = Json::parse(latest(project)["json"].get<std::string>());
  EXPECT_EQ(report["contractGiven"], false);
  EXPECT_EQ(report["particulars"].size(), 0u);
  // Bill 2 shows 1500.00 as the document's figure, not the 1002.00 added up from its own sheet.
  EXPECT_EQ(report["reconciliation"].dump(),
            R"([{"bill":"1 Bill 1 Substructure","boq":"3250.00","schedule":null,"summary":"3250.00"},)"
            R"({"bill":"2 Bill 2 Facade","boq":"1000.00","schedule":null,"summary":"1500.00"}])");
  std::vector<std::string> findings;
  for (const auto& f : report["findings"])
    findings.push_back(f["severity"].get<std::string>() + " " + f["area"].get<std::string>() + ": " +
                       f["text"].get<std::string>());
  // The two findings on bill 2 come from different comparisons: the first holds quantity times
  // rate against the sheet's amount column, the last holds the bill total against the summary.
  EXPECT_EQ(findings,
            (std::vector<std::string>{
                "warning Bill 2 Facade: Qty × rate gives 1000.00 but the amount column totals 1002.00.",
                "info Summary: No Qty or Rate column; read as a summary of the bills, not imported.",
                "warn 2 Bill 2 Facade: The bill total 1000.00 differs from the amounts in the document (1500.00)."}));
}

// A BoQ left uncalculated on purpose: its author's 4 is the item's quantity
// (its formula gives 10), and the stored report names the cell.
TEST_F(DocumentsJob, AnUncalculatedBoqKeepsItsAuthorsFiguresAndTheReportNamesTheCells) {
  const std::string book = dir.path / "kept.xlsx";
  // The sheet is written as raw XML so that C2 can hold a formula worth 10 beside a stored result
  // of 4.
  testing::write_zip(book,
                     testing::xlsx_members({{"Bill 1",
                                             "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
                                             "<c r=\"B1\" t=\"inlineStr\"><is><t>Unit</t></is></c>"
                                             "<c r=\"C1\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>"
                                             "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Walls</t></is></c>"
                                             "<c r=\"B2\" t=\"inlineStr\"><is><t>m2</t></is></c>"
                                             "<c r=\"C2\"><f>2*5</f><v>4</v></c></row>"}}));
  JsonIn in = input();
  in["boq"] = book;
  EXPECT_EQ(last(in), testing::kDone);
  const int32_t project = project_of("DOC-1");
  // Quantities are stored as integers scaled by 10,000, so 4 reads 40000; had the formula's 10
  // been taken it would read 100000.
  EXPECT_EQ(scalar("SELECT group_concat(qty_s) FROM boq_items WHERE project_id = ?1", project), "40000");
  const Json report = Json::parse(latest(project)["json"].get<std::string>());
  std::vector<std::string> findings;
  for (const auto& f : report["findings"])
    findings.push_back(f["area"].get<std::string>() + ": " + f["text"].get<std::string>());
  EXPECT_EQ(findings, std::vector<std::string>{
                          "Bill 1 cell C2: Stored results differ from their formulas as computed here; the workbook "
                          "does not ask to be calculated, so the stored figures are read as its author's."});
}

TEST_F(DocumentsJob, StoresAReportWithItsMembersSortedWhenNothingIsRecognised) {
  JsonIn in = input();
  // A PDF that can be read but states no known particular. The job still finishes, and the gap
  // becomes a finding instead of a failure.
  in["contract"] = contract_pdf({"General conditions apply."});
  EXPECT_EQ(last(in), testing::kDone);
  const int32_t project = project_of("DOC-1");
  // Dashes stand for null dates, as joining a null in SQL would make the whole text null.
  EXPECT_EQ(scalar("SELECT ifnull(start, '-') || ' ' || ifnull(completion, '-') FROM contracts WHERE project_id = ?1",
                   project),
            "- -");
  EXPECT_EQ(count("SELECT count(*) FROM contract_data WHERE project_id = ?1", project), 0);
  const Json stored = latest(project);
  EXPECT_EQ(stored["kind"], "documents");
  // contractGiven is true because a contract was supplied, even though nothing was read from it.
  // The counts and lists are written as zero or empty, not left out.
  EXPECT_EQ(
      stored["json"].get<std::string>(),
      R"({"activities":0,"contractGiven":true,"findings":[{"area":"Contract","fix":"Enter the contract terms in Contract and cut-off )"
      R"(calendar, or switch on the AI assistant to read the contract.","severity":"warn","text":"No contract )"
      R"(particulars were recognised in the contract."}],"items":0,"particulars":[],"projectId":)" +
          std::to_string(project) + R"(,"reconciliation":[]})");
}

TEST_F(DocumentsJob, TermsThatCannotBeSavedAreAFindingAndEveryParticularIsStillKept) {
  JsonIn in = input();
  // Each line can be read but not fully used: a retention above 100 percent, a period too large
  // for a 32-bit integer, and a start on the calendar's last day, from which one more day has no
  // date.
  in["contract"] = contract_pdf({"Retention: 120%", "Defects Liability Period 99999999999 days",
                                 "Commencement Date: 31/12/9999", "Time for Completion: 1 day"});
  EXPECT_EQ(last(in), testing::kDone);
  const int32_t project = project_of("DOC-1");
  // A completion past the calendar's end is left out; the start stays.
  EXPECT_EQ(scalar("SELECT start || ' ' || ifnull(completion, '-') FROM contracts WHERE project_id = ?1", project),
            "9999-12-31 -");
  // contract_data keeps what the document says, in full, whether or not the terms accept it.
  EXPECT_EQ(scalar("SELECT group_concat(key || '=' || value, ' ') FROM contract_data WHERE project_id = ?1", project),
            "retention_pct=120 dlp=99999999999 time_for_completion=1 commencement=9999-12-31");
  auto terms = call("get_terms", {{"projectId", project}});
  ASSERT_TRUE(is_ok(terms)) << message_of(terms);
  EXPECT_NE(terms.value["retentionPct"], "120");
  const Json report = Json::parse(latest(project)["json"].get<std::string>());
  ASSERT_EQ(report["findings"].size(), 1u);
  EXPECT_EQ(report["findings"][0]["area"], "Contract");
  // Only the beginning is compared, since the reason for the refusal follows the colon; rfind from
  // position 0 is a test of the prefix.
  EXPECT_EQ(report["findings"][0]["text"].get<std::string>().rfind("The contract terms could not all be applied: ", 0),
            0u);
  EXPECT_EQ(report["findings"][0]["fix"], "Check them in Contract and cut-off calendar.");
  // One refused value holds back the others: no particular is marked as applied, not even the
  // commencement date, whose start was saved above.
  for (const auto& p : report["particulars"]) EXPECT_FALSE(p["applied"].get<bool>()) << p.dump();
}

TEST_F(DocumentsJob, ATooLargeDefectsPeriodKeepsTheDefaultAndAnUnreadableStartAppliesNoDates) {
  JsonIn in = input();
  // The commencement line is recognised but "5 Sept 2024" gives no usable date, so the ten days,
  // though readable, have nothing to count from.
  in["contract"] = contract_pdf({"Defects Liability Period 99999999999 days", "Commencement date 5 Sept 2024",
                                 "Time for Completion: 10 days", "Retention 7.50%"});
  EXPECT_EQ(last(in), testing::kDone);
  const int32_t project = project_of("DOC-1");
  auto terms = call("get_terms", {{"projectId", project}});
  ASSERT_TRUE(is_ok(terms)) << message_of(terms);
  // The percentage is normalised on the way, 7.50 becoming 7.5.
  EXPECT_EQ(terms.value["retentionPct"], "7.5");
  const Json report = Json::parse(latest(project)["json"].get<std::string>());
  std::string applied;
  for (const auto& p : report["particulars"])
    applied += p["label"].get<std::string>() + "=" + (p["applied"].get<bool>() ? "yes" : "no") + " ";
  EXPECT_EQ(applied, "Retention=yes Defects period=yes Time for completion=no Commencement date=no ");
  EXPECT_EQ(scalar("SELECT ifnull(start, '-') FROM contracts WHERE project_id = ?1", project), "-");
  // All four particulars are kept, including the date that could not be read, so a user can still
  // look them up.
  EXPECT_EQ(count("SELECT count(*) FROM contract_data WHERE project_id = ?1", project), 4);
}

TEST_F(DocumentsJob, FailuresBeforeTheProjectLeaveNothing) {
  // Only the name says PDF; the content is plain text, so reading it has to fail.
  const std::string not_pdf = dir.path / "notes.pdf";
  std::ofstream(not_pdf) << "Minutes of a meeting, not a PDF.\n";
  const std::string uncalculated = dir.path / "uncalculated.xlsx";
  // C2 has a formula and no stored value at all, unlike the workbook above whose author's 4 could
  // be kept. With nothing to fall back on, the job must stop.
  testing::write_zip(uncalculated,
                     testing::xlsx_members({{"Bill 1",
                                             "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
                                             "<c r=\"B1\" t=\"inlineStr\"><is><t>Unit</t></is></c>"
                                             "<c r=\"C1\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>"
                                             "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Walls</t></is></c>"
                                             "<c r=\"B2\" t=\"inlineStr\"><is><t>m2</t></is></c>"
                                             "<c r=\"C2\"><f>PRODUCT(2,5)</f></c></row>"}}));
  struct Case {
    const char* what;
    // A change is applied to a fresh input for each case, so no document carries over from one
    // case to the next.
    std::function<void(JsonIn&)> change;
    std::string report;  // the final report, or the start of its error
  } cases[] = {
      {"no document, a key the input does not know", [](JsonIn& in) { in["note"] = "ignored"; },
       "failed 0 - Choose at least one document."},
      {"all null", [](JsonIn& in) { in["boq"] = in["xer"] = in["contract"] = nullptr; },
       "failed 0 - Choose at least one document."},
      {"unreadable contract", [&](JsonIn& in) { in["contract"] = not_pdf; },
       "failed 0 - Cannot read the text of this PDF ("},
      {"missing BoQ", [&](JsonIn& in) { in["boq"] = (dir.path / "none.xlsx").string(); }, "failed 0 - "},
      {"empty BoQ path", [](JsonIn& in) { in["boq"] = ""; }, "failed 0 - "},
      {"a BoQ quantity saved without its result", [&](JsonIn& in) { in["boq"] = uncalculated; },
       "failed 0 - Bill 1 cell C2: Formula without a stored result, so its value cannot be read. Open the workbook "
       "in a spreadsheet program and save it, so the results are stored."},
  };
  for (const auto& c : cases) {
    JsonIn in = input();
    c.change(in);
    const std::string got = last(in);
    // A prefix is enough, because some errors go on with details that are not fixed here.
    EXPECT_EQ(got.rfind(c.report, 0), 0u) << c.what << ": " << got;
    EXPECT_NE(got.find("failed"), std::string::npos) << c.what;
  }
  // Counted once after all the cases: they share one code, so a project left behind by any of them
  // would show.
  EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code = 'DOC-1'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM import_reports"), 0);
}

TEST_F(DocumentsJob, RefusesAViewerAReaderAndABadInputWithoutStartingAJob) {
  create_user("view", {"estimator"}, "viewer");
  // Reading projects is not enough to start the job, and this user is refused with a different
  // message from the viewer's.
  add_user_with("reader", {"projects"}, "read");
  struct Case {
    const char* user;
    JsonIn in;
    std::string answer;
  } cases[] = {
      {"view", input(), "refused: This edition is read-only."},
      {"reader", input(), "refused: You do not have permission to do this."},
  };
  for (const auto& c : cases) {
    sign_in(c.user);
    // A refused start gives a single entry made by run itself, as there is no job whose reports
    // could be awaited.
    EXPECT_EQ(run(c.in), std::vector<std::string>{c.answer}) << c.user;
  }
  sign_in_admin();
  JsonIn no_type = input();
  // Without a required member the input is rejected before its values are looked at. An unknown
  // contract type, below, has the right shape and gets its own message.
  no_type.erase("contractType");
  EXPECT_EQ(run(no_type).at(0).rfind("refused: rejected: ", 0), 0u);
  JsonIn barter = input();
  barter["contractType"] = "barter";
  EXPECT_EQ(run(barter), std::vector<std::string>{"refused: Unknown contract type."});
  // None of the refused starts may have published a job event.
  EXPECT_EQ(jobs.count(), 0u);
}

TEST_F(DocumentsJob, AUserWithoutTheBoqFailsAfterTheProjectWithoutAReport) {
  // Write access to projects lets the job create the project, and the lack of the BoQ stops it at
  // a later step.
  add_user_with("maker", {"projects"}, "write");
  sign_in("maker");
  JsonIn in = input();
  in["contract"] = contract_pdf({"Retention 5%"});
  // The access is asked for even though the input names no BoQ file.
  EXPECT_EQ(last(in), "failed 0 - You do not have permission to do this.");
  const int32_t project = project_of("DOC-1");
  // The failure does not undo what came before: the project and its one particular stay, while the
  // report, stored only at the end, is absent.
  ASSERT_GT(project, 0);
  EXPECT_EQ(count("SELECT count(*) FROM contract_data WHERE project_id = ?1", project), 1);
  EXPECT_EQ(count("SELECT count(*) FROM import_reports"), 0);
}

TEST_F(DocumentsJob, ACancelBeforeTheProjectStopsWithNothingWrittenAndAfterItRunsToTheEnd) {
  JsonIn in = input();
  in["contract"] = contract_pdf({"Retention 5%"});
  // The fixture cancels from inside the emitter, as the report with this message is published, so
  // the request is in place before the job goes on to create the project.
  cancel_at = "Reading the BOQ";
  // The BoQ step is reported though the input has no BoQ, which makes it usable as the moment to
  // cancel. The next report is the cancel itself.
  EXPECT_EQ(run(in), (std::vector<std::string>{"running 0 Started -", "running 5 Reading the contract -",
                                               "running 15 Reading the BOQ -", "cancelled 0 - -"}));
  EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code = 'DOC-1'"), 0);

  // The same code can be used again because the cancelled run wrote nothing. From this step on the
  // request has no effect and the job reaches its normal end.
  cancel_at = "Creating the project";
  EXPECT_EQ(last(in), testing::kDone);
  const int32_t project = project_of("DOC-1");
  ASSERT_GT(project, 0);
  EXPECT_EQ(latest(project)["kind"], "documents");

  // Once the project exists a later failure is reported as such, not hidden
  // as a cancel.
  const auto empty_xer = dir.path / "empty.xer";
  // The file exists but is empty, so the failure comes from reading the schedule, after the
  // project has been made.
  std::ofstream(empty_xer) << "";
  in["code"] = "DOC-2";
  in["xer"] = empty_xer.string();
  cancel_at = "Importing the BOQ";
  EXPECT_EQ(last(in), "failed 0 - This is not a schedule (XER) file.");
  EXPECT_GT(project_of("DOC-2"), 0);
}

TEST_F(DocumentsJob, TheLatestReportIsTheNewestOfItsProjectForMembersOnly) {
  const int32_t plain = create_project("P-1");
  // A project without a report is answered with null, not refused with an error.
  EXPECT_TRUE(latest(plain).is_null());

  JsonIn in = input();
  in["contract"] = contract_pdf({"Retention 5%"});
  EXPECT_EQ(last(in), testing::kDone);
  const int32_t project = project_of("DOC-1");
  // A takeover stored later hides the documents report, whatever its time says.
  insert(
      "INSERT INTO import_reports (project_id, kind, report, created_at) VALUES (?1, 'takeover', '{}', "
      "'2000-01-01T00:00:00+00:00')",
      project);
  EXPECT_EQ(latest(project)["kind"], "takeover");
  // The other project still has none: a report is found only under its own project.
  EXPECT_TRUE(latest(plain).is_null());

  // This user may read projects in general, so the refusal below comes from the membership check
  // and not from the access level.
  add_user_with("outsider", {"projects"}, "read");
  sign_in("outsider");
  EXPECT_EQ(message_of(call("latest_import_report", {{"projectId", project}})),
            "You are not a member of this project.");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A BoQ whose quantity is a formula worth 10, as the writers that store
// stand-ins write it in .xls: the job takes the figure the formula computes
// (never the stand-in 0), or stops before the project naming the cell.
TEST_F(DocumentsJob, AStandInQuantityIsComputedOrStopsTheJobNamingTheCell) {
  using namespace testing;
  // There is no amount column, so the quantity read from the formula cell is not set against a
  // stated amount.
  const std::string heads[] = {"Item", "Description", "Unit", "Qty", "Rate"};
  // Writes a workbook whose first sheet has one item with a formula as its quantity, and answers
  // its path. The caller chooses the stored result, the formula's tokens, the flags and the extra
  // global records, which is all that differs between the cases.
  auto book = [&](const std::string& name, const std::string& result, const std::string& tokens, uint16_t flags,
                  const std::string& globals) {
    std::vector<XlsCell> cells;
    for (uint16_t c = 0; c < 5; ++c) cells.push_back({0, c, heads[c]});
    cells.insert(cells.end(), {{1, 0, std::string("1.1")}, {1, 1, std::string("Walls")}, {1, 2, std::string("m2")}});
    // Rows and columns count from zero, so (1, 3) is cell D2, the one the error names.
    cells.push_back(xls_formula(1, 3, result, tokens, flags));
    cells.push_back({1, 4, 3.0});
    const std::string path = dir.path / name;
    // The second sheet holds 5 in its first cell, for the formula that refers to another sheet.
    // The reference table is told of two sheets, as many as are written.
    write_xls(path, {XlsSheet{"Bill 1", cells}, XlsSheet{"Data", {{0, 0, 5.0}}}}, globals + xls_sheet_references(2));
    return path;
  };
  // The eight bytes of a floating-point zero, used as the stored result that must not be taken for
  // the quantity.
  Biff zero;
  zero.f64(0);
  // Operands come before their operator in the token stream, so this is only 2 and 5; the case
  // then adds the multiplication, making 10, or a call that is not computed.
  const std::string times_five = xls_ptg_int(2) + xls_ptg_int(5);
  struct Case {
    const char* what;
    std::string path;
    std::string report;  // the final report, or the start of its error
    // Null marks a case that must end without a project.
    const char* qty;     // the item's quantity when the project is made
  } cases[] = {
      {"a RECALCID of engine 0 and 0 stored",
       book("engine-zero.xls", zero.bytes(), times_five + "\x05", 2, xls_recalc_id(0)), kDone, "100000"},
      {"an empty text and another sheet's cell",
       book("empty-text.xls", xls_flagged_result(3), xls_ptg_ref3d(1, 0, 0) + xls_ptg_int(2) + "\x05", 0, ""), kDone,
       "100000"},
      {"a RECALCID of engine 0 and a formula not computed",
       book("opaque.xls", zero.bytes(), times_five + xls_ptg_call(183, 2), 2, xls_recalc_id(0)),
       "failed 0 - Bill 1 cell D2: Formula without a stored result, so its value cannot be read.", nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string code = "DOC-" + std::to_string(++n);
    JsonIn in = input(code);
    in["boq"] = c.path;
    const std::string got = last(in);
    // Compared as a prefix, since the last case gives only the start of its error.
    EXPECT_EQ(got.rfind(c.report, 0), 0u) << got;
    const int32_t project = project_of(code);
    // For the failing case the check is that no project has the code, and there is no item to look
    // up.
    if (!c.qty) {
      EXPECT_EQ(project, 0);
      continue;
    }
    EXPECT_EQ(scalar("SELECT group_concat(qty_s) FROM boq_items WHERE project_id = ?1 AND ref = '1.1'", project),
              c.qty);
  }
}

}  // namespace
}  // namespace corvane
