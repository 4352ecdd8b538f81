// A project created through the commands, whose subcontractors, subcontracts,
// lines, certificates, quantities and payments are written straight into the
// tables, so each test states exactly the figures it relies on; the commands
// are called through the dispatcher.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/project_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {

// Builds rows from the bottom up: each writer hands back the id that the next one takes, so a
// subcontract comes before its lines, certificates and payments, and a certificate quantity needs
// both a certificate and a line. Figures are given as text and converted on the way in, money
// through cents() and percentages, quantities and rates through scaled(). The readers then go
// through the commands or query the audit table, so a test compares its own figures with what the
// application answers. The project and bill made in SetUp are shared by the helpers and tests.
class SubcontractFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("S-1");
    bill = add_bill("1");
  }
  void TearDown() override {
    // The clock set by set_today lives outside the fixture, so it is reset here or the pinned day
    // would carry over into the next test.
    set_test_clock(std::nullopt);
    ProjectFixture::TearDown();
  }

  int32_t add_subcontractor(const std::string& name, bool deleted = false) {
    const std::string now = now_timestamp();
    // A deleted subcontractor is still inserted and its id returned; only deleted_at marks it,
    // with the same timestamp as its creation.
    return insert(
        "INSERT INTO subcontractors (uuid, name, created_at, updated_at, deleted_at) VALUES (?1, ?2, ?3, ?3, ?4)",
        new_ulid(), name, now, deleted ? std::optional<std::string>(now) : std::nullopt);
  }

  // Percentages as written ("10" for 10 %); zero unless given.
  struct Sc {
    std::string ref = "SC-001";
    int32_t subcontractor = 0;  // a fresh "Acme" when 0
    // Left unset, this is stored as NULL, which differs from "0", stored as zero cents.
    std::optional<std::string> value{};
    std::string retention = "0", limit = "0", recovery = "0", vat = "0";
    int32_t pay_days = 30;
    std::string status = "active";
    // Falls back to the fixture's own project; set it to place the subcontract under another one.
    std::optional<int32_t> project{};
    bool deleted = false;
  };
  // Takes its argument by value because it fills in the missing subcontractor; the caller's Sc
  // keeps its 0, so reusing it creates another "Acme" each time.
  int32_t add_subcontract(Sc s) {
    if (s.subcontractor == 0) s.subcontractor = add_subcontractor("Acme");
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, value_c, retention_pct_s, "
        "retention_limit_pct_s, recovery_pct_s, vat_pct_s, pay_days, status, created_at, updated_at, deleted_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12, ?13)",
        new_ulid(), s.project.value_or(project), s.subcontractor, s.ref,
        s.value ? std::optional<int64_t>(cents(*s.value)) : std::nullopt, scaled(s.retention), scaled(s.limit),
        scaled(s.recovery), scaled(s.vat), s.pay_days, s.status, now,
        s.deleted ? std::optional<std::string>(now) : std::nullopt);
  }

  struct Line {
    std::string qty = "0", rate = "0";
    // Unset stores a NULL boq_item_id, a line tied to no bill item.
    std::optional<int32_t> item{};
    std::string description = "Work";
    std::string code{};
    int32_t sort = 0;
    bool deleted = false;
  };
  int32_t add_line(int32_t sc, const Line& l) {
    return insert(
        "INSERT INTO subcontract_lines (uuid, subcontract_id, boq_item_id, sub_item_code, description, qty_s, rate_s, "
        "sort, deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        new_ulid(), sc, l.item, l.code, l.description, scaled(l.qty), scaled(l.rate), l.sort,
        l.deleted ? std::optional<std::string>(now_timestamp()) : std::nullopt);
  }

  struct Cert {
    int32_t no = 1;
    std::string cutoff = "2025-01-31";
    std::string status = "draft";
    std::string mos = "0", ded = "0";
    // Independent of status: changing status alone leaves certified_date NULL.
    std::optional<std::string> certified{};
    bool deleted = false;
  };
  int32_t add_cert(int32_t sc, const Cert& c) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, status, mos_c, ded_c, certified_date, "
        "created_at, updated_at, deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10)",
        new_ulid(), sc, c.no, c.cutoff, c.status, cents(c.mos), cents(c.ded), c.certified, now,
        c.deleted ? std::optional<std::string>(now) : std::nullopt);
  }
  // The quantity is cumulative: for 10 on the first certificate and 5 more on the second, pass
  // "10" and then "15".
  void set_cert_qty(int32_t cert, int32_t line, const std::string& qty) {
    insert("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) VALUES (?1, ?2, ?3)", cert, line,
           scaled(qty));
  }
  // Without `cert` the payment has a NULL cert_id. As `deleted` comes last, a deleted payment with
  // no certificate needs an explicit std::nullopt before it.
  int32_t add_payment(int32_t sc, const std::string& type, const std::string& date, const std::string& amount,
                      std::optional<int32_t> cert = std::nullopt, bool deleted = false) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO sc_payments (uuid, subcontract_id, type, date, amount_c, cert_id, created_at, deleted_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        new_ulid(), sc, type, date, cents(amount), cert, now, deleted ? std::optional<std::string>(now) : std::nullopt);
  }

  // The local date of "today".
  void set_today(int year, int month, int day) { set_test_clock(make_utc_time(year, month, day, 12, 0, 0)); }

  // A refusal is recorded as a failure without stopping the test, and the envelope's value is
  // returned regardless.
  Json ok(const std::string& name, const JsonIn& args) {
    auto e = call(name, args);
    EXPECT_TRUE(is_ok(e)) << name << ": " << e.to_json().dump();
    return e.value;
  }
  Json detail(int32_t sc) { return ok("get_subcontract", {{"id", sc}}); }
  Json rows() { return ok("list_subcontracts", {{"projectId", project}}); }

  // A user with the given roles, optionally a member of the project, signed in.
  void sign_in_as(const std::string& username, std::vector<std::string> roles, const std::string& edition = "full",
                  bool member = true) {
    const int32_t id = create_user(username, std::move(roles), edition);
    // With `member` false the user is signed in but stays outside the project, for testing
    // membership refusals.
    if (member) add_member(project, id);
    sign_in(username);
  }
  // A role that may only read the subcontractors window.
  void add_reader_role() {
    // The second statement finds the new role's id by its key, so it must run after the first.
    exec(
        "INSERT INTO roles (key, name, sort, is_system) VALUES ('screader', 'Reader', 9, 0);"
        "INSERT INTO role_modules (role_id, module, access) "
        "SELECT id, 'subcontractors', 'read' FROM roles WHERE key = 'screader';");
  }

  int64_t audits(const std::string& entity) {
    return count("SELECT COUNT(*) FROM audit_events WHERE entity = ?1", entity);
  }
  // action|entity id|project|after of the latest event on the entity.
  std::string last_audit(const std::string& entity) {
    // In SQL, joining NULL with || makes the whole string NULL, hence the IFNULL around each
    // nullable part; an event without project or after ends in "|none|none".
    return scalar(
        "SELECT action || '|' || IFNULL(entity_id, 'none') || '|' || IFNULL(project_id, 'none') || '|' || "
        "IFNULL(after, 'none') FROM audit_events WHERE entity = ?1 ORDER BY id DESC LIMIT 1",
        entity);
  }

  int32_t bill = 0;
};

}  // namespace corvane::testing
