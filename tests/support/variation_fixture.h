// A project with two bills of priced work, and variations saved through the
// commands, so each test states only the lines it values. Readers of the
// variation rows, the created BoQ items and the audit trail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {

// Each test starts with two bills holding one ordinary item each, then drives variations through
// the command dispatcher and reads the result back by command or by SQL. A variation is saved
// first, its id is passed to the line and transition helpers, and the readers then look at the
// items and audit rows left behind. Helpers returning an Envelope let a test inspect a refusal,
// while those returning an id or JSON record a test failure when the command is refused.
class VariationFixture : public HeaderFixture {
 protected:
  void SetUp() override {
    // The base set-up must come first, since adding bills and items needs the open workspace and
    // its project.
    HeaderFixture::SetUp();
    bill_a = add_bill("A", 0);
    bill_b = add_bill("B", 1);
    item_a = add_item({.bill = bill_a, .ref = "A.1", .qty = "100", .rate = "12", .sort = 10});
    item_b = add_item({.bill = bill_b, .ref = "B.1", .qty = "50", .rate = "10.5", .sort = 20});
  }

  struct Header {
    std::optional<int32_t> id{};
    std::string ref = "VO-01";
    std::string title = "Extra works";
    std::string reason = "";
    std::string date = "2026-03-01";
    std::string integration = "separate";
    std::optional<int32_t> bill{};
  };
  static JsonIn header_json(const Header& h) {
    JsonIn j = {
        {"ref", h.ref}, {"title", h.title}, {"reason", h.reason}, {"date", h.date}, {"integration", h.integration}};
    // Both arms are wrapped in JsonIn because the conditional needs one common type; an unset id
    // is sent as an explicit null, not left out.
    j["id"] = h.id ? JsonIn(*h.id) : JsonIn(nullptr);
    j["billId"] = h.bill ? JsonIn(*h.bill) : JsonIn(nullptr);
    return j;
  }
  Envelope save_header(const Header& h, std::optional<int32_t> at_version = std::nullopt,
                       std::optional<int32_t> in_project = std::nullopt) {
    const int32_t p = in_project.value_or(project);
    return call("save_variation",
                {{"projectId", p}, {"version", at_version.value_or(version(p))}, {"header", header_json(h)}});
  }
  // An overload rather than a default argument, because common compilers reject Header{} there
  // while the enclosing class is still incomplete.
  int32_t create_variation() { return create_variation(Header{}); }
  int32_t create_variation(const Header& h) {
    auto e = save_header(h);
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    // EXPECT does not stop the test, so a refused save yields 0 and the test carries on with that
    // id.
    return is_ok(e) ? e.value.get<int32_t>() : 0;
  }

  struct Line {
    std::string mode = "add";
    std::string qty = "1";
    std::string rate = "0";
    std::optional<int32_t> item{};
    std::string description = "Added work";
    std::string unit = "m";
    std::optional<int32_t> id{};
  };
  static JsonIn line_json(const Line& l) {
    JsonIn j = {{"description", l.description},
                {"unit", l.unit},
                {"qty", l.qty},
                {"rate", l.rate},
                {"mode", l.mode},
                {"amount", "0"}};
    j["id"] = l.id ? JsonIn(*l.id) : JsonIn(nullptr);
    j["boqItemId"] = l.item ? JsonIn(*l.item) : JsonIn(nullptr);
    return j;
  }
  Envelope save_line(int32_t variation, const Line& l, std::optional<int32_t> at_version = std::nullopt) {
    // The current version is read afresh for every call, so writes can be chained without tracking
    // it; at_version sends a chosen one instead, such as a stale one.
    return call("save_vo_line",
                {{"variationId", variation}, {"version", at_version.value_or(version())}, {"line", line_json(l)}});
  }
  int32_t add_line(int32_t variation, const Line& l) {
    auto e = save_line(variation, l);
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return is_ok(e) ? e.value.get<int32_t>() : 0;
  }
  Envelope move(int32_t variation, const std::string& action, std::optional<JsonIn> on = std::nullopt,
                std::optional<int32_t> at_version = std::nullopt) {
    JsonIn args = {{"id", variation}, {"version", at_version.value_or(version())}, {"action", action}};
    // Without `on` the key is absent, whereas JsonIn(nullptr) sends a null, so a test can tell the
    // two cases apart.
    if (on) args["on"] = *on;
    return call("transition_vo", args);
  }
  void must_move(int32_t variation, const std::string& action, std::optional<JsonIn> on = std::nullopt) {
    auto e = move(variation, action, std::move(on));
    // A failed ASSERT returns from this helper only; the calling test goes on to its next
    // statement.
    ASSERT_TRUE(is_ok(e)) << action << ": " << message_of(e);
  }

  Json list() {
    auto e = call("list_variations", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    // After a refusal this is the error's own JSON, not a list.
    return e.value;
  }
  Json detail(int32_t variation) {
    auto e = call("get_variation", {{"id", variation}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }

  // Live items made from variations, in live bills: bill no|ref|section|description|unit|qty_s|rate_s|sort, by bill
  // then sort.
  std::vector<std::string> vo_items() {
    std::vector<std::string> out;
    auto conn = db();
    // Quantities and rates come back as integers scaled by 10,000, so 2 at 12.50 reads
    // 20000|125000. The item id settles equal sort values.
    auto st = conn->query(
        "SELECT b.no || '|' || i.ref || '|' || i.section || '|' || i.description || '|' || i.unit || '|' || "
        "i.qty_s || '|' || i.rate_s || '|' || i.sort FROM boq_items i JOIN bills b ON b.id = i.bill_id "
        "WHERE i.variation_id IS NOT NULL AND i.deleted_at IS NULL AND b.deleted_at IS NULL ORDER BY b.sort, i.sort, "
        "i.id");
    EXPECT_TRUE(st.ok());
    while (st.ok() && st->step().value()) out.push_back(st->text(0));
    return out;
  }
  int64_t variation_audits() { return count("SELECT COUNT(*) FROM audit_events WHERE entity = 'variation'"); }
  // action|entity id|before|after of the latest event on variations.
  std::string last_variation_audit() {
    // In SQLite, joining text with a null gives null, so without IFNULL a missing before or after
    // would blank the whole row.
    return scalar(
        "SELECT action || '|' || entity_id || '|' || IFNULL(before, 'none') || '|' || IFNULL(after, 'none') "
        "FROM audit_events WHERE entity = 'variation' ORDER BY id DESC LIMIT 1");
  }

  int32_t bill_a = 0, bill_b = 0;
  int32_t item_a = 0;  // 100 at 12.00 in bill A, sort 10
  int32_t item_b = 0;  // 50 at 10.50 in bill B, sort 20
};

}  // namespace corvane::testing
