// A project with quotation packages made through the commands: packages,
// suppliers, lines and prices as the window sends them, and short readers of
// the package view and the package list.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/pricing_fixture.h"

namespace corvane::testing {

// Builds command payloads for quotation packages and sends them through `call`, so a test
// exercises the same path as the window. The `save_*` helpers hand back the raw envelope for tests
// that expect a refusal, while the `new_*` ones pass it through `id_of` and give the new id. A
// usual run makes a package, then suppliers and lines, joins them with `set_prices`, and reads the
// result with `view` and `totals`. Each change reads the project's version from the database just
// before it is sent, so calls can follow one another without the test tracking it.
class QuoteFixture : public PricingFixture {
 protected:
  Envelope save_package(const std::string& name, std::optional<int32_t> id = std::nullopt,
                        std::optional<int32_t> recommended = std::nullopt, const std::string& status = "open",
                        std::optional<int32_t> project_id = std::nullopt) {
    JsonIn input = {{"name", name}, {"notes", ""}, {"status", status}};
    // Optional keys are left out rather than sent as null, so a save without an id carries no "id"
    // at all.
    if (id) input["id"] = *id;
    if (recommended) input["recommended"] = *recommended;
    // The version must belong to the same project as the package, so both come from `p`; the other
    // helpers quote the version of `project`.
    const int32_t p = project_id.value_or(project);
    return call("save_quote_package", {{"projectId", p}, {"version", version(p)}, {"input", input}});
  }
  int32_t new_package(const std::string& name) { return id_of(save_package(name)); }

  Envelope save_supplier(int32_t package, const std::string& name, const std::string& discount = "0",
                         std::optional<int32_t> id = std::nullopt) {
    JsonIn s = {{"name", name}, {"discountPct", discount}, {"notes", ""}};
    if (id) s["id"] = *id;
    return call("save_quote_supplier", {{"packageId", package}, {"version", version()}, {"supplier", s}});
  }
  int32_t new_supplier(int32_t package, const std::string& name, const std::string& discount = "0") {
    return id_of(save_supplier(package, name, discount));
  }

  Envelope save_line(int32_t package, const std::string& description, const std::string& qty,
                     std::optional<int32_t> id = std::nullopt) {
    // Rates go out as an empty array even when an existing line is saved; prices are sent
    // separately by `set_prices`.
    JsonIn l = {{"description", description}, {"unit", "m3"}, {"qty", qty}, {"rates", Json::array()}};
    if (id) l["id"] = *id;
    return call("save_quote_line", {{"packageId", package}, {"version", version()}, {"line", l}});
  }
  int32_t new_line(int32_t package, const std::string& description, const std::string& qty) {
    return id_of(save_line(package, description, qty));
  }
  Envelope add_items(int32_t package, const std::vector<int32_t>& items) {
    return call("add_quote_items", {{"packageId", package}, {"version", version()}, {"itemIds", items}});
  }

  // {line, supplier, rate or nullopt for a blank}.
  struct Price {
    int32_t line = 0, supplier = 0;
    std::optional<std::string> rate{};
  };
  Envelope set_prices(int32_t package, const std::vector<Price>& prices) {
    Json edits = Json::array();
    for (const auto& p : prices) {
      // A missing rate is sent as an explicit null with its key kept, which keeps a blank distinct
      // from a price of "0".
      edits.push_back({{"lineId", p.line}, {"supplierId", p.supplier}, {"rate", p.rate ? Json(*p.rate) : Json()}});
    }
    return call("set_quote_prices", {{"packageId", package}, {"version", version()}, {"edits", edits}});
  }

  Json view(int32_t package) {
    auto e = call("get_quote_package", {{"id", package}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  Json rows() {
    auto e = call("list_quote_packages", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  // "quoted|plugged|normalised|plugs|lowest" of each supplier.
  static std::vector<std::string> totals(const Json& v) {
    std::vector<std::string> out;
    for (const auto& s : v["suppliers"]) {
      // The lowest supplier gets a fifth part and the others get no trailing bar: quoted 100,
      // plugged 20, normalised 120 and one plug read "100|20|120|1|lowest", or "100|20|120|1" when
      // not lowest.
      out.push_back(s["quoted"].get<std::string>() + "|" + s["plugged"].get<std::string>() + "|" +
                    s["normalised"].get<std::string>() + "|" + std::to_string(s["plugs"].get<int>()) +
                    (s["lowest"].get<bool>() ? "|lowest" : ""));
    }
    return out;
  }

  Envelope adopt(int32_t package, int32_t supplier, const std::string& markup,
                 std::optional<int32_t> at_version = std::nullopt) {
    return call("adopt_quotes", {{"packageId", package},
                                 {"version", at_version.value_or(version())},
                                 {"supplierId", supplier},
                                 {"markupPct", markup}});
  }

  // A refusal marks the test failed but does not stop it; the caller goes on with id 0.
  static int32_t id_of(const Envelope& e) {
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return is_ok(e) ? e.value.get<int32_t>() : 0;
  }
};

}  // namespace corvane::testing
