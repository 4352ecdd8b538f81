// One small project carrying every record the change, final account,
// measurement and subcontract reports read, written straight into the
// tables so each figure the reports print is stated here:
//
//   Bill 1 (measured): heading H, item A 10 x 100 = 1,000.00 certified at
//     12 (1,200.00), item V made by VO-01 (left out of the contract works).
//   Bill 2 (paid as a lump sum): item L 1 x 500 = 500.00 certified at 1.2.
//   Bill 3 (sums): item P 1 x 2,000 = 2,000.00 certified at 0.5.
//   Bill 4 (variations): item W made by VO-01; the bill has no works row.
//   Application 1 certified; application 2, a later draft, certifies more
//   and must be ignored by the final account.
//   VO-01 approved 300.00, VO-02 pending -200.00 (omits item A), VO-03 draft.
//   Registers: claims, dayworks, price adjustment and contra-charges in the
//   statuses the statement counts and in some it does not.
//   IRs (one without an item), sheets, expenses in every status and one
//   subcontract with one certificate.
#pragma once

#include <optional>
#include <string>

#include "support/reports_fixture.h"

namespace corvane::testing {

class CommercialReportsFixture : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    if (HasFatalFailure()) return;
    set_today(2026, 6, 30);
    set_rates({});
    bill1 = add_bill("1", 0);
    bill2 = add_bill(Bill{.no = "2", .sort = 1, .pay = "lumpsum"});
    bill3 = add_bill("3", 2);
    bill4 = add_bill("4", 3);
    exec("UPDATE bills SET kind = 'ps' WHERE id = " + std::to_string(bill3));
    exec("UPDATE bills SET kind = 'vo' WHERE id = " + std::to_string(bill4));
    const int32_t heading = add_item({.bill = bill1, .ref = "1.0", .summary = true, .sort = 0});
    item_a = add_item({.bill = bill1, .ref = "A", .qty = "10", .rate = "100", .parent = heading, .sort = 1});
    item_l = add_item({.bill = bill2, .ref = "L", .qty = "1", .rate = "500"});
    item_p = add_item({.bill = bill3, .ref = "P", .qty = "1", .rate = "2000"});

    vo1 = add_variation("VO-01", "Extra drainage", "2026-02-01", "approved", "2026-02-20");
    vo2 = add_variation("VO-02", "Omit paving", "2026-03-01", "pending");
    add_variation("VO-03", "New gate", "2026-04-01", "draft");
    add_vo_line(vo1, "add", std::nullopt, "Drain", "3", "100");
    add_vo_line(vo2, "omit", item_a, "Paving", "2", "100");
    add_item({.bill = bill1, .ref = "V", .qty = "3", .rate = "100", .variation = vo1, .sort = 2});
    add_item({.bill = bill4, .ref = "W", .qty = "1", .rate = "50", .variation = vo1});

    const int32_t first = add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"});
    set_qty(first, item_a, "12", "12");
    set_qty(first, item_l, "1.2", "1.2");
    set_qty(first, item_p, "0.5", "0.5");
    const int32_t second = add_period({.no = 2, .cutoff = "2026-02-28"});
    set_qty(second, item_a, "20", "20");

