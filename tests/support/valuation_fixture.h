// A project created through the commands, whose bills, items, payment
// applications, quantities and payments are written straight into the
// tables, so each test states exactly the figures it values; the views are
// called through the dispatcher. The suites of application headers, of the
// life cycle and payments, and of quantity edits each add a small fixture of
// their own below.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/project_fixture.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/ulid.h"

namespace corvane::testing {

class ValuationFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    // Items read as on a priced bill, so the views show every column filled.
    item_text = {.named_by_ref = true, .unit = "m"};
    project = create_project("V-1");
  }
  void TearDown() override {
    set_test_clock(std::nullopt);
    ProjectFixture::TearDown();
  }

  // A role of its own that has exactly these windows.
  void add_role(const std::string& key, const std::vector<std::string>& modules, const std::string& access = "read") {
    const int32_t id = insert("INSERT INTO roles (key, name, is_system, sort) VALUES (?1, ?1, 0, 99)", key);
    for (const auto& m : modules)
      insert("INSERT INTO role_modules (role_id, module, access) VALUES (?1, ?2, ?3)", id, m, access);
  }

  // Percentages as written ("10" for 10 %); zero unless given, so each test
  // names the rates it relies on.
  struct Rates {
    std::string retention = "0", limit = "0", advance = "0", recovery = "0", vat = "0";
  };
  void set_rates(const Rates& r) {
    insert(
        "UPDATE project_settings SET retention_pct_s = ?2, retention_limit_pct_s = ?3, advance_pct_s = ?4, "
        "recovery_pct_s = ?5, vat_pct_s = ?6 WHERE project_id = ?1",
        project, scaled(r.retention), scaled(r.limit), scaled(r.advance), scaled(r.recovery), scaled(r.vat));
  }

  // Amounts as money text ("123.45").
  struct Period {
    int32_t no = 1;
    std::string cutoff = "2026-01-31";
    std::string status = "draft";
    std::string mos = "0";
    std::optional<std::string> mos_appr{}, ded{};
    std::optional<std::string> hist{};
    std::optional<std::string> submitted_at{}, certified_at{}, paid_at{};
  };
  int32_t add_period(const Period& p) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO periods (uuid, project_id, no, cutoff, status, mos_c, mos_appr_c, ded_c, hist_only, hist, "
        "submitted_at, certified_at, paid_at, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?14)",
        new_ulid(), project, p.no, p.cutoff, p.status, cents(p.mos), optional_cents(p.mos_appr), optional_cents(p.ded),
        p.hist.has_value(), p.hist, p.submitted_at, p.certified_at, p.paid_at, now);
  }
  // The cumulative quantities applied for and certified.
  void set_qty(int32_t period, int32_t item, const std::string& sub, const std::string& appr) {
    insert("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, ?3, ?4)",
           period, item, scaled(sub), scaled(appr));
  }
  void add_payment(int32_t period, const std::string& amount, bool deleted = false) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO period_payments (uuid, period_id, date, amount_c, created_at, deleted_at) "
        "VALUES (?1, ?2, '2026-03-01', ?3, ?4, ?5)",
        new_ulid(), period, cents(amount), now, deleted ? std::optional<std::string>(now) : std::nullopt);
  }

  // The local date of the views' "today".
  void set_today(int year, int month, int day) { set_test_clock(make_utc_time(year, month, day, 12, 0, 0)); }

  Json periods_view() {
    auto e = call("list_periods", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << e.to_json().dump();
    return e.value;
  }
  Json detail(int32_t period) {
    auto e = call("get_period", {{"periodId", period}});
    EXPECT_TRUE(is_ok(e)) << e.to_json().dump();
    return e.value;
  }
  static Json item_of(const Json& d, int32_t id) {
    for (const auto& i : d["items"]) {
      if (i["itemId"] == id) return i;
    }
    return nullptr;
  }

 private:
  static std::optional<int64_t> optional_cents(const std::optional<std::string>& money) {
    if (!money) return std::nullopt;
    return cents(*money);
  }
};

