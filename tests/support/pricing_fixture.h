// A project priced bill by bill for the tender, the rate library and rate
// suggestions: bills and items are written straight into the tables with the
// figures each test states, the commands are called through the dispatcher,
// and price-list workbooks are written inside the test.
#pragma once

#include <xlsxwriter.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "export/xlsx.h"
#include "support/project_fixture.h"

namespace corvane::testing {

class PricingFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("T-1");
  }

  // A bill holding one item whose amount is `direct` (quantity 1).
  int32_t add_priced_bill(const char* no, const std::string& direct, int32_t sort = 0) {
    const int32_t bill = add_bill(no, sort);
    add_item({.bill = bill, .ref = std::string(no) + ".1", .qty = "1", .rate = direct});
    return bill;
  }

  Envelope save_tender(const std::string& oh, const std::string& risk, const std::string& profit,
                       const std::string& notes = "") {
    return call("save_tender", {{"projectId", project},
                                {"version", version()},
                                {"overheadsPct", oh},
                                {"riskPct", risk},
                                {"profitPct", profit},
                                {"notes", notes}});
  }
  // nullopt leaves the key out.
  Envelope save_markup(int32_t bill, std::optional<std::string> oh, std::optional<std::string> risk,
                       std::optional<std::string> profit) {
    JsonIn args = {{"projectId", project}, {"version", version()}, {"billId", bill}};
    if (oh) args["overheadsPct"] = *oh;
    if (risk) args["riskPct"] = *risk;
    if (profit) args["profitPct"] = *profit;
    return call("save_tender_markup", args);
  }
  Json tender() {
    auto e = call("get_tender", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }

  // A library entry as the window sends it.
  static JsonIn library_rate(const std::string& description, const std::string& rate, const std::string& unit = "m3",
                             const std::string& source = "", const std::string& code = "",
                             const std::string& tags = "") {
    return {{"code", code},      {"description", description}, {"unit", unit}, {"rate", rate},
            {"currency", "SAR"}, {"source", source},           {"tags", tags}};
  }
  int32_t save_library(const JsonIn& rate) {
    auto e = call("save_library_rate", {{"rate", rate}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return is_ok(e) ? e.value.get<int32_t>() : 0;
  }
  std::vector<std::string> library_descriptions(const std::string& query) {
    auto e = call("list_rate_library", {{"query", query}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    std::vector<std::string> out;
    for (const auto& r : e.value) out.push_back(r["description"].get<std::string>());
    return out;
  }

  // A signed-in user of the given roles and edition, a member of `project`.
  void sign_in_member(const std::string& username, std::vector<std::string> roles,
                      const std::string& edition = "full") {
    const int32_t id = create_user(username, std::move(roles), edition);
    add_member(project, id);
    sign_in(username);
  }
};

// One cell of a hand-made price list: a text, a number or a flag.
using PriceCell = std::variant<std::monostate, std::string, double, bool>;
using PriceRow = std::vector<PriceCell>;

// Writes the rows from A1 down on one sheet; an empty list gives an empty sheet.
inline void write_price_list(const std::filesystem::path& path, const std::vector<PriceRow>& rows,
                             bool with_sheet = true) {
  lxw_workbook* wb = workbook_new(path.c_str());
  if (with_sheet) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Prices");
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const auto row = static_cast<lxw_row_t>(r);
        const auto col = static_cast<lxw_col_t>(c);
        if (const auto* s = std::get_if<std::string>(&rows[r][c]))
          worksheet_write_string(ws, row, col, s->c_str(), nullptr);
        if (const auto* d = std::get_if<double>(&rows[r][c])) worksheet_write_number(ws, row, col, *d, nullptr);
        if (const auto* b = std::get_if<bool>(&rows[r][c])) worksheet_write_boolean(ws, row, col, *b, nullptr);
      }
    }
  }
  workbook_close(wb);
}

}  // namespace corvane::testing
