// A project created through the commands, whose bills, items, payment
// applications, quantities and payments are written straight into the
// tables, so each test states exactly the figures it values. The views are
// called through the dispatcher.
#pragma once

#include <optional>
#include <string>

#include "support/project_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {

class ValuationFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("V-1");
  }
  void TearDown() override {
    set_test_clock(std::nullopt);
    ProjectFixture::TearDown();
  }

  template <class... A>
  int32_t insert(const std::string& sql, const A&... args) {
    auto conn = db();
    auto r = conn->execute(sql, args...);
    EXPECT_TRUE(r.ok()) << sql << ": " << (r.ok() ? "" : r.error().message);
    return static_cast<int32_t>(conn->last_insert_rowid());
  }

  // Percentages as stored (x 10,000); zero unless given, so each test names
  // the rates it relies on.
  struct Rates {
    int64_t retention = 0, limit = 0, advance = 0, recovery = 0, vat = 0;
  };
  void set_rates(const Rates& r) {
    insert(
        "UPDATE project_settings SET retention_pct_s = ?2, retention_limit_pct_s = ?3, advance_pct_s = ?4, "
        "recovery_pct_s = ?5, vat_pct_s = ?6 WHERE project_id = ?1",
        project, r.retention * 10000, r.limit * 10000, r.advance * 10000, r.recovery * 10000, r.vat * 10000);
  }

  int32_t add_bill(const std::string& no, int32_t sort = 0, std::optional<std::string> pay = std::nullopt) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO bills (uuid, project_id, no, name, sort, pay, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'Bill ' || ?3, ?4, ?5, ?6, ?6)",
        new_ulid(), project, no, sort, pay, now);
  }

  struct Item {
    int32_t bill = 0;
    std::string ref;
    int64_t qty_s = 0;
    int64_t rate_s = 0;
    std::optional<int32_t> parent;
    bool summary = false;
    std::optional<int32_t> variation;
    std::optional<std::string> basis;
    int32_t sort = 0;
  };
  int32_t add_item(const Item& i) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, rate_s, "
        "variation_id, basis, sort, is_summary, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 'Item ' || ?5, 'm', ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)",
        new_ulid(), project, i.bill, i.parent, i.ref, i.qty_s, i.rate_s, i.variation, i.basis, i.sort, i.summary, now);
  }

  struct Period {
    int32_t no = 1;
    std::string cutoff = "2026-01-31";
    std::string status = "draft";
    int64_t mos_c = 0;
    std::optional<int64_t> mos_appr_c, ded_c;
    std::optional<std::string> hist;
    std::optional<std::string> submitted_at, certified_at, paid_at;
  };
  int32_t add_period(const Period& p) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO periods (uuid, project_id, no, cutoff, status, mos_c, mos_appr_c, ded_c, hist_only, hist, "
        "submitted_at, certified_at, paid_at, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?14)",
        new_ulid(), project, p.no, p.cutoff, p.status, p.mos_c, p.mos_appr_c, p.ded_c, p.hist.has_value(), p.hist,
        p.submitted_at, p.certified_at, p.paid_at, now);
  }
  void set_qty(int32_t period, int32_t item, int64_t sub_s, int64_t appr_s) {
    insert("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, ?3, ?4)",
           period, item, sub_s, appr_s);
  }
  void add_payment(int32_t period, int64_t amount_c, bool deleted = false) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO period_payments (uuid, period_id, date, amount_c, created_at, deleted_at) "
        "VALUES (?1, ?2, '2026-03-01', ?3, ?4, ?5)",
        new_ulid(), period, amount_c, now, deleted ? std::optional<std::string>(now) : std::nullopt);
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

  int32_t project = 0;
};

}  // namespace corvane::testing
