// A project with bills, items and payment applications (valuation_fixture.h)
// whose expenses, item budgets, commitments and issues a cost-control test
// writes straight into the tables; the views are called through the
// dispatcher.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/valuation_fixture.h"
#include "util/ulid.h"

namespace corvane::testing {

class ControlFixture : public ValuationFixture {
 protected:
  struct Expense {
    std::optional<int32_t> item{};
    std::string actual = "0";
    std::string date = "2026-03-31";
    std::string status = "approved";
    std::string category = "other";
    bool deleted = false;
  };
  void add_expense(const Expense& e) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO expenses (uuid, project_id, item_id, cost_category, date, actual_c, status, created_at, "
        "updated_at, deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9)",
        new_ulid(), project, e.item, e.category, e.date, cents(e.actual), e.status, now,
        e.deleted ? std::optional<std::string>(now) : std::nullopt);
  }
  void set_budget(int32_t item, const std::string& budget) {
    insert("UPDATE boq_items SET budget_c = ?2 WHERE id = ?1", item, cents(budget));
  }
  // A row of the commitments register; `data` is its JSON text.
  void add_commitment(const std::string& data, const std::string& status = "") {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO register_rows (uuid, project_id, register, ref, data, status, sort, created_at, updated_at) "
        "VALUES (?1, ?2, 'commitments', 'PO', ?3, ?4, 0, ?5, ?5)",
        new_ulid(), project, data, status, now);
  }

  Envelope cvr(std::optional<std::string> cutoff = std::string("2026-03-31")) {
    JsonIn args = {{"projectId", project}};
    if (cutoff) args["cutoff"] = *cutoff;
    return call("get_cvr", args);
  }
  Json cvr_ok(std::optional<std::string> cutoff = std::string("2026-03-31")) {
    auto r = cvr(cutoff);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  Envelope cost_report(const std::string& group, std::optional<std::string> cutoff = std::string("2026-03-31")) {
    JsonIn args = {{"projectId", project}, {"group", group}};
    if (cutoff) args["cutoff"] = *cutoff;
    return call("get_cost_report", args);
  }
  Json cost_report_ok(const std::string& group, std::optional<std::string> cutoff = std::string("2026-03-31")) {
    auto r = cost_report(group, cutoff);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }

  // A member of the project holding the seeded role, signed in on return.
  void sign_in_member(const std::string& username, std::vector<std::string> roles,
                      const std::string& edition = "full") {
    add_member(project, create_user(username, std::move(roles), edition));
    sign_in(username);
  }
};

}  // namespace corvane::testing
