// The payment reports exactly as built: which application, its header, the
// certificate lines in their order, item totals without summary lines, the
// calendar and the payment log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reports_fixture.h"

namespace corvane::testing {
namespace {

class PaymentReports : public ReportsFixture {
 protected:
  // Every test starts from one bill with a summary line and two priced items under it. A is 10 x
  // 100 = 1000.00 and B is 4 x 25.5 = 102.00, which gives the contract sum of 1,102.00 that the
  // certificate prints.
  void SetUp() override {
    ReportsFixture::SetUp();
    // With these rates nothing is held back or added: one unit of A is 100.00 of work and 100.00
    // due. The J figures expected in the tests depend on that.
    set_rates({});
    const int32_t bill = add_bill("1");
    heading = add_item({.bill = bill, .ref = "1.0", .summary = true});
    a = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100", .parent = heading});
    b = add_item({.bill = bill, .ref = "B", .qty = "4", .rate = "25.5", .parent = heading});
  }
  int32_t heading = 0, a = 0, b = 0;
};

// No periodId is given, so the report has to pick the application itself. Its cells are compared
// with `detail`, and two of them are also pinned as numbers, so an error shared by report and view
// would still show.
TEST_F(PaymentReports, CertificatePrintsTheLatestApplicationLineByLine) {
  add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified", .certified_at = "2026-02-05"});
  const int32_t second =
      add_period({.no = 2, .cutoff = "2026-02-28", .status = "certified", .certified_at = "2026-03-05"});
  // The reference is an optional part of the subtitle; an application without one prints just "No.
  // 1".
  exec("UPDATE periods SET ipc_ref = 'IPC-002' WHERE no = 2");
  // Applied is 6 x 100 = 600.00 and certified 5 x 100 = 500.00. Different quantities make a swap
  // of the two money columns fail.
  set_qty(second, a, "6", "5");
  const Json doc = report("ipc");
  EXPECT_EQ(doc["subtitle"], "No. 2 — IPC-002");
  // The contract sum is grouped by thousands here, while table cells are plain, as in 1000.00.
  EXPECT_EQ(block(doc, 0).dump(), R"({"type":"fields","pairs":[["Certificate no.","2"],["Cut-off","2026-02-28"],)"
                                  R"(["Status","Certified"],["Contract sum","1,102.00"]]})");
  const Json t = block(doc, 1);
  EXPECT_EQ(t["columns"].dump(), R"([{"label":"Line","kind":"text"},{"label":"Applied","kind":"money"},)"
                                 R"({"label":"Certified","kind":"money"}])");
  std::vector<std::string> labels;
  for (const auto& r : t["rows"]) labels.push_back(r[0].get<std::string>());
  EXPECT_EQ(labels, (std::vector<std::string>{"A  Work done", "B  Variations", "C  Materials on site",
                                              "D  Gross to date", "E  Retention", "F  Advance recovered",
                                              "K  Other deductions", "Hc Net to date", "G  Previous certificates",
                                              "H  Net this certificate", "I  VAT", "J  Amount due"}));
  // Every figure is the view's own, line for line.
  const Json d = detail(second);
  // Keep this in the printed order of the labels, since the index ties a key to its row: k sits
  // between f and hc, and hc comes before g. The 12 in the loops is the length of this array.
  const char* fields[] = {"a", "b", "c", "d", "e", "f", "k", "hc", "g", "h", "i", "j"};
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(t["rows"][i][1], d["applied"][fields[i]]) << fields[i];
    EXPECT_EQ(t["rows"][i][2], d["certified"][fields[i]]) << fields[i];
  }
  EXPECT_EQ(t["rows"][0][1], "600.00");
  EXPECT_EQ(t["rows"][0][2], "500.00");
  // Rows count from 0, so these are D, Hc and J.
  EXPECT_EQ(t["strong"].dump(), "[3,7,11]");
  EXPECT_TRUE(t["total"].is_null());

