/*
 * Checks the four price-adjustment weights and stores them as one JSON object of strings in the
 * project's settings row. Parsing, sign and sum are settled before the version is taken, so a
 * refused set writes nothing.
 */
#include "repo/registers/weights.h"

#include <nlohmann/json.hpp>

#include "repo/project_write.h"
#include "util/json_text.h"
#include "util/numbers.h"

namespace corvane {

Status set_price_weights(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                         const std::array<std::string, 4>& weights) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Registers, Access::Write, true, project_id));
  static constexpr std::array<const char*, 4> kLabels = {"a", "b", "c", "d"};
  std::array<Decimal, 4> parsed;
  for (size_t i = 0; i < parsed.size(); ++i) {
    CVZ_TRY_ASSIGN(parsed[i], parse_number_input(weights[i], kLabels[i]));
  }
  // A separate pass, so an unreadable weight is reported before a negative one.
  for (const Decimal& w : parsed) {
    if (w < Decimal(0)) return CommandError::invalid("Weights cannot be negative.");
  }
  // An overflowing addition empties the sum, and it stays empty to the end. The test has no
  // tolerance: 0.33, 0.33, 0.33 and 0 make 0.99 and are refused.
  std::optional<Decimal> sum = Decimal();
  for (const Decimal& w : parsed) sum = sum ? sum->checked_add(w) : std::nullopt;
  if (!sum || *sum != Decimal(1)) return CommandError::invalid("The weights a + b + c + d must add up to 1.");

  // Each weight as parsed: its own scale kept (0.40 stays 0.40), plain notation.
  nlohmann::ordered_json settings = nlohmann::ordered_json::object();
  // A negative zero passes the sign check above, so its sign is dropped here.
  for (size_t i = 0; i < parsed.size(); ++i) settings[kLabels[i]] = parsed[i].without_negative_zero().to_string();
  const std::string text = dump_json(settings);

  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
    // The whole settings text is replaced on conflict, not merged key by key.
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO register_settings (project_id, register, settings) VALUES (?1, 'priceadj', ?2) "
                     "ON CONFLICT (project_id, register) DO UPDATE SET settings = excluded.settings",
                     project_id, text));
    return w.audit(session, "register_settings", std::nullopt, "price_weights", std::nullopt, parse_json(text));
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
