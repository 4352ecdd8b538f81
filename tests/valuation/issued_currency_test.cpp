// After the project's currency changes, a certificate and the payments
// against it stay in the currency it was issued in, in every reader of the
// payment log and the calendar; an application not yet certified takes the
// new one; and no total adds amounts of two currencies.
#include "support/issued_contract.h"

namespace corvane::testing {
namespace {

// The contract has four applications, numbered 1 to 4: paid, certified, submitted and draft. The
// first two are issued in SAR before a test changes the currency. The helpers cut a workbook,
// report or backup pack down to the cells that depend on currency, as JSON to compare with a
// literal.
class IssuedCurrencyTest : public IssuedContract {
 protected:
  // The project's currency changed from SAR to USD, answered "Change".
  void change_currency() {
    // Builds the input with the project's own code, so that the currency is the difference the
    // update brings.
    JsonIn input = project_input("IC-" + std::to_string(contracts));
    input["currency"] = "USD";
    must("update_project", {{"id", project}, {"input", input}, {"confirmIssued", true}});
  }

  // The calendar workbook's title, its currency column and its total rows.
  Json calendar_currency_cells() {
    const auto path = written("calendar");
    must("export_calendar_excel", {{"projectId", project}, {"path", path.string()}}, false);
    // Cells are keyed by their reference, and each is a pair of value and formula, such as
    // ["16860.56","SUM(J3:J4)"].
    const Json cells = workbook_cells(path)["IPA-IPC calendar"];
    Json out = Json::object();
    // The headings are in row 2 and the four applications in rows 3 to 6, which leaves rows 7 and
    // 8 for the totals of the two currencies. Another application in the contract would move them.
    for (const auto& [ref, cell] : cells.items())
      if (ref == "A1" || ref[0] == 'O' || ref.back() == '7' || ref.back() == '8') out[ref] = cell;
    return out;
  }

  // A report's currency and each table's labels, rows and total (null when it
  // has none), leaving out the due dates and days, which follow the terms.
  Json report_rows(const char* key) {
    const Json doc = report(key);
    // The result starts with the document's currency, "SAR, USD" when it holds both, followed by
    // one array for each table.
    Json out = Json::array({doc["currency"]});
    for (const auto& b : doc["blocks"]) {
      if (b["type"] != "table") continue;
      std::vector<size_t> kept;
      // The first column is kept even when it is a date, since it identifies the row: the payment
      // log keeps its Date while the calendar loses its date columns.
      for (size_t c = 0; c < b["columns"].size(); ++c)
        if (c == 0 || (b["columns"][c]["kind"] != "date" && b["columns"][c]["label"] != "Days to pay"))
          kept.push_back(c);
      // Cuts a row down to the kept columns. A missing total passes through as null, so it stays
      // visible at the end of the table.
      const auto cells = [&](const Json& row) {
        if (row.is_null()) return row;
        Json out = Json::array();
        for (const size_t c : kept) out.push_back(row[c]);
        return out;
      };
      Json labels = Json::array();
      for (const size_t c : kept) labels.push_back(b["columns"][c]["label"]);
      Json table = Json::array({labels});
      for (const auto& row : b["rows"]) table.push_back(cells(row));
      // The total comes last. The calendar with two currencies has null here, because its two
      // totals are ordinary rows.
      table.push_back(cells(b["total"]));
      out.push_back(table);
    }
    return out;
  }

