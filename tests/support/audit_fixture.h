// A project for the commercial audit: the cost-control fixture's bills,
// items, applications and expenses, plus the measurement, variations,
// register rows, subcontracts and quotation packages the checks read, all
// written straight into the tables; the audit is run and read through the
// dispatcher.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/control_fixture.h"

namespace corvane::testing {

class AuditFixture : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    set_rates({});
    bill = add_bill("1");
  }

  // An approved measurement sheet of the item.
  void add_sheet(int32_t item, const std::string& qty, const std::string& date = "2026-03-01",
                 const std::string& status = "approved") {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO measurement_sheets (uuid, project_id, no, item_id, qty_s, status, date, created_at, updated_at) "
        "VALUES (?1, ?2, 'S', ?3, ?4, ?5, ?6, ?7, ?7)",
        new_ulid(), project, item, scaled(qty), status, date, now);
  }

  // A variation with one line per entry of `integrated`: true for a line
  // already carried into the BoQ (as a new item of the bill).
  int32_t add_variation(const std::string& ref, const std::string& title, const std::string& status,
                        const std::vector<bool>& integrated, bool deleted = false) {
    const std::string now = now_timestamp();
    const int32_t id = insert(
        "INSERT INTO variations (uuid, project_id, ref, title, date, status, created_at, updated_at, deleted_at) "
        "VALUES (?1, ?2, ?3, ?4, '2026-01-01', ?5, ?6, ?6, ?7)",
        new_ulid(), project, ref, title, status, now, deleted ? std::optional<std::string>(now) : std::nullopt);
    for (bool in_boq : integrated) {
      std::optional<int32_t> created;
      if (in_boq) created = add_item({.bill = bill, .ref = ref + "-item"});
      insert("INSERT INTO variation_items (uuid, variation_id, created_item_id) VALUES (?1, ?2, ?3)", new_ulid(), id,
             created);
    }
    return id;
  }

  // A register row; `data` is the JSON text of its values.
  void add_register_row(const std::string& reg, const std::string& ref, const std::string& data,
                        const std::string& status, int32_t sort = 0) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO register_rows (uuid, project_id, register, ref, data, status, sort, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
        new_ulid(), project, reg, ref, data, status, sort, now);
  }

  int32_t add_subcontract(const std::string& ref) {
    const std::string now = now_timestamp();
    const int32_t who = insert(
        "INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'Acme', ?2, ?2)", new_ulid(), now);
    return insert(
        "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, 'active', ?5, ?5)",
        new_ulid(), project, who, ref, now);
  }
  int32_t add_sc_line(int32_t sc, std::optional<int32_t> item, const std::string& qty, const std::string& rate,
                      int32_t sort = 0) {
    return insert(
        "INSERT INTO subcontract_lines (uuid, subcontract_id, boq_item_id, description, qty_s, rate_s, sort) "
        "VALUES (?1, ?2, ?3, 'Work', ?4, ?5, ?6)",
        new_ulid(), sc, item, scaled(qty), scaled(rate), sort);
  }
  int32_t add_sc_cert(int32_t sc, int32_t no, const std::string& cutoff, const std::string& status = "draft") {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
        new_ulid(), sc, no, cutoff, status, now);
  }
  void set_sc_qty(int32_t cert, int32_t line, const std::string& qty_cum) {
    insert("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) VALUES (?1, ?2, ?3)", cert, line,
           scaled(qty_cum));
  }

  // A quotation package with one supplier per rate; a rate left out is not
  // priced.
  void add_package_line(const std::string& name, std::optional<int32_t> item, const std::string& qty,
                        const std::vector<std::optional<std::string>>& rates) {
    const std::string now = now_timestamp();
    const int32_t package = insert(
        "INSERT INTO quote_packages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
        new_ulid(), project, name, now);
    const int32_t line =
        insert("INSERT INTO quote_lines (package_id, item_id, qty_s) VALUES (?1, ?2, ?3)", package, item, scaled(qty));
    int32_t sort = 0;
    for (const auto& rate : rates) {
      const int32_t supplier =
          insert("INSERT INTO quote_suppliers (package_id, name, sort) VALUES (?1, 'Supplier', ?2)", package, sort++);
      if (rate)
        insert("INSERT INTO quote_prices (line_id, supplier_id, rate_s) VALUES (?1, ?2, ?3)", line, supplier,
               scaled(*rate));
    }
  }

  Envelope run(std::optional<std::string> cutoff = std::string("2026-03-31")) {
    JsonIn args = {{"projectId", project}};
    if (cutoff) args["cutoff"] = *cutoff;
    return call("run_commercial_audit", args);
  }
  Json run_ok(std::optional<std::string> cutoff = std::string("2026-03-31")) {
    auto r = run(std::move(cutoff));
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // The findings of a run in check order, as "audit|severity|item|amount|
  // info|text" lines, optionally of one area only.
  std::vector<std::string> stored_findings(const std::string& area = "") {
    std::vector<std::string> out;
    auto conn = db();
    auto st = conn->query(
        "SELECT audit || '|' || severity || '|' || IFNULL(item_id, '-') || '|' || amount_at_risk_c || '|' || "
        "info_only || '|' || text FROM audit_findings WHERE run_id = (SELECT MAX(id) FROM audit_runs) AND "
        "(?1 = '' OR audit = ?1) ORDER BY id",
        area);
    EXPECT_TRUE(st.ok());
    if (!st.ok()) return out;
    while (true) {
      auto row = st->step();
      if (!row.ok() || !row.value()) break;
      out.push_back(st->text(0));
    }
    return out;
  }

  // A member whose role reads exactly these windows; signed in on return.
  void sign_in_reading(const std::string& username, const std::vector<std::string>& modules,
                       const std::string& edition = "full") {
    add_role(username + "-role", modules);
    sign_in_member(username, {username + "-role"}, edition);
  }
  // What the audit reads; the applications read the contract's terms too.
  static std::vector<std::string> audit_modules() {
    return {"projects", "commercial_audit", "boq",       "payment_applications", "variations", "registers",
            "ps_sums",  "subcontractors",   "quotations"};
  }

  int32_t bill = 0;
};

}  // namespace corvane::testing
