// Every workbook the program writes recalculates to the figures it caches,
// so it shows the same numbers when a spreadsheet works its formulas out on
// opening: each writer's workbook of one contract (a lump sum beyond its
// BoQ quantity, an instructed provisional sum, a heading, a variation, an
// application of each status), with the rows a subcontract, the registers,
// the tender and the commercial audit need.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/selfcheck.h"
#include "support/issued_contract.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

class WorkbookRecalculation : public IssuedContract {
 protected:
  fs::path to(const std::string& name) { return written(name); }
  // A command that writes to `path`; the path.
  fs::path write(const std::string& command, JsonIn args, const fs::path& path) {
    // The arguments are a copy, so the added path does not reach the caller's object.
    args["path"] = path.string();
    must(command, args, false);
    return path;
  }
  fs::path report_workbook(const std::string& key, JsonIn params = JsonIn::object()) {
    const fs::path path = to("report-" + key);
    const auto reports = export_report(key, "xlsx", path.string(), std::move(params));
    // The last message reported must be the one for completion. An empty list is compared as an
    // empty string, since back() on an empty vector is undefined. This is an EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(reports.empty() ? std::string() : reports.back(), kExportDone) << key;
    return path;
  }

  // A subcontract of two lines with its second certificate under way.
  int32_t subcontract_certificate() {
    const std::string now = now_timestamp();
    // Each insert returns the id that the next rows refer to, so the order runs from the firm to
    // the subcontract, its lines and certificates, and last the quantities.
    const int32_t firm = insert(
        "INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'Acme', ?2, ?2)", new_ulid(), now);
    const int32_t sc = insert(
        "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, value_c, retention_pct_s, "
        "retention_limit_pct_s, recovery_pct_s, vat_pct_s, pay_days, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'SC-001', 1000000, 100000, 50000, 100000, 150000, 30, 'active', ?4, ?4)",
        new_ulid(), project, firm, now);
    const auto line = [&](int32_t item, const char* qty, const char* rate, int sort) {
      return insert(
          "INSERT INTO subcontract_lines (uuid, subcontract_id, boq_item_id, sub_item_code, description, qty_s, "
          "rate_s, sort) VALUES (?1, ?2, ?3, '', 'Work', ?4, ?5, ?6)",
          new_ulid(), sc, item, scaled(qty), scaled(rate), sort);
    };
    // The rate of 25.125 gives amounts with fractions of a cent, such as 80.5 x 25.125 =
    // 2022.5625, so the formulas have to round the way the cached figures were rounded.
    const int32_t first = line(site, "100", "50", 1), second = line(blinding, "200", "25.125", 2);
    insert(
        "INSERT INTO sc_payments (uuid, subcontract_id, type, date, amount_c, created_at) "
        "VALUES (?1, ?2, 'advance', '2026-01-10', 100000, ?3)",
        new_ulid(), sc, now);
    const auto cert = [&](int no, const char* cutoff, const char* status) {
      return insert(
          "INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, status, mos_c, ded_c, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 50000, 10000, ?6, ?6)",
          new_ulid(), sc, no, cutoff, status, now);
    };
    // The draft follows a certified certificate and has higher quantities on both lines, 100 after
    // 40 and 161.3 after 80.5, so its workbook has earlier figures to set against the new ones.
    const int32_t c1 = cert(1, "2026-01-31", "certified"), c2 = cert(2, "2026-02-28", "draft");
    for (const auto& [c, l, q] : {std::tuple{c1, first, "40"}, std::tuple{c1, second, "80.5"},
                                  std::tuple{c2, first, "100"}, std::tuple{c2, second, "161.3"}})
      insert("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) VALUES (?1, ?2, ?3)", c, l,
             scaled(q));
    return c2;
  }

  void register_row(const char* reg, const std::string& data) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO register_rows (uuid, project_id, register, ref, data, status, sort, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'R-1', ?4, 'Open', 1, ?5, ?5)",
        new_ulid(), project, reg, data, now);
  }
};

