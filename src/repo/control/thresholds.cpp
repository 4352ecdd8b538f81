// The thresholds window's read and save. The save is strict and keeps every
// key it does not own; the lenient reader is load_thresholds
// (repo/admin/reads.h), beside the project's other settings.
#include "repo/control/thresholds.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "repo/admin/reads.h"
#include "repo/project_write.h"
#include "util/json_text.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// The stored day counts are 64-bit and the window's are 32-bit. A stored 3000000000 is shown as
// 2147483647; a bare cast would turn it into -1294967296.
int32_t clamp_days(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The index as stored: the double nearest to the decimal entered.
double index_as_double(const Decimal& d) { return std::strtod(d.to_string().c_str(), nullptr); }

// Stops at the first failure. The two indices are handed back through the references and may
// already be set when a later check refuses, so use them only after success.
Status check_thresholds(const ThresholdsDto& in, Decimal& cpi, Decimal& spi) {
  CVZ_TRY_ASSIGN(cpi, parse_number_input(in.cpi, "CPI"));
  CVZ_TRY_ASSIGN(spi, parse_number_input(in.spi, "SPI"));
  const Decimal two(2);
  // Zero is refused and exactly 2 is accepted. The comparison is made on the decimals entered,
  // before any conversion to double.
  if (cpi.signum() <= 0 || spi.signum() <= 0 || cpi > two || spi > two) {
    return CommandError::invalid("CPI and SPI thresholds are between 0 and 2.");
  }
  if (in.vo_age < 1 || in.notice_days < 0) {
    return CommandError::invalid("The VO age is at least 1 day and the notice period cannot be negative.");
  }
  return {};
}

}  // namespace

// Shows what load_thresholds answers without applying the save's range checks.
Result<ThresholdsDto> get_thresholds(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Thresholds, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const Thresholds t, load_thresholds(conn, project_id));
  return ThresholdsDto{format_decimal(t.cpi), format_decimal(t.spi), clamp_days(t.vo_age), clamp_days(t.notice_days)};
}

Status set_thresholds(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                      const ThresholdsDto& input) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Thresholds, Access::Write, true, project_id));
  Decimal cpi, spi;
  CVZ_TRY_STATUS(check_thresholds(input, cpi, spi));

  std::string stored_text;
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT thresholds FROM project_settings WHERE project_id = ?1", project_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    // An update without a settings row would change nothing and still succeed, so its absence is
    // refused here.
    if (!row) return CommandError::not_found("Not found.");
    stored_text = st.text(0);
  }
  const nlohmann::json before = parse_json(stored_text, false);
  // A stored value that is no object (nor readable) starts afresh; other keys stay.
  nlohmann::json after = before.is_object() ? before : nlohmann::json::object();
  // Only these four keys are replaced: a stored object that also holds a key "x" keeps it with its
  // value.
  after["cpi"] = index_as_double(cpi);
  after["spi"] = index_as_double(spi);
  after["voAge"] = input.vo_age;
  after["noticeDays"] = input.notice_days;
  const std::string text = dump_json(after);

  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
    // The update and its audit event share one project write, and a failure of either is handed
    // back as its error.
    CVZ_TRY_STATUS(conn.execute("UPDATE project_settings SET thresholds = ?2 WHERE project_id = ?1", project_id, text));
    // Text that could not be parsed has no JSON form to record, so the event shows null as the
    // earlier state.
    return w.audit(s, "thresholds", project_id, "update", before.is_discarded() ? nlohmann::json(nullptr) : before,
                   after);
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
