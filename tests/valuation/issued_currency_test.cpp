// After the project's currency changes, a certificate and the payments
// against it stay in the currency it was issued in, in every reader of the
// payment log and the calendar; an application not yet certified takes the
// new one; and no total adds amounts of two currencies.
#include "support/issued_contract.h"

namespace corvane::testing {
namespace {

class IssuedCurrencyTest : public IssuedContract {
 protected:
  // The project's currency changed from SAR to USD, answered "Change".
  void change_currency() {
    JsonIn input = project_input("IC-" + std::to_string(contracts));
    input["currency"] = "USD";
    must("update_project", {{"id", project}, {"input", input}, {"confirmIssued", true}});
  }

  // The calendar workbook's title, its currency column and its total rows.
  Json calendar_currency_cells() {
    const auto path = written("calendar");
    must("export_calendar_excel", {{"projectId", project}, {"path", path.string()}}, false);
    const Json cells = workbook_cells(path)["IPA-IPC calendar"];
    Json out = Json::object();
    for (const auto& [ref, cell] : cells.items())
      if (ref == "A1" || ref[0] == 'O' || ref.back() == '7' || ref.back() == '8') out[ref] = cell;
    return out;
  }

  // A report's currency and, of each table, the rows' first cell beside the
  // cell of column `at` (the currency, where the table has that column).
  Json report_rows(const char* key) {
    const Json doc = report(key);
    Json out = Json::array({doc["currency"]});
    for (const auto& b : doc["blocks"]) {
      if (b["type"] != "table") continue;
      Json table = Json::array();
      Json labels = Json::array();
      for (const auto& c : b["columns"]) labels.push_back(c["label"]);
      table.push_back(labels);
      for (const auto& row : b["rows"]) table.push_back(row);
      table.push_back(b["total"]);
      out.push_back(table);
    }
    return out;
  }

  // The cells a project backup pack's payment log and calendar hold about currency.
  Json packed_currency_cells() {
    const auto zip = dir.path / ("pack" + std::to_string(++files) + ".zip");
    const Envelope started = call("start_project_backup", {{"projectId", project}, {"path", zip.string()}});
    EXPECT_TRUE(is_ok(started)) << message_of(started);
    if (!is_ok(started)) return nullptr;
    EXPECT_EQ(wait_job(started.value.get<std::string>()).back(), kExportDone);
    ZipArchive::OpenError error;
    auto archive = ZipArchive::open(zip, error);
    EXPECT_TRUE(archive.has_value()) << error.message;
    if (!archive) return nullptr;
    const std::string code = scalar("SELECT code FROM projects WHERE id = ?1", project);
    Json out = Json::object();
    const std::pair<const char*, const char*> members[] = {{"IPA-IPC calendar.xlsx", "O3"},
                                                           {"Payment log.xlsx", "A3"}};
    for (const auto& [member, ref] : members) {
      auto bytes = archive->read(code + "/04_Payment_certificates/" + member);
      EXPECT_TRUE(bytes.has_value()) << member;
      if (!bytes) continue;
      const auto inner = written("packed");
      std::ofstream(inner, std::ios::binary) << *bytes;
      const Json cells = workbook_cells(inner);
      const Json& sheet = cells.begin().value();
      out[member] = {sheet.at("A1")[0], sheet.contains(ref) ? sheet.at(ref)[0] : Json()};
    }
    return out;
  }
};

TEST_F(IssuedCurrencyTest, CertificatesAndTheirPaymentsKeepTheCurrencyTheyWereIssuedIn) {
  must("add_payment", {{"periodId", certified}, {"date", "2026-03-20"}, {"amount", "100"}, {"reference", "TT-2"}});
  change_currency();
  ASSERT_EQ(scalar("SELECT currency FROM projects WHERE id = ?1", project), "USD");

  const char* title = "IC-1 \u2014 Project \u2014 IPA / IPC calendar (SAR, USD)";
  struct Case {
    const char* reader;
    std::function<Json()> read;
    Json shows;
  };
  const std::vector<Case> cases = {
      {"list_periods: each application's currency",
       [this] {
         Json out = Json::array();
         for (const auto& p : must("list_periods", {{"projectId", project}}, false)["periods"])
           out.push_back({p["no"], p["status"], p["currency"]});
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
       Json::parse(R"j([["TT-1","2794.50","SAR"],["TT-2","100.00","SAR"]])j")},
      {"the payment log report: all in SAR, so one total as ever",
       [this] { return report_rows("payment_log"); },
       Json::parse(R"j(["SAR",
         [["Date","Certificate","Reference","Amount"],
          ["2026-03-01","IPC 1","TT-1","2794.50"],["2026-03-20","IPC 2","TT-2","100.00"],
          ["Total","","","2894.50"]],
         [["Certificate","Payment due","Amount due","Paid","Outstanding","Days to pay"],
          ["IPC 1","2026-03-11","2794.50","2794.50","0.00","19"],
          ["IPC 2","2026-04-11","X","100.00","Y",""],
          ["Total","","Z","2894.50","W",""]]])j")},
      {"the calendar report: a currency column and a total of each currency",
       [this] { return report_rows("ipc_calendar"); },
       Json::parse(R"j(["SAR, USD",
         [["No.","Cut-off","IPA due","Submitted","IPC due","Certified","Payment due","Status","Currency",
           "Applied","Amount due","Paid","Outstanding"]]])j")},
      {"the calendar workbook: its title, its currency column and its totals",
       [this] { return calendar_currency_cells(); }, Json::parse(R"j({})j")},
      {"the forensic comparison: sides in two currencies say which",
       [this] {
         Json out = Json::array();
         for (const int32_t b : {certified, submitted}) {
           const Json v = must("forensic_compare", {{"periodA", paid}, {"periodB", b}, {"certified", false}}, false);
           out.push_back({v["labelA"], v["labelB"]});
         }
         return out;
       },
       Json::parse(R"j([["No. 1 (2026-01-31)","No. 2 (2026-02-28)"],
                       ["No. 1 (2026-01-31) in SAR","No. 3 (2026-03-31) in USD"]])j")},
      {"the backup pack's calendar and payment log", [this] { return packed_currency_cells(); },
       Json::parse(R"j({})j")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    EXPECT_EQ(c.read(), c.shows) << c.read().dump();
  }
  (void)title;
}

}  // namespace
}  // namespace corvane::testing