// The writers run in list order on one contract, and some add data first: the subcontract, the
// register rows and the tender. The entries after them, such as the one for every report, then
// find those rows. Moving that one to the front would check register reports with no rows.
TEST_F(WorkbookRecalculation, EveryWorkbookWrittenRecalculatesToItsCachedFigures) {
  struct Writer {
    const char* name;
    // Nothing is written until the loop calls this, so a failure inside it is reported under the
    // writer's name.
    std::function<std::vector<fs::path>()> write;
    // When false, a workbook without formulas is accepted; any formulas it does hold are still
    // recalculated.
    bool formulas = true;  // whether the workbook holds formulas to check at all
  };
  const std::vector<Writer> writers = {
      {"the certificate workbook of each application",
       [&] {
         std::vector<fs::path> out;
         // All four files are opened only after the last one is written, so two writes sharing a
         // path would leave just the later workbook checked.
         for (const int32_t p : {paid, certified, submitted, draft})
           out.push_back(write("export_ipc_excel", {{"periodId", p}}, to("ipc")));
         return out;
       }},
      {"the calendar",
       [&] {
         return std::vector{write("export_calendar_excel", {{"projectId", project}}, to("cal"))};
       }},
      {"the BoQ",
       [&] {
         return std::vector{write("export_boq_excel", {{"projectId", project}, {"forEditing", false}}, to("boq")),
                            write("export_boq_excel", {{"projectId", project}, {"forEditing", true}}, to("boq"))};
       }},
      {"the VO register",
       [&] {
         return std::vector{write("export_vo_register", {{"projectId", project}}, to("vo"))};
       }},
      {"the subcontract certificate",
       [&] {
         const int32_t cert = subcontract_certificate();
         return std::vector{write("export_sc_cert_excel", {{"id", cert}}, to("sc"))};
       }},
      {"the registers",
       [&] {
         register_row("risk", R"({"type":"Risk","p":"4","i":"3","impact":"100000","prob":"12.5"})");
         // Invoiced is above committed, so formula and cached figure must also agree when more is
         // invoiced than was ordered.
         register_row("commitments", R"({"committed":"500","invoiced":"650.25"})");
         // The three amounts come to 175.50, and 15% of that is 26.325, which ends on half a cent.
         register_row("dayworks", R"({"labour":"100","plant":"50.5","materials":"25","addon":"15"})");
         register_row("priceadj",
                      R"({"value":"1000000","lo":"100","ln":"110","eo":"100","en":"120","mo":"100","mn":"105"})");
         // The price adjustment takes its weights from the register's settings, not from the row,
         // so they are stored before the export. The four add up to 1.00.
         insert("INSERT INTO register_settings (project_id, register, settings) VALUES (?1, 'priceadj', ?2)", project,
                std::string(R"({"a":"0.150","b":"0.35","c":"0.15","d":"0.35"})"));
         std::vector<fs::path> out;
         for (const char* reg : {"risk", "commitments", "dayworks", "priceadj"})
           out.push_back(write("export_register", {{"projectId", project}, {"register", reg}}, to(reg)));
         return out;
       }},
      {"the tender adjudication",
       [&] {
         must("save_tender", {{"projectId", project},
                              {"overheadsPct", "10"},
                              {"riskPct", "2.5"},
                              {"profitPct", "7.75"},
                              {"notes", ""}});
         return std::vector{write("export_adjudication", {{"projectId", project}}, to("tender"))};
       }},
      {"the dashboard",
       [&] {
         return std::vector{
             write("export_dashboard", {{"projectIds", {project}}, {"cutoff", "2026-04-30"}}, to("dashboard"))};
       }},
      {"the dashboard inputs",
       [&] {
         return std::vector{write("download_dashboard_inputs", {{"projectId", project}}, to("inputs"))};
       },
       false},
      {"the takeover template",
       [&] { return std::vector{write("download_takeover_template", JsonIn::object(), to("takeover"))}; }, false},
      {"every report as a workbook",
       [&] {
         std::vector<fs::path> out;
         // The keys come from the program's own list, so a newly added report is checked here
         // without a change to this test.
         for (const auto& def : must("list_reports", JsonIn::object(), false)) {
           const std::string key = def["key"].get<std::string>();
           JsonIn params = JsonIn::object();
           // Reports that take an application get the certified one, because an application not
           // yet certified leaves the certificate's certified cells empty.
           if (def["period"].get<bool>()) params["periodId"] = certified;
           out.push_back(report_workbook(key, params));
         }
         return out;
       }},
      {"the self-check sample",
       [&] {
         const fs::path path = to("selfcheck");
         EXPECT_EQ(write_self_check_workbook(path), LXW_NO_ERROR);
         return std::vector{path};
       }},
      {"the commercial audit",
       [&] {
         // The audit has to run first, as its export takes the id of a finished run instead of the
         // project.
         const Json run = must("run_commercial_audit", {{"projectId", project}, {"cutoff", "2026-04-30"}}, false);
         return std::vector{
             write("export_commercial_audit", {{"runId", run["id"]}, {"format", "xlsx"}, {"lang", "en"}}, to("audit"))};
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    // Counted over all files of one writer. A workbook without formulas has no mismatches by
    // definition, so a count above zero is what shows that something was recalculated.
    size_t formulas = 0;
    for (const fs::path& path : w.write()) {
      // A missing file ends the whole test, since it cannot be opened; a mismatch is only
      // recorded, and the remaining writers still run.
      ASSERT_TRUE(fs::exists(path)) << path;
      const XlsxPackage x(path);
      // Comparing with an empty list makes gtest print the mismatches themselves when there are
      // some.
      EXPECT_EQ(recalculation_mismatches(x), std::vector<std::string>{}) << path;
      formulas += formula_cell_count(x);
    }
    if (w.formulas) {
      EXPECT_GT(formulas, 0u);
    }
  }
}

}  // namespace
}  // namespace corvane::testing