    add_register_row("claims", "CL-1", "Agreed", R"({"agreed":"100"})");
    add_register_row("claims", "CL-2", "Closed", R"({"agreed":"50"})");
    add_register_row("claims", "CL-3", "Notified", R"({"agreed":"1000"})");
    add_register_row("claims", "CL-4", "agreed", R"({"agreed":"7"})");
    add_register_row("claims", "CL-5", "Agreed", R"({})");
    add_register_row("dayworks", "DW-1", "Certified", R"({"labour":"100","addon":"10"})");
    add_register_row("dayworks", "DW-2", "Signed", R"({"labour":"999"})");
    add_register_row("priceadj", "PA-1", "Certified",
                     R"({"value":"1000","lo":"1","ln":"2","eo":"1","en":"2","mo":"1","mn":"2"})");
    add_register_row("priceadj", "PA-2", "Draft", R"({"value":"5000","lo":"1","ln":"2","eo":"1","en":"2"})");
    add_register_row("contra", "CC-1", "Agreed", R"({"amount":"300"})");
    add_register_row("contra", "CC-2", "Deducted", R"({"amount":"200"})");
    add_register_row("contra", "CC-3", "Proposed", R"({"amount":"1000"})");
  }

  int32_t add_variation(const std::string& ref, const std::string& title, const std::string& date,
                        const std::string& status, std::optional<std::string> approved = std::nullopt) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO variations (uuid, project_id, ref, title, date, status, approved_date, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
        new_ulid(), project, ref, title, date, status, approved, now);
  }
  void add_vo_line(int32_t variation, const std::string& mode, std::optional<int32_t> item,
                   const std::string& description, const std::string& qty, const std::string& rate) {
    insert(
        "INSERT INTO variation_items (uuid, variation_id, boq_item_id, description, unit, qty_s, rate_s, mode) "
        "VALUES (?1, ?2, ?3, ?4, 'm', ?5, ?6, ?7)",
        new_ulid(), variation, item, description, scaled(qty), scaled(rate), mode);
  }
  void add_register_row(const std::string& reg, const std::string& ref, const std::string& status,
                        const std::string& data) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO register_rows (uuid, project_id, register, ref, data, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
        new_ulid(), project, reg, ref, data, status, now);
  }
  int32_t add_ir(const std::string& no, std::optional<int32_t> item, const std::string& qty, const std::string& status,
                 const std::string& date, std::optional<std::string> approved = std::nullopt) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO inspection_requests (uuid, project_id, no, item_id, location, qty_s, status, date, "
        "approved_date, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Level 1', ?5, ?6, ?7, ?8, ?9, ?9)",
        new_ulid(), project, no, item, scaled(qty), status, date, approved, now);
  }
  void add_sheet(const std::string& no, int32_t item, const std::string& qty, const std::string& status,
                 const std::string& date) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO measurement_sheets (uuid, project_id, no, item_id, location, qty_s, status, date, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, 'Roof', ?5, ?6, ?7, ?8, ?8)",
        new_ulid(), project, no, item, scaled(qty), status, date, now);
  }
  void add_expense(const std::string& date, const std::string& status, const std::string& actual) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO expenses (uuid, project_id, cost_category, description, vendor, doc_ref, date, actual_c, status, "
        "created_at, updated_at) VALUES (?1, ?2, 'plant', 'Crane ' || ?3, 'Lift Co', 'INV-' || ?3, ?4, ?5, ?3, ?6, ?6)",
        new_ulid(), project, status, date, cents(actual), now);
  }
  // A subcontract of `value` with 10 % retention and one line of 10 x 50.
  int32_t add_subcontract(const std::string& ref, const std::string& subcontractor, const std::string& value) {
    const std::string now = now_timestamp();
    const int32_t sub =
        insert("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)", new_ulid(),
               subcontractor, now);
    const int32_t sc = insert(
        "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, package, value_c, retention_pct_s, "
        "retention_limit_pct_s, recovery_pct_s, vat_pct_s, pay_days, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, 'Civils', ?5, ?6, 0, 0, 0, 30, 'active', ?7, ?7)",
        new_ulid(), project, sub, ref, cents(value), scaled("10"), now);
    sc_line = insert(
        "INSERT INTO subcontract_lines (uuid, subcontract_id, sub_item_code, description, qty_s, rate_s, sort) "
        "VALUES (?1, ?2, '', 'Work', ?3, ?4, 0)",
        new_ulid(), sc, scaled("10"), scaled("50"));
    return sc;
  }
  int32_t add_sc_cert(int32_t sc, int32_t no, const std::string& status, const std::string& qty) {
    const std::string now = now_timestamp();
    const int32_t cert = insert(
        "INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, status, mos_c, ded_c, certified_date, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, '2026-01-31', ?4, 0, 0, ?5, ?6, ?6)",
        new_ulid(), sc, no, status, status == "draft" ? std::nullopt : std::optional<std::string>("2026-02-05"), now);
    insert("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) VALUES (?1, ?2, ?3)", cert, sc_line,
           scaled(qty));
    return cert;
  }

  // A member of the project with read access to exactly these windows, signed in.
  void sign_in_reader(const std::string& username, const std::vector<std::string>& modules) {
    add_role("r_" + username, modules);
    add_member(project, create_user(username, {"r_" + username}));
    sign_in(username);
  }

  static std::string rows_of(const Json& table) { return table["rows"].dump(); }

  int32_t bill1 = 0, bill2 = 0, bill3 = 0, bill4 = 0;
  int32_t item_a = 0, item_l = 0, item_p = 0;
  int32_t vo1 = 0, vo2 = 0;
  int32_t sc_line = 0;
};

}  // namespace corvane::testing
