// A valuation project with one BoQ item worth 1,000.00 when fully certified,
// and readers of the application and payment rows the life-cycle and payment
// commands write.
#pragma once

#include <optional>
#include <string>

#include "support/valuation_fixture.h"

namespace corvane::testing {

class LifecycleFixture : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    set_rates({});
    item = add_item({.bill = add_bill("1"), .ref = "A", .qty_s = 100000, .rate_s = 1000000});
  }

  std::string q(const std::string& sql) { return scalar(sql); }
  std::string pid() const { return std::to_string(project); }
  int32_t version() { return std::stoi(q("SELECT version FROM projects WHERE id = " + pid())); }

  // An application whose certified quantity of the item is `appr_s`
  // (10 units = 1,000.00 due, no retention and no VAT).
  int32_t period_with(const Period& p, int64_t sub_s, int64_t appr_s) {
    const int32_t id = add_period(p);
    set_qty(id, item, sub_s, appr_s);
    return id;
  }

  // `on` absent when not given; a JSON null is sent as null.
  Envelope transition(int32_t period, const std::string& action, std::optional<JsonIn> on = std::nullopt,
                      std::optional<int32_t> v = std::nullopt) {
    JsonIn args = {{"periodId", period}, {"version", v.value_or(version())}, {"action", action}};
    if (on) args["on"] = *on;
    return call("transition_period", args);
  }
  Envelope pay(int32_t period, const std::string& amount, const std::string& date = "2026-03-10",
               const std::string& reference = "", std::optional<int32_t> v = std::nullopt) {
    return call("add_payment", {{"periodId", period},
                                {"version", v.value_or(version())},
                                {"date", date},
                                {"amount", amount},
                                {"reference", reference}});
  }
  Envelope unpay(int32_t payment, std::optional<int32_t> v = std::nullopt) {
    return call("delete_payment", {{"paymentId", payment}, {"version", v.value_or(version())}});
  }

  // status|paid_at|paid_amount_c of an application.
  std::string paid_state(int32_t period) {
    return q("SELECT status || '|' || IFNULL(paid_at, 'NULL') || '|' || paid_amount_c FROM periods WHERE id = " +
             std::to_string(period));
  }
  int32_t last_payment_id() { return std::stoi(q("SELECT MAX(id) FROM period_payments")); }
  int64_t audit_rows() { return count("SELECT COUNT(*) FROM audit_events WHERE entity IN ('period', 'payment')"); }
  std::string last_audit() {
    return q(
        "SELECT entity || '|' || IFNULL(entity_id, 'NULL') || '|' || action || '|' || IFNULL(before, 'NULL') || "
        "'|' || IFNULL(after, 'NULL') FROM audit_events ORDER BY id DESC LIMIT 1");
  }

  // A non-administrator with the payment QS role, a member of the project;
  // signed in on return.
  void sign_in_payment_qs() {
    const int32_t user = add_user("payqs", {"payment"});
    insert("INSERT INTO project_members (project_id, user_id) VALUES (?1, ?2)", project, user);
    sign_in("payqs");
  }

  int32_t item = 0;
};

}  // namespace corvane::testing
