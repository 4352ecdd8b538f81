// Sheets and inspection requests saved through the commands on the project
// of MeasureFixture, and payment applications written straight into the
// tables for the draft updates.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/measure_fixture.h"

namespace corvane::testing {

class MeasurementFixture : public MeasureFixture {
 protected:
  // n, l, w, h, factor (desc is "x").
  static JsonIn line(const std::string& n, const std::string& l = "", const std::string& w = "",
                     const std::string& h = "", const std::string& factor = "") {
    return {{"desc", "x"}, {"n", n}, {"l", l}, {"w", w}, {"h", h}, {"factor", factor}};
  }
  // A sheet with every required key; `with` overrides or adds keys.
  static JsonIn sheet(int32_t item_id, const JsonIn& with = JsonIn::object()) {
    JsonIn s = {{"no", "S-1"}, {"itemId", item_id},    {"location", "Level 1"}, {"dims", JsonIn::array()},
                {"qty", "0"},  {"status", "approved"}, {"date", "2025-03-31"}};
    for (auto it = with.begin(); it != with.end(); ++it) s[it.key()] = it.value();
    return s;
  }
  Envelope save_sheet(const JsonIn& s, std::optional<int32_t> in = std::nullopt, std::optional<int32_t> v = {}) {
    const int32_t target = in.value_or(project);
    return call("save_sheet", {{"projectId", target}, {"version", v.value_or(version(target))}, {"sheet", s}});
  }
  int32_t new_sheet(const JsonIn& s, std::optional<int32_t> in = std::nullopt) {
    auto r = save_sheet(s, in);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  Json sheets(std::optional<int32_t> in = std::nullopt) {
    auto r = call("list_sheets", {{"projectId", in.value_or(project)}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }

  static JsonIn ir(const JsonIn& with = JsonIn::object()) {
    JsonIn i = {{"no", "IR-1"},         {"location", "Level 1"}, {"qty", "10"},
                {"status", "approved"}, {"date", "2025-03-01"},  {"remarks", ""}};
    for (auto it = with.begin(); it != with.end(); ++it) i[it.key()] = it.value();
    return i;
  }
  Envelope save_ir(const JsonIn& i, std::optional<int32_t> in = std::nullopt, std::optional<int32_t> v = {}) {
    const int32_t target = in.value_or(project);
    return call("save_ir", {{"projectId", target}, {"version", v.value_or(version(target))}, {"ir", i}});
  }
  int32_t new_ir(const JsonIn& with = JsonIn::object(), std::optional<int32_t> in = std::nullopt) {
    auto r = save_ir(ir(with), in);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  Json irs() {
    auto r = call("list_irs", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }

  // A payment application of the project, written straight into the table.
  int32_t add_period(const std::string& cutoff = "2025-03-31", const std::string& status = "draft", int no = 1) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
        new_ulid(), project, no, cutoff, status, now);
  }
  Envelope update(int32_t period, const std::string& source, std::optional<int32_t> v = {}) {
    return call("update_draft", {{"periodId", period}, {"version", v.value_or(version())}, {"source", source}});
  }
  // The applied quantity to date of an item, "none" without a row.
  std::string applied(int32_t period, int32_t item_id) {
    return scalar(
        "SELECT IFNULL((SELECT CAST(sub_qty_s AS TEXT) FROM period_quantities WHERE period_id = ?1 AND "
        "boq_item_id = ?2), 'none')",
        period, item_id);
  }
  // Applied quantities entered through the application window.
  void set_applied(int32_t period, const std::vector<std::pair<int32_t, std::string>>& quantities) {
    JsonIn edits = JsonIn::array();
    for (const auto& [id, qty] : quantities) edits.push_back({{"itemId", id}, {"which", "sub"}, {"qty", qty}});
    auto r = call("set_period_quantities", {{"periodId", period}, {"version", version()}, {"edits", edits}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
  }
  // An item of the project in its own bill, with its basis and figures.
  int32_t valued_item(const std::string& basis, const std::string& qty = "100", const std::string& rate = "50",
                      bool summary = false) {
    return add_item({.bill = add_bill(Bill{.no = "B" + std::to_string(++bill_count)}),
                     .ref = "R" + std::to_string(bill_count),
                     .qty = qty,
                     .rate = rate,
                     .summary = summary,
                     .basis = basis});
  }
};

}  // namespace corvane::testing