  // An application not yet certified shows what was applied for and no certified figure.
  for (const char* status : {"draft", "submitted"}) {
    SCOPED_TRACE(status);
    // certified_at is cleared along with the status, but the certified quantity of 5 stays stored.
    // The empty cells below therefore come from the status, not from missing data.
    exec(std::string("UPDATE periods SET status = '") + status + "', certified_at = NULL WHERE no = 2");
    const Json open = block(report("ipc"), 1);
    for (std::size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(open["rows"][i][1], detail(second)["applied"][fields[i]]) << fields[i];
      EXPECT_EQ(open["rows"][i][2], "") << fields[i];
    }
  }
}

TEST_F(PaymentReports, ChoosesTheApplicationOrRefuses) {
  const int32_t first = add_period({.no = 1});
  add_period({.no = 2});
  const int32_t foreign_project = create_project("V-2");
  // Number 7 is higher than both numbers of the current project, so the default choice of No. 2
  // also shows that other projects are not searched.
  const int32_t foreign = insert(
      "INSERT INTO periods (uuid, project_id, no, cutoff, status, mos_c, hist_only, created_at, updated_at) "
      "VALUES ('x', ?1, 7, '2026-01-31', 'draft', 0, 0, '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00')",
      foreign_project);
  struct Case {
    const char* key;
    JsonIn params;
    // Holds the subtitle on success and the message on refusal, so a case that ends the wrong way
    // fails on the text.
    const char* subtitle_or_error;
  };
  const std::vector<Case> cases = {
      {"ipc", {{"periodId", first}}, "No. 1"},
      {"ipc_items", JsonIn::object(), "No. 2"},
      {"ipc", {{"periodId", 99999}}, "Payment application not found."},
      // Another project's application never prints under this header.
      {"ipc", {{"periodId", foreign}}, "Payment application not found."},
      {"ipc_items", {{"periodId", foreign}}, "Payment application not found."},
  };
  for (const auto& c : cases) {
    auto r = build(c.key, c.params);
    EXPECT_EQ(is_ok(r) ? r.value["subtitle"].get<std::string>() : message_of(r), c.subtitle_or_error)
        << c.key << " " << c.params.dump();
  }
  // This removes the other project's application as well. With none left and no periodId, the
  // message differs from the one for an unknown id.
  exec("DELETE FROM periods");
  EXPECT_EQ(message_of(build("ipc")), "There is no payment application yet.");
}

TEST_F(PaymentReports, ArabicCertificateTranslatesLabelsAndKeepsFigures) {
  const int32_t p = add_period({.no = 3});
  set_qty(p, a, "1", "1");
  const Json doc = report("ipc", {{"lang", "ar"}});
  EXPECT_EQ(doc["lang"], "ar");
  EXPECT_EQ(doc["title"], "شهادة الدفع المرحلية");
  EXPECT_EQ(doc["subtitle"], "No. 3");
  EXPECT_EQ(block(doc, 0)["pairs"][0].dump(), R"(["رقم الشهادة","3"])");
  EXPECT_EQ(block(doc, 0)["pairs"][3][0], "قيمة العقد");
  const Json t = block(doc, 1);
  EXPECT_EQ(t["columns"][0]["label"], "السطر");
  // The line code stays in front of the translated words with its spacing.
  EXPECT_EQ(t["rows"][7][0], "Hc الصافي حتى تاريخه");
  EXPECT_EQ(t["rows"][11].dump(), R"(["J  المبلغ المستحق","100.00",""])");  // a draft: nothing certified
}

TEST_F(PaymentReports, ItemValuationBoldsSummaryLinesAndLeavesThemOutOfTheTotals) {
  const int32_t p = add_period({.no = 1});
  set_qty(p, a, "2", "1");
  set_qty(p, b, "4", "3");
  const Json t = block(report("ipc_items", {{"periodId", p}}), 1);
  ASSERT_EQ(t["rows"].size(), 3u);
  EXPECT_EQ(t["strong"].dump(), "[0]");
  const Json rows = t["rows"];
  EXPECT_EQ(rows[1].dump(), R"(["A","Item A","m","10","100.00","0","2","200.00","1","100.00"])");
  // Applied is 2 x 100 + 4 x 25.5 = 302.00 and certified 1 x 100 + 3 x 25.5 = 176.50. The
  // application is a draft, yet its certified amounts print here, unlike on the certificate.
  EXPECT_EQ(t["total"].dump(), R"(["Total","","","","","","","302.00","","176.50"])");
}

// Each row is rounded to the cent on its own; the totals are the
// certificate's work and variations, which round only their sums.
TEST_F(PaymentReports, ItemValuationTotalsAreTheCertificatesOwnFigures) {
  const int32_t p = add_period({.no = 1});
  set_qty(p, a, "2", "1");
  for (const char* ref : {"C", "D"})
    set_qty(p, add_item({.bill = add_bill(ref), .ref = ref, .qty = "1", .rate = "0.005"}), "1", "1");
  const Json t = block(report("ipc_items", {{"periodId", p}}), 1);
  // The rows are the heading, A, B, C and D, so index 3 is C, whose 0.005 rounds up to a cent.
  EXPECT_EQ(t["rows"][3][7], "0.01");
  // The exact sum is 200 + 0.005 + 0.005 = 200.01; adding the printed rows would give 200.02.
  EXPECT_EQ(t["total"].dump(), R"(["Total","","","","","","","200.01","","100.01"])");
  EXPECT_EQ(detail(p)["applied"]["a"], "200.01");
}

// The log keeps its three blocks even when empty, so a block's position does not depend on the
// data.
TEST_F(PaymentReports, CalendarAndLogOfAProjectWithoutApplications) {
  const Json calendar = report("ipc_calendar");
  ASSERT_EQ(calendar["blocks"].size(), 1u);
  EXPECT_EQ(block(calendar, 0)["rows"].size(), 0u);
  EXPECT_TRUE(block(calendar, 0)["total"].is_null());
  const Json log = report("payment_log");
  ASSERT_EQ(log["blocks"].size(), 3u);
  EXPECT_TRUE(block(log, 0)["total"].is_null());
  EXPECT_EQ(block(log, 1).dump(), R"({"type":"heading","text":"Status by certificate"})");
  EXPECT_TRUE(block(log, 2)["total"].is_null());
}

// Only a certificate makes an amount due: the status table lists the
// certificates alone (not the submitted application), and neither table
// adds a J of an application not certified in.
TEST_F(PaymentReports, LogListsPaymentsOfUnsubmittedApplicationsButNotTheirStatus) {
  const int32_t certified =
      add_period({.no = 1, .status = "certified", .submitted_at = "2026-02-01", .certified_at = "2026-02-10"});
  set_qty(certified, a, "10", "10");
  const int32_t submitted =
      add_period({.no = 2, .cutoff = "2026-02-28", .status = "submitted", .submitted_at = "2026-03-01"});
  set_qty(submitted, a, "10", "10");
  set_qty(submitted, b, "4", "4");
  const int32_t draft = add_period({.no = 3, .cutoff = "2026-03-31"});
  add_payment(certified, "400");
  add_payment(draft, "0.50");
  add_payment(certified, "9", /*deleted=*/true);
  const Json log = report("payment_log");
  const Json payments = block(log, 0);
  ASSERT_EQ(payments["rows"].size(), 2u);
  EXPECT_EQ(payments["rows"][0][1], "IPC 1");
  EXPECT_EQ(payments["rows"][1][1], "IPC 3");
  // The payment on the draft counts, 400 + 0.50, and the deleted 9 does not.
  EXPECT_EQ(payments["total"].dump(), R"(["Total","","","400.50"])");
  const Json status = block(log, 2);
  ASSERT_EQ(status["rows"].size(), 1u);
  EXPECT_EQ(status["rows"][0][0], "IPC 1");
  EXPECT_EQ(status["rows"][0][2], "1000.00");
  EXPECT_EQ(status["total"][2], "1000.00");
  EXPECT_EQ(status["total"][5], "");  // days are not summed

  // The calendar has a row for all three applications, whatever their status.
  const Json calendar = block(report("ipc_calendar"), 0);
  ASSERT_EQ(calendar["rows"].size(), 3u);
  EXPECT_EQ(calendar["rows"][0][0], "1");
  EXPECT_EQ(calendar["rows"][0][5], "2026-02-10");
  EXPECT_EQ(calendar["rows"][1][5], "");
  // Quantities run to date: 1000 + 102 = 1102.00 applied for, less the 1000.00 certified before,
  // leaves 102.00.
  EXPECT_EQ(calendar["rows"][1][8], "102.00");
  EXPECT_EQ(calendar["rows"][1][9], "");
  EXPECT_EQ(calendar["total"][0], "Total");
  EXPECT_EQ(calendar["total"][9], "1000.00");

  // A paid certificate stays in the status table; the submitted one is still out.
  exec("UPDATE periods SET status = 'paid' WHERE no = 1");
  const Json paid = block(report("payment_log"), 2);
  ASSERT_EQ(paid["rows"].size(), 1u);
  EXPECT_EQ(paid["rows"][0][0], "IPC 1");
}

// The member's one role grants payment_log and nothing else, yet the build is refused. Permission
// for the report itself is not enough to read the data behind it.
TEST_F(PaymentReports, LoadersCheckThePaymentWindowToo) {
  add_role("r_log", {"payment_log"});
  add_member(project, create_user("logger", {"r_log"}));
  sign_in("logger");
  EXPECT_EQ(message_of(build("payment_log")), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
