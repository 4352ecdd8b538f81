// A project with one bill, an application before the one under test and
// readers of the stored quantities, the version and the quantity audit rows.
#pragma once

#include <optional>
#include <string>

#include "support/valuation_fixture.h"

namespace corvane::testing {

class QuantitiesFixture : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    bill = add_bill("1");
  }

  std::string str(int32_t v) const { return std::to_string(v); }
  int32_t version() { return std::stoi(scalar("SELECT version FROM projects WHERE id = " + str(project))); }

  // "sub/appr" of the stored row, "none" without a row.
  std::string stored(int32_t period, int32_t item) {
    return scalar("SELECT IFNULL((SELECT sub_qty_s || '/' || appr_qty_s FROM period_quantities WHERE period_id = " +
                  str(period) + " AND boq_item_id = " + str(item) + "), 'none')");
  }
  int64_t quantity_rows() { return count("SELECT COUNT(*) FROM period_quantities"); }
  int64_t quantity_audits() { return count("SELECT COUNT(*) FROM audit_events WHERE entity = 'period_quantities'"); }
  // entity id | project | action | before | after of the latest quantity audit row.
  std::string last_quantity_audit() {
    return scalar(
        "SELECT entity_id || '|' || project_id || '|' || action || '|' || IFNULL(before, 'none') || '|' || after "
        "FROM audit_events WHERE entity = 'period_quantities' ORDER BY id DESC LIMIT 1");
  }

  Envelope set_quantities(int32_t period, const JsonIn& edits, std::optional<int32_t> v = std::nullopt) {
    return call("set_period_quantities", {{"periodId", period}, {"version", v.value_or(version())}, {"edits", edits}});
  }
  Envelope apply_time(int32_t period, std::optional<int32_t> v = std::nullopt) {
    return call("apply_time_related", {{"periodId", period}, {"version", v.value_or(version())}});
  }

  // Gives a signed-in user a seat on the project.
  void make_member(int32_t user) {
    insert("INSERT INTO project_members (project_id, user_id) VALUES (?1, ?2)", project, user);
  }

  static constexpr const char* kHist =
      R"({"wd":"100","vo":"0","claims":"0","mos":"0","gross":"100","ret":"0","adv":"0","ded":"0","net":null,"vat":null})";

  int32_t bill = 0;
};

}  // namespace corvane::testing
