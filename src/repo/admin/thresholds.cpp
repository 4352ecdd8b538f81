// A project's thresholds as cost control computes with them, read from the
// JSON object in project_settings. The reader is lenient (a value it cannot
// take falls back to its default) because the text travels with project
// files; the thresholds window's strict save is cost control's.
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "repo/admin/reads.h"
#include "util/json_text.h"
#include "util/numbers.h"

namespace corvane {
namespace {

const Decimal kDefaultCpi = Decimal::from_scaled(95, 2);
const Decimal kDefaultSpi = Decimal::from_scaled(90, 2);
constexpr int64_t kDefaultVoAge = 60;
constexpr int64_t kDefaultNoticeDays = 28;

// The stored text as JSON; a text that does not parse is discarded.
nlohmann::json parse_stored(std::string_view text) { return parse_json(text, false); }

// A JSON integer within 64 bits, zero and negatives included; else the default.
int64_t read_threshold_days(const nlohmann::json& stored, const char* key, int64_t fallback) {
  if (!stored.is_object()) return fallback;
  auto it = stored.find(key);
  if (it == stored.end()) return fallback;
  if (it->is_number_unsigned()) {
    const auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return fallback;
    return static_cast<int64_t>(v);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  return fallback;
}

// A number (printed in its shortest plain form) or a text holding a decimal
// under `key` of an object; the default for anything else. Never fails.
Decimal read_threshold_value(const nlohmann::json& stored, std::string_view key, const Decimal& fallback) {
  if (!stored.is_object()) return fallback;
  auto it = stored.find(key);
  if (it == stored.end()) return fallback;
  std::string text;
  if (it->is_number()) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, it->get<double>(), std::chars_format::fixed);
    if (res.ec != std::errc()) return fallback;
    text.assign(buf, res.ptr);
  } else if (it->is_string()) {
    text = it->get<std::string>();
  } else {
    return fallback;
  }
  return parse_decimal(text).value_or(fallback);
}

}  // namespace

Result<Thresholds> load_thresholds(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT thresholds FROM project_settings WHERE project_id = ?1", project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  const nlohmann::json stored = row ? parse_stored(st.text_view(0)) : nlohmann::json();
  return Thresholds{read_threshold_value(stored, "cpi", kDefaultCpi), read_threshold_value(stored, "spi", kDefaultSpi),
                    read_threshold_days(stored, "voAge", kDefaultVoAge),
                    read_threshold_days(stored, "noticeDays", kDefaultNoticeDays)};
}

}  // namespace corvane