// Readers of one application row and of the latest audit event on
// applications, shared by the tests of past certificates and of header values.
class HeaderFixture : public ValuationFixture {
 protected:
  // One column of one application row as text, "NULL" for null.
  std::string column(int32_t period, const std::string& name) {
    return scalar("SELECT " + name + " FROM periods WHERE id = ?1", period);
  }
  int64_t period_audits() { return count("SELECT COUNT(*) FROM audit_events WHERE entity = 'period'"); }
  // action|entity id|before|after of the latest event on applications.
  std::string last_audit() {
    return scalar(
        "SELECT action || '|' || entity_id || '|' || IFNULL(project_id, 'none') || '|' || IFNULL(before, 'none') "
        "|| '|' || IFNULL(after, 'none') FROM audit_events WHERE entity = 'period' ORDER BY id DESC LIMIT 1");
  }
  // A user who may write payment applications and is a member of the project,
  // signed in; the roles and edition vary the refusals.
  void sign_in_as(const std::string& username, std::vector<std::string> roles, const std::string& edition,
                  bool member) {
    const int32_t id = create_user(username, std::move(roles), edition);
    if (member) add_member(project, id);
    sign_in(username);
  }
};

// The access refusals every write of applications shares.
struct AccessCase {
  const char* username;
  std::vector<std::string> roles{};
  const char* edition;
  bool member;
  const char* message;
};
inline std::vector<AccessCase> access_refusals() {
  return {
      {"reader", {"subcon"}, "full", true, "You do not have permission to do this."},
      {"viewer", {"payment"}, "viewer", true, "This edition is read-only."},
      {"outsider", {"payment"}, "full", false, "You are not a member of this project."},
  };
}

// One BoQ item worth 1,000.00 when fully certified, and readers of the
// application and payment rows the life-cycle and payment commands write.
class LifecycleFixture : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    set_rates({});
    item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
  }

  // An application whose certified quantity of the item is `appr`
  // (10 units = 1,000.00 due, no retention and no VAT).
  int32_t period_with(const Period& p, const std::string& sub, const std::string& appr) {
    const int32_t id = add_period(p);
    set_qty(id, item, sub, appr);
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
    return scalar("SELECT status || '|' || IFNULL(paid_at, 'NULL') || '|' || paid_amount_c FROM periods WHERE id = ?1",
                  period);
  }
  int32_t last_payment_id() { return std::stoi(scalar("SELECT MAX(id) FROM period_payments")); }
  int64_t audit_rows() { return count("SELECT COUNT(*) FROM audit_events WHERE entity IN ('period', 'payment')"); }
  std::string last_audit() {
    return scalar(
        "SELECT entity || '|' || IFNULL(entity_id, 'NULL') || '|' || action || '|' || IFNULL(before, 'NULL') || "
        "'|' || IFNULL(after, 'NULL') FROM audit_events ORDER BY id DESC LIMIT 1");
  }

  // A non-administrator with the payment QS role, a member of the project;
  // signed in on return.
  void sign_in_payment_qs() {
    add_member(project, create_user("payqs", {"payment"}));
    sign_in("payqs");
  }

  int32_t item = 0;
};

// One bill, readers of the stored quantities and of the quantity audit rows,
// and the calls of the quantity commands.
class QuantitiesFixture : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    bill = add_bill("1");
  }

  std::string str(int32_t v) const { return std::to_string(v); }

  // "applied/certified" of the stored row read back as decimals ("2.75/0.7"),
  // "none" without a row.
  std::string stored(int32_t period, int32_t item) {
    auto conn = db();
    auto st = conn->query(
        "SELECT sub_qty_s, appr_qty_s FROM period_quantities WHERE period_id = ?1 AND boq_item_id = ?2", period, item);
    EXPECT_TRUE(st.ok());
    if (!st.ok()) return {};
    auto row = st->step();
    EXPECT_TRUE(row.ok());
    if (!row.ok() || !row.value()) return "none";
    return format_scaled(st->int64(0)) + "/" + format_scaled(st->int64(1));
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

  static constexpr const char* kHist =
      R"({"wd":"100","vo":"0","claims":"0","mos":"0","gross":"100","ret":"0","adv":"0","ded":"0","net":null,"vat":null})";

  int32_t bill = 0;
};

}  // namespace corvane::testing