  // The cells a project backup pack's payment log and calendar hold about currency.
  Json packed_currency_cells() {
    const Json packed = packed_workbooks({"IPA-IPC calendar.xlsx", "Payment log.xlsx"});
    // Passed on as null, which differs from the expected object, so the case fails on its
    // comparison and not on a lookup.
    if (packed.is_null()) return nullptr;
    Json out = Json::object();
    // The cell to read besides the title in A1: the currency of the first application in the
    // calendar, and the line with date and currency in the payment log.
    const std::pair<const char*, const char*> members[] = {{"IPA-IPC calendar.xlsx", "O3"}, {"Payment log.xlsx", "A3"}};
    for (const auto& [member, ref] : members) {
      // A workbook absent from the pack leaves its key out of the result, and the comparison shows
      // which one is lacking.
      if (!packed.contains(member)) continue;
      // Takes the first sheet whatever its name; a cell it does not have is given as null.
      const Json& sheet = packed.at(member).begin().value();
      out[member] = {sheet.at("A1")[0], sheet.contains(ref) ? sheet.at(ref)[0] : Json()};
    }
    return out;
  }
};

TEST_F(IssuedCurrencyTest, CertificatesAndTheirPaymentsKeepTheCurrencyTheyWereIssuedIn) {
  // Paid in part before the change, so the certified application has a payment that must stay in
  // SAR too: 10481.45 - 100.00 leaves 10381.45.
  must("add_payment", {{"periodId", certified}, {"date", "2026-03-20"}, {"amount", "100"}, {"reference", "TT-2"}});
  change_currency();
  // The cases mean something only if the project itself is now in USD, so the test stops here
  // otherwise.
  ASSERT_EQ(scalar("SELECT currency FROM projects WHERE id = ?1", project), "USD");

  struct Case {
    const char* reader;
    std::function<Json()> read;
    Json shows;
  };
  // Totals stay within one currency. Amounts due of 5701.76 and 10481.45 make 16183.21 in SAR, and
  // the applied 4337.23 and 4473.79 make 8811.02 in USD. The payment log has only SAR payments and
  // so keeps a single total.
  const std::vector<Case> cases = {
      {"list_periods: each application's currency",
       [this] {
         Json out = Json::array();
         const Json view = must("list_periods", {{"projectId", project}}, false);
         for (const auto& p : view["periods"]) out.push_back({p["no"], p["status"], p["currency"]});
         return out;
       },
       Json::parse(R"j([[1,"paid","SAR"],[2,"certified","SAR"],[3,"submitted","USD"],[4,"draft","USD"]])j")},
      {"get_period: the summary's currency",
       [this] {
         Json out = Json::array();
         for (const int32_t p : {paid, certified, submitted, draft}) out.push_back(detail(p)["summary"]["currency"]);
         return out;
       },
       Json::parse(R"j(["SAR","SAR","USD","USD"])j")},
      {"list_payments: each payment's currency",
       [this] {
         Json out = Json::array();
         for (const auto& p : must("list_payments", {{"projectId", project}}, false))
           out.push_back({p["reference"], p["amount"], p["currency"]});
         return out;
       },
       Json::parse(R"j([["TT-1","5701.76","SAR"],["TT-2","100.00","SAR"]])j")},
      {"the payment log report: all in SAR, so one total as ever", [this] { return report_rows("payment_log"); },
       Json::parse(R"j(["SAR",
         [["Date","Certificate","Reference","Amount"],
          ["2026-03-01","IPC 1","TT-1","5701.76"],["2026-03-20","IPC 2","TT-2","100.00"],
          ["Total","","","5801.76"]],
         [["Certificate","Amount due","Paid","Outstanding"],
          ["IPC 1","5701.76","5701.76","0.00"],["IPC 2","10481.45","100.00","10381.45"],
          ["Total","16183.21","5801.76","10381.45"]]])j")},
      {"the calendar report: a currency column and a total of each currency",
       [this] { return report_rows("ipc_calendar"); }, Json::parse(R"j(["SAR, USD",
         [["No.","Status","Currency","Applied","Amount due","Paid","Outstanding"],
          ["1","Paid","SAR","5701.76","5701.76","5701.76","0.00"],
          ["2","Certified","SAR","11158.80","10481.45","100.00","10381.45"],
          ["3","Submitted","USD","4337.23","","0.00","0.00"],
          ["4","Draft","USD","4473.79","","0.00","0.00"],
          ["Total","","SAR","16860.56","16183.21","5801.76","10381.45"],
          ["Total","","USD","8811.02","0.00","0.00","0.00"],
          null]])j")},
      {"the calendar workbook: its title, its currency column and its totals",
       [this] { return calendar_currency_cells(); },
       Json::parse(R"j({"A1":["IC-1 \u2014 Project \u2014 IPA / IPC calendar (SAR, USD)",""],
         "C7":["Total",""],"C8":["Total",""],
         "J7":["16860.56","SUM(J3:J4)"],"J8":["8811.02","SUM(J5:J6)"],
         "K7":["16183.21","SUM(K3:K4)"],"K8":["0","SUM(K5:K6)"],
         "L7":["5801.76","SUM(L3:L4)"],"L8":["0","SUM(L5:L6)"],
         "M7":["10381.45","SUM(M3:M4)"],"M8":["0","SUM(M5:M6)"],
         "O2":["Currency",""],"O3":["SAR",""],"O4":["SAR",""],"O5":["USD",""],"O6":["USD",""],
         "O7":["SAR",""],"O8":["USD",""]})j")},
      {"the forensic comparison: sides in two currencies say which",
       [this] {
         Json out = Json::array();
         // The first pair is in one currency and has plain labels; the second sets SAR against
         // USD, and both labels then name their currency.
         for (const int32_t b : {certified, submitted}) {
           const Json v = must("forensic_compare", {{"periodA", paid}, {"periodB", b}, {"certified", false}}, false);
           out.push_back({v["labelA"], v["labelB"]});
         }
         return out;
       },
       Json::parse(R"j([["No. 1 (2026-01-31)","No. 2 (2026-02-28)"],
                       ["No. 1 (2026-01-31) in SAR","No. 3 (2026-03-31) in USD"]])j")},
      {"the backup pack's calendar and payment log", [this] { return packed_currency_cells(); },
       Json::parse(R"j({"IPA-IPC calendar.xlsx":["IC-1 \u2014 Project \u2014 IPA / IPC calendar (SAR, USD)","SAR"],
                        "Payment log.xlsx":["Payment log \u2014 IC-1 \u2014 Project","2026-06-15  SAR"]})j")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    // An EXPECT, so that one reader's wrong answer does not keep the others from being checked.
    EXPECT_EQ(c.read(), c.shows);
  }
}

// A value change is one currency's figure less another's only when both
// sides are in one currency; across two there is none to give.
TEST_F(IssuedCurrencyTest, TheForensicComparisonGivesNoDifferenceAcrossCurrencies) {
  change_currency();
  struct Case {
    const char* name;
    int32_t a, b;
    const char* rows;    // ref valueA valueB [valueChange], a row a line
    const char* totals;  // labels, totals and [change]
  };
  // Within one currency the rows run from the largest change to the smallest, and here the changes
  // add up to that of the totals: 15433.00 - 5219.00 = 10214.00. Items with equal values on both
  // sides are left out, so the last case lists only 1.01 although the totals cover every item.
  const std::vector<Case> cases = {
      {"both certificates in SAR", paid, certified,
       "2.02 0.00 3100.00 [3100.00]\n"
       "2.01 2469.00 4938.00 [2469.00]\n"
       "1.02 2250.00 4500.00 [2250.00]\n"
       "VO-01.1 0.00 1020.00 [1020.00]\n"
       "1.03 0.00 1000.00 [1000.00]\n"
       "1.01 500.00 875.00 [375.00]\n",
       "No. 1 (2026-01-31) | No. 2 (2026-02-28) | 5219.00 15433.00 [10214.00]"},
      // No change to rank them by: the rows keep the items' order.
      {"a certificate in SAR against an application in USD", paid, submitted,
       "1.01 500.00 1125.00 []\n"
       "1.02 2250.00 4500.00 []\n"
       "1.03 0.00 1000.00 []\n"
       "2.01 2469.00 4938.00 []\n"
       "2.02 0.00 6200.00 []\n"
       "VO-01.1 0.00 1020.00 []\n",
       "No. 1 (2026-01-31) in SAR | No. 3 (2026-03-31) in USD | 5219.00 18783.00 []"},
      {"two applications in USD", submitted, draft, "1.01 1125.00 1250.00 [125.00]\n",
       "No. 3 (2026-03-31) | No. 4 (2026-04-30) | 18783.00 18908.00 [125.00]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json v = must("forensic_compare", {{"periodA", c.a}, {"periodB", c.b}, {"certified", false}}, false);
    std::string rows;
    // Joined in the order received, so the comparison checks the ranking as well as the amounts.
    // Across currencies the change is a text with nothing in it, not a null, and the brackets
    // close up to [].
    for (const auto& r : v["rows"]) {
      rows += r["ref"].get<std::string>() + " " + r["valueA"].get<std::string>() + " " +
              r["valueB"].get<std::string>() + " [" + r["valueChange"].get<std::string>() + "]\n";
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(v["labelA"].get<std::string>() + " | " + v["labelB"].get<std::string>() + " | " +
                  v["totalA"].get<std::string>() + " " + v["totalB"].get<std::string>() + " [" +
                  v["totalChange"].get<std::string>() + "]",
              c.totals);
  }
}

}  // namespace
}  // namespace corvane::testing
