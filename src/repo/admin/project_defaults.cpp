/*
 * Checks, stores and reads back the one record of workspace project defaults. A save passes the
 * administrator check and the value checks, then writes the record as JSON text under a single
 * settings key together with an audit event. A read takes that text back through a stricter path:
 * a damaged text, a repeated field key or an unknown contract type counts as nothing stored, not
 * as an error. Callers of the load must tell "none stored" from a database failure, while the get
 * puts the built-in record in place of none.
 */
#include "repo/admin/project_defaults.h"

#include <algorithm>
#include <set>

#include "repo/project_write.h"
#include "util/json_text.h"
#include "util/numbers.h"

namespace corvane {

namespace {

constexpr const char* kSettingKey = "projectDefaults";

// The macro expands to one comparison per entry of PROJECT_DEFAULTS_FIELDS, so a field added to
// that list is recognised here without another edit.
bool is_field_key(const std::string& key) {
#define DEFAULTS_KEY_MATCH(type, name, k, ...) \
  if (key == k) return true;
  PROJECT_DEFAULTS_FIELDS(DEFAULTS_KEY_MATCH)
#undef DEFAULTS_KEY_MATCH
  return false;
}

Status check_day_range(int32_t days, const char* label) {
  if (days < 0 || days > 3650) return CommandError::invalid(std::string(label) + " must be between 0 and 3650 days.");
  return {};
}

Status check_values(const ProjectDefaults& d) {
  // The words the terms refuse a type in: a default must make a valid project.
  if (!d.contract_type.value()) return CommandError::invalid("Unknown contract type.");
  const std::pair<const std::string*, const char*> percentages[] = {
      {&d.retention_pct, "Retention"},
      {&d.retention_limit_pct, "Retention limit"},
      {&d.advance_pct, "Advance"},
      {&d.recovery_pct, "Recovery"},
      {&d.vat_pct, "VAT"},
      {&d.mos_pct, "Materials on site"},
  };
  for (const auto& [text, label] : percentages) {
    // Only the failure matters here: the parsed number is dropped and the text is stored as it was
    // given.
    auto pct = parse_percent(*text, label);
    if (!pct.ok()) return std::move(pct).error();
  }
  CVZ_TRY_STATUS(check_day_range(d.dlp_days, "Defects period"));
  CVZ_TRY_STATUS(check_day_range(d.ipa_days, "IPA days"));
  CVZ_TRY_STATUS(check_day_range(d.ipc_days, "IPC days"));
  CVZ_TRY_STATUS(check_day_range(d.pay_days, "Payment days"));
  // A project's terms hold only a day from 1 to 31 or none, so a day outside
  // that range is refused with either rule: a stored default must never
  // break a later project creation.
  const bool day_in_range = d.cutoff_day && *d.cutoff_day >= 1 && *d.cutoff_day <= 31;
  // Month-end may carry a day or none, day-n needs one. So month-end with no day or with 31
  // passes, while month-end with 0 and day-n with no day are both refused.
  const bool rule_ok =
      (d.cutoff_rule == "month-end" && (!d.cutoff_day || day_in_range)) || (d.cutoff_rule == "day-n" && day_in_range);
  if (!rule_ok) return CommandError::invalid("Choose month-end or a cut-off day (1–31).");
  std::vector<std::string> given(d.precedence.begin(), d.precedence.end());
  std::vector<std::string> sources(EnumTexts<PrecedenceSource>::kTexts.begin(),
                                   EnumTexts<PrecedenceSource>::kTexts.end());
  // Sorting both copies makes the comparison ignore order but not content: with sources A, B and
  // C, the list C, A, B passes, while A, A, C or A, B fails. The caller's own order is left as it
  // was.
  std::sort(given.begin(), given.end());
  std::sort(sources.begin(), sources.end());
  if (given != sources) return CommandError::invalid("The precedence order must list every source once.");
  return {};
}

}  // namespace

ProjectDefaults builtin_project_defaults() {
  ProjectDefaults d;
  d.contract_type = ContractType::Remeasured;
  d.dlp_days = 365;
  d.retention_pct = "10";
  d.retention_limit_pct = "10";
  d.advance_pct = "15";
  d.recovery_pct = "15";
  d.vat_pct = "0";
  d.mos_pct = "60";
  d.ipa_days = 7;
  d.ipc_days = 28;
  d.pay_days = 121;
  d.cutoff_rule = CutoffRule::MonthEnd;
  d.precedence.assign(EnumTexts<PrecedenceSource>::kValues.begin(), EnumTexts<PrecedenceSource>::kValues.end());
  return d;
}

std::string project_defaults_text(const ProjectDefaults& d) {
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character
  // instead of making the dump fail.
  return dump_json(to_json_value(d), -1, ' ', false, Json::error_handler_t::replace);
}

std::optional<ProjectDefaults> read_project_defaults_text(std::string_view text) {
  // The parsed value keeps one member per key, so a repeated field key is
  // caught while parsing. Keys of the record itself sit at depth 1.
  bool repeated = false;
  std::set<std::string> seen;
  JsonIn::parser_callback_t watch = [&](int depth, JsonIn::parse_event_t event, JsonIn& parsed) {
    if (event == JsonIn::parse_event_t::key && depth == 1 && parsed.is_string()) {
      const auto& key = parsed.get_ref<const std::string&>();
      // The insert reports false on the second sight of a key. A repeated key that is no field of
      // the record is let through, as are keys inside nested objects.
      if (is_field_key(key) && !seen.insert(key).second) repeated = true;
    }
    return true;
  };
  JsonIn value = parse_json_watched(text, watch, false);
  if (value.is_discarded() || repeated) return std::nullopt;
  ProjectDefaults d;
  // A true result means the value did not fit the record, and the partly filled d is dropped.
  if (read_json_value(value, d)) return std::nullopt;
  // A type no save takes (an older build's, an edited workspace) would make
  // no valid project: the built-in defaults stand instead.
  if (!d.contract_type.value()) return std::nullopt;
  return d;
}

Result<std::optional<ProjectDefaults>> load_project_defaults(Connection& conn) {
  std::string text;
  {
    auto st = conn.query("SELECT value FROM workspace_settings WHERE key = ?1", kSettingKey);
    if (!st.ok()) return std::move(st).error();
    auto row = st->step();
    if (!row.ok()) return std::move(row).error();
    if (!row.value()) return std::optional<ProjectDefaults>();
    text = st->text(0);
  }
  return read_project_defaults_text(text);
}

Result<ProjectDefaults> get_project_defaults(Connection& conn) {
  CVZ_TRY_ASSIGN(auto stored, load_project_defaults(conn));
  if (stored) return std::move(*stored);
  return builtin_project_defaults();
}

Status save_project_defaults(Connection& conn, const Session& s, const ProjectDefaults& d) {
  if (!s.is_admin) return CommandError::forbidden("Only an administrator can change the admin preferences.");
  CVZ_TRY_STATUS(check_values(d));
  return with_workspace_write(conn, [&]() -> Status {
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO workspace_settings (key, value) VALUES (?1, ?2) "
                     "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                     kSettingKey, project_defaults_text(d)));
    return audit_event(conn, s.user_id, std::nullopt, "workspace_settings", std::nullopt, "update", std::nullopt,
                       nlohmann::json(to_json_value(d)));
  });
}

}  // namespace corvane
